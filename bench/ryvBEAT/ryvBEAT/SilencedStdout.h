// Silences standard output for the benchmarks of the engine, whose version 3 prints
// a line per meter estimate.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Sends standard output to /dev/null while it lives.
class CSilencedStdout
{
public:
    CSilencedStdout()
    {
        std::fflush(stdout);
        m_iSaved = dup(STDOUT_FILENO);
        const int iNull = open("/dev/null", O_WRONLY);
        if (iNull >= 0)
        {
            dup2(iNull, STDOUT_FILENO);
            close(iNull);
        }
    }
    ~CSilencedStdout()
    {
        std::fflush(stdout);
        if (m_iSaved >= 0)
        {
            dup2(m_iSaved, STDOUT_FILENO);
            close(m_iSaved);
        }
    }
    CSilencedStdout(const CSilencedStdout&) = delete;
    CSilencedStdout& operator=(const CSilencedStdout&) = delete;

private:
    int m_iSaved = -1;
};
