/*
 * Implements the export sub-command in two steps. planExportOutputs turns --output and the inputs
 * into one destination per input, or a single one for a Rekordbox collection, and rejects clashes
 * before any audio is read. runExport, which takes those outputs, analyses all inputs in a batch
 * and keeps every result in memory. It then writes each export, or the one collection, from those
 * results. Messages go through the note callback, and the exit status is 1 when any input gets no
 * export.
 */
#include "ExportCommand.h"

#include <algorithm>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "AudioInput.h"
#include "BatchAnalysis.h"
#include "ExportFormats.h"
#include "OutputFile.h"

namespace ryvbeat
{
namespace
{
// Every kind is listed, with rekordbox falling through to the final return, so each path returns a
// value.
const char* extensionOf(ExportKind kind)
{
    switch (kind)
    {
    case ExportKind::midi:
        return ".mid";
    case ExportKind::labels:
        return ".labels.txt";
    case ExportKind::beats:
        return ".beats";
    case ExportKind::rekordbox:
        break;
    }
    return ".xml";
}

const char* kindName(ExportKind kind)
{
    switch (kind)
    {
    case ExportKind::midi:
        return "midi";
    case ExportKind::labels:
        return "labels";
    case ExportKind::beats:
        return "beats";
    case ExportKind::rekordbox:
        break;
    }
    return "rekordbox";
}

// A path that cannot be stat-ed, such as one not yet created, counts as a file rather than a
// folder.
bool isFolder(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Drops only a final extension of the last path part: "dir/song.mp3" gives "dir/song", while
// "dir.v2/song", ".hidden" and "dir/.hidden" come back unchanged.
std::string withoutExtension(const std::string& path)
{
    const auto iSlash = path.find_last_of('/');
    const auto iDot = path.find_last_of('.');
    if (iDot == std::string::npos || (iSlash != std::string::npos && iDot < iSlash) || iDot == iSlash + 1 ||
        iDot == 0)
        return path;
    return path.substr(0, iDot);
}

std::string baseName(const std::string& path)
{
    const auto iSlash = path.find_last_of('/');
    return iSlash == std::string::npos ? path : path.substr(iSlash + 1);
}

/** Keeps the results in memory for the exports. */
class CollectingWriter : public ResultWriter
{
public:
    // Copies each result, so all of them stay in memory until runExport has written the exports.
    void write(const AnalysisResult& result) override { results.push_back(result); }
    std::vector<AnalysisResult> results;
};

// The rekordbox case lands on the .beats text here, but runExport never sends that kind through
// this function; it builds one collection instead.
std::string exportBytes(ExportKind kind, const AnalysisResult& result, bool bWithClicks)
{
    switch (kind)
    {
    case ExportKind::midi:
        return midiFile(result, bWithClicks);
    case ExportKind::labels:
        return audacityLabels(result);
    case ExportKind::beats:
    case ExportKind::rekordbox:
        break;
    }
    return beatsFileText(result);
}

/** Writes @p bytes whole to @p path ("-": standard output). */
bool writeExport(const std::string& path, const std::string& bytes, std::FILE* pStdout, std::string& why)
{
    // Standard output gets no temporary file; a failed write shows up when flushChecked flushes
    // the stream.
    if (path == "-")
    {
        std::fwrite(bytes.data(), 1, bytes.size(), pStdout);
        if (flushChecked(pStdout, why))
            return true;
        why = "cannot write to standard output: " + why;
        return false;
    }
    // A file goes through OutputFile: create, then write, then commit, whose reason is passed back
    // on failure.
    OutputFile out;
    if (!out.create(path, why))
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), out.stream());
    return out.commit(why);
}
} // namespace

