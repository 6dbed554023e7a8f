#include "ResultStream.h"

#include <fcntl.h>
#include <unistd.h>

namespace ryvbeat
{
ResultStream::ResultStream(bool bDiscardDiagnostics)
{
    // Line buffering lets diagnostic lines interleave with our own messages on
    // standard error; it must be set before anything is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    m_iSavedFd = ::dup(STDOUT_FILENO);
    if (m_iSavedFd >= 0)
        m_pResults = ::fdopen(m_iSavedFd, "w");
    if (m_pResults == nullptr)
    {
        // No standard output to keep apart: results and diagnostics share it.
        if (m_iSavedFd >= 0)
            ::close(m_iSavedFd);
        m_iSavedFd = -1;
        m_pResults = stdout;
        return;
    }
    const int iTarget = bDiscardDiagnostics ? ::open("/dev/null", O_WRONLY) : STDERR_FILENO;
    if (iTarget >= 0)
    {
        ::dup2(iTarget, STDOUT_FILENO);
        if (iTarget != STDERR_FILENO)
            ::close(iTarget);
    }
}

ResultStream::~ResultStream()
{
    std::fflush(stdout);
    if (m_pResults != nullptr && m_pResults != stdout)
        std::fclose(m_pResults);
}
} // namespace ryvbeat
