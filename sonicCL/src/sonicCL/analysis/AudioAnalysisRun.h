#pragma once
// The body of one analysis: pull a whole file through a chain in fixed-size
// blocks, from its first sample to its last, and release the chain.
#include <functional>

#include "ControllableAudio/core/AudioSourceChain.h"

/** What one analysis pass reads and how. Kept apart from the progress window
    so that tests and command-line tools run the same pass without a GUI. */
struct AudioAnalysisRun
{
    /** The chain whose root is rewound to sample 0 before reading. */
    kxoControllableAudio::AudioSourceChain* pChain = nullptr;
    /** What is pulled (usually the chain's getAudioSource). */
    juce::AudioSource* pAudioSource = nullptr;
    juce::int64 iTotalLength = 0; // samples to read
    double dSampleRate = 44100.0; // passed to prepareToPlay
    int iNumChannels = 0;         // channels of the work buffer
    int iBlockSize = 512;         // samples per block

    /** Asked before every block; true ends the read loop (the chain is still
        released). */
    std::function<bool()> shouldStop;
    /** Called after a stop request, before the chain is released (on the
        calling thread), so that the owner can drop work the release would do. */
    std::function<void()> onStopped;
    /** Told the fraction read after every block, 0..1 (exactly 1.0 at the end). */
    std::function<void(double)> onProgress;

    /** Rewinds, prepares, reads and releases, on the calling (worker) thread.
        Allocates one work buffer for the whole run. Returns true when every
        sample was read, false after a stop request. */
    bool perform() const;
};
