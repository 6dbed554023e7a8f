// ryvbeat: the beat analysis engine on the command line. See README.md beside
// this file for the commands and the JSON fields.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <juce_events/juce_events.h>

#include "BatchAnalysis.h"
#include "ClickRender.h"
#include "CommandLine.h"
#include "ControllableLib/api/ParameterType.h"
#include "ResultStream.h"

namespace
{
using namespace ryvbeat;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void note(const std::string& text)
{
    std::fprintf(stderr, "ryvbeat: %s\n", text.c_str());
}

std::string seconds(double d)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%.2f s", d);
    return ac;
}

/** Opens --cache DIR; false (after telling why) when it is unusable. */
bool openCache(const std::string& dir, std::optional<AnalysisCache>& cache)
{
    if (dir.empty())
        return true;
    cache.emplace(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(dir.c_str())));
    std::string why;
    if (!cache->prepare(why))
    {
        note(why);
        return false;
    }
    return true;
}

void closingNote(const BatchSummary& s, int iJobs, bool bCache)
{
    note(std::to_string(s.files) + (s.files == 1 ? " file" : " files") + " in " + seconds(s.wallSeconds) +
         " on " + std::to_string(iJobs) + (iJobs == 1 ? " job: " : " jobs: ") +
         std::to_string(s.files - s.failed - s.withWarnings) + " ok, " + std::to_string(s.withWarnings) +
         " with warnings, " + std::to_string(s.failed) + " failed");
    if (!bCache)
        return;
    std::string text =
        "cache: " + std::to_string(s.cacheHits) + " of " + std::to_string(s.files) + " from the cache";
    if (s.cacheHits > 0 && s.hitSeconds > 0.0)
    {
        char ac[160];
        std::snprintf(ac, sizeof(ac), "; they took %s now against %s when first analysed (%.1fx faster)",
                      seconds(s.hitSeconds).c_str(), seconds(s.hitComputeSeconds).c_str(),
                      s.hitComputeSeconds / s.hitSeconds);
        text += ac;
    }
    note(text);
}

int runAnalyze(const CommandLine& line, std::FILE* pStdout)
{
    std::optional<AnalysisCache> cache;
    if (!openCache(line.cacheDir, cache))
        return kExitUsage;

    std::FILE* pOut = pStdout;
    if (!line.outputPath.empty())
    {
        // Writing the results over an input would destroy it before it is read.
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        const auto output = cwd.getChildFile(juce::String::fromUTF8(line.outputPath.c_str()));
        for (const auto& path : line.files)
            if (cwd.getChildFile(juce::String::fromUTF8(path.c_str())) == output)
            {
                note("--output must not name one of the input files: " + line.outputPath);
                return kExitUsage;
            }
        pOut = std::fopen(line.outputPath.c_str(), "w");
        if (pOut == nullptr)
        {
            note("cannot write " + line.outputPath);
            return kExitUsage;
        }
    }

    AnalysisOptions options;
    options.engine = line.engine;
    options.list = line.list;
    options.cache = cache ? &*cache : nullptr;
    const int iJobs =
        line.jobs > 0 ? line.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int iUsedJobs = std::min<int>(iJobs, static_cast<int>(line.files.size()));

    ProgressBar progress(stderr);
    const bool bShowProgress = !line.quiet && ::isatty(STDERR_FILENO);
    // In text on standard output the failures are already in plain sight.
    const bool bEchoFailures = !(line.format == OutputFormat::text && pOut == pStdout);
    auto writer = ResultWriter::create(line.format, pOut);
    const auto summary = runBatch(line.files, options, iJobs, *writer, bShowProgress ? &progress : nullptr,
                                  [&](const AnalysisResult& result)
                                  {
                                      if (!result.cacheWarning.empty())
                                          note("warning: " + result.path + ": " + result.cacheWarning);
                                      if (result.failed() && bEchoFailures)
                                          note(result.path + ": " + result.error);
                                  });
    if (pOut != pStdout && std::fclose(pOut) != 0)
    {
        note("cannot write " + line.outputPath);
        return kExitFailed;
    }
    std::fflush(pStdout);
    if (!line.quiet)
        closingNote(summary, iUsedJobs, cache.has_value());
    return summary.failed > 0 ? kExitFailed : 0;
}

int runRender(const CommandLine& line)
{
    std::optional<AnalysisCache> cache;
    if (!openCache(line.cacheDir, cache))
        return kExitUsage;
    AnalysisOptions options;
    options.engine = line.engine;
    options.cache = cache ? &*cache : nullptr;
    FileAnalyser analyser(options);
    const auto analysis = analyser.analyse(line.files[0]);
    if (!analysis.cacheWarning.empty())
        note("warning: " + analysis.path + ": " + analysis.cacheWarning);
    if (analysis.failed())
    {
        note(analysis.path + ": " + analysis.error);
        return kExitFailed;
    }
    for (const auto& warning : analysis.warnings)
        note("warning: " + analysis.path + ": " + warning);

    // The playback chain's parameters and change messages expect JUCE's
    // message thread, which this thread becomes.
    juce::ScopedJuceInitialiser_GUI juce;
    kxoControllableAPI::ParameterType::initTimersForAllTypes();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    RenderReport report;
    std::string why;
    const bool bOk =
        renderClicks(analysis, cwd.getChildFile(juce::String::fromUTF8(line.files[0].c_str())),
                     cwd.getChildFile(juce::String::fromUTF8(line.files[1].c_str())), report, why);
    kxoControllableAPI::ParameterType::stopTimersForAllTypes();
    if (!bOk)
    {
        note(why);
        return kExitFailed;
    }
    if (!line.quiet)
        note("wrote " + line.files[1] + ": " + std::to_string(report.samples) + " samples, " +
             std::to_string(report.clicks) + " clicks");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool bQuiet = false;
    for (const auto& arg : args)
        bQuiet = bQuiet || arg == "--quiet" || arg == "-q";
    ryvbeat::ResultStream stream(bQuiet);

    ryvbeat::CommandLine line;
    std::string error;
    if (!ryvbeat::parseCommandLine(args, line, error))
    {
        std::fprintf(stderr, "ryvbeat: %s\n\n%s", error.c_str(), ryvbeat::usageText());
        return kExitUsage;
    }
    switch (line.command)
    {
    case ryvbeat::Command::help:
        std::fputs(ryvbeat::usageText(), stream.results());
        return 0;
    case ryvbeat::Command::version:
        std::fprintf(
            stream.results(), "ryvbeat, engine %d.%d.%d.%d\n", CryvBEAT_If::GetVersion(CryvBEAT_If::kMajor),
            CryvBEAT_If::GetVersion(CryvBEAT_If::kMinor), CryvBEAT_If::GetVersion(CryvBEAT_If::kPatch),
            CryvBEAT_If::GetVersion(CryvBEAT_If::kBuild));
        return 0;
    case ryvbeat::Command::render:
        return runRender(line);
    case ryvbeat::Command::analyze:
        break;
    }
    return runAnalyze(line, stream.results());
}
