#pragma once

// 8-wide AVX forms of the library's hottest element-wise loops, for processors that have AVX
// (kxoCpuHasAvx). Each handles the largest multiple of 8 items it can and returns how many it
// handled; the caller finishes the rest with its SSE or scalar loop. Every item is computed by
// the same IEEE operations as in those loops, so the results are identical.

// pfDest[i] = pfSrc[i] * pfWindow[i].
int kxoAvxWindowedCopy(float* pfDest, const float* pfSrc, const float* pfWindow, int iLength);

// pfDest[i] = (pfSrc[i] - fOffset) * pfWindow[i], or pfSrc[i] - fOffset without a window (null).
int kxoAvxCentredCopy(float* pfDest, const float* pfSrc, float fOffset, const float* pfWindow, int iLength);

// pfMagnitude[k] = sqrt(re * re + im * im) of interleaved (re, im) pairs, for k from iBegin on
// below iEnd; returns the first k not handled.
int kxoAvxInterleavedMagnitudes(float* pfMagnitude, const float* pfInterleaved, int iBegin, int iEnd);

// pfMagnitude[k] = sqrt(pfRe[k] * pfRe[k] + pfIm[k] * pfIm[k]) for k from iBegin on below iEnd;
// returns the first k not handled.
int kxoAvxSplitMagnitudes(float* pfMagnitude, const float* pfRe, const float* pfIm, int iBegin, int iEnd);
