/*
 * Turns analysis results into JSON text. toJson builds one object per result, and its number
 * helpers print NaN and infinity as null. jsonString escapes quotes, backslashes and control
 * characters, and replaces each invalid UTF-8 byte with U+FFFD. JsonWriter wraps the objects in
 * one document with a "files" array, so it needs begin, then write for each result, then end.
 * JsonLinesWriter writes one compact object per line. Both flush after every result, so each one
 * reaches the stream as soon as it is written.
 */
#include <cmath>
#include <cstdio>
#include <vector>

#include "ResultWriter.h"
#include "sonicCL/text/ResultText.h"

namespace ryvbeat
{
namespace
{
/** Shortest text that reads back as the same float; null for NaN or infinity. */
std::string number(float f)
{
    if (!std::isfinite(f))
        return "null";
    char ac[32];
    // Nine significant digits are enough for any float to read back unchanged; 0.1f, for example,
    // prints as 0.100000001.
    std::snprintf(ac, sizeof(ac), "%.9g", static_cast<double>(f));
    return ac;
}

std::string number(double d, int iDecimals)
{
    if (!std::isfinite(d))
        return "null";
    char ac[64];
    std::snprintf(ac, sizeof(ac), "%.*f", iDecimals, d);
    return ac;
}

/** Length of the valid UTF-8 sequence at @p i, or 0. */
size_t utf8SequenceLength(const std::string& s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4. A
    // continuation byte or 0xF8 and above gives 0; for example, 0xC3 >> 5 is 6, so the length is
    // 2.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // A sequence cut off by the end of the string counts as invalid.
    if (n == 0 || i + n > s.size())
        return 0;
    // Each following byte must have the form 10xxxxxx.
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80)
            return 0;
    return n;
}

const char* cacheText(CacheUse cache)
{
    // computed is reported as "stored". off, and any value outside the enum, fall through to
    // "off".
    switch (cache)
    {
    case CacheUse::hit:
        return "hit";
    case CacheUse::computed:
        return "stored";
    case CacheUse::notStored:
        return "not stored";
    case CacheUse::off:
        break;
    }
    return "off";
}

std::string markJson(const BeatRecord& beat, size_t iIndex, double dSampleRate)
{
    // time_s is 0 when the sample rate is not positive. A beatInBar of 0 (no bar found) becomes
    // null.
    return "{\"index\": " + std::to_string(iIndex) + ", \"position\": " + std::to_string(beat.position) +
           ", \"time_s\": " + number(dSampleRate > 0 ? beat.position / dSampleRate : 0.0, 6) +
           ", \"bpm\": " + number(beat.bpm) + ", \"probability\": " + number(beat.probability) +
           ", \"downbeat\": " + (beat.downbeat ? "true" : "false") +
           ", \"on_beat\": " + (beat.onBeat ? "true" : "false") + ", \"beat_in_bar\": " +
           (beat.beatInBar > 0 ? std::to_string(beat.beatInBar) : std::string("null")) + "}";
}

/** A JSON array of @p items, @p iPerLine to a line when pretty, else on one line. */
std::string jsonArray(const std::vector<std::string>& items, bool bPretty, const std::string& inner,
                      size_t iPerLine = 1)
{
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i)
    {
        // Every item except the first is preceded by a comma. When pretty, a new line starts every
        // iPerLine items; otherwise a single space is used. With 10 items and iPerLine 8, the
        // lines hold 8 and then 2 items.
        s += i ? "," : "";
        if (bPretty && i % iPerLine == 0)
            s += "\n" + inner + "  ";
        else if (i)
            s += " ";
        s += items[i];
    }
    // The closing bracket gets its own line only when pretty and not empty, so an empty array is
    // always "[]".
    return s + ((bPretty && !items.empty()) ? "\n" + inner + "]" : "]");
}
} // namespace

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = utf8SequenceLength(text, i);
        // Only the bad byte is skipped, so decoding picks up again at the next valid sequence.
        if (n == 0)
        {
            out += "\\ufffd";
            ++i;
            continue;
        }
        // A multi-byte sequence starts at 0xC0 or above, so it matches none of these tests and is
        // appended whole.
        if (c == '"' || c == '\\')
            out += std::string("\\") + char(c);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20)
        {
            char ac[8];
            std::snprintf(ac, sizeof(ac), "\\u%04x", c);
            out += ac;
        }
        else
            out.append(text, i, n);
        i += n;
    }
    return out + "\"";
}

const char* statusOf(const AnalysisResult& result)
{
    // A failed result reports "error" even when it also carries warnings.
    if (result.failed())
        return "error";
    return result.warnings.empty() ? "ok" : "warning";
}

