#include "DaLoopa/Onset.h"

#include "DaLoopa/DaLoopaErrors.h"
#include "DaLoopa/SPAdapterAKF.h"
#include "kxoVecLib/kxoAssert.h"

#include "kxoVecLib/kxoVecLib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Band edges in Hz; each band reaches one bin below its lower edge and one bin above its upper
// edge, so that the neighbourhood comparison of onsOnsetComp covers the edge bins too.
const float kafBandLoHz[COnset::kNumOfBandTypes] = {0.F, 800.F, 4000.F};
const float kafBandHiHz[COnset::kNumOfBandTypes] = {200.F, 2200.F, 15000.F};

// Keeps the reliability ratio finite when neither period has support.
const float kfReliabilityEps = 1e-37F;

// Fractions of the main period are taken down to about 25 frames (about 150 ms at 44.1 kHz
// with hop 256): finer subdivisions are not beats any more.
const int kiMinSubdivision = 25;

int HzToBin(float fHz, float fBinWidth)
{
    return static_cast<int>(fHz / fBinWidth + 0.5F);
}

int NextPowOfTwo(int iValue)
{
    int iResult = 1;
    while (iResult < iValue)
        iResult <<= 1;
    return iResult;
}
} // namespace

int COnset::CreateInstance(COnset*& pCOnset, float fBinWidth, int iBandIdx, int iHistoryLength,
                           int iNumOfFrames, int iNumOfBins)
{
    pCOnset = nullptr;
    if (!(fBinWidth > 0.F) || iBandIdx < 0 || iBandIdx >= kNumOfBandTypes || iHistoryLength < 4 ||
        iNumOfFrames < 0 || iNumOfBins < 1)
        return kDaLoopaInvalidParam;

    COnset* pCNew = new (std::nothrow) COnset();
    if (!pCNew)
        return kDaLoopaCreateFailed;
    if (pCNew->Init(fBinWidth, iBandIdx, iHistoryLength, iNumOfFrames, iNumOfBins) != kDaLoopaNoError)
    {
        delete pCNew;
        return kDaLoopaCreateFailed;
    }
    pCOnset = pCNew;
    return kDaLoopaNoError;
}

int COnset::DestroyInstance(COnset*& pCOnset)
{
    delete pCOnset;
    pCOnset = nullptr;
    return kDaLoopaNoError;
}

int COnset::Init(float fBinWidth, int iBandIdx, int iHistoryLength, int iNumOfFrames, int iNumOfBins)
{
    kxoVecLibDispatcher();

    m_iBandIdx = iBandIdx;
    m_iLoBin = std::max(0, HzToBin(kafBandLoHz[iBandIdx], fBinWidth) - (iBandIdx == kLowBand ? 0 : 1));
    m_iHiBin = HzToBin(kafBandHiHz[iBandIdx], fBinWidth) + 1;
    // Near the Nyquist frequency the upper edge can round past the last magnitude of a frame.
    m_iHiBin = std::min(m_iHiBin, iNumOfBins);
    m_iLoBin = std::min(m_iLoBin, m_iHiBin);
    m_iWidth = m_iHiBin - m_iLoBin;
    m_iHistoryLength = iHistoryLength;
    m_iNumOfFrames = iNumOfFrames;

    const int iRowLength = std::max(m_iWidth, 1);
    m_ppfHistory = new (std::nothrow) float*[m_iHistoryLength]();
    if (!m_ppfHistory)
        return kDaLoopaCreateFailed;
    for (int h = 0; h < m_iHistoryLength; h++)
    {
        m_ppfHistory[h] = new (std::nothrow) float[iRowLength]();
        if (!m_ppfHistory[h])
            return kDaLoopaCreateFailed;
    }
    m_pfDiff = new (std::nothrow) float[iRowLength]();

    // Twice the next power of two makes the circular correlation of the FFT a linear one.
    const int iAkfLength = std::max(4, 2 * NextPowOfTwo(std::max(iNumOfFrames, 1)));
    if (kxoSPAdapter::CAKF::CreateInstance(m_pCAKF, iAkfLength) != kDaLoopaNoError)
        return kDaLoopaCreateFailed;
    m_pfAcf = new (std::nothrow) float[iAkfLength]();

    const int iNumOfEntries = std::max(iNumOfFrames, 1);
    m_piPeakIdx = new (std::nothrow) int[iNumOfEntries]();
    m_pfPeakVal = new (std::nothrow) float[iNumOfEntries]();
    m_pfPhaseAcc = new (std::nothrow) float[iNumOfEntries]();
    // At most ceil(T/25) - 1 fractions plus (F-1)/T multiples of a period T below F.
    m_piLags = new (std::nothrow) int[2 * iNumOfEntries + 2]();
    if (!m_pfDiff || !m_pfAcf || !m_piPeakIdx || !m_pfPeakVal || !m_pfPhaseAcc || !m_piLags)
        return kDaLoopaCreateFailed;
    return kDaLoopaNoError;
}

