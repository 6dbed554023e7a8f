#pragma once
// The command line of ryvbeat: sub-command, files and options.
#include <optional>
#include <string>
#include <vector>

#include "AnalysisResult.h"
#include "ResultWriter.h"

namespace ryvbeat
{
enum class Command
{
    help,
    version,
    analyze,
    render,
    exportTo
};

/** What `export --to` writes. */
enum class ExportKind
{
    midi,      // Standard MIDI File with the tempo map
    rekordbox, // Rekordbox collection XML
    labels,    // Audacity label track
    beats      // .beats text
};

struct CommandLine
{
    Command command = Command::help;
    std::vector<std::string> files; // analyze, export: inputs; render: input and output
    EngineChoice engine = EngineChoice::v4; // the most accurate on both evaluation corpora
    std::optional<BeatListChoice> list; // none: the command's default
    OutputFormat format = OutputFormat::text;
    std::string outputPath; // empty: standard output (analyze) or beside each input (export)
    std::string cacheDir;   // empty: no cache
    int jobs = 0;           // 0: one per processor core
    bool quiet = false;     // no progress bar or closing note
    bool verbose = false;   // the engine's diagnostic lines on standard error
    bool recursive = false; // folders among the inputs: their audio files
    std::optional<ExportKind> exportKind;
    bool withClicks = false; // export --to midi: a click track
    float minBpm = 0.f;      // tempo range hint; both 0: none
    float maxBpm = 0.f;

    BeatListChoice listOr(BeatListChoice fallback) const { return list.value_or(fallback); }
};

/** Fills @p line from the arguments after the program name; on a mistake
    returns false with a message for the user. Everything that can be told
    from the words alone is checked here, before any file is read. */
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error);

const char* usageText();
} // namespace ryvbeat
