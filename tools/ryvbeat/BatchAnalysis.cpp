/*
 * Analyses a list of files on a pool of threads and writes the results in input order. Workers
 * take the next index from a shared atomic counter and park each result in its slot of a vector of
 * optionals. The calling thread waits for the lowest unwritten slot, writes every finished result
 * from there on, and between rounds redraws the bar from the finished count plus each worker's
 * fraction of its current file.
 */
#include "BatchAnalysis.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ryvbeat
{
void ProgressBar::draw(double dFraction, int iDone, int iTotal)
{
    constexpr int kWidth = 30;
    // The fill is rounded and the percentage truncated: 0.37 gives 11 of 30 marks and " 37%".
    const int iFilled = static_cast<int>(dFraction * kWidth + 0.5);
    std::string bar(size_t(kWidth), '.');
    for (int i = 0; i < iFilled && i < kWidth; ++i)
        bar[size_t(i)] = '#';
    std::fprintf(m_pOut, "\r[%s] %3d%%  %d/%d files", bar.c_str(), static_cast<int>(dFraction * 100.0), iDone,
                 iTotal);
    std::fflush(m_pOut);
    m_bShown = true;
}

void ProgressBar::clear()
{
    if (!m_bShown)
        return;
    std::fputs("\r\033[K", m_pOut);
    std::fflush(m_pOut);
    m_bShown = false;
}

BatchSummary runBatch(const std::vector<std::string>& paths, const AnalysisOptions& options, int iJobs,
                      ResultWriter& writer, ProgressBar* pProgress,
                      const std::function<void(const AnalysisResult&)>& onResult,
                      const std::function<bool()>& keepGoing)
{
    const auto start = std::chrono::steady_clock::now();
    const size_t iNumFiles = paths.size();
    // There is always at least one worker and never more workers than files: 8 jobs over 3 files
    // start 3 workers, and 0 jobs start 1.
    const int iWorkers =
        static_cast<int>(std::max<size_t>(1, std::min<size_t>(size_t(std::max(1, iJobs)), iNumFiles)));

    std::vector<std::optional<AnalysisResult>> results(iNumFiles);
    std::unique_ptr<std::atomic<double>[]> afWorkerFraction(new std::atomic<double>[size_t(iWorkers)]);
    for (int w = 0; w < iWorkers; ++w)
        afWorkerFraction[size_t(w)] = 0.0;
    std::atomic<size_t> iNext{0};
    std::atomic<int> iDone{0};
    std::mutex mutex;
    std::condition_variable finished;

    std::vector<std::thread> workers;
    for (int w = 0; w < iWorkers; ++w)
        workers.emplace_back(
            [&, w]
            {
                FileAnalyser analyser(options);
                analyser.onProgress = [&, w](double d) { afWorkerFraction[size_t(w)] = d; };
                // The atomic post-increment hands out each index exactly once; when it passes the
                // count, the worker ends.
                for (size_t i = iNext++; i < iNumFiles; i = iNext++)
                {
                    afWorkerFraction[size_t(w)] = 0.0;
                    AnalysisResult result = analyser.analyse(paths[i]);
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        results[i] = std::move(result);
                        // The finished file leaves the running fractions as it joins iDone.
                        afWorkerFraction[size_t(w)] = 0.0;
                        ++iDone;
                    }
                    finished.notify_one();
                }
            });

    BatchSummary summary;
    summary.files = static_cast<int>(iNumFiles);
    size_t iWritten = 0;
    writer.begin();
    while (iWritten < iNumFiles)
    {
        std::vector<AnalysisResult> ready;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Waits at most 100 ms, so the bar is redrawn even while the lowest file is still
            // busy.
            finished.wait_for(lock, std::chrono::milliseconds(100),
                              [&] { return results[iWritten].has_value(); });
            // Takes every consecutive finished result and writes them after the lock is released,
            // so workers storing results are not held up by the writer.
            for (size_t k = iWritten; k < iNumFiles && results[k].has_value(); ++k)
            {
                ready.push_back(std::move(*results[k]));
                results[k].reset();
            }
        }
        if (pProgress != nullptr && !ready.empty())
            pProgress->clear();
        for (auto& result : ready)
        {
            if (onResult)
                onResult(result);
            writer.write(result);
            summary.failed += result.failed() ? 1 : 0;
            summary.withWarnings += result.warnings.empty() ? 0 : 1;
            if (result.cache == CacheUse::hit)
            {
                ++summary.cacheHits;
                summary.hitSeconds += result.analysisSeconds;
                summary.hitComputeSeconds += result.computeSeconds;
            }
            ++iWritten;
            // On a stop, results already taken in this round but after the current one are dropped
            // unwritten.
            if (keepGoing && !keepGoing())
            {
                summary.stopped = true;
                break;
            }
        }
        if (summary.stopped)
        {
            // Workers finish the file they have and take no other.
            iNext = iNumFiles;
            break;
        }
        if (pProgress != nullptr && iWritten < iNumFiles)
        {
            double dRunning = 0.0;
            for (int w = 0; w < iWorkers; ++w)
                dRunning += afWorkerFraction[size_t(w)];
            const int iFinished = iDone.load();
            // Example: 10 files, 3 done and two workers at 0.5 and 0.2 give (3 + 0.7) / 10, so
            // 37%; the cap at 1 covers a moment when a finished file is counted both ways.
            pProgress->draw(std::min(1.0, (iFinished + dRunning) / double(iNumFiles)), iFinished,
                            static_cast<int>(iNumFiles));
        }
    }
    if (!summary.stopped)
        writer.end();
    // Workers are joined only after writing ends, so on a stop this waits for the files still in
    // progress.
    for (auto& worker : workers)
        worker.join();
    if (pProgress != nullptr)
        pProgress->clear();
    summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return summary;
}
} // namespace ryvbeat