COnset::~COnset()
{
    if (m_ppfHistory)
    {
        for (int h = 0; h < m_iHistoryLength; h++)
            delete[] m_ppfHistory[h];
        delete[] m_ppfHistory;
    }
    delete[] m_pfDiff;
    kxoSPAdapter::CAKF::DestroyInstance(m_pCAKF);
    delete[] m_pfAcf;
    delete[] m_piPeakIdx;
    delete[] m_pfPeakVal;
    delete[] m_pfPhaseAcc;
    delete[] m_piLags;
}

int COnset::GetAcfLength() const
{
    return m_pCAKF->GetLength();
}

float COnset::onsOnsetComp(const float* pfMagnitudes, int iFrame)
{
    kxoAssert(!(pfMagnitudes == __null));

    // A new pass starts from an empty history.
    if (iFrame <= 1)
        for (int h = 0; h < m_iHistoryLength; h++)
            std::fill(m_ppfHistory[h], m_ppfHistory[h] + m_iWidth, 0.F);

    // The oldest row is reused for the newest spectrum.
    float* pfOldest = m_ppfHistory[m_iHistoryLength - 1];
    for (int h = m_iHistoryLength - 1; h > 0; h--)
        m_ppfHistory[h] = m_ppfHistory[h - 1];
    m_ppfHistory[0] = pfOldest;
    if (m_iWidth > 0)
        std::memcpy(pfOldest, pfMagnitudes + m_iLoBin, sizeof(float) * m_iWidth);

    if (iFrame <= 2)
        return 0.F;

    const float* pfH0 = m_ppfHistory[0];
    const float* pfH1 = m_ppfHistory[1];
    const float* pfH2 = m_ppfHistory[2];
    const float* pfH3 = m_ppfHistory[3];
    float fSum = 0.F;
    for (int k = 1; k < m_iWidth - 1; k++)
    {
        const float fBefore = std::max(std::max(pfH2[k - 1], pfH2[k]), std::max(pfH2[k + 1], pfH3[k]));
        const float fAfter = std::min(std::min(pfH0[k - 1], pfH0[k]), pfH0[k + 1]);
        if (fBefore < pfH1[k] && fBefore < fAfter)
            m_pfDiff[k - 1] = std::max(pfH1[k], pfH0[k]) - fBefore;
        else
            m_pfDiff[k - 1] = 0.F;
    }
    for (int k = 0; k < m_iWidth - 2; k++)
        fSum += m_pfDiff[k];
    return fSum;
}

float COnset::onsOnsetProc(const float* pfOnsetFunc)
{
    kxoAssert(!(pfOnsetFunc == __null));

    m_iPeriod = -1;
    m_iMainPeriod = -1;
    m_iStartPhase = 0;
    m_iLoopEnd = 0;
    m_iNumOfPeaks = 0;
    m_iNumOfLags = 0;
    if (m_iNumOfFrames > 0)
    {
        m_pCAKF->AKF(pfOnsetFunc, m_pfAcf, m_iNumOfFrames);
        onsPeakDet(m_pfAcf, m_iNumOfFrames);
    }
    m_fReliability = onsReliability();
    AccumulatePhase(pfOnsetFunc);
    return m_fReliability;
}

