#include "ryvBEAT/SpectralFluxEnvelope.h"

#include "kxoVecLib/kxoVecLib.h"
#include "ryvBEAT/FiniteSamples.h"
#include "ryvBEAT/ryvBEAT_If.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Compression of the magnitudes before the flux: log(1 + kfCompression x |X| / N). A strong
// compression lets quiet hats and loud kicks both count, which the beat level needs.
const float kfCompression = 1000.F;
const float kfFluxTopInHz = 11000.F;
const float kfChromaLowInHz = 60.F;
const float kfChromaHighInHz = 2000.F;
const float kfFrameSeconds = .023F;
const float kfHopSeconds = .01F;

// Hops of room after the pitch-class frame, so that the window slides by moving its start and
// its samples are moved back to the front only once every this many hops.
const int kiSpareHops = 16;

// pfDest[n] = (0 + channel 0 + channel 1 + ...) x fScale with non-finite samples as 0: the same
// additions, in the same order, four samples at a time where SSE is available.
void MixFinite(float* pfDest, float* const* ppfSrc, int iNumOfChannels, int iOffset, int iLength,
               float fScale)
{
    int n = 0;
#if defined(__SSE2__)
    const __m128 v4Scale = _mm_set1_ps(fScale);
    for (; n + 4 <= iLength; n += 4)
    {
        __m128 v4Sum = _mm_setzero_ps();
        for (int c = 0; c < iNumOfChannels; ++c)
            v4Sum = _mm_add_ps(v4Sum, ryvFiniteOrZero(_mm_loadu_ps(ppfSrc[c] + iOffset + n)));
        _mm_storeu_ps(pfDest + n, _mm_mul_ps(v4Sum, v4Scale));
    }
#endif
    for (; n < iLength; ++n)
    {
        float fSum = 0.F;
        for (int c = 0; c < iNumOfChannels; ++c)
        {
            fSum += ryvFiniteOrZero(ppfSrc[c][iOffset + n]);
        }
        pfDest[n] = fSum * fScale;
    }
}

// Appends fValue; a full store grows by half its size, at least by iMinStep values. Doubling
// would leave up to half of a long signal's store unused (and hold three times its size while
// copying); growing by a fixed step would copy a long signal too often.
template <typename T>
void Append(std::vector<T>& afStore, T fValue, size_t iMinStep)
{
    if (afStore.size() == afStore.capacity())
        afStore.reserve(afStore.capacity() + std::max(iMinStep, afStore.capacity() / 2));
    afStore.push_back(fValue);
}
} // namespace

CSpectralFluxEnvelope::CSpectralFluxEnvelope(int iSampleRate, int iNumOfChannels)
    : m_iSampleRate(iSampleRate), m_iNumOfChannels(iNumOfChannels)
{
}

int CSpectralFluxEnvelope::CreateInstance(CSpectralFluxEnvelope*& pCEnvelope, int iSampleRate,
                                          int iNumOfChannels)
{
    pCEnvelope = nullptr;
    if (iSampleRate <= 11024 || iNumOfChannels <= 0)
        return CryvBEAT_If::kCreateFailed;
    CSpectralFluxEnvelope* pCNew = new (std::nothrow) CSpectralFluxEnvelope(iSampleRate, iNumOfChannels);
    if (!pCNew)
        return CryvBEAT_If::kCreateFailed;
    bool bDone = false;
    try
    {
        bDone = pCNew->Create();
    }
    catch (const std::bad_alloc&)
    {
        bDone = false;
    }
    if (!bDone)
    {
        DestroyInstance(pCNew);
        return CryvBEAT_If::kCreateFailed;
    }
    pCEnvelope = pCNew;
    return CryvBEAT_If::kNoError;
}

int CSpectralFluxEnvelope::DestroyInstance(CSpectralFluxEnvelope*& pCEnvelope)
{
    if (!pCEnvelope)
        return CryvBEAT_If::kInvalidParam;
    delete pCEnvelope;
    pCEnvelope = nullptr;
    return CryvBEAT_If::kNoError;
}

CSpectralFluxEnvelope::~CSpectralFluxEnvelope()
{
    if (m_pCFft)
        kxofFFTDestroyInstance(m_pCFft);
    if (m_pCChromaFft)
        kxofFFTDestroyInstance(m_pCChromaFft);
}

