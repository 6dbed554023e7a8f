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
    render
};

struct CommandLine
{
    Command command = Command::help;
    std::vector<std::string> files; // analyze: inputs; render: input and output
    EngineChoice engine = EngineChoice::v3;
    BeatListChoice list = BeatListChoice::tracked;
    OutputFormat format = OutputFormat::text;
    std::string outputPath; // empty: standard output
    std::string cacheDir;   // empty: no cache
    int jobs = 0;           // 0: one per processor core
    bool quiet = false;     // no progress, closing note or engine diagnostics
};

/** Fills @p line from the arguments after the program name; on a mistake
    returns false with a message for the user. */
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error);

const char* usageText();
} // namespace ryvbeat
