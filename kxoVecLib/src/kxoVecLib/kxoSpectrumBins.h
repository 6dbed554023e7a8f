#pragma once

// Bin-wise arithmetic on spectra in the spectrum layout (real part of bin k at k, imaginary part
// at iHalf + k for 0 < k < iHalf; bins 0 and iHalf real). The portable variant runs these over all
// bins, the accelerated one over the bins its 4-wide loop leaves.

// The two real bins 0 and iHalf.
inline void kxoMulRealBins(float* pfSrcDest, const float* pfSrc, int iHalf)
{
    pfSrcDest[0] *= pfSrc[0];
    pfSrcDest[iHalf] *= pfSrc[iHalf];
}

inline void kxoDivRealBins(float* pfSrcDest, const float* pfSrc, int iHalf)
{
    pfSrcDest[0] /= pfSrc[0];
    pfSrcDest[iHalf] /= pfSrc[iHalf];
}

inline void kxoMacRealBins(float* pfSrcDest, const float* pfSrc1, const float* pfSrc2, int iHalf)
{
    pfSrcDest[0] += pfSrc1[0] * pfSrc2[0];
    pfSrcDest[iHalf] += pfSrc1[iHalf] * pfSrc2[iHalf];
}

// Complex bins iBegin .. iEnd-1 (0 < iBegin, iEnd <= iHalf).
inline void kxoMulComplexBins(float* pfSrcDest, const float* pfSrc, int iHalf, int iBegin, int iEnd)
{
    for (int k = iBegin; k < iEnd; k++)
    {
        const float fAr = pfSrcDest[k], fAi = pfSrcDest[iHalf + k];
        const float fBr = pfSrc[k], fBi = pfSrc[iHalf + k];
        pfSrcDest[k] = fAr * fBr - fAi * fBi;
        pfSrcDest[iHalf + k] = fAr * fBi + fAi * fBr;
    }
}

inline void kxoDivComplexBins(float* pfSrcDest, const float* pfSrc, int iHalf, int iBegin, int iEnd)
{
    for (int k = iBegin; k < iEnd; k++)
    {
        const float fAr = pfSrcDest[k], fAi = pfSrcDest[iHalf + k];
        const float fBr = pfSrc[k], fBi = pfSrc[iHalf + k];
        // a / b = a conj(b) / |b|^2; a zero bin of b gives inf or NaN, as a real division does
        const float fDenom = fBr * fBr + fBi * fBi;
        pfSrcDest[k] = (fAr * fBr + fAi * fBi) / fDenom;
        pfSrcDest[iHalf + k] = (fAi * fBr - fAr * fBi) / fDenom;
    }
}

inline void kxoMacComplexBins(float* pfSrcDest, const float* pfSrc1, const float* pfSrc2, int iHalf,
                              int iBegin, int iEnd)
{
    for (int k = iBegin; k < iEnd; k++)
    {
        const float fAr = pfSrc1[k], fAi = pfSrc1[iHalf + k];
        const float fBr = pfSrc2[k], fBi = pfSrc2[iHalf + k];
        pfSrcDest[k] += fAr * fBr - fAi * fBi;
        pfSrcDest[iHalf + k] += fAr * fBi + fAi * fBr;
    }
}
