/*
 * Parses the analyser's arguments into a CommandLine and holds its usage text. The first argument
 * picks the command. Each later argument is a file or an option, looked up in one static table
 * that pairs long and short names with the commands allowed to use them and with a setter that
 * checks and stores the value. checkWhole then tests rules that span options, such as the paired
 * tempo bounds and the render's .wav name, so every usage mistake is found before any file is
 * read.
 */
#include "CommandLine.h"

#include <cctype>
#include <functional>

namespace ryvbeat
{
// The returned literal has static storage, so callers may keep the pointer.
const char* usageText()
{
    return "usage:\n"
           "  ryvbeat analyze FILE... [-e v3|v4|v0] [-f text|json|jsonl|csv|beats] [-o PATH]\n"
           "                  [-l tracked|straight] [-j N] [-c DIR] [-r] [-q] [-v]\n"
           "  ryvbeat export FILE... -t midi|rekordbox|labels|beats [-o PATH|DIR]\n"
           "                  [--with-clicks] [-e v3|v4|v0] [-l tracked|straight] [-j N] [-c DIR]\n"
           "                  [-r] [-q] [-v]\n"
           "  ryvbeat render IN OUT.wav [-e v3|v4|v0] [-c DIR] [-q] [-v]\n"
           "  ryvbeat -h | --help | -V | --version\n"
           "\n"
           "analyze  tempo, time signature, beat marks and beats of each file. Results go\n"
           "         to standard output (or --output) in input order; progress, warnings\n"
           "         and, with --verbose, the engine's diagnostic lines go to standard error.\n"
           "export   the analysis in a format other software reads: a MIDI tempo map,\n"
           "         a Rekordbox collection, Audacity labels or a .beats file.\n"
           "render   IN with a click on every analysed beat mark, as the application's\n"
           "         Play (music at gain 0.5, click at 0.4), written to OUT.wav.\n"
           "\n"
           "FILE is recognised by its content, whatever its name: WAV, AIFF, FLAC and Ogg\n"
           "Vorbis; MP3, AAC/M4A, Opus, WMA, ALAC, AC-3, WavPack, Monkey's Audio, Musepack\n"
           "and the audio track of MP4, Matroska/WebM and AVI videos (through FFmpeg).\n"
           "'-' reads standard input.\n"
           "\n"
           "options:\n"
           "  -e, --engine v4|v3|v0   engine generation (default v4; v3 analyses as the application)\n"
           "  -f, --format F          analyze: text (default), json, jsonl, csv, or beats\n"
           "                          (one beat per line: time and place in the bar)\n"
           "  -o, --output PATH       analyze: write the results to PATH, whole or not at all;\n"
           "                          export: the file (one input) or folder to write\n"
           "  -t, --to KIND           export: midi, rekordbox, labels or beats\n"
           "      --with-clicks       export --to midi: a click track on the beats\n"
           "      --min-bpm A         analyze, export: with --max-bpm B, the tempo range (30-300,\n"
           "      --max-bpm B         A below B) the engine's first tempo estimate is moved into\n"
           "                          by factors of 2 (or 3) before tracking; both or none\n"
           "  -l, --list L            tracked (default; rekordbox: straight) or straight beat list\n"
           "  -j, --jobs N            worker threads (default: one per processor core)\n"
           "  -c, --cache DIR         folder of stored first-pass results, keyed by content\n"
           "  -r, --recursive         a folder among the inputs: its audio files, sorted\n"
           "  -q, --quiet             no progress bar or closing note\n"
           "  -v, --verbose           the engine's diagnostic lines on standard error\n"
           "  -h, --help              this text\n"
           "  -V, --version           the program's and the engine's version\n"
           "\n"
           "Exit status: 0 success (warnings included), 1 a file or a write failed,\n"
           "2 a usage mistake (found before any analysis).\n";
}

namespace
{
// std::stoi throws on text with no leading number or with one out of int range, and both fall to
// the same sentence; iUsed must reach the end, so "4x" (one character used of two) is rejected.
bool parseJobs(const std::string& text, int& jobs, std::string& error)
{
    try
    {
        size_t iUsed = 0;
        const int iJobs = std::stoi(text, &iUsed);
        if (iUsed == text.size() && iJobs >= 1 && iJobs <= 1024)
        {
            jobs = iJobs;
            return true;
        }
    }
    catch (const std::exception&)
    {
    }
    error = "--jobs takes a number from 1 to 1024, not '" + text + "'";
    return false;
}

bool parseBpm(const char* pcOption, const std::string& text, float& bpm, std::string& error)
{
    try
    {
        size_t iUsed = 0;
        // stof parses "nan", but NaN fails both comparisons, and "inf" exceeds 300, so neither
        // gets through.
        const float fBpm = std::stof(text, &iUsed);
        if (iUsed == text.size() && fBpm >= 30.f && fBpm <= 300.f)
        {
            bpm = fBpm;
            return true;
        }
    }
    catch (const std::exception&)
    {
    }
    // pcOption names the option in the sentence, since both bounds share this parser.
    error = std::string(pcOption) + " takes a tempo from 30 to 300 BPM, not '" + text + "'";
    return false;
}

bool parseEngine(const std::string& value, CommandLine& line, std::string& error)
{
    // The bare digits are accepted as well as the v-prefixed names.
    if (value == "v3" || value == "3")
        line.engine = EngineChoice::v3;
    else if (value == "v4" || value == "4")
        line.engine = EngineChoice::v4;
    else if (value == "v0" || value == "0")
        line.engine = EngineChoice::v0;
    else
    {
        error = "--engine takes v3, v4 or v0, not '" + value + "'";
        return false;
    }
    return true;
}

bool parseList(const std::string& value, CommandLine& line, std::string& error)
{
    if (value == "tracked")
        line.list = BeatListChoice::tracked;
    else if (value == "straight")
        line.list = BeatListChoice::straight;
    else
    {
        error = "--list takes tracked or straight, not '" + value + "'";
        return false;
    }
    return true;
}

bool parseExportKind(const std::string& value, CommandLine& line, std::string& error)
{
    if (value == "midi")
        line.exportKind = ExportKind::midi;
    else if (value == "rekordbox")
        line.exportKind = ExportKind::rekordbox;
    else if (value == "labels")
        line.exportKind = ExportKind::labels;
    else if (value == "beats")
        line.exportKind = ExportKind::beats;
    else if (value == "csv" || value == "json")
    {
        // CSV and JSON get their own sentence, pointing to analyze --format, instead of the
        // general refusal.
        error = "--to " + value + ": CSV and JSON are written by analyze --format " + value;
        return false;
    }
    else
    {
        error = "--to takes midi, rekordbox, labels or beats, not '" + value + "'";
        return false;
    }
    return true;
}

using Setter = std::function<bool(const std::string& value, CommandLine& line, std::string& error)>;

// One row per option: the long name, an optional short one, whether a value follows, and the
// commands that accept it.
struct OptionSpec
{
    const char* longName;
    const char* shortName; // empty: none
    bool bTakesValue;
    std::vector<Command> commands;
    // Receives the value (empty for a flag), writes into the line, and fills error when it returns
    // false.
    Setter set;
};

const std::vector<OptionSpec>& optionTable()
{
    using C = Command;
    // all and batch are copied into the rows when the static table is built on the first call;
    // later calls return that same table.
    const std::vector<Command> all = {C::analyze, C::render, C::exportTo};
    const std::vector<Command> batch = {C::analyze, C::exportTo};
    static const std::vector<OptionSpec> table = {
        {"--engine", "-e", true, all, parseEngine},
        {"--format",
         "-f",
         true,
         {C::analyze},
         [](const std::string& value, CommandLine& line, std::string& error)
         {
             // parseOutputFormat returns an empty optional for a name it does not know.
             const auto format = parseOutputFormat(value);
             if (!format)
             {
                 error = "--format takes text, json, jsonl, csv or beats, not '" + value + "'";
                 return false;
             }
             line.format = *format;
             return true;
         }},
        {"--output", "-o", true, batch,
         [](const std::string& value, CommandLine& line, std::string& error)
         {
             line.outputPath = value;
             // The path is stored even when it is empty; the false return makes the parse fail
             // anyway.
             if (value.empty())
                 error = "--output needs a path";
             return !value.empty();
         }},
        {"--to", "-t", true, {C::exportTo}, parseExportKind},
        {"--with-clicks",
         "",
         false,
         {C::exportTo},
         [](const std::string&, CommandLine& line, std::string&) { return line.withClicks = true; }},
        {"--list", "-l", true, batch, parseList},
        {"--min-bpm", "", true, batch,
         [](const std::string& value, CommandLine& line, std::string& error)
         { return parseBpm("--min-bpm", value, line.minBpm, error); }},
        {"--max-bpm", "", true, batch,
         [](const std::string& value, CommandLine& line, std::string& error)
         { return parseBpm("--max-bpm", value, line.maxBpm, error); }},
        {"--jobs", "-j", true, batch,
         [](const std::string& value, CommandLine& line, std::string& error)
         { return parseJobs(value, line.jobs, error); }},
        {"--cache", "-c", true, all,
         [](const std::string& value, CommandLine& line, std::string& error)
         {
             line.cacheDir = value;
             if (value.empty())
                 error = "--cache needs a folder";
             return !value.empty();
         }},
        {"--recursive", "-r", false, batch,
         [](const std::string&, CommandLine& line, std::string&) { return line.recursive = true; }},
        {"--quiet", "-q", false, all,
         [](const std::string&, CommandLine& line, std::string&) { return line.quiet = true; }},
        {"--verbose", "-v", false, all,
         [](const std::string&, CommandLine& line, std::string&) { return line.verbose = true; }},
    };
    return table;
}

const OptionSpec* findOption(const std::string& name)
{
    // A short name is compared only when present, so long-only rows match by their long name
    // alone.
    for (const auto& option : optionTable())
        if (name == option.longName || (option.shortName[0] != '\0' && name == option.shortName))
            return &option;
    return nullptr;
}

bool allowedFor(const OptionSpec& option, Command command)
{
    for (const auto c : option.commands)
        if (c == command)
            return true;
    return false;
}

// Only text is lowered, so end must be written in lower case: "OUT.WAV" matches ".wav".
bool endsWithIgnoringCase(const std::string& text, const std::string& end)
{
    if (text.size() < end.size())
        return false;
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i])
            return false;
    return true;
}

