#pragma once
// Writes analysis results as text, JSON, JSON lines or CSV.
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
    csv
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

    static std::unique_ptr<ResultWriter> create(OutputFormat format, std::FILE* pOut);
};

/** One file's result as a JSON object; @p bPretty spreads it over lines with
    the given indentation, else it is one line. */
std::string toJson(const AnalysisResult& result, bool bPretty, const std::string& indent = "");
/** A JSON string literal; bytes that are not valid UTF-8 become U+FFFD. */
std::string jsonString(const std::string& text);
/** "ok", "warning" or "error". */
const char* statusOf(const AnalysisResult& result);
} // namespace ryvbeat
