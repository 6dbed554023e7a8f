#include "AnalysisResult.h"

namespace ryvbeat
{
bool isDownbeat(int iMarkIndex, int iTimeSignatureIdx, int iFirstDownbeat)
{
    if (iTimeSignatureIdx <= 0)
        return false;
    return iMarkIndex % iTimeSignatureIdx == iFirstDownbeat;
}

PlaceInBar placeInBar(int iMarkIndex, int iTimeSignatureIdx, int iFirstDownbeat)
{
    const auto positiveMod = [](int a, int n) { return ((a % n) + n) % n; };
    const int iFromDownbeat = iMarkIndex - iFirstDownbeat;
    PlaceInBar place;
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
    place.onBeat = iInBar % 2 == 0;
    place.beatInBar = iInBar / 2 + 1;
    return place;
}

std::vector<double> AnalysisResult::beatTimes() const
{
    std::vector<double> times;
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