bool checkWhole(CommandLine& line, std::string& error)
{
    // A tempo bound above zero counts as given, since parseBpm stores only 30 to 300; --min-bpm
    // 140 with --max-bpm 90, or two equal bounds, fail the second test.
    if ((line.minBpm > 0.f) != (line.maxBpm > 0.f))
        error = "--min-bpm and --max-bpm go together: give both or none";
    else if (line.minBpm > 0.f && line.minBpm >= line.maxBpm)
        error = "--min-bpm must be below --max-bpm";
    // Tempo mistakes are reported before the per-command checks.
    if (!error.empty())
        return false;
    switch (line.command)
    {
    case Command::analyze:
        if (line.files.empty())
            error = "analyze needs at least one file";
        break;
    case Command::exportTo:
        if (line.files.empty())
            error = "export needs at least one file";
        else if (!line.exportKind)
            error = "export needs --to midi, rekordbox, labels or beats";
        else if (line.withClicks && *line.exportKind != ExportKind::midi)
            error = "--with-clicks belongs to --to midi";
        break;
    case Command::render:
        // Render takes exactly two plain arguments, input then output, and only the output's
        // ending is checked here.
        if (line.files.size() != 2)
            error = "render needs an input file and an output .wav file";
        else if (!endsWithIgnoringCase(line.files[1], ".wav"))
            error = "render writes WAV: the output file name must end in .wav, not '" + line.files[1] + "'";
        break;
    case Command::help:
    case Command::version:
        break;
    }
    return error.empty();
}
} // namespace

