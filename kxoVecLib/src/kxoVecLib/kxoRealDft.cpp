// Real DFT of length n through a complex FFT of length n/2 on the even/odd samples packed as
// z[j] = x[2j] + i x[2j+1], followed by the split into the real spectrum.
//
// The complex FFT is an iterative radix-2 decimation in time (bit reversal, then butterflies
// of growing span). Twiddle table: pfWTable[2k] = cos(2 pi k / n), pfWTable[2k+1] =
// sin(2 pi k / n) for k < n/2; the complex stages of length m = n/2 read it at a stride, the
// split reads it directly. piIpTable[0] holds the length the table was built for.

#include "kxoVecLib/kxoRealDft.h"

#include <cmath>
#include <utility>

namespace
{
void buildTables(int n, int* piIpTable, float* pfWTable)
{
    const double dStep = 2.0 * 3.14159265358979323846 / n;
    for (int k = 0; k < n / 2; k++)
    {
        // Double precision keeps every factor correctly rounded to float.
        pfWTable[2 * k] = static_cast<float>(std::cos(dStep * k));
        pfWTable[2 * k + 1] = static_cast<float>(std::sin(dStep * k));
    }
    piIpTable[0] = n;
}

void bitReverse(float* pfZ, int m)
{
    int j = 0;
    for (int i = 0; i < m - 1; i++)
    {
        if (i < j)
        {
            std::swap(pfZ[2 * i], pfZ[2 * j]);
            std::swap(pfZ[2 * i + 1], pfZ[2 * j + 1]);
        }
        int k = m >> 1;
        while (k <= j)
        {
            j -= k;
            k >>= 1;
        }
        j += k;
    }
}

// Complex FFT of m points, interleaved, in place; fSign -1 for e^(-i..) (forward), +1 inverse.
void complexFft(float* pfZ, int m, int n, float fSign, const float* pfW)
{
    bitReverse(pfZ, m);

    // Span 1: twiddle 1.
    for (int b = 0; b + 1 < m; b += 2)
    {
        const float fRe = pfZ[2 * b + 2], fIm = pfZ[2 * b + 3];
        pfZ[2 * b + 2] = pfZ[2 * b] - fRe;
        pfZ[2 * b + 3] = pfZ[2 * b + 1] - fIm;
        pfZ[2 * b] += fRe;
        pfZ[2 * b + 1] += fIm;
    }

    for (int iHalf = 2; iHalf < m; iHalf <<= 1)
    {
        const int iStride = n / (2 * iHalf); // e^(-2 pi i j / (2 iHalf)) = e^(-2 pi i j iStride / n)
        for (int g = 0; g < m; g += 2 * iHalf)
        {
            float* pfA = &pfZ[2 * g];
            float* pfB = &pfZ[2 * (g + iHalf)];
            for (int j = 0; j < iHalf; j++)
            {
                const float fWr = pfW[2 * j * iStride];
                const float fWi = fSign * pfW[2 * j * iStride + 1];
                const float fBr = pfB[2 * j] * fWr - pfB[2 * j + 1] * fWi;
                const float fBi = pfB[2 * j] * fWi + pfB[2 * j + 1] * fWr;
                pfB[2 * j] = pfA[2 * j] - fBr;
                pfB[2 * j + 1] = pfA[2 * j + 1] - fBi;
                pfA[2 * j] += fBr;
                pfA[2 * j + 1] += fBi;
            }
        }
    }
}

// Z (complex FFT of the packed samples) -> X[0..n/2] in the output order of kxoRealDft.
void splitForward(float* pfA, int n, const float* pfW)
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
        const float fWr = pfW[2 * k], fWi = -pfW[2 * k + 1];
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
void splitInverse(float* pfA, int n, const float* pfW)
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
        const float fWr = pfW[2 * k], fWi = pfW[2 * k + 1];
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
    if (iSign >= 0)
    {
        complexFft(pfData, m, n, -1.F, pfWTable);
        splitForward(pfData, n, pfWTable);
    }
    else
    {
        splitInverse(pfData, n, pfWTable);
        complexFft(pfData, m, n, 1.F, pfWTable);
    }
}
