#include "CommandLine.h"

namespace ryvbeat
{
const char* usageText()
{
    return "usage:\n"
           "  ryvbeat analyze FILE... [--engine v3|v0] [--format text|json|jsonl|csv]\n"
           "                  [--output PATH] [--list tracked|straight] [--jobs N]\n"
           "                  [--cache DIR] [--quiet]\n"
           "  ryvbeat render IN OUT.wav [--engine v3|v0] [--cache DIR] [--quiet]\n"
           "  ryvbeat --help | --version\n"
           "\n"
           "analyze  tempo, time signature and beat marks of each file (WAV, AIFF, FLAC,\n"
           "         Ogg Vorbis, MP3). Results go to standard output (or --output) in input\n"
           "         order; progress, warnings and engine diagnostics go to standard error.\n"
           "         Exit status 1 when any file failed, 2 on a usage error.\n"
           "  --engine   engine generation (default v3, as the application)\n"
           "  --format   output format (default text)\n"
           "  --list     beat list to report: tracked (default) or straight\n"
           "  --jobs     worker threads (default: one per processor core)\n"
           "  --cache    folder of stored first-pass results, keyed by audio content\n"
           "  --quiet    no progress bar, closing note or engine diagnostics\n"
           "render   IN with a click on every analysed beat mark, as the application's\n"
           "         Play (music at gain 0.5, click at 0.4), written to OUT.wav.\n";
}

namespace
{
bool takeValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
               std::string& inlineValue, bool bHasInline, std::string& value, std::string& error)
{
    if (bHasInline)
    {
        value = inlineValue;
        return true;
    }
    if (i + 1 >= args.size())
    {
        error = "option " + name + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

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
} // namespace

bool parseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error)
{
    if (args.empty())
    {
        error = "no command given";
        return false;
    }
    const std::string& command = args[0];
    if (command == "-h" || command == "--help" || command == "help")
    {
        line.command = Command::help;
        return true;
    }
    if (command == "--version" || command == "version")
    {
        line.command = Command::version;
        return true;
    }
    if (command == "analyze" || command == "analyse")
        line.command = Command::analyze;
    else if (command == "render")
        line.command = Command::render;
    else
    {
        error = "unknown command '" + command + "'";
        return false;
    }

    bool bOptionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-')
        {
            line.files.push_back(arg);
            continue;
        }
        if (arg == "--")
        {
            bOptionsEnded = true;
            continue;
        }
        std::string name = arg, inlineValue;
        const auto iEquals = arg.find('=');
        bool bHasInline = iEquals != std::string::npos;
        if (bHasInline)
        {
            name = arg.substr(0, iEquals);
            inlineValue = arg.substr(iEquals + 1);
        }
        if (!bHasInline && name.size() > 2 && name.rfind("-j", 0) == 0)
        {
            // -jN, as make takes it
            inlineValue = name.substr(2);
            name = "-j";
            bHasInline = true;
        }
        std::string value;
        if (name == "-q" || name == "--quiet")
            line.quiet = true;
        else if (name == "-h" || name == "--help")
        {
            line.command = Command::help;
            return true;
        }
        else if (name == "--engine")
        {
            if (!takeValue(args, i, name, inlineValue, bHasInline, value, error))
                return false;
            if (value == "v3" || value == "3")
                line.engine = EngineChoice::v3;
            else if (value == "v0" || value == "0")
                line.engine = EngineChoice::v0;
            else
            {
                error = "--engine takes v3 or v0, not '" + value + "'";
                return false;
            }
        }
        else if (name == "--format" && line.command == Command::analyze)
        {
            if (!takeValue(args, i, name, inlineValue, bHasInline, value, error))
                return false;
            const auto format = parseOutputFormat(value);
            if (!format)
            {
                error = "--format takes text, json, jsonl or csv, not '" + value + "'";
                return false;
            }
            line.format = *format;
        }
        else if ((name == "--output" || name == "-o") && line.command == Command::analyze)
        {
            if (!takeValue(args, i, name, inlineValue, bHasInline, line.outputPath, error))
                return false;
        }
        else if (name == "--list" && line.command == Command::analyze)
        {
            if (!takeValue(args, i, name, inlineValue, bHasInline, value, error))
                return false;
            if (value == "tracked")
                line.list = BeatListChoice::tracked;
            else if (value == "straight")
                line.list = BeatListChoice::straight;
            else
            {
                error = "--list takes tracked or straight, not '" + value + "'";
                return false;
            }
        }
        else if ((name == "--jobs" || name == "-j") && line.command == Command::analyze)
        {
            if (!takeValue(args, i, name, inlineValue, bHasInline, value, error) ||
                !parseJobs(value, line.jobs, error))
                return false;
        }
        else if (name == "--cache")
        {
            if (!takeValue(args, i, name, inlineValue, bHasInline, line.cacheDir, error))
                return false;
            if (line.cacheDir.empty())
            {
                error = "--cache needs a folder";
                return false;
            }
        }
        else
        {
            error = "unknown option '" + arg + "' for " + command;
            return false;
        }
    }

    if (line.command == Command::analyze && line.files.empty())
    {
        error = "analyze needs at least one file";
        return false;
    }
    if (line.command == Command::render && line.files.size() != 2)
    {
        error = "render needs an input file and an output .wav file";
        return false;
    }
    return true;
}
} // namespace ryvbeat