bool planExportOutputs(const CommandLine& line, const std::vector<std::string>& files,
                       std::vector<std::string>& outputs, std::string& why)
{
    // The caller must have set exportKind before this is called.
    const ExportKind kind = *line.exportKind;
    const std::string& output = line.outputPath;
    outputs.clear();
    if (kind == ExportKind::rekordbox)
    {
        // A collection stores each track's location, which standard input lacks.
        if (std::any_of(files.begin(), files.end(), namesStandardInput))
        {
            why = "a Rekordbox collection names files; standard input has no name";
            return false;
        }
        if (output.empty())
            outputs.push_back("rekordbox.xml");
        else if (output != "-" && isFolder(output))
            outputs.push_back(output + "/rekordbox.xml");
        else
            outputs.push_back(output);
    }
    else
    {
        // A --output that is not an existing folder names one file, which fits only a single
        // input; two inputs with --output x.mid fail here.
        const bool bToFolder = !output.empty() && output != "-" && isFolder(output);
        if (!output.empty() && !bToFolder && files.size() > 1)
        {
            why = "--output names one file, but there are " + std::to_string(files.size()) +
                  " exports: give a folder";
            return false;
        }
        for (const auto& file : files)
        {
            // Writing beside the input needs a real name to derive from.
            if (output.empty() && namesStandardInput(file))
            {
                why = "an export of standard input needs --output";
                return false;
            }
            // In a folder, standard input is named stdin (out/stdin.mid), and other inputs keep
            // only their base name. Two inputs with the same name from different folders therefore
            // map to one path and are caught below.
            if (output.empty())
                outputs.push_back(withoutExtension(file) + extensionOf(kind));
            else if (bToFolder)
                outputs.push_back(
                    output + "/" +
                    (namesStandardInput(file) ? std::string("stdin") : withoutExtension(baseName(file))) +
                    extensionOf(kind));
            else
                outputs.push_back(output);
        }
    }
    // Checks every destination except standard output. outputPathProblem must find nothing, and
    // full path names must be distinct, so "out/a.mid" and "./out/a.mid" count as the same file.
    std::set<std::string> seen;
    for (const auto& path : outputs)
    {
        if (path == "-")
            continue;
        const std::string problem = outputPathProblem(path, files);
        if (!problem.empty())
        {
            why = "--output: " + problem;
            return false;
        }
        const std::string key = inputFile(path).getFullPathName().toStdString();
        if (!seen.insert(key).second)
        {
            why = "two exports would both be written to " + path + "; give --output a folder per name";
            return false;
        }
    }
    return true;
}

int runExport(const CommandLine& line, const std::vector<std::string>& files,
              const std::vector<std::string>& outputs, const AnalysisCache* pCache, int iJobs,
              std::FILE* pStdout, void (*note)(const std::string&))
{
    const ExportKind kind = *line.exportKind;
    AnalysisOptions options;
    options.engine = line.engine;
    // An explicit --list wins; otherwise a collection uses the straight list and the other kinds
    // the tracked one.
    options.list =
        line.listOr(kind == ExportKind::rekordbox ? BeatListChoice::straight : BeatListChoice::tracked);
    options.minBpm = line.minBpm;
    options.maxBpm = line.maxBpm;
    options.cache = pCache;

    ProgressBar progress(stderr);
    // The bar is drawn only when not quiet and standard error is a terminal, so redirected logs
    // stay free of it.
    const bool bShowProgress = !line.quiet && ::isatty(STDERR_FILENO);
    CollectingWriter collected;
    // The callback reports cache and analysis warnings for each result as it arrives.
    runBatch(files, options, iJobs, collected, bShowProgress ? &progress : nullptr,
             [&](const AnalysisResult& result)
             {
                 if (!result.cacheWarning.empty())
                     note("warning: " + result.path + ": " + result.cacheWarning);
                 for (const auto& warning : result.warnings)
                     note("warning: " + result.path + ": " + warning);
             });

    int iFailed = 0;
    std::vector<const AnalysisResult*> exported;
    std::vector<std::string> locations;
    // Result i is paired with outputs[i], so this relies on the collected results following the
    // order of files.
    for (size_t i = 0; i < collected.results.size(); ++i)
    {
        const auto& result = collected.results[i];
        std::string why = result.error;
        // An analysis that succeeds but yields no on-beat marks still counts as a failure.
        if (why.empty() && exportBeats(result).empty())
            why = "No beats found in this file.";
        if (!why.empty())
        {
            note(result.path + ": " + why + " Nothing exported.");
            ++iFailed;
            continue;
        }
        // Collection entries are only gathered here, with absolute locations, and written in one
        // piece after the loop.
        if (kind == ExportKind::rekordbox)
        {
            exported.push_back(&result);
            locations.push_back(inputFile(result.path).getFullPathName().toStdString());
            continue;
        }
        if (!writeExport(outputs[i], exportBytes(kind, result, line.withClicks), pStdout, why))
        {
            note(why);
            ++iFailed;
            continue;
        }
        if (!line.quiet && outputs[i] != "-")
            note("wrote " + outputs[i]);
    }
    // When every input failed, no collection is written and iFailed already makes the status 1. A
    // failed collection write returns 1 at once.
    if (kind == ExportKind::rekordbox && !exported.empty())
    {
        std::string why;
        if (!writeExport(outputs[0], rekordboxCollection(exported, locations), pStdout, why))
        {
            note(why);
            return 1;
        }
        if (!line.quiet && outputs[0] != "-")
            note("wrote " + outputs[0] + ": " + std::to_string(exported.size()) + " of " +
                 std::to_string(files.size()) + " tracks");
    }
    // For example, 5 files with 2 failures note "midi: 3 of 5 files exported".
    if (!line.quiet)
        note(std::string(kindName(kind)) + ": " + std::to_string(int(files.size()) - iFailed) + " of " +
             std::to_string(files.size()) + (files.size() == 1 ? " file" : " files") + " exported");
    return iFailed > 0 ? 1 : 0;
}
} // namespace ryvbeat
