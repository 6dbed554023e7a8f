#include "DisplayText.h"

#include <cstdio>

#include "AnalysisResult.h"

namespace ryvbeat
{
std::string formatSignature(int iTimeSignatureIdx)
{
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

const char* toString(EngineChoice engine)
{
    return engine == EngineChoice::v0 ? "v0" : "v3";
}

const char* toString(BeatListChoice list)
{
    return list == BeatListChoice::straight ? "straight" : "tracked";
}
} // namespace ryvbeat
