#include "ResultStream.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "OutputFile.h"

namespace ryvbeat
{
ResultStream::ResultStream(bool bShowDiagnostics)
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
    const int iTarget = bShowDiagnostics ? STDERR_FILENO : ::open("/dev/null", O_WRONLY);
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
    std::string why;
    close(why);
}

bool ResultStream::close(std::string& why)
{
    if (m_pResults == nullptr)
        return true;
    bool bOk = flushChecked(m_pResults, why);
    if (m_pResults != stdout)
    {
        errno = 0;
        if (std::fclose(m_pResults) != 0 && bOk)
        {
            bOk = false;
            why = errno != 0 ? std::strerror(errno) : "write error";
        }
    }
    m_pResults = nullptr;
    return bOk;
}
} // namespace ryvbeat
