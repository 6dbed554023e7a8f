#pragma once

// Means of the overlapping frames of a signal that arrives piece by piece: a frame of
// iFrameLength samples starts every iHop samples. Every mean equals, bit for bit, what
// kxoRealCalcMeansOfFrames (and so kxofRealCalcMean) gives for that frame.
//
// A mean is one chain of dependent additions. Computed frame by frame when each frame is
// complete, a caller that completes one or two frames per call waits on that chain; here every
// sample is added to all the frames that contain it as soon as it arrives, so the chains of up
// to eight frames run side by side whatever the caller's block size.
//
// Buffers are inside the object; nothing is allocated after construction.
class CkxoFrameMeans
{
public:
    CkxoFrameMeans(int iFrameLength, int iHop);

    // Forgets every sample added so far; the next call starts a new signal. Also picks the way
    // the means are computed, so it runs after the vector library's dispatcher.
    void Reset();

    // pfFirst is the first sample of the first frame not taken yet and iNumOfSamples the samples
    // buffered from there. Writes the mean of every frame that is complete in them to pfMeans
    // (which holds at least that many), takes those frames and returns how many they are. Before
    // the next call the caller drops the taken frames' hops: pfFirst moves on by that many hops
    // and the samples after it stay as they were.
    int TakeCompleteFrames(const float* pfFirst, int iNumOfSamples, float* pfMeans);

    CkxoFrameMeans(const CkxoFrameMeans&) = delete;
    CkxoFrameMeans& operator=(const CkxoFrameMeans&) = delete;

private:
    static constexpr int kMaxOpenFrames = 16;

    int TakeFramesWhole(const float* pfFirst, int iNumOfSamples, float* pfMeans) const;

    int m_iFrameLength;
    int m_iHop;
    int m_iOpenFrames;       // frames that contain a sample: frame length over hop
    bool m_bRunning = false; // running sums (else whole frames through kxoRealCalcMeansOfFrames)
    int m_iSummed = 0;       // samples after the first open frame's start already added
    int m_iFirstSlot = 0;    // slot of the first frame not taken
    alignas(16) float m_aafSums[kMaxOpenFrames][4] = {};
};
