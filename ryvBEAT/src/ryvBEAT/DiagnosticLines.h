#pragma once
// Where the meter-aware engine writes its diagnostic line of each meter estimate. Standard output
// by default, as command-line programs expect (they move that stream where they want it). A host
// that owns standard output, such as a language interpreter, installs its own sink or none. The
// sink is process-wide: install it before engines run.

class CDiagnosticLines
{
public:
    using Sink_t = void (*)(const char* pcLine);

    // nullptr discards the lines.
    static void SetSink(Sink_t pfSink);
    static void Write(const char* pcLine);
    static void WriteToStandardOutput(const char* pcLine);
};