bool CSpectralFluxEnvelope::Create()
{
    kxoVecLibDispatcher();
    m_iFrameLength = kxoUtilInt2PowTwo(static_cast<int>(kfFrameSeconds * static_cast<float>(m_iSampleRate)));
    m_iHop = std::max(1, static_cast<int>(std::lround(kfHopSeconds * static_cast<float>(m_iSampleRate))));
    m_fFrameRate = static_cast<float>(m_iSampleRate) / static_cast<float>(m_iHop);
    if (kxofFFTCreateInstance(m_pCFft, m_iFrameLength, 1, CkxofFFT_If::kWindowHann) !=
            CryvBEAT_If::kNoError ||
        !m_pCFft)
        return false;
    m_iChromaLength = kiChromaFactor * m_iFrameLength;
    if (kxofFFTCreateInstance(m_pCChromaFft, m_iChromaLength, 1, CkxofFFT_If::kWindowHann) !=
            CryvBEAT_If::kNoError ||
        !m_pCChromaFft)
        return false;

    const float fBinWidth = static_cast<float>(m_iSampleRate) / static_cast<float>(m_iFrameLength);
    m_iNumOfBins = std::min(m_iFrameLength / 2, static_cast<int>(kfFluxTopInHz / fBinWidth));
    m_iNumOfLowBins = std::max(2, static_cast<int>(kfLowBandEdgeInHz / fBinWidth) + 1);
    m_afFrame.assign(static_cast<size_t>(m_iChromaLength + kiSpareHops * m_iHop), 0.F);
    m_afChromaMagnitude.assign(static_cast<size_t>(m_iChromaLength / 2), 0.F);
    m_afMagnitude.assign(static_cast<size_t>(m_iFrameLength / 2), 0.F);
    for (std::vector<float>& afLogMag : m_afLogMag)
        afLogMag.assign(static_cast<size_t>(m_iNumOfBins), 0.F);
    const float fChromaBinWidth = static_cast<float>(m_iSampleRate) / static_cast<float>(m_iChromaLength);
    m_iNumOfChromaBins =
        std::min(m_iChromaLength / 2, static_cast<int>(kfChromaHighInHz / fChromaBinWidth) + 1);
    m_aiPitchClass.assign(static_cast<size_t>(m_iNumOfChromaBins), -1);
    for (int k = 1; k < m_iNumOfChromaBins; ++k)
    {
        const float fHz = static_cast<float>(k) * fChromaBinWidth;
        if (fHz < kfChromaLowInHz || fHz > kfChromaHighInHz)
            continue;
        // Pitch class relative to A (440 Hz); which class is called 0 does not matter here.
        const int iSemitone = static_cast<int>(std::lround(12.F * std::log2(fHz / 440.F)));
        m_aiPitchClass[static_cast<size_t>(k)] = ((iSemitone % 12) + 12) % 12;
    }
    // Every band at least one bin wide (at 10.8 Hz bins the lowest bands hold one bin each).
    for (int b = 0; b <= kiNumOfLowShapeBands; ++b)
    {
        const float fHz = kfLowShapeLowInHz * std::pow(kfLowShapeHighInHz / kfLowShapeLowInHz,
                                                       static_cast<float>(b) / kiNumOfLowShapeBands);
        const int iBin = static_cast<int>(std::ceil(fHz / fChromaBinWidth));
        m_aiLowShapeEdge[b] = b == 0 ? iBin : std::max(iBin, m_aiLowShapeEdge[b - 1] + 1);
    }
    m_afChromaHistory.assign(static_cast<size_t>(2 * kiHarmonicSpan * kNumOfPitchClasses), 0.F);
    m_iReservedFrames = static_cast<size_t>(kfReservedSeconds * m_fFrameRate);
    m_afFlux.reserve(m_iReservedFrames);
    m_afLowFlux.reserve(m_iReservedFrames);
    m_afHarmonicChange.reserve(m_iReservedFrames / kiChromaFactor + 1);
    m_aucLowShape.reserve((m_iReservedFrames / kiChromaFactor + 1) * kiNumOfLowShapeBands);
    m_aucChroma.reserve((m_iReservedFrames / kiChromaFactor + 1) * kiNumOfPitchClasses);
    Reset();
    return true;
}

void CSpectralFluxEnvelope::Reset()
{
    m_afFlux.clear();
    m_afLowFlux.clear();
    m_afHarmonicChange.clear();
    m_aucLowShape.clear();
    m_aucChroma.clear();
    m_bRestored = false;
    std::fill(m_afFrame.begin(), m_afFrame.end(), 0.F);
    for (std::vector<float>& afLogMag : m_afLogMag)
        std::fill(afLogMag.begin(), afLogMag.end(), 0.F);
    std::fill(m_afChromaHistory.begin(), m_afChromaHistory.end(), 0.F);
    m_iChromaFrames = 0;
    // Half a pitch-class frame of silence before the signal centres frame f on sample f x hop.
    m_iFrameStart = 0;
    m_iFill = m_iChromaLength / 2;
    m_iCurrent = 0;
}

