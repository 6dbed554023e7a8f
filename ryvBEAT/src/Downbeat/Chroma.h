#pragma once

class CkxofFFT_If;
template <typename T>
class CRingBuffer;

// Pitch-class profile (chroma vector, C to B) of a stretch of audio.
//
// The audio is mixed to mono and cut into Hann-windowed frames of N samples with a hop of H
// (N = 4096 and H = 1024 at 44.1 kHz). Only spectral peaks above a band-wise magnitude
// threshold whose phase advance matches their bin frequency (stable partials) are accumulated,
// so noise and transients count little. GetResults turns the accumulated magnitudes of
// octaves 3 to 8 into 12 values normalised to a maximum of 1 and starts the next stretch.
//
// Threads: one thread at a time (the analysis thread). Buffers and the FFT are made at
// creation; Analyze and GetResults allocate nothing.
class CChroma
{
public:
    static constexpr int kNumOfChromaBins = 12;

    // Sets pCChroma to null first. 5000003 for a sample rate or channel count below 1, 1000001
    // when the extractor could not be made; else 0.
    static int CreateInstance(CChroma*& pCChroma, int iSampleRate, int iNumOfChannels);
    // 5000003 for null; else releases everything and nulls the pointer.
    static int DestroyInstance(CChroma*& pCChroma);

    // Appends iNumOfSamples samples (one pointer per channel) and analyses every complete
    // frame. 5000003 for null or a negative count.
    int Analyze(float** ppfInput, int iNumOfSamples);

    // Writes the 12 values of everything analysed since the last result to pfChroma and starts
    // a new stretch. A stretch without a complete frame gives 12 zeros and its samples stay
    // buffered for the next one. 5000003 for null.
    int GetResults(float* pfChroma);

    // Forgets everything buffered and accumulated.
    int Reset();

    int GetFrameLength() const { return m_iFrameLength; }
    int GetHopLength() const { return m_iHopLength; }

    CChroma(const CChroma&) = delete;
    CChroma& operator=(const CChroma&) = delete;

private:
    CChroma(int iSampleRate, int iNumOfChannels);
    ~CChroma();
    int Init();

    // Analyses one frame of up to N buffered samples (zero padded) and moves on by the hop.
    int ProcessBlock(int iNumOfSamples);
    void GetPitchClassBins(int iPitchClass, int iOctave, int& iLowBin, int& iHighBin) const;
    // Wraps a phase into (-pi, pi].
    static float PrincArg(float fPhase);

    int m_iSampleRate;
    int m_iNumOfChannels;
    int m_iFrameLength;       // N
    int m_iHopLength;         // H
    int m_iFirstPitchBin = 0; // bins outside these never reach a result
    int m_iLastPitchBin = 0;
    // Bins of every pitch class in octaves 3 to 8 (fixed by N and the rate), so that a result
    // costs no powers.
    static constexpr int kNumOfOctaves = 6;
    int m_aaiPitchBinLow[kNumOfChromaBins][kNumOfOctaves] = {};
    int m_aaiPitchBinHigh[kNumOfChromaBins][kNumOfOctaves] = {};
    int m_iFrameCount = 0;
    float m_afResult[kNumOfChromaBins] = {};
    float* m_pfWorkBuffer = nullptr; // mono mix of up to N samples
    float* m_pfAccumulator = nullptr;
    float* m_pfMagnitude = nullptr;
    float* m_pfFrameBuffer = nullptr; // a frame that does not lie in one piece of the ring (N floats)
    CRingBuffer<float>* m_pCRingBuffer = nullptr;
    CkxofFFT_If* m_apCFFT[2] = {nullptr, nullptr}; // taking turns frame by frame
};