void COnset::onsPeakDet(const float* pfValues, int iNumOfValues)
{
    m_iNumOfPeaks = 0;
    // Skip the lobe around lag 0: start behind its first strict local minimum.
    int i = 2;
    while (i < iNumOfValues - 2 && (pfValues[i - 1] <= pfValues[i] || pfValues[i + 1] <= pfValues[i]))
        i++;
    for (; i <= iNumOfValues - 2 && m_iNumOfPeaks < m_iNumOfFrames; i++)
    {
        if (pfValues[i - 1] < pfValues[i] && pfValues[i + 1] < pfValues[i])
        {
            m_piPeakIdx[m_iNumOfPeaks] = i;
            m_pfPeakVal[m_iNumOfPeaks] = pfValues[i];
            m_iNumOfPeaks++;
        }
    }
}

float COnset::GetLocalMax(int iLag) const
{
    // iLag + 1 may reach iNumOfFrames: the autocorrelation array is at least twice that long.
    return std::max(std::max(m_pfAcf[std::max(iLag - 1, 0)], m_pfAcf[iLag]), m_pfAcf[iLag + 1]);
}

float COnset::onsGetRelComp()
{
    float fMax = 0.F;
    for (int p = 0; p < m_iNumOfPeaks; p++)
    {
        if (m_pfPeakVal[p] > fMax)
        {
            fMax = m_pfPeakVal[p];
            m_iPeriod = m_piPeakIdx[p];
        }
    }
    m_iNumOfLags = 0;
    if (m_iPeriod <= 0)
        return 0.F;

    const int iT = m_iPeriod;
    const int iNumOfDiv = (iT + kiMinSubdivision - 1) / kiMinSubdivision;
    const int iNumOfMul = (m_iNumOfFrames - 1) / iT;
    float fSum = 0.F;
    for (int d = iNumOfDiv; d >= 2; d--)
    {
        const int iLag = iT / d;
        fSum += GetLocalMax(iLag);
        m_piLags[m_iNumOfLags++] = iLag;
    }
    for (int m = 1; m <= iNumOfMul; m++)
    {
        const int iLag = m * iT;
        fSum += GetLocalMax(iLag);
        m_piLags[m_iNumOfLags++] = iLag;
    }
    const int iNumOfTerms = iNumOfDiv + iNumOfMul - 1;
    return iNumOfTerms > 0 ? fSum / iNumOfTerms : 0.F;
}

float COnset::onsReliability()
{
    const float fR1 = onsGetRelComp();
    m_iMainPeriod = m_iPeriod;

    // Silence the peaks that belong to the main period (its fractions and multiples, one lag of
    // tolerance), so that the second pass finds the best unrelated period.
    int iLagIdx = 0;
    for (int p = 0; p < m_iNumOfPeaks && iLagIdx < m_iNumOfLags; p++)
    {
        const int iIdx = m_piPeakIdx[p];
        while (iLagIdx < m_iNumOfLags && iIdx > m_piLags[iLagIdx] + 1)
            iLagIdx++;
        if (iLagIdx < m_iNumOfLags && std::abs(iIdx - m_piLags[iLagIdx]) <= 1)
        {
            m_pfPeakVal[p] = 0.F;
            iLagIdx++;
        }
    }

    const float fR2 = onsGetRelComp();
    return (fR1 + kfReliabilityEps) / (fR2 + kfReliabilityEps);
}

void COnset::AccumulatePhase(const float* pfOnsetFunc)
{
    if (m_iMainPeriod <= 0)
        return;
    std::fill(m_pfPhaseAcc, m_pfPhaseAcc + m_iMainPeriod, 0.F);
    for (int f = 0; f < m_iNumOfFrames; f++)
        m_pfPhaseAcc[f % m_iMainPeriod] += pfOnsetFunc[f];
    float fMax = 0.F;
    for (int j = 0; j < m_iMainPeriod; j++)
    {
        if (m_pfPhaseAcc[j] > fMax)
        {
            fMax = m_pfPhaseAcc[j];
            m_iStartPhase = j;
        }
    }
}

void COnset::onsGetIntersec(int iLength, int iHopSize)
{
    if (m_iMainPeriod <= 0)
        return;
    m_iMainPeriod *= iHopSize;
    // Onset function entry f describes frame f + 1.
    m_iStartPhase = (m_iStartPhase + 1) * iHopSize;
    const int iNumOfPeriods = m_iStartPhase < iLength ? (iLength - m_iStartPhase) / m_iMainPeriod : 0;
    m_iLoopEnd = m_iStartPhase + iNumOfPeriods * m_iMainPeriod;
}
