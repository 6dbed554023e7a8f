#pragma once

// Mono mix of samples iOffset .. iOffset + iNumOfSamples - 1 of planar audio: channel 0
// copied, the other channels added, scaled by 1 / channels. pfDest holds iNumOfSamples floats
// and may not alias the inputs.
void dbDownmix(float* pfDest, float** ppfSrc, int iNumOfChannels, int iOffset, int iNumOfSamples);
