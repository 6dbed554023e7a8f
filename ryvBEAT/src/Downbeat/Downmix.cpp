/*
 * Averages a range of planar multichannel audio into one mono buffer by copy, sum and one final
 * scale.
 */
#include "Downbeat/Downmix.h"

#include <cstring>

#include "kxoVecLib/kxoVecLib.h"

void dbDownmix(float* pfDest, float** ppfSrc, int iNumOfChannels, int iOffset, int iNumOfSamples)
{
    if (iNumOfSamples < 1)
        return;
    std::memcpy(pfDest, ppfSrc[0] + iOffset, sizeof(float) * static_cast<size_t>(iNumOfSamples));
    // A single channel's copy is already its mean.
    if (iNumOfChannels < 2)
        return;
    for (int c = 1; c < iNumOfChannels; c++)
        kxofRealAdd_I(pfDest, ppfSrc[c] + iOffset, iNumOfSamples);
    kxofRealMulC_I(pfDest, 1.F / static_cast<float>(iNumOfChannels), iNumOfSamples);
}
