#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ExportFormats.h"

namespace ryvbeat
{
namespace
{
constexpr int kTicksPerQuarter = 960;
constexpr double kLeadInToleranceInS = 0.001;   // a first beat this close to 0 starts the file
constexpr double kSectionToleranceInS = 0.0002; // straight beats off a constant tempo by more start a section
constexpr int kClickTicks = 120;
constexpr int kDownbeatNote = 76; // General MIDI hi wood block
constexpr int kBeatNote = 77;     // low wood block
constexpr int kDrumChannel = 9;   // channel 10

struct Event
{
    int64_t tick = 0;
    int order = 0; // at one tick: meta events first, note-offs before note-ons
    std::string bytes;
};

std::string variableLength(uint64_t value)
{
    std::string out(1, char(value & 0x7f));
    while ((value >>= 7) != 0)
        out.insert(out.begin(), char(0x80 | (value & 0x7f)));
    return out;
}

std::string meta(int iType, const std::string& data)
{
    return std::string{char(0xff), char(iType)} + variableLength(data.size()) + data;
}

std::string tempoEvent(int64_t iMicrosecondsPerQuarter)
{
    const auto v = static_cast<uint32_t>(std::clamp<int64_t>(iMicrosecondsPerQuarter, 1, 0xffffff));
    return meta(0x51, std::string{char(v >> 16), char((v >> 8) & 0xff), char(v & 0xff)});
}

std::string timeSignatureEvent(int iNumerator, int iNoteValue)
{
    const int iPower = iNoteValue == 8 ? 3 : 2;
    const int iClocksPerClick = 96 / iNoteValue; // MIDI clocks (24 per quarter) per beat
    return meta(0x58,
                std::string{char(std::clamp(iNumerator, 1, 255)), char(iPower), char(iClocksPerClick), 8});
}

std::string trackChunk(std::vector<Event> events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b)
                     { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    std::string body;
    int64_t iLast = 0;
    for (const auto& event : events)
    {
        body += variableLength(uint64_t(event.tick - iLast)) + event.bytes;
        iLast = event.tick;
    }
    body += variableLength(0) + meta(0x2f, "");
    const auto n = static_cast<uint32_t>(body.size());
    return std::string("MTrk") + char(n >> 24) + char((n >> 16) & 0xff) + char((n >> 8) & 0xff) +
           char(n & 0xff) + body;
}

/** Tempo events that make beat k of @p times (seconds) fall on tick
    (iLeadInBeats + k) * iUnit, the time before the first beat spread over the
    lead-in. Each tempo is chosen against the time the file has reached, so
    the rounding to whole microseconds never adds up. */
class TempoMap
{
public:
    /** From tick @p iFrom to tick @p iTo the file must reach @p dTargetInS. */
    void span(int64_t iFrom, int64_t iTo, double dTargetInS, std::vector<Event>& events)
    {
        const double dTarget = dTargetInS * 1e6;
        const auto iTempo = static_cast<int64_t>(
            std::llround((dTarget - m_dReachedInUs) * kTicksPerQuarter / double(iTo - iFrom)));
        const int64_t iClamped = std::clamp<int64_t>(iTempo, 1, 0xffffff);
        if (iClamped != m_iTempo)
            events.push_back({iFrom, 1, tempoEvent(iClamped)});
        m_iTempo = iClamped;
        m_dReachedInUs += double(iClamped) * double(iTo - iFrom) / kTicksPerQuarter;
    }

private:
    double m_dReachedInUs = 0.0;
    int64_t m_iTempo = -1;
};

/** Ends of the stretches of constant tempo among @p times (indices of the
    last beat of each stretch, the final one included). */
std::vector<size_t> constantStretches(const std::vector<double>& times)
{
    std::vector<size_t> ends;
    size_t iStart = 0;
    while (iStart + 1 < times.size())
    {
        size_t iEnd = iStart + 1;
        for (size_t iNext = iEnd + 1; iNext < times.size(); ++iNext)
        {
            const double dPeriod = (times[iNext] - times[iStart]) / double(iNext - iStart);
            bool bFits = true;
            for (size_t j = iStart + 1; j < iNext && bFits; ++j)
                bFits =
                    std::abs(times[iStart] + dPeriod * double(j - iStart) - times[j]) <= kSectionToleranceInS;
            if (!bFits)
                break;
            iEnd = iNext;
        }
        ends.push_back(iEnd);
        iStart = iEnd;
    }
    return ends;
}
} // namespace

std::string midiFile(const AnalysisResult& result, bool bWithClicks)
{
    const auto beats = exportBeats(result);
    const Meter meter = meterOf(result.timeSignatureIdx);
    const int iUnit = meter.noteValue == 8 ? kTicksPerQuarter / 2 : kTicksPerQuarter;
    std::vector<double> times;
    for (const auto& beat : beats)
        times.push_back(beat.timeInS);

    // The lead-in: whole beats at the first beat's tempo before the first beat.
    const double dFirstInterval = times.size() > 1 ? times[1] - times[0] : 0.5;
    int iLeadIn = 0;
    if (!times.empty() && times[0] > kLeadInToleranceInS)
        iLeadIn = std::max(1, static_cast<int>(std::lround(times[0] / dFirstInterval)));
    const auto tickOf = [&](size_t iBeat) { return int64_t(iLeadIn + int64_t(iBeat)) * iUnit; };

    std::vector<Event> conductor;
    conductor.push_back({0, 0, meta(0x03, "ryvbeat tempo map")});
    conductor.push_back({0, 0, meta(0x01, producerText(result) + ", " + result.path)});

    // Time signatures: an anacrusis bar of the lead-in and the pickup, then the meter.
    if (meter.beatsPerBar > 0 && !beats.empty())
    {
        const int iPickup = beats[0].beatInBar == 1 ? 0 : meter.beatsPerBar - beats[0].beatInBar + 1;
        const int iAnacrusis = iLeadIn + iPickup;
        if (iAnacrusis > 0)
            conductor.push_back({0, 0, timeSignatureEvent(iAnacrusis, meter.noteValue)});
        conductor.push_back(
            {int64_t(iAnacrusis) * iUnit, 0, timeSignatureEvent(meter.beatsPerBar, meter.noteValue)});
    }

    TempoMap tempo;
    if (!times.empty() && iLeadIn > 0)
        tempo.span(0, tickOf(0), times[0], conductor);
    if (result.list == BeatListChoice::straight)
    {
        size_t iStart = 0;
        for (const size_t iEnd : constantStretches(times))
        {
            tempo.span(tickOf(iStart), tickOf(iEnd), times[iEnd], conductor);
            iStart = iEnd;
        }
    }
    else
    {
        for (size_t k = 0; k + 1 < times.size(); ++k)
            tempo.span(tickOf(k), tickOf(k + 1), times[k + 1], conductor);
    }
    if (times.size() == 1 && iLeadIn == 0)
        conductor.push_back(
            {0, 1, tempoEvent(std::llround(dFirstInterval * 1e6 * kTicksPerQuarter / iUnit))});

    std::string file = "MThd";
    file += std::string{0, 0, 0, 6, 0, 1, 0, char(bWithClicks ? 2 : 1)};
    file += char(kTicksPerQuarter >> 8);
    file += char(kTicksPerQuarter & 0xff);
    file += trackChunk(conductor);
    if (bWithClicks)
    {
        std::vector<Event> clicks;
        clicks.push_back({0, 0, meta(0x03, "ryvbeat clicks")});
        for (size_t k = 0; k < beats.size(); ++k)
        {
            const bool bDownbeat = beats[k].beatInBar == 1;
            const char cNote = char(bDownbeat ? kDownbeatNote : kBeatNote);
            clicks.push_back(
                {tickOf(k), 2, std::string{char(0x90 | kDrumChannel), cNote, char(bDownbeat ? 127 : 96)}});
            clicks.push_back({tickOf(k) + kClickTicks, 1, std::string{char(0x80 | kDrumChannel), cNote, 0}});
        }
        file += trackChunk(clicks);
    }
    return file;
}
} // namespace ryvbeat
