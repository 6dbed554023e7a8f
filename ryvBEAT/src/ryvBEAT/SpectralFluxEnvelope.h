// Onset-strength envelope of a whole signal at a fixed hop of about 10 ms, the front end of
// engine version 4. Three features per frame:
//   kFlux            log-magnitude spectral flux over the whole spectrum (every kind of onset)
//   kLowFlux         the same below kfLowBandEdgeInHz (kick drum and bass)
//   kHarmonicChange  how much the pitch-class profile of the next kiHarmonicSpan profiles
//                    differs from that of the previous ones (chord changes, which mostly fall
//                    on bar starts). Profiles come from transforms kiChromaFactor times longer
//                    than the flux frames (semitones need ~10 Hz bins), every kiChromaFactor-th
//                    frame; the value is written to that frame, the frames between stay 0
// and, from the same transforms, the low band's spectral shape: the level of kiNumOfLowShapeBands
// log-spaced bands from kfLowShapeLowInHz to kfLowShapeHighInHz in half-decibel steps (a drum
// sample repeats its shape wherever it is played; a bass line changes it from note to note), and
// the pitch-class profile itself in kiChromaLevels steps of its largest class (which chords sound
// over a stretch of beats, summed where the beats are known).
// Frame f is centred on sample f * hop of the signal.
//
// Storage: the envelope is the engine's only copy of the analysed signal, so it keeps what it
// must and no more: flux and low-band flux per frame, the harmonic change once per
// kiChromaFactor frames (the frames between are 0 by construction), the low band's shape and
// the pitch-class profile as bytes once per kiChromaFactor frames, 14 bytes per frame.
//
// Allocation: creation allocates the transform, the frame buffer and room for the frames of
// kfReservedSeconds of audio; Process allocates nothing until a signal grows beyond that, and
// then only when the store grows by half (at least by kfReservedSeconds). One instance is used by one thread
// at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

class CkxofFFT_If;

class CSpectralFluxEnvelope
{
public:
    enum Feature_t
    {
        kFlux = 0,
        kLowFlux = 1,
        kHarmonicChange = 2,
        kNumOfFeatures = 3
    };

    static constexpr float kfLowBandEdgeInHz = 180.F;
    static constexpr int kiHarmonicSpan = 15; // profiles on each side of a harmonic change
    static constexpr int kiChromaFactor = 4;
    static constexpr float kfReservedSeconds = 600.F;
    static constexpr int kiNumOfLowShapeBands = 8;
    static constexpr float kfLowShapeLowInHz = 40.F;
    static constexpr float kfLowShapeHighInHz = 250.F;
    static constexpr int kiNumOfPitchClasses = 12;
    // Steps of a stored pitch-class level: 0 .. kiChromaLevels - 1, the largest class the last.
    static constexpr int kiChromaLevels = 16;

    // Sets pCEnvelope to null first; kCreateFailed (1000001) when anything cannot be made or
    // the sample rate is 11024 Hz or lower or there is no channel.
    static int CreateInstance(CSpectralFluxEnvelope*& pCEnvelope, int iSampleRate, int iNumOfChannels);
    static int DestroyInstance(CSpectralFluxEnvelope*& pCEnvelope);

    // Forgets every frame; keeps the buffers.
    void Reset();
    // One block of de-interleaved audio (non-finite samples count as silence). kCreateFailed
    // only when the frame store could not grow; the frames so far stay.
    int Process(float** ppfInputBuffer, int iNumOfFrames);

    int GetHop() const { return m_iHop; }
    // Frames per second (sample rate / hop).
    float GetFrameRate() const { return m_fFrameRate; }
    int GetNumOfFrames() const { return static_cast<int>(m_afFlux.size()); }
    // Feature values of frame iFrame (0 <= iFrame < GetNumOfFrames()).
    float GetFlux(int iFrame) const { return m_afFlux[static_cast<std::size_t>(iFrame)]; }
    float GetLowFlux(int iFrame) const { return m_afLowFlux[static_cast<std::size_t>(iFrame)]; }
    float GetHarmonicChange(int iFrame) const
    {
        return iFrame % kiChromaFactor != 0
                   ? 0.F
                   : m_afHarmonicChange[static_cast<std::size_t>(iFrame / kiChromaFactor)];
    }
    float GetFeature(int iFrame, Feature_t eFeature) const
    {
        return eFeature == kFlux      ? GetFlux(iFrame)
               : eFeature == kLowFlux ? GetLowFlux(iFrame)
                                      : GetHarmonicChange(iFrame);
    }