std::string toJson(const AnalysisResult& r, bool bPretty, const std::string& indent)
{
    // In pretty mode, fields sit one per line, indented two spaces deeper than indent.
    const std::string inner = bPretty ? indent + "  " : "";
    const std::string sep = bPretty ? ",\n" + inner : ", ";
    std::string s = bPretty ? "{\n" + inner : "{";
    s += "\"file\": " + jsonString(r.path);
    s += sep + "\"status\": \"" + statusOf(r) + "\"";
    s += sep + "\"error\": " + (r.failed() ? jsonString(r.error) : "null");
    s += sep + "\"warnings\": [";
    for (size_t i = 0; i < r.warnings.size(); ++i)
        s += (i ? ", " : "") + jsonString(r.warnings[i]);
    s += "]";
    s += sep + "\"format\": " + jsonString(r.formatName);
    s += sep + "\"duration_s\": " + number(r.durationInSeconds(), 6);
    s += sep + "\"length_samples\": " + std::to_string(r.lengthInSamples);
    s += sep + "\"sample_rate\": " + number(r.sampleRate, 0);
    s += sep + "\"channels\": " + std::to_string(r.channels);
    s += sep + "\"engine\": \"" + toString(r.engine) + "\"";
    s += sep + "\"engine_version\": " + jsonString(r.engineVersion);
    s += sep + "\"tempo_bpm\": " + number(r.tempo);
    s += sep + "\"tempo_text\": " + jsonString(ResultText::formatTempo(r.tempo));
    s += sep + "\"tempo_straight_bpm\": " + number(r.tempoStraight);
    s += sep + "\"initial_tempo_bpm\": " + number(r.initialTempo);
    s += sep + "\"time_signature_index\": " + std::to_string(r.timeSignatureIdx);
    const auto signature = ResultText::formatSignature(r.timeSignatureIdx);
    // A time-signature index with no text is written as null.
    s += sep + "\"time_signature\": " + (signature.empty() ? "null" : jsonString(signature));
    s += sep + "\"first_downbeat\": " + std::to_string(r.firstDownbeat);
    s += sep + "\"beat_list\": \"" + toString(r.list) + "\"";
    std::vector<std::string> marks, beats;
    for (size_t i = 0; i < r.beats.size(); ++i)
        marks.push_back(markJson(r.beats[i], i, r.sampleRate));
    // The beat times come from beatTimes, not from the marks, so the two counts can differ.
    for (const double dTime : r.beatTimes())
        beats.push_back(number(dTime, 6));
    s += sep + "\"mark_count\": " + std::to_string(marks.size());
    s += sep + "\"marks\": " + jsonArray(marks, bPretty, inner);
    s += sep + "\"beat_count\": " + std::to_string(beats.size());
    s += sep + "\"beats\": " + jsonArray(beats, bPretty, inner, 8);
    s += sep + "\"cache\": \"" + cacheText(r.cache) + "\"";
    s += bPretty ? "\n" + indent + "}" : "}";
    return s;
}

namespace
{
class JsonWriter : public ResultWriter
{
public:
    explicit JsonWriter(std::FILE* pOut) : m_pOut(pOut) {}
    void begin() override
    {
        std::fputs("{\n  \"format\": \"ryvbeat-analysis\",\n  \"format_version\": 2,\n  \"files\": [",
                   m_pOut);
    }
    void write(const AnalysisResult& result) override
    {
        // Only results after the first are preceded by a comma.
        std::fputs(m_bFirst ? "\n    " : ",\n    ", m_pOut);
        std::fputs(toJson(result, true, "    ").c_str(), m_pOut);
        m_bFirst = false;
        std::fflush(m_pOut);
    }
    // When nothing was written, the array closes directly, giving "files": [].
    void end() override { std::fputs(m_bFirst ? "]\n}\n" : "\n  ]\n}\n", m_pOut); }

private:
    std::FILE* m_pOut;
    bool m_bFirst = true;
};

class JsonLinesWriter : public ResultWriter
{
public:
    explicit JsonLinesWriter(std::FILE* pOut) : m_pOut(pOut) {}
    void write(const AnalysisResult& result) override
    {
        std::fputs((toJson(result, false) + "\n").c_str(), m_pOut);
        std::fflush(m_pOut);
    }

private:
    std::FILE* m_pOut;
};
} // namespace

std::unique_ptr<ResultWriter> makeJsonWriter(std::FILE* pOut)
{
    return std::make_unique<JsonWriter>(pOut);
}
std::unique_ptr<ResultWriter> makeJsonLinesWriter(std::FILE* pOut)
{
    return std::make_unique<JsonLinesWriter>(pOut);
}
} // namespace ryvbeat
