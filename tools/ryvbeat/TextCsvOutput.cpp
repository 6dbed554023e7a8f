#include <cmath>
#include <cstdio>

#include "DisplayText.h"
#include "ResultWriter.h"

namespace ryvbeat
{
std::unique_ptr<ResultWriter> makeJsonWriter(std::FILE* pOut);
std::unique_ptr<ResultWriter> makeJsonLinesWriter(std::FILE* pOut);

namespace
{
std::string fixed(double d, int iDecimals)
{
    if (!std::isfinite(d))
        return "";
    char ac[64];
    std::snprintf(ac, sizeof(ac), "%.*f", iDecimals, d);
    return ac;
}

std::string shortest(float f)
{
    if (!std::isfinite(f))
        return "";
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%.9g", static_cast<double>(f));
    return ac;
}

/** Reads like the application's window (tempo, then "Time signature: "),
    followed by the figures the window does not show. */
class TextWriter : public ResultWriter
{
public:
    explicit TextWriter(std::FILE* pOut) : m_pOut(pOut) {}
    void write(const AnalysisResult& r) override
    {
        std::string s = (m_bFirst ? "" : "\n") + r.path + "\n";
        m_bFirst = false;
        if (r.failed())
            s += "  " + r.error + "\n";
        for (const auto& warning : r.warnings)
            s += "  " + warning + "\n";
        if (r.sampleRate > 0.0)
        {
            s += "  " + formatTempo(r.tempo) + "\n";
            s += "  Time signature: " + formatSignature(r.timeSignatureIdx) + "\n";
            s += "  straight tempo " + formatTempo(r.tempoStraight) + ", initial estimate " +
                 formatTempo(r.initialTempo) + "\n";
            int iDownbeats = 0;
            for (const auto& beat : r.beats)
                iDownbeats += beat.downbeat ? 1 : 0;
            s += "  " + std::to_string(r.beats.size()) + " beat marks (" + toString(r.list) + " list), " +
                 std::to_string(iDownbeats) + " downbeats, first downbeat at mark " +
                 std::to_string(r.firstDownbeat) + "\n";
            s += "  " + fixed(r.durationInSeconds(), 2) + " s, " + fixed(r.sampleRate, 0) + " Hz, " +
                 std::to_string(r.channels) + (r.channels == 1 ? " channel" : " channels") + ", engine " +
                 toString(r.engine) + " (" + r.engineVersion + ")" +
                 (r.cache == CacheUse::hit ? ", cached" : "") + "\n";
        }
        std::fputs(s.c_str(), m_pOut);
        std::fflush(m_pOut);
    }

private:
    std::FILE* m_pOut;
    bool m_bFirst = true;
};

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

/** One row per beat mark, the file's figures repeated on each; a file without
    marks (or that failed) gets one row with empty beat columns. */
class CsvWriter : public ResultWriter
{
public:
    explicit CsvWriter(std::FILE* pOut) : m_pOut(pOut) {}
    void begin() override
    {
        std::fputs("file,status,message,duration_s,sample_rate,channels,engine,engine_version,tempo_bpm,"
                   "tempo_straight_bpm,initial_tempo_bpm,time_signature_index,time_signature,first_downbeat,"
                   "beat_list,beat_index,position,time_s,bpm,probability,downbeat\n",
                   m_pOut);
    }
    void write(const AnalysisResult& r) override
    {
        std::string message = r.error;
        for (const auto& warning : r.warnings)
            message += (message.empty() ? "" : " ") + warning;
        const std::string prefix =
            csvField(r.path) + "," + statusOf(r) + "," + csvField(message) + "," +
            fixed(r.durationInSeconds(), 6) + "," + fixed(r.sampleRate, 0) + "," +
            std::to_string(r.channels) + "," + toString(r.engine) + "," + r.engineVersion + "," +
            shortest(r.tempo) + "," + shortest(r.tempoStraight) + "," + shortest(r.initialTempo) + "," +
            std::to_string(r.timeSignatureIdx) + "," + formatSignature(r.timeSignatureIdx) + "," +
            std::to_string(r.firstDownbeat) + "," + toString(r.list) + ",";
        std::string rows;
        if (r.beats.empty())
            rows = prefix + ",,,,,\n";
        for (size_t i = 0; i < r.beats.size(); ++i)
        {
            const auto& beat = r.beats[i];
            rows += prefix + std::to_string(i) + "," + std::to_string(beat.position) + "," +
                    fixed(r.sampleRate > 0 ? beat.position / r.sampleRate : 0.0, 6) + "," +
                    shortest(beat.bpm) + "," + shortest(beat.probability) + "," +
                    (beat.downbeat ? "1" : "0") + "\n";
        }
        std::fputs(rows.c_str(), m_pOut);
        std::fflush(m_pOut);
    }

private:
    std::FILE* m_pOut;
};
} // namespace

std::optional<OutputFormat> parseOutputFormat(const std::string& name)
{
    if (name == "text")
        return OutputFormat::text;
    if (name == "json")
        return OutputFormat::json;
    if (name == "jsonl")
        return OutputFormat::jsonl;
    if (name == "csv")
        return OutputFormat::csv;
    return std::nullopt;
}

std::unique_ptr<ResultWriter> ResultWriter::create(OutputFormat format, std::FILE* pOut)
{
    switch (format)
    {
    case OutputFormat::json:
        return makeJsonWriter(pOut);
    case OutputFormat::jsonl:
        return makeJsonLinesWriter(pOut);
    case OutputFormat::csv:
        return std::make_unique<CsvWriter>(pOut);
    case OutputFormat::text:
        break;
    }
    return std::make_unique<TextWriter>(pOut);
}
} // namespace ryvbeat