    // Band levels of the low band (kiNumOfLowShapeBands bytes, half decibels above -120 dB
    // full scale) from the pitch-class transform nearest to frame iFrame. Only profiles with
    // kiChromaFactor - 1 frames after them are read: a stored result carries a profile's bands in
    // those frames' records, so the last profile could be lost in storage.
    const unsigned char* GetLowShape(int iFrame) const
    {
        const int iStored = (GetNumOfFrames() - kiChromaFactor) / kiChromaFactor;
        const int iLast =
            std::max(0, std::min(iStored, static_cast<int>(m_aucLowShape.size()) / kiNumOfLowShapeBands - 1));
        const int iProfile = std::max(0, std::min(iLast, (iFrame + kiChromaFactor / 2) / kiChromaFactor));
        return m_aucLowShape.data() + iProfile * kiNumOfLowShapeBands;
    }
    int GetNumOfProfiles() const { return static_cast<int>(m_afHarmonicChange.size()); }
    // The low band's shape of pitch-class profile iProfile (frame iProfile x kiChromaFactor)
    // of a restored envelope.
    void SetLowShape(int iProfile, const unsigned char* pucBands)
    {
        std::copy(pucBands, pucBands + kiNumOfLowShapeBands,
                  m_aucLowShape.begin() + iProfile * kiNumOfLowShapeBands);
    }
    const unsigned char* GetProfileLowShape(int iProfile) const
    {
        return m_aucLowShape.data() + iProfile * kiNumOfLowShapeBands;
    }
    // Pitch-class profiles as levels (kiNumOfPitchClasses bytes each, profile k from frame k x
    // kiChromaFactor), all 0 where nothing sounded. Only the first GetNumOfKeptProfiles() are read:
    // a stored result carries a profile after the kiChromaFactor - 1 frames that follow it.
    const unsigned char* GetChromaProfiles() const { return m_aucChroma.data(); }
    int GetNumOfKeptProfiles() const
    {
        return std::min(GetNumOfProfiles(), GetNumOfFrames() / kiChromaFactor);
    }
    // The pitch-class profile of profile iProfile of a restored envelope.
    void SetChroma(int iProfile, const unsigned char* pucLevels)
    {
        std::copy(pucLevels, pucLevels + kiNumOfPitchClasses,
                  m_aucChroma.begin() + iProfile * kiNumOfPitchClasses);
    }

    // Replaces every frame by iNumOfFrames frames of zeros, to be filled with SetFrame (a stored
    // envelope); false when the store cannot hold them, and the frames are then unchanged. Audio
    // given to Process afterwards starts a new signal, as after Reset.
    bool Restore(int iNumOfFrames);
    // Frame iFrame of a restored envelope. A harmonic change can only be kept on the frames that
    // carry one (multiples of kiChromaFactor); elsewhere it must be 0.
    void SetFrame(int iFrame, float fFlux, float fLowFlux, float fHarmonicChange);

    ~CSpectralFluxEnvelope();
    CSpectralFluxEnvelope(const CSpectralFluxEnvelope&) = delete;
    CSpectralFluxEnvelope& operator=(const CSpectralFluxEnvelope&) = delete;

private:
    enum
    {
        kNumOfPitchClasses = kiNumOfPitchClasses
    };
    CSpectralFluxEnvelope(int iSampleRate, int iNumOfChannels);
    bool Create();
    void AnalyseFrame();
    void UpdateHarmonicChange(const float* pfChroma);

    int m_iSampleRate = 0;
    int m_iNumOfChannels = 0;
    int m_iFrameLength = 0;  // samples per transform (a power of two, about 23 ms)
    int m_iChromaLength = 0; // samples per pitch-class transform (kiChromaFactor frames)
    int m_iHop = 0;          // samples between frames (about 10 ms)
    float m_fFrameRate = 0;
    int m_iNumOfBins = 0;    // bins used by the flux (up to about 11 kHz)
    int m_iNumOfLowBins = 0; // bins below the low band edge
    int m_iNumOfChromaBins = 0;
    int m_iFill = 0;       // samples of the current pitch-class frame so far
    int m_iFrameStart = 0; // where in m_afFrame the current pitch-class frame starts
    CkxofFFT_If* m_pCFft = nullptr;
    CkxofFFT_If* m_pCChromaFft = nullptr;
    // The current pitch-class frame from m_iFrameStart (the flux frame is its middle), with room
    // to slide on.
    std::vector<float> m_afFrame;
    float* Frame() { return m_afFrame.data() + m_iFrameStart; }
    std::vector<float> m_afChromaMagnitude;
    std::vector<float> m_afMagnitude; // spectrum of the current frame
    std::vector<float> m_afLogMag[2]; // compressed spectra of this and the previous frame
    int m_iCurrent = 0;
    std::vector<int> m_aiPitchClass;      // pitch class of every bin, -1 outside the chroma range
    std::vector<float> m_afChromaHistory; // the last 2 x kiHarmonicSpan chroma vectors, a ring
    int m_iChromaFrames = 0;              // chroma vectors written so far
    std::size_t m_iReservedFrames = 0; // frames of kfReservedSeconds: the store's first size and least step
    bool m_bRestored = false;          // the frames are a stored envelope, not this stream's
    std::vector<float> m_afFlux;
    std::vector<float> m_afLowFlux;
    std::vector<float> m_afHarmonicChange;               // frames 0, kiChromaFactor, 2 x kiChromaFactor, ...
    std::vector<unsigned char> m_aucLowShape;            // kiNumOfLowShapeBands per harmonic-change frame
    std::vector<unsigned char> m_aucChroma;              // kiNumOfPitchClasses per harmonic-change frame
    int m_aiLowShapeEdge[kiNumOfLowShapeBands + 1] = {}; // first pitch-class bin of every band
};
