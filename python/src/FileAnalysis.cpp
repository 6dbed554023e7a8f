/*
 * Runs one FileAnalyser, freshly built from the options, on the given path.
 */
#include "FileAnalysis.h"

namespace ryvbeat_py
{
ryvbeat::AnalysisResult analyseAudioFile(const std::string& path, const ryvbeat::AnalysisOptions& options)
{
    ryvbeat::FileAnalyser analyser(options);
    return analyser.analyse(path);
}
} // namespace ryvbeat_py
