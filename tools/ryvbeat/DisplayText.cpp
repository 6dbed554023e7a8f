/*
 * Turns a bar period into signature and tempo texts, and places beat marks within bars. Marks
 * alternate beats and half-beats when the period is even, and are all beats when it is odd. Also
 * lists a result's beat times in seconds.
 */
#include "DisplayText.h"

#include <cstdio>

#include "AnalysisResult.h"

namespace ryvbeat
{
std::string formatSignature(int iTimeSignatureIdx)
{
    // No bar period: there is no signature to show, and "0/4" would read as one.
    if (iTimeSignatureIdx <= 0)
        return {};
    if (iTimeSignatureIdx % 2 != 0)
        return std::to_string(iTimeSignatureIdx) + "/8";
    return std::to_string(iTimeSignatureIdx / 2) + "/4";
}

std::string formatTempo(float fBpm)
{
    char acText[64];
    std::snprintf(acText, sizeof(acText), "%.1f BPM", static_cast<double>(fBpm));
    return acText;
}

bool isDownbeat(int iMarkIndex, int iTimeSignatureIdx, int iFirstDownbeat)
{
    if (iTimeSignatureIdx <= 0)
        return false;
    return iMarkIndex % iTimeSignatureIdx == iFirstDownbeat;
}

PlaceInBar placeInBar(int iMarkIndex, int iTimeSignatureIdx, int iFirstDownbeat)
{
    // Keeps marks before the first downbeat in range: with period 8 and first downbeat 3, mark 0
    // gives -3 and then place 5.
    const auto positiveMod = [](int a, int n) { return ((a % n) + n) % n; };
    const int iFromDownbeat = iMarkIndex - iFirstDownbeat;
    PlaceInBar place;
    // With no bar period, marks still alternate on and off the beat from the first downbeat, and
    // beatInBar stays at its default.
    if (iTimeSignatureIdx <= 0)
    {
        place.onBeat = positiveMod(iFromDownbeat, 2) == 0;
        return place;
    }
    const int iInBar = positiveMod(iFromDownbeat, iTimeSignatureIdx);
    if (iTimeSignatureIdx % 2 != 0)
    {
        place.onBeat = true;
        place.beatInBar = iInBar + 1;
        return place;
    }
    // With period 8 and first downbeat 1, mark 6 is at place 5, which is odd, so it is a half-beat
    // within beat 3.
    place.onBeat = iInBar % 2 == 0;
    place.beatInBar = iInBar / 2 + 1;
    return place;
}

std::vector<double> AnalysisResult::beatTimes() const
{
    std::vector<double> times;
    // Positions are in samples; without a positive rate no time can be given, so the list is
    // empty.
    if (sampleRate <= 0.0)
        return times;
    for (const auto& mark : beats)
        if (mark.onBeat)
            times.push_back(mark.position / sampleRate);
    return times;
}

const char* toString(EngineChoice engine)
{
    return engine == EngineChoice::v0 ? "v0" : "v3";
}

const char* toString(BeatListChoice list)
{
    return list == BeatListChoice::straight ? "straight" : "tracked";
}
} // namespace ryvbeat
