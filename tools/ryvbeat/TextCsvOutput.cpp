#include <cmath>
#include <cstdio>

#include "ResultWriter.h"
#include "sonicCL/text/ResultText.h"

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

std::string barText(const AnalysisResult& r)
{
    if (r.timeSignatureIdx <= 0)
        return "no bar found";
    int iDownbeats = 0;
    for (const auto& mark : r.beats)
        iDownbeats += mark.downbeat ? 1 : 0;
    return std::to_string(iDownbeats) + " downbeats, first downbeat at mark " +
           std::to_string(r.firstDownbeat);
}

/** The number of beats and the times of the first few, so that a reader sees
    where the beats are without a second format. */
std::string beatsText(const AnalysisResult& r)
{
    constexpr size_t kShown = 8;
    const auto times = r.beatTimes();
    if (times.empty())
        return "  no beats\n";
    std::string s = "  " + std::to_string(times.size()) + (times.size() == 1 ? " beat" : " beats") + " at";
    for (size_t i = 0; i < times.size() && i < kShown; ++i)
        s += " " + fixed(times[i], 3);
    return s + (times.size() > kShown ? " ... s\n" : " s\n");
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
            s += "  " + ResultText::formatTempo(r.tempo) + "\n";
            // Without a bar period there is no signature to show.
            if (r.timeSignatureIdx > 0)
                s += "  Time signature: " + ResultText::formatSignature(r.timeSignatureIdx) + "\n";
            s += "  straight tempo " + ResultText::formatTempo(r.tempoStraight) + ", initial estimate " +
                 ResultText::formatTempo(r.initialTempo) + "\n";
            s += "  " + std::to_string(r.beats.size()) + " beat marks (" + toString(r.list) + " list), " +
                 barText(r) + "\n";
            s += beatsText(r);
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
                   "beat_list,beat_index,position,time_s,bpm,probability,downbeat,on_beat,beat_in_bar\n",
                   m_pOut);
    }
    void write(const AnalysisResult& r) override
    {
        std::string message = r.error;
        for (const auto& warning : r.warnings)
            message += (message.empty() ? "" : " ") + warning;
        const std::string prefix = csvField(r.path) + "," + statusOf(r) + "," + csvField(message) + "," +
                                   fixed(r.durationInSeconds(), 6) + "," + fixed(r.sampleRate, 0) + "," +
                                   std::to_string(r.channels) + "," + toString(r.engine) + "," +
                                   r.engineVersion + "," + shortest(r.tempo) + "," +
                                   shortest(r.tempoStraight) + "," + shortest(r.initialTempo) + "," +
                                   std::to_string(r.timeSignatureIdx) + "," +
                                   csvField(ResultText::formatSignature(r.timeSignatureIdx)) + "," +
                                   std::to_string(r.firstDownbeat) + "," + toString(r.list) + ",";
        std::string rows;
        if (r.beats.empty())
            rows = prefix + ",,,,,,,\n";
        for (size_t i = 0; i < r.beats.size(); ++i)
        {
            const auto& beat = r.beats[i];
            rows += prefix + std::to_string(i) + "," + std::to_string(beat.position) + "," +
                    fixed(r.sampleRate > 0 ? beat.position / r.sampleRate : 0.0, 6) + "," +
                    shortest(beat.bpm) + "," + shortest(beat.probability) + "," +
                    (beat.downbeat ? "1" : "0") + "," + (beat.onBeat ? "1" : "0") + "," +
                    (beat.beatInBar > 0 ? std::to_string(beat.beatInBar) : std::string()) + "\n";
        }
        std::fputs(rows.c_str(), m_pOut);
        std::fflush(m_pOut);
    }

private:
    std::FILE* m_pOut;
};
/** The plain beat list that annotation and evaluation tools read: one line
    per beat, its time in seconds and its place in the bar, separated by a tab
    (the time alone when no bar was found). With several files each file's
    lines follow a comment line naming it ("# " and the path, with the error
    after ": " when it failed); a lone file gets its lines only. */
class BeatsWriter : public ResultWriter
{
public:
    BeatsWriter(std::FILE* pOut, bool bManyFiles) : m_pOut(pOut), m_bManyFiles(bManyFiles) {}
    void write(const AnalysisResult& r) override
    {
        std::string s;
        if (m_bManyFiles)
            s = "# " + r.path + (r.failed() ? ": " + r.error : std::string()) + "\n";
        s += beatsFileText(r);
        std::fputs(s.c_str(), m_pOut);
        std::fflush(m_pOut);
    }

private:
    std::FILE* m_pOut;
    bool m_bManyFiles;
};
} // namespace

std::string beatsFileText(const AnalysisResult& r)
{
    std::string s;
    if (r.sampleRate <= 0.0)
        return s;
    for (const auto& mark : r.beats)
    {
        if (!mark.onBeat)
            continue;
        s += fixed(mark.position / r.sampleRate, 6);
        if (mark.beatInBar > 0)
            s += "\t" + std::to_string(mark.beatInBar);
        s += "\n";
    }
    return s;
}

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
    if (name == "beats")
        return OutputFormat::beats;
    return std::nullopt;
}

std::unique_ptr<ResultWriter> ResultWriter::create(OutputFormat format, std::FILE* pOut, bool bManyFiles)
{
    switch (format)
    {
    case OutputFormat::beats:
        return std::make_unique<BeatsWriter>(pOut, bManyFiles);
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
