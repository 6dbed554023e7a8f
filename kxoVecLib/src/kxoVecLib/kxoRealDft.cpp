// Real DFT of length n through a complex FFT of length m = n/2 on the even/odd samples packed as
// z[j] = x[2j] + i x[2j+1], followed by the split into the real spectrum.
//
// The complex FFT is an iterative decimation in time: bit reversal, then (for an odd number of
// stages) one radix-2 stage of span 1, then radix-2^2 passes that fuse two radix-2 stages of
// spans s and 2s (half the passes over the data, three twiddle products per four points).
//
// Tables, built on the first call: piIpTable[0] then holds n, piIpTable[2..] the bit-reversal
// table of the complex FFT (see bitReverse). Twiddle table pfWTable:
//   [0, n/2)        split factors cos, sin(2 pi k / n) for k = 1 .. n/4
//   then per fused pass of span s, for j < s: cos, sin(2 pi j / 2s), cos, sin(2 pi j / 4s),
//   stored contiguously so that the inner loop reads data and factors in order.
// In total at most 7n/6 floats, inside the 5n/4 + 1 of the table.

#include "kxoVecLib/kxoRealDft.h"

#include <cmath>
#include <utility>

namespace
{
int log2Of(int m)
{
    int iLog = 0;
    while ((1 << iLog) < m)
        iLog++;
    return iLog;
}

// Span of the first fused pass: 1 for an even number of stages, 2 after the radix-2 stage.
int firstFusedSpan(int m)
{
    return (log2Of(m) & 1) ? 2 : 1;
}

// Bit reversal of m = 2^L complex values with a table of only 2^floor(L/2) entries (at
// piRev): an index splits into a high part a, an optional middle bit c and a low part b of
// floor(L/2) bits each, and its reversal is rev(b), c, rev(a).
void buildBitReversalTable(int m, int* piRev)
{
    const int iHalfBits = log2Of(m) / 2;
    for (int t = 0; t < (1 << iHalfBits); t++)
    {
        int iRev = 0;
        for (int iBit = 0; iBit < iHalfBits; iBit++)
            iRev |= ((t >> iBit) & 1) << (iHalfBits - 1 - iBit);
        piRev[t] = iRev;
    }
}

void bitReverse(float* pfZ, int m, const int* piRev)
{
    const int iBits = log2Of(m);
    const int iHalfBits = iBits / 2;
    const int iParts = 1 << iHalfBits;
    const int iMiddleBits = iBits - 2 * iHalfBits; // 0 or 1
    const int iHighShift = iHalfBits + iMiddleBits;
    for (int c = 0; c < (1 << iMiddleBits); c++)
    {
        for (int a = 0; a < iParts; a++)
        {
            for (int b = 0; b < iParts; b++)
            {
                const int i = (a << iHighShift) | (c << iHalfBits) | b;
                const int j = (piRev[b] << iHighShift) | (c << iHalfBits) | piRev[a];
                if (i < j)
                {
                    std::swap(pfZ[2 * i], pfZ[2 * j]);
                    std::swap(pfZ[2 * i + 1], pfZ[2 * j + 1]);
                }
            }
        }
    }
}

void buildTables(int n, int* piIpTable, float* pfWTable)
{
    // Double precision keeps every factor correctly rounded to float.
    const double dTwoPi = 2.0 * 3.14159265358979323846;
    float* pfW = pfWTable;
    for (int k = 1; k <= n / 4; k++)
    {
        *pfW++ = static_cast<float>(std::cos(dTwoPi * k / n));
        *pfW++ = static_cast<float>(std::sin(dTwoPi * k / n));
    }
    const int m = n / 2;
    for (int iSpan = firstFusedSpan(m); 4 * iSpan <= m; iSpan *= 4)
    {
        for (int j = 0; j < iSpan; j++)
        {
            *pfW++ = static_cast<float>(std::cos(dTwoPi * j / (2 * iSpan)));
            *pfW++ = static_cast<float>(std::sin(dTwoPi * j / (2 * iSpan)));
            *pfW++ = static_cast<float>(std::cos(dTwoPi * j / (4 * iSpan)));
            *pfW++ = static_cast<float>(std::sin(dTwoPi * j / (4 * iSpan)));
        }
    }
    buildBitReversalTable(m, &piIpTable[2]);
    piIpTable[0] = n;
}

// One group of a radix-2^2 pass of span iSpan: for each j < iSpan, the four points
// pf0[j], pf1[j], pf2[j], pf3[j] (quarters of the group, complex interleaved): (0,1) and (2,3)
// with factor W1, then (0,2) with W2 and (1,3) with W2 times a quarter turn (-i forward, +i
// inverse). bInverse conjugates the factors. The quarters never overlap, which __restrict tells
// the compiler so that it can vectorise over j.
template <bool bInverse>
void fusedGroup(float* __restrict pf0, float* __restrict pf1, float* __restrict pf2, float* __restrict pf3,
                const float* __restrict pfTw, int iSpan)
{
    for (int j = 0; j < iSpan; j++)
    {
        const float fW1r = pfTw[4 * j], fW1i = bInverse ? pfTw[4 * j + 1] : -pfTw[4 * j + 1];
        const float fW2r = pfTw[4 * j + 2], fW2i = bInverse ? pfTw[4 * j + 3] : -pfTw[4 * j + 3];
        const float fX1r = pf1[2 * j], fX1i = pf1[2 * j + 1];
        const float fX3r = pf3[2 * j], fX3i = pf3[2 * j + 1];
        const float fT1r = fX1r * fW1r - fX1i * fW1i, fT1i = fX1r * fW1i + fX1i * fW1r;
        const float fT3r = fX3r * fW1r - fX3i * fW1i, fT3i = fX3r * fW1i + fX3i * fW1r;
        const float fB0r = pf0[2 * j] + fT1r, fB0i = pf0[2 * j + 1] + fT1i;
        const float fB1r = pf0[2 * j] - fT1r, fB1i = pf0[2 * j + 1] - fT1i;
        const float fB2r = pf2[2 * j] + fT3r, fB2i = pf2[2 * j + 1] + fT3i;
        const float fB3r = pf2[2 * j] - fT3r, fB3i = pf2[2 * j + 1] - fT3i;
        const float fU2r = fB2r * fW2r - fB2i * fW2i, fU2i = fB2r * fW2i + fB2i * fW2r;
        const float fV3r = fB3r * fW2r - fB3i * fW2i, fV3i = fB3r * fW2i + fB3i * fW2r;
        const float fU3r = bInverse ? -fV3i : fV3i, fU3i = bInverse ? fV3r : -fV3r;
        pf0[2 * j] = fB0r + fU2r;
        pf0[2 * j + 1] = fB0i + fU2i;
        pf2[2 * j] = fB0r - fU2r;
        pf2[2 * j + 1] = fB0i - fU2i;
        pf1[2 * j] = fB1r + fU3r;
        pf1[2 * j + 1] = fB1i + fU3i;
        pf3[2 * j] = fB1r - fU3r;
        pf3[2 * j + 1] = fB1i - fU3i;
    }
}

// Span-1 radix-2^2 pass: all factors are 1 (and the quarter turn), so no products.
template <bool bInverse>
void firstFusedPass(float* pfZ, int m)
{
    for (int g = 0; g < m; g += 4)
    {
        float* pf = &pfZ[2 * g];
        const float fB0r = pf[0] + pf[2], fB0i = pf[1] + pf[3];
        const float fB1r = pf[0] - pf[2], fB1i = pf[1] - pf[3];
        const float fB2r = pf[4] + pf[6], fB2i = pf[5] + pf[7];
        const float fB3r = pf[4] - pf[6], fB3i = pf[5] - pf[7];
        const float fU3r = bInverse ? -fB3i : fB3i, fU3i = bInverse ? fB3r : -fB3r;
        pf[0] = fB0r + fB2r;
        pf[1] = fB0i + fB2i;
        pf[4] = fB0r - fB2r;
        pf[5] = fB0i - fB2i;
        pf[2] = fB1r + fU3r;
        pf[3] = fB1i + fU3i;
        pf[6] = fB1r - fU3r;
        pf[7] = fB1i - fU3i;
    }
}

template <bool bInverse>
void complexFft(float* pfZ, int m, const float* pfStageTw, const int* piRev)
{
    bitReverse(pfZ, m, piRev);

    int iSpan = firstFusedSpan(m);
    if (iSpan == 2)
    {
        // One radix-2 stage of span 1 (factor 1) makes the remaining stage count even.
        for (int b = 0; b < m; b += 2)
        {
            const float fRe = pfZ[2 * b + 2], fIm = pfZ[2 * b + 3];
            pfZ[2 * b + 2] = pfZ[2 * b] - fRe;
            pfZ[2 * b + 3] = pfZ[2 * b + 1] - fIm;
            pfZ[2 * b] += fRe;
            pfZ[2 * b + 1] += fIm;
        }
    }
    else if (4 <= m)
    {
        firstFusedPass<bInverse>(pfZ, m);
        pfStageTw += 4;
        iSpan = 4;
    }

    for (; 4 * iSpan <= m; iSpan *= 4)
    {
        for (int g = 0; g < m; g += 4 * iSpan)
        {
            float* pf0 = &pfZ[2 * g];
            fusedGroup<bInverse>(pf0, pf0 + 2 * iSpan, pf0 + 4 * iSpan, pf0 + 6 * iSpan, pfStageTw, iSpan);
        }
        pfStageTw += 4 * iSpan;
    }
}

// Z (complex FFT of the packed samples) -> X[0..n/2] in the output order of kxoRealDft.
void splitForward(float* pfA, int n, const float* pfSplitTw)
{
    const int m = n / 2;
    const float fZ0r = pfA[0], fZ0i = pfA[1];
    pfA[0] = fZ0r + fZ0i;
    pfA[1] = fZ0r - fZ0i;
    for (int k = 1; k <= m / 2; k++)
    {
        const int l = m - k;
        const float fZkr = pfA[2 * k], fZki = pfA[2 * k + 1];
        const float fZlr = pfA[2 * l], fZli = pfA[2 * l + 1];
        // E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2i
        const float fEr = 0.5F * (fZkr + fZlr), fEi = 0.5F * (fZki - fZli);
        const float fOr = 0.5F * (fZki + fZli), fOi = -0.5F * (fZkr - fZlr);
        // W^k O with W = e^(-2 pi i / n)
        const float fWr = pfSplitTw[2 * (k - 1)], fWi = -pfSplitTw[2 * (k - 1) + 1];
        const float fTr = fWr * fOr - fWi * fOi, fTi = fWr * fOi + fWi * fOr;
        // X[k] = E + W^k O, X[m-k] = conj(E - W^k O)
        pfA[2 * k] = fEr + fTr;
        pfA[2 * k + 1] = fEi + fTi;
        pfA[2 * l] = fEr - fTr;
        pfA[2 * l + 1] = -(fEi - fTi);
    }
}

// The inverse of splitForward: X[0..n/2] -> Z, so that the unscaled inverse complex FFT gives
// n/2 times the signal.
void splitInverse(float* pfA, int n, const float* pfSplitTw)
{
    const int m = n / 2;
    const float fX0 = pfA[0], fXm = pfA[1];
    pfA[0] = 0.5F * (fX0 + fXm);
    pfA[1] = 0.5F * (fX0 - fXm);
    for (int k = 1; k <= m / 2; k++)
    {
        const int l = m - k;
        const float fXkr = pfA[2 * k], fXki = pfA[2 * k + 1];
        const float fXlr = pfA[2 * l], fXli = pfA[2 * l + 1];
        // E = (X[k] + conj X[m-k]) / 2, W^k O = (X[k] - conj X[m-k]) / 2
        const float fEr = 0.5F * (fXkr + fXlr), fEi = 0.5F * (fXki - fXli);
        const float fDr = 0.5F * (fXkr - fXlr), fDi = 0.5F * (fXki + fXli);
        // O = conj(W^k) W^k O
        const float fWr = pfSplitTw[2 * (k - 1)], fWi = pfSplitTw[2 * (k - 1) + 1];
        const float fOr = fWr * fDr - fWi * fDi, fOi = fWr * fDi + fWi * fDr;
        // Z[k] = E + i O, Z[m-k] = conj(E) + i conj(O)
        pfA[2 * k] = fEr - fOi;
        pfA[2 * k + 1] = fEi + fOr;
        pfA[2 * l] = fEr + fOi;
        pfA[2 * l + 1] = -fEi + fOr;
    }
}
} // namespace

int kxoRealDftIpTableSize(int n)
{
    return static_cast<int>(std::sqrt(static_cast<double>(n / 2))) + 2;
}

int kxoRealDftWTableSize(int n)
{
    return 5 * n / 4 + 1;
}

void kxoRealDft(int n, int iSign, float* pfData, int* piIpTable, float* pfWTable)
{
    if (n < 2)
        return;
    if (piIpTable[0] != n)
        buildTables(n, piIpTable, pfWTable);

    const int m = n / 2;
    const float* pfSplitTw = pfWTable;
    const float* pfStageTw = pfWTable + 2 * (n / 4);
    if (iSign >= 0)
    {
        complexFft<false>(pfData, m, pfStageTw, &piIpTable[2]);
        splitForward(pfData, n, pfSplitTw);
    }
    else
    {
        splitInverse(pfData, n, pfSplitTw);
        complexFft<true>(pfData, m, pfStageTw, &piIpTable[2]);
    }
}
