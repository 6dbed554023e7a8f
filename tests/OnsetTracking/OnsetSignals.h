// Test signals and a small driver for the onset detector. Everything is synthesised here, with a
// fixed-seed generator, so every run sees the same samples.
#pragma once

#include "OnsetTracking/OnsetTrackingIntern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace onsettest
{
const double kPi = 3.14159265358979323846;

// Deterministic white noise in [-1, 1).
class Noise
{
public:
    explicit Noise(uint32_t uiSeed = 12345U) : m_uiState(uiSeed) {}
    float next()
    {
        m_uiState = m_uiState * 1664525U + 1013904223U;
        return static_cast<float>(m_uiState >> 8) / 8388608.F - 1.F;
    }

private:
    uint32_t m_uiState;
};

// A detector made through the full factory, released at scope end.
struct Detector
{
    explicit Detector(int iSampleRate, int iNumOfChannels = 1, int iRawMode = 0, int iNumOfBands = 1,
                      const int* piEdges = nullptr, int iIntervalInMs = 0)
    {
        COnsetTracking* pCBase = nullptr;
        EXPECT_EQ(COnsetTrackingIntern::CreateInstance(pCBase, iSampleRate, iNumOfChannels, iRawMode,
                                                       iNumOfBands, piEdges, iIntervalInMs),
                  0);
        p = static_cast<COnsetTrackingIntern*>(pCBase);
    }
    ~Detector()
    {
        COnsetTracking* pCBase = p;
        COnsetTrackingIntern::DestroyInstance(pCBase);
    }
    Detector(const Detector&) = delete;
    Detector& operator=(const Detector&) = delete;

    COnsetTrackingIntern* operator->() const { return p; }
    COnsetTrackingIntern* p = nullptr;
};

struct Mark
{
    int iPosition;
    float fEnergy;
};

inline std::vector<Mark> MarksOf(const COnsetTracking* pCDetector)
{
    std::vector<Mark> asMarks;
    for (int i = 0; i < pCDetector->GetNumOfOnsetMarks(); ++i)
        asMarks.push_back({pCDetector->GetOnsetTime(i), pCDetector->GetOnsetEnergy(i)});
    return asMarks;
}

inline std::vector<int> PositionsOf(const std::vector<Mark>& asMarks)
{
    std::vector<int> aiPositions;
    for (const Mark& s : asMarks)
        aiPositions.push_back(s.iPosition);
    return aiPositions;
}

// Feeds the mono signal in blocks of iBlockSize frames, the same samples on every channel.
inline void Feed(COnsetTracking* pCDetector, const std::vector<float>& afMono, int iBlockSize,
                 int iNumOfChannels = 1)
{
    std::vector<float*> apfChannels(static_cast<size_t>(iNumOfChannels));
    const int iLength = static_cast<int>(afMono.size());
    for (int iStart = 0; iStart < iLength; iStart += iBlockSize)
    {
        const int iFrames = std::min(iBlockSize, iLength - iStart);
        for (float*& pf : apfChannels)
            pf = const_cast<float*>(afMono.data()) + iStart;
        pCDetector->Process(apfChannels.data(), iFrames);
    }
}

// Runs a whole signal through the detector and finishes it.
inline std::vector<Mark> Detect(COnsetTracking* pCDetector, const std::vector<float>& afMono,
                                int iBlockSize = 512, int iNumOfChannels = 1)
{
    Feed(pCDetector, afMono, iBlockSize, iNumOfChannels);
    pCDetector->FinishProcessing();
    return MarksOf(pCDetector);
}

inline int Samples(double dSeconds, int iSampleRate)
{
    return static_cast<int>(dSeconds * iSampleRate);
}

// Drum-like hits with an instantaneous attack at iStart.
inline void AddKick(std::vector<float>& afSignal, int iStart, int iSampleRate, float fGain)
{
    double dPhase = 0.;
    const int iLength = Samples(0.3, iSampleRate);
    for (int i = 0; i < iLength && iStart + i < static_cast<int>(afSignal.size()); ++i)
    {
        const double dTime = static_cast<double>(i) / iSampleRate;
        const double dFreq = 50. + 100. * std::exp(-dTime / 0.04); // pitch drops from 150 to 50 Hz
        // Cosine start: full amplitude at the first sample, like a beater hitting the skin.
        afSignal[static_cast<size_t>(iStart + i)] +=
            fGain * static_cast<float>(std::cos(dPhase) * std::exp(-dTime / 0.08));
        dPhase += 2. * kPi * dFreq / iSampleRate;
    }
}

inline void AddSnare(std::vector<float>& afSignal, int iStart, int iSampleRate, float fGain, Noise& rNoise)
{
    const int iLength = Samples(0.2, iSampleRate);
    for (int i = 0; i < iLength && iStart + i < static_cast<int>(afSignal.size()); ++i)
    {
        const double dTime = static_cast<double>(i) / iSampleRate;
        const double dBody = std::cos(2. * kPi * 190. * dTime) * std::exp(-dTime / 0.03);
        const double dRattle = rNoise.next() * std::exp(-dTime / 0.05);
        afSignal[static_cast<size_t>(iStart + i)] += fGain * static_cast<float>(0.5 * dBody + 0.7 * dRattle);
    }
}

inline void AddHat(std::vector<float>& afSignal, int iStart, int iSampleRate, float fGain, Noise& rNoise)
{
    const int iLength = Samples(0.06, iSampleRate);
    float fPrevious = 0.F;
    for (int i = 0; i < iLength && iStart + i < static_cast<int>(afSignal.size()); ++i)
    {
        const double dTime = static_cast<double>(i) / iSampleRate;
        const float fWhite = rNoise.next();
        const float fBright = fWhite - fPrevious; // first difference: mostly high frequencies
        fPrevious = fWhite;
        afSignal[static_cast<size_t>(iStart + i)] +=
            fGain * 0.5F * fBright * static_cast<float>(std::exp(-dTime / 0.012));
    }
}
} // namespace onsettest
