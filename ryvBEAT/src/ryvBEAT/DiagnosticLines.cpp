/*
 * Routes each diagnostic line through one process-wide function pointer, swapped atomically, that
 * starts at standard output.
 */
#include "ryvBEAT/DiagnosticLines.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<CDiagnosticLines::Sink_t> gpfSink{&CDiagnosticLines::WriteToStandardOutput};
}

void CDiagnosticLines::SetSink(Sink_t pfSink)
{
    gpfSink.store(pfSink, std::memory_order_release);
}

void CDiagnosticLines::Write(const char* pcLine)
{
    // A null sink drops the line; fputs adds no newline.
    if (const Sink_t pfSink = gpfSink.load(std::memory_order_acquire))
        pfSink(pcLine);
}

void CDiagnosticLines::WriteToStandardOutput(const char* pcLine)
{
    std::fputs(pcLine, stdout);
}