bool CSpectralFluxEnvelope::Restore(int iNumOfFrames)
{
    const size_t iFrames = static_cast<size_t>(std::max(0, iNumOfFrames));
    const size_t iProfiles = (iFrames + kiChromaFactor - 1) / kiChromaFactor;
    try
    {
        // Room first, so that a failure leaves the frames as they were.
        m_afFlux.reserve(iFrames);
        m_afLowFlux.reserve(iFrames);
        m_afHarmonicChange.reserve(iProfiles);
        m_aucLowShape.reserve(iProfiles * kiNumOfLowShapeBands);
        m_aucChroma.reserve(iProfiles * kiNumOfPitchClasses);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    Reset();
    m_afFlux.assign(iFrames, 0.F);
    m_afLowFlux.assign(iFrames, 0.F);
    m_afHarmonicChange.assign(iProfiles, 0.F);
    m_aucLowShape.assign(iProfiles * kiNumOfLowShapeBands, 0);
    m_aucChroma.assign(iProfiles * kiNumOfPitchClasses, 0);
    m_bRestored = true;
    return true;
}

void CSpectralFluxEnvelope::SetFrame(int iFrame, float fFlux, float fLowFlux, float fHarmonicChange)
{
    m_afFlux[static_cast<size_t>(iFrame)] = fFlux;
    m_afLowFlux[static_cast<size_t>(iFrame)] = fLowFlux;
    if (iFrame % kiChromaFactor == 0)
        m_afHarmonicChange[static_cast<size_t>(iFrame / kiChromaFactor)] = fHarmonicChange;
}

int CSpectralFluxEnvelope::Process(float** ppfInputBuffer, int iNumOfFrames)
{
    // A restored envelope has no stream state to continue from.
    if (m_bRestored && iNumOfFrames > 0)
        Reset();
    const float fScale = 1.F / static_cast<float>(m_iNumOfChannels);
    for (int i = 0; i < iNumOfFrames;)
    {
        const int iTake = std::min(iNumOfFrames - i, m_iChromaLength - m_iFill);
        MixFinite(Frame() + m_iFill, ppfInputBuffer, m_iNumOfChannels, i, iTake, fScale);
        m_iFill += iTake;
        i += iTake;
        if (m_iFill < m_iChromaLength)
            break;
        try
        {
            AnalyseFrame();
        }
        catch (const std::bad_alloc&)
        {
            return CryvBEAT_If::kCreateFailed;
        }
        m_iFrameStart += m_iHop;
        m_iFill = m_iChromaLength - m_iHop;
        if (m_iFrameStart + m_iChromaLength > static_cast<int>(m_afFrame.size()))
        {
            std::copy(Frame(), Frame() + m_iFill, m_afFrame.begin());
            m_iFrameStart = 0;
        }
    }
    return CryvBEAT_If::kNoError;
}

void CSpectralFluxEnvelope::AnalyseFrame()
{
    m_pCFft->kxofFFTMagnitudes(m_afMagnitude.data(), Frame() + (m_iChromaLength - m_iFrameLength) / 2, 0.F);
    m_iCurrent ^= 1;
    float* pfLog = m_afLogMag[m_iCurrent].data();
    const float* pfPrevious = m_afLogMag[m_iCurrent ^ 1].data();
    const float fGain = kfCompression / static_cast<float>(m_iFrameLength);
    float fFlux = 0.F, fLowFlux = 0.F;
    for (int k = 1; k < m_iNumOfBins; ++k)
    {
        pfLog[k] = std::log1p(fGain * m_afMagnitude[static_cast<size_t>(k)]);
        const float fRise = std::max(0.F, pfLog[k] - pfPrevious[k]);
        fFlux += fRise;
        if (k < m_iNumOfLowBins)
            fLowFlux += fRise;
    }
    // Throws std::bad_alloc only beyond the reserved length; Process reports it. The frame
    // counts only once every store has taken it, so a failure leaves whole frames.
    const bool bProfileFrame = GetNumOfFrames() % kiChromaFactor == 0;
    if (bProfileFrame)
        Append(m_afHarmonicChange, 0.F, m_iReservedFrames / kiChromaFactor);
    try
    {
        if (bProfileFrame)
        {
            for (int b = 0; b < kiNumOfLowShapeBands; ++b)
                Append(m_aucLowShape, static_cast<unsigned char>(0),
                       m_iReservedFrames / kiChromaFactor * kiNumOfLowShapeBands);
            for (int c = 0; c < kiNumOfPitchClasses; ++c)
                Append(m_aucChroma, static_cast<unsigned char>(0),
                       m_iReservedFrames / kiChromaFactor * kiNumOfPitchClasses);
        }
        Append(m_afLowFlux, fLowFlux, m_iReservedFrames);
        Append(m_afFlux, fFlux, m_iReservedFrames);
    }
    catch (const std::bad_alloc&)
    {
        m_afLowFlux.resize(m_afFlux.size());
        if (bProfileFrame)
        {
            m_afHarmonicChange.pop_back();
            m_aucLowShape.resize(m_afHarmonicChange.size() * kiNumOfLowShapeBands);
            m_aucChroma.resize(m_afHarmonicChange.size() * kiNumOfPitchClasses);
        }
        throw;
    }
    if (!bProfileFrame)
        return;
    m_pCChromaFft->kxofFFTMagnitudes(m_afChromaMagnitude.data(), Frame(), 0.F);
    const float fChromaGain = kfCompression / static_cast<float>(m_iChromaLength);
    float afChroma[kNumOfPitchClasses] = {};
    for (int k = 1; k < m_iNumOfChromaBins; ++k)
    {
        const int iClass = m_aiPitchClass[static_cast<size_t>(k)];
        if (iClass >= 0)
            afChroma[iClass] += std::log1p(fChromaGain * m_afChromaMagnitude[static_cast<size_t>(k)]);
    }
    UpdateHarmonicChange(afChroma);
    // The profile's shape in a few steps of its largest class: which chords sound over a stretch
    // of beats is a sum of many profiles, which does not need their fine levels.
    const float fLargest = *std::max_element(afChroma, afChroma + kNumOfPitchClasses);
    unsigned char* pucChroma = m_aucChroma.data() + m_aucChroma.size() - kiNumOfPitchClasses;
    for (int c = 0; c < kNumOfPitchClasses; ++c)
        pucChroma[c] = fLargest > 0.F ? static_cast<unsigned char>(std::lround(
                                            static_cast<float>(kiChromaLevels - 1) * afChroma[c] / fLargest))
                                      : 0;

    // Mean power per bin of every low band, relative to a full-scale sine's.
    const float fPowerScale =
        16.F / (static_cast<float>(m_iChromaLength) * static_cast<float>(m_iChromaLength));
    unsigned char* pucShape = m_aucLowShape.data() + m_aucLowShape.size() - kiNumOfLowShapeBands;
    for (int b = 0; b < kiNumOfLowShapeBands; ++b)
    {
        double dPower = 0.;
        const int iFrom = m_aiLowShapeEdge[b], iTo = m_aiLowShapeEdge[b + 1];
        for (int k = iFrom; k < iTo; ++k)
            dPower += static_cast<double>(m_afChromaMagnitude[static_cast<size_t>(k)]) *
                      m_afChromaMagnitude[static_cast<size_t>(k)];
        const double dDecibels = 10. * std::log10(fPowerScale * dPower / (iTo - iFrom) + 1e-12);
        pucShape[b] =
            static_cast<unsigned char>(std::lround(std::min(255., std::max(0., 2. * (dDecibels + 120.)))));
    }
}

void CSpectralFluxEnvelope::UpdateHarmonicChange(const float* pfChroma)
{
    const int iRingFrames = 2 * kiHarmonicSpan;
    std::copy(pfChroma, pfChroma + kNumOfPitchClasses,
              m_afChromaHistory.begin() + (m_iChromaFrames % iRingFrames) * kNumOfPitchClasses);
    ++m_iChromaFrames;
    if (m_iChromaFrames < iRingFrames)
        return;

    // The ring holds the past window (older half) and the future window (newer half) of the
    // frame kiHarmonicSpan frames back.
    float afPast[kNumOfPitchClasses] = {}, afFuture[kNumOfPitchClasses] = {};
    for (int j = 0; j < iRingFrames; ++j)
    {
        const int iSlot = (m_iChromaFrames + j) % iRingFrames; // oldest first
        float* pfSum = j < kiHarmonicSpan ? afPast : afFuture;
        const float* pfFrame = m_afChromaHistory.data() + iSlot * kNumOfPitchClasses;
        for (int c = 0; c < kNumOfPitchClasses; ++c)
            pfSum[c] += pfFrame[c];
    }
    // Only the shape of the profile counts: subtract its mean so that a broadband drum stroke,
    // which raises every class alike, changes nothing.
    float fMeanPast = 0.F, fMeanFuture = 0.F;
    for (int c = 0; c < kNumOfPitchClasses; ++c)
    {
        fMeanPast += afPast[c];
        fMeanFuture += afFuture[c];
    }
    fMeanPast /= kNumOfPitchClasses;
    fMeanFuture /= kNumOfPitchClasses;
    double dDot = 0., dPast = 0., dFuture = 0.;
    for (int c = 0; c < kNumOfPitchClasses; ++c)
    {
        const double dP = afPast[c] - fMeanPast, dF = afFuture[c] - fMeanFuture;
        dDot += dP * dF;
        dPast += dP * dP;
        dFuture += dF * dF;
    }
    const double dNorm = std::sqrt(dPast * dFuture);
    const float fChange = dNorm > 1e-9 ? static_cast<float>(.5 * (1. - dDot / dNorm)) : 0.F;
    m_afHarmonicChange[static_cast<size_t>(m_iChromaFrames - kiHarmonicSpan)] = fChange;
}
