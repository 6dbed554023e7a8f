/*
 * Works out where a mark lies in its bar and whether it is a beat or a downbeat, and formats tempo
 * and signature texts. placeInBar measures each mark from the first downbeat, so a pickup wraps
 * into the bar before it.
 */
#include "EngineDriver/BarPlace.h"

#include <cstdio>

bool isDownbeat(int iMarkIndex, int iTimeSignatureIdx, int iFirstDownbeat)
{
    if (iTimeSignatureIdx <= 0)
        return false;
    return iMarkIndex % iTimeSignatureIdx == iFirstDownbeat;
}

PlaceInBar placeInBar(int iMarkIndex, int iTimeSignatureIdx, int iFirstDownbeat)
{
    // Plain % keeps the sign of a negative left side; adding n and taking % again maps -1 mod 8 to
    // 7, the last mark of the previous bar.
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
    // Index 8 (4/4): iInBar 5 is an off-beat and carries 5/2+1 = 3, the number of the beat at
    // iInBar 4.
    place.beatInBar = iInBar / 2 + 1;
    return place;
}

namespace EngineText
{
std::string formatTempo(float fBpm)
{
    char acText[64];
    std::snprintf(acText, sizeof(acText), "%.1f BPM", static_cast<double>(fBpm));
    return acText;
}

std::string formatSignature(int iTimeSignature)
{
    // No bar period: there is no signature to show, and "0/4" would read as one.
    if (iTimeSignature <= 0)
        return {};
    if (iTimeSignature % 2 != 0)
        return std::to_string(iTimeSignature) + "/8";
    return std::to_string(iTimeSignature / 2) + "/4";
}
} // namespace EngineText
