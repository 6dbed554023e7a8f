#pragma once

namespace qParamEQ
{
class CParametricEq;
}
template <typename T>
class CRingBuffer;

// Bass level around every onset of an analysis segment.
//
// The audio is mixed to mono, low-pass filtered (second-order Butterworth at the cut-off) and
// the root-mean-square level over a window of W samples centred on each onset is written to
// the owner's output array, one value per onset (index = onset index - first onset index).
// The window is kept as a running sum of squares in double precision (one subtraction and one
// addition per sample); at both ends of the segment it is completed by mirroring the signal,
// so onsets near the segment start or end get a full window.
//
// Use per segment: SetPointers (once per onset set), InitSegment, FeedInBuffer on the
// segment's audio in order. Values become due as soon as the window has passed an onset; the
// values of the last onsets are written when the segment length has been fed, or by
// FinishSegment when the owner stops feeding earlier.
//
// Threads: one thread at a time (the analysis thread). Buffers are made at creation;
// FeedInBuffer allocates nothing.
class CBassIntensity
{
public:
    // Sets pCBassIntensity to null first. 5000003 for a sample rate or channel count below 1,
    // a cut-off outside 10 Hz to 20 kHz or a window shorter than one sample; 1000001 when the
    // extractor could not be made; else 0.
    static int CreateInstance(CBassIntensity*& pCBassIntensity, int iSampleRate, int iNumOfChannels,
                              float fCutOffFreq, float fWindowLengthInS);
    // 5000003 for null; else releases everything and nulls the pointer.
    static int DestroyInstance(CBassIntensity*& pCBassIntensity);

    // The owner's ascending onset times (absolute samples) and the output array. Both stay
    // owned by the caller. 5000003 when either is null.
    int SetPointers(int* piOnsetTimes, float* pfOutput);

    // Starts a segment of iSegLength samples from iSegStartPos whose onsets are the indices
    // iFirstOnsetIdx to iLastOnsetIdx of the onset array. Resets the running state.
    // 5000003 for negative lengths, positions or indices.
    int InitSegment(int iSegLength, int iSegStartPos, int iFirstOnsetIdx, int iLastOnsetIdx);

    // Clears the running state, the ring buffer and the filter.
    int Reset();

    // Consumes the next iNumOfSamples samples of the segment (one pointer per channel);
    // samples beyond the segment length are ignored. 5000003 for null or a negative count,
    // 5000002 before SetPointers; else 0 or the equaliser's error.
    int FeedInBuffer(float** ppfInput, int iNumOfSamples);

    // Treats the audio fed so far as the end of the segment and writes the values of the
    // onsets not yet valued (mirroring the window at that end). Further input is ignored.
    int FinishSegment();

    int GetWindowLength() const { return m_iWindowLength; }

    CBassIntensity(const CBassIntensity&) = delete;
    CBassIntensity& operator=(const CBassIntensity&) = delete;

private:
    CBassIntensity(int iSampleRate, int iNumOfChannels, int iWindowLength);
    ~CBassIntensity();
    int Init(float fCutOffFreq);

    // Slides the window as far as the samples fed allow (or to the end of the audio when
    // bAtEnd) and writes the level of every onset the centre passes.
    void Advance(bool bAtEnd);
    // Filtered sample i of the segment, mirrored into [0, iEnd).
    float SampleAt(int i, int iEnd) const;
    bool SlidesWithEachSample() const;
    void FilterAndSlide(const float* pfSource, int iNumOfSamples);
    // Writes the current level to every onset the window centre has reached.
    void WriteDueOnsets();
    double GetLevel() const;

    static constexpr int kWorkBufferLength = 8192 << 2;
    static constexpr int kMaxSlideBlock = 4096; // new samples appended before the window slides

    int m_iSampleRate;
    int m_iNumOfChannels;
    int m_iSegLength = 0;
    int m_iWindowLength;       // W, samples
    int m_iCurrentReadPos = 0; // segment position of the window centre
    int m_iOnsetPosOffset = 0; // window part ahead of its centre (W - W/2) once primed
    int m_iSegStartPos = 0;
    int m_iFirstOnsIdxInSeg = 0;
    int m_iLastOnsIdxInSeg = -1;
    int m_iNextIdxToFill = 0;
    int m_iNumOfSamplesFed = 0;
    bool m_bPrimed = false;
    bool m_bFinished = false;
    double m_dSumOfSquares = 0;

    int* m_piOnsetsPtr = nullptr; // not owned
    float* m_pfWorkBuffer = nullptr;
    float* m_pfOutput = nullptr; // not owned
    qParamEQ::CParametricEq* m_pCEq = nullptr;
    CRingBuffer<float>* m_pCRingBuffer = nullptr;
};