bool parseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error)
{
    // args starts at the command word.
    if (args.empty())
    {
        error = "no command given";
        return false;
    }
    const std::string& command = args[0];
    // The help and version words end parsing at once; nothing after them is read.
    if (command == "-h" || command == "--help" || command == "help")
    {
        line.command = Command::help;
        return true;
    }
    if (command == "-V" || command == "--version" || command == "version")
    {
        line.command = Command::version;
        return true;
    }
    // "analyse" is taken as "analyze".
    if (command == "analyze" || command == "analyse")
        line.command = Command::analyze;
    else if (command == "render")
        line.command = Command::render;
    else if (command == "export")
        line.command = Command::exportTo;
    else
    {
        error = "unknown command '" + command + "'";
        return false;
    }

    bool bOptionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        // A lone "-" is a file (standard input), as is any argument that does not start with a
        // dash or that comes after "--".
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-')
        {
            line.files.push_back(arg);
            continue;
        }
        // "--" itself is not a file; every argument after it is, even one starting with a dash.
        if (arg == "--")
        {
            bOptionsEnded = true;
            continue;
        }
        // Help among the options wins over the command and stops parsing; a mistake found before
        // it is still reported.
        if (arg == "-h" || arg == "--help")
        {
            line.command = Command::help;
            return true;
        }
        // name starts as the whole argument; the branches below split off an attached value.
        std::string name = arg, value;
        bool bHasInline = false;
        // Only long options split on "=": "--jobs=4" gives the name "--jobs" and the value "4",
        // while "--jobs" alone keeps the whole argument as its name.
        if (arg.rfind("--", 0) == 0)
        {
            const auto iEquals = arg.find('=');
            if (iEquals != std::string::npos)
            {
                name = arg.substr(0, iEquals);
                value = arg.substr(iEquals + 1);
                bHasInline = true;
            }
        }
        else if (arg.size() > 2)
        {
            // -j4, -ojson.out: a short option with its value attached
            name = arg.substr(0, 2);
            // Grouped flags are not split: "-qv" reads as -q with the value "v" and fails below as
            // taking no value.
            value = arg.substr(2);
            bHasInline = true;
        }
        const OptionSpec* pSpec = findOption(name);
        // An option known only to another command is refused in the same words as one that does
        // not exist.
        if (pSpec == nullptr || !allowedFor(*pSpec, line.command))
        {
            error = "unknown option '" + arg + "' for " + command;
            return false;
        }
        // A value option with nothing attached takes the next argument; if none is left on the
        // line, that is an error.
        if (pSpec->bTakesValue && !bHasInline)
        {
            if (i + 1 >= args.size())
            {
                error = "option " + name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, so "-o -" gives the value "-".
            value = args[++i];
        }
        else if (!pSpec->bTakesValue && bHasInline)
        {
            // The long name is used in the sentence even when the short one was typed.
            error = "option " + std::string(pSpec->longName) + " takes no value";
            return false;
        }
        // Setters run in argument order, so a repeated value option keeps its last value.
        if (!pSpec->set(value, line, error))
            return false;
    }
    // Rules across options are checked only after every argument has been read, so the order of
    // options on the line does not matter.
    return checkWhole(line, error);
}

} // namespace ryvbeat
