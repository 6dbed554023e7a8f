#pragma once
// Keeps standard output for results only.
#include <cstdio>
#include <string>

namespace ryvbeat
{
/** The engine and the parameter framework print diagnostic lines to the C
    stdout. For the lifetime of this object, file descriptor 1 points at
    standard error (when @p bShowDiagnostics) or at /dev/null, and results()
    writes to the real standard output through a duplicate made first. The
    libraries keep printing to stdout as they always do; only this process's
    descriptor is moved.

    Create it first thing in main, before any thread starts. */
class ResultStream
{
public:
    explicit ResultStream(bool bShowDiagnostics);
    ~ResultStream();
    ResultStream(const ResultStream&) = delete;
    ResultStream& operator=(const ResultStream&) = delete;

    std::FILE* results() const { return m_pResults; }
    /** Flushes and closes the results stream; false, with the reason, when
        anything written to it did not arrive (a full disk, a closed pipe). */
    bool close(std::string& why);

private:
    std::FILE* m_pResults = nullptr;
    int m_iSavedFd = -1;
};
} // namespace ryvbeat
