#pragma once
// Writes analysis results as text, JSON, JSON lines, CSV or beat lists.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "AnalysisResult.h"

namespace ryvbeat
{
enum class OutputFormat
{
    text,
    json,
    jsonl,
    csv,
    beats
};

std::optional<OutputFormat> parseOutputFormat(const std::string& name);

/** One writer per run: begin, then write for each file in input order, then
    end. Writes to the given stream only (results, nothing else). */
class ResultWriter
{
public:
    virtual ~ResultWriter() = default;
    virtual void begin() {}
    virtual void write(const AnalysisResult& result) = 0;
    virtual void end() {}

    /** @p bManyFiles: the run reports more than one file (the beats format
        then names each file). */
    static std::unique_ptr<ResultWriter> create(OutputFormat format, std::FILE* pOut, bool bManyFiles);
};

/** One file's result as a JSON object; @p bPretty spreads it over lines with
    the given indentation, else it is one line. */
std::string toJson(const AnalysisResult& result, bool bPretty, const std::string& indent = "");
/** A JSON string literal; bytes that are not valid UTF-8 become U+FFFD. */
std::string jsonString(const std::string& text);
/** The beats of one file as the beats format writes them (no file name line). */
std::string beatsFileText(const AnalysisResult& result);
/** "ok", "warning" or "error". */
const char* statusOf(const AnalysisResult& result);
} // namespace ryvbeat
