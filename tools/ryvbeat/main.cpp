// ryvbeat: the beat analysis engine on the command line. See README.md beside
// this file for the commands and the JSON fields.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <juce_events/juce_events.h>

#include "AudioInput.h"
#include "BatchAnalysis.h"
#include "ClickRender.h"
#include "CommandLine.h"
#include "ControllableLib/api/ParameterType.h"
#include "ExportCommand.h"
#include "OutputFile.h"
#include "ResultStream.h"

namespace
{
using namespace ryvbeat;

// Failures of the work itself exit with 1. Unusable arguments, cache folders or output paths exit
// with 2.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Set once a failed write to standard output has been reported, so that
// closing it does not report the same failure again.
bool g_bStandardOutputFailed = false;

// Every message goes to standard error with the program's name in front, so standard output
// carries only results.
void note(const std::string& text)
{
    std::fprintf(stderr, "ryvbeat: %s\n", text.c_str());
}

// Two decimals and a unit: 1.234 becomes "1.23 s".
std::string seconds(double d)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%.2f s", d);
    return ac;
}

/** Opens --cache DIR; false (after telling why) when it is unusable. */
bool openCache(const std::string& dir, std::optional<AnalysisCache>& cache)
{
    // No --cache given means success with no cache, and callers then pass a null cache.
    if (dir.empty())
        return true;
    // A relative directory is resolved against the working directory.
    cache.emplace(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(dir.c_str())));
    std::string why;
    if (!cache->prepare(why))
    {
        note(why);
        return false;
    }
    return true;
}

