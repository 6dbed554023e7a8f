#pragma once
// The one place where the Python package opens an audio file: everything the
// package reads from disk goes through the analyser's own file path (readers
// chosen by content, the cut-short check, the first-pass cache), so a file
// gives the package exactly what `ryvbeat analyze` gives.
#include <string>

#include "AnalysisResult.h"
#include "FileAnalyser.h"

namespace ryvbeat_py
{
/** Analyses the audio file at @p path as the analyser does with @p options
    (cache included, when options.cache is set). A file that cannot be read
    comes back with the analyser's sentence in result.error. Any thread;
    the caller must not hold the Python interpreter lock. */
ryvbeat::AnalysisResult analyseAudioFile(const std::string& path, const ryvbeat::AnalysisOptions& options);
} // namespace ryvbeat_py
