#pragma once
// Analyses many files on worker threads and hands the results out in input order.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "FileAnalyser.h"
#include "ResultWriter.h"

namespace ryvbeat
{
struct BatchSummary
{
    int files = 0;
    int failed = 0;
    int withWarnings = 0;
    int cacheHits = 0;
    bool stopped = false; // keepGoing said no
    double wallSeconds = 0.0;
    double hitSeconds = 0.0;        // time the cache hits took now
    double hitComputeSeconds = 0.0; // time the same files took when computed
};

/** Draws "[#####.....]  45%  3/10 files" on one line of a terminal. */
class ProgressBar
{
public:
    explicit ProgressBar(std::FILE* pOut) : m_pOut(pOut) {}
    void draw(double dFraction, int iDone, int iTotal);
    /** Removes the bar so that other lines can be printed. */
    void clear();

private:
    std::FILE* m_pOut;
    bool m_bShown = false;
};

/** Runs @p iJobs worker threads (at most one per file), each with its own
    analyser and so its own engine. Results go to @p writer on the calling
    thread as soon as all earlier files are done, so the output keeps the input
    order. A failing file never stops the batch. @p onResult (optional) sees
    every result on the calling thread just before it is written; @p pProgress
    (optional) is redrawn every 100 ms. @p keepGoing (optional) is asked after
    each write; when it says no (the output failed), no further file is
    started or written, the writer is not ended and summary.stopped is set. */
BatchSummary runBatch(const std::vector<std::string>& paths, const AnalysisOptions& options, int iJobs,
                      ResultWriter& writer, ProgressBar* pProgress,
                      const std::function<void(const AnalysisResult&)>& onResult,
                      const std::function<bool()>& keepGoing = {});
} // namespace ryvbeat