// Prints one summary line, and a second line on cache use when a cache was open.
void closingNote(const BatchSummary& s, int iJobs, bool bCache)
{
    // The ok count is what is neither failed nor warned. For example, 10 files with 1 failed and 2
    // with warnings gives 7 ok.
    note(std::to_string(s.files) + (s.files == 1 ? " file" : " files") + " in " + seconds(s.wallSeconds) +
         " on " + std::to_string(iJobs) + (iJobs == 1 ? " job: " : " jobs: ") +
         std::to_string(s.files - s.failed - s.withWarnings) + " ok, " + std::to_string(s.withWarnings) +
         " with warnings, " + std::to_string(s.failed) + " failed");
    if (!bCache)
        return;
    std::string text =
        "cache: " + std::to_string(s.cacheHits) + " of " + std::to_string(s.files) + " from the cache";
    // The guard on hitSeconds keeps the ratio from dividing by zero. For example, hits that took
    // 0.50 s now against 4.00 s at first analysis print "8.0x faster".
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

/** The inputs with folders expanded (--recursive); notes what it finds odd. */
std::vector<std::string> inputsOf(const CommandLine& line)
{
    // Problems met while expanding folders are warnings; the files that were found are still
    // returned.
    std::vector<std::string> notes;
    auto files = expandInputs(line.files, line.recursive, notes);
    for (const auto& text : notes)
        note("warning: " + text);
    return files;
}

// An explicit --jobs wins. Otherwise the thread count is used, which the standard allows to be 0,
// so at least 1 is kept.
int jobsFor(const CommandLine& line)
{
    return line.jobs > 0 ? line.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Returns 1 when nothing is found to analyse, when writing fails, or when any file failed. Returns
// 2 for an unusable cache or output path. Returns 0 otherwise.
int runAnalyze(const CommandLine& line, std::FILE* pStdout)
{
    const auto files = inputsOf(line);
    if (files.empty())
    {
        note("nothing to analyse");
        return kExitFailed;
    }
    std::optional<AnalysisCache> cache;
    if (!openCache(line.cacheDir, cache))
        return kExitUsage;

    OutputFile outputFile;
    std::FILE* pOut = pStdout;
    // An output of "-" means standard output, the same as giving none.
    const bool bToFile = !line.outputPath.empty() && line.outputPath != "-";
    if (bToFile)
    {
        // The path is checked against the inputs before the file is created. A problem found
        // either way is a usage error.
        std::string why = outputPathProblem(line.outputPath, files);
        if (!why.empty() || !outputFile.create(line.outputPath, why))
        {
            note("--output: " + why);
            return kExitUsage;
        }
        pOut = outputFile.stream();
    }

    AnalysisOptions options;
    options.engine = line.engine;
    options.list = line.listOr(BeatListChoice::tracked);
    options.minBpm = line.minBpm;
    options.maxBpm = line.maxBpm;
    options.cache = cache ? &*cache : nullptr;
    const int iJobs = jobsFor(line);
    // Only for the closing note: 8 jobs over 3 files report 3 jobs.
    const int iUsedJobs = std::min<int>(iJobs, static_cast<int>(files.size()));

    ProgressBar progress(stderr);
    // Progress is drawn only on a terminal, so redirected standard error gets no progress text.
    const bool bShowProgress = !line.quiet && ::isatty(STDERR_FILENO);
    // In text on standard output the failures and warnings are already in plain sight.
    const bool bEchoProblems = !(line.format == OutputFormat::text && !bToFile);
    // The last argument tells the writer whether more than one result will be written.
    auto writer = ResultWriter::create(line.format, pOut, files.size() > 1);
    std::string writeError;
    // The first callback reports each result's cache warning, error and warnings. The second
    // flushes the output after results and stores any failure text in writeError, which is
    // reported if the batch stops.
    const auto summary = runBatch(
        files, options, iJobs, *writer, bShowProgress ? &progress : nullptr,
        [&](const AnalysisResult& result)
        {
            if (!result.cacheWarning.empty())
                note("warning: " + result.path + ": " + result.cacheWarning);
            if (result.failed() && bEchoProblems)
                note(result.path + ": " + result.error);
            if (bEchoProblems)
                for (const auto& warning : result.warnings)
                    note("warning: " + result.path + ": " + warning);
        },
        [&] { return flushChecked(pOut, writeError); });
    // A stopped batch means the results could not be written, whatever the analyses gave.
    if (summary.stopped)
    {
        // Marks the standard-output failure as already reported, so main does not report it again
        // on close. A failure on a named file leaves the flag as it was.
        g_bStandardOutputFailed = !bToFile;
        note("cannot write the results to " + (bToFile ? line.outputPath : "standard output") + ": " +
             writeError);
        return kExitFailed;
    }
    // With a named output, the file is committed only after every result was written.
    if (bToFile && !outputFile.commit(writeError))
    {
        note(writeError);
        return kExitFailed;
    }
    if (!line.quiet)
        closingNote(summary, iUsedJobs, cache.has_value());
    // Warnings alone do not change the exit status.
    return summary.failed > 0 ? kExitFailed : 0;
}

// Analyses one input and writes it with clicks to a second file. The input is opened again for
// rendering after the analysis.
int runRender(const CommandLine& line)
{
    // Reads files[0] and files[1] with no check, so the command line must hold at least two files
    // here.
    const auto& input = line.files[0];
    const auto& output = line.files[1];
    // The input is passed so that the output path can be checked against it.
    std::string why = outputPathProblem(output, {input}, true);
    if (!why.empty())
    {
        note(why);
        return kExitUsage;
    }
    std::optional<AnalysisCache> cache;
    if (!openCache(line.cacheDir, cache))
        return kExitUsage;
    // Made before the analysis, so that an output that cannot be written
    // costs no analysis.
    OutputFile outputFile;
    if (!outputFile.create(output, why))
    {
        note(why);
        return kExitFailed;
    }
    // Only the path is kept. The stream is closed here because renderClicks writes to writePath
    // itself, and commit follows once rendering succeeds.
    outputFile.closeStream();

    AnalysisOptions options;
    options.engine = line.engine;
    options.cache = cache ? &*cache : nullptr;
    FileAnalyser analyser(options);
    // Analysis runs before the audio is opened for rendering. A failed analysis stops the command
    // with exit 1.
    const auto analysis = analyser.analyse(input);
    if (!analysis.cacheWarning.empty())
        note("warning: " + analysis.path + ": " + analysis.cacheWarning);
    if (analysis.failed())
    {
        note(analysis.path + ": " + analysis.error);
        return kExitFailed;
    }
    for (const auto& warning : analysis.warnings)
        note("warning: " + analysis.path + ": " + warning);
    // Opens the input a second time, because the reader is moved into renderClicks.
    OpenedAudio audio;
    if (!openAudioInput(input, audio, why))
    {
        note(input + ": " + why);
        return kExitFailed;
    }

    // The playback chain's parameters and change messages expect JUCE's
    // message thread, which this thread becomes.
    juce::ScopedJuceInitialiser_GUI juce;
    // The timers are started after the JUCE initialiser and stopped before it is destroyed at the
    // end of this function, bracketing the render.
    kxoControllableAPI::ParameterType::initTimersForAllTypes();
    RenderReport report;
    const bool bOk =
        renderClicks(analysis, std::move(audio.reader),
                     juce::File(juce::String::fromUTF8(outputFile.writePath().c_str())), report, why);
    kxoControllableAPI::ParameterType::stopTimersForAllTypes();
    // A failed render skips the commit and reports the render's reason.
    if (!bOk || !outputFile.commit(why))
    {
        note(why);
        return kExitFailed;
    }
    if (!line.quiet)
        note("wrote " + output + ": " + std::to_string(report.samples) + " samples, " +
             std::to_string(report.clicks) + " clicks");
    return 0;
}

int runExportCommand(const CommandLine& line, std::FILE* pStdout)
{
    const auto files = inputsOf(line);
    if (files.empty())
    {
        note("nothing to export");
        return kExitFailed;
    }
    std::vector<std::string> outputs;
    std::string why;
    if (!planExportOutputs(line, files, outputs, why))
    {
        note(why);
        return kExitUsage;
    }
    std::optional<AnalysisCache> cache;
    if (!openCache(line.cacheDir, cache))
        return kExitUsage;
    return runExport(line, files, outputs, cache ? &*cache : nullptr, jobsFor(line), pStdout, note);
}

// Writes help and version to the results stream. The other commands run their own functions.
int run(const CommandLine& line, std::FILE* pResults)
{
    switch (line.command)
    {
    case Command::help:
        std::fputs(usageText(), pResults);
        return 0;
    case Command::version:
        std::fprintf(pResults, "ryvbeat, engine %d.%d.%d.%d\n", CryvBEAT_If::GetVersion(CryvBEAT_If::kMajor),
                     CryvBEAT_If::GetVersion(CryvBEAT_If::kMinor),
                     CryvBEAT_If::GetVersion(CryvBEAT_If::kPatch),
                     CryvBEAT_If::GetVersion(CryvBEAT_If::kBuild));
        return 0;
    case Command::render:
        return runRender(line);
    case Command::exportTo:
        return runExportCommand(line, pResults);
    // Analyze leaves the switch, so it, and any command value not listed, runs runAnalyze below.
    case Command::analyze:
        break;
    }
    return runAnalyze(line, pResults);
}
} // namespace

// Returns 0, 1 or 2 as above. A failure to close standard output raises 0 to 1, unless that
// failure was already reported.
int main(int argc, char** argv)
{
    // A closed pipe is a failed write that we report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // Set up before any input is read, so an interrupt can clean up what the run creates.
    ryvbeat::installInterruptCleanup();

    // argv[0], the program name, is left out.
    const std::vector<std::string> args(argv + 1, argv + argc);
    ryvbeat::CommandLine line;
    std::string error;
    if (!ryvbeat::parseCommandLine(args, line, error))
    {
        std::fprintf(stderr, "ryvbeat: %s\n\n%s", error.c_str(), ryvbeat::usageText());
        return kExitUsage;
    }
    // The inner block makes the result stream close and be destroyed before main returns its
    // status.
    int iExit = 0;
    {
        ryvbeat::ResultStream stream(line.verbose);
        iExit = run(line, stream.results());
        // Runs after every command, including help and version, before standard output is closed.
        ryvbeat::removeStandardInputCopy();
        if (!stream.close(error) && !g_bStandardOutputFailed)
        {
            note("cannot write to standard output: " + error);
            iExit = std::max(iExit, kExitFailed);
        }
    }
    return iExit;
}
