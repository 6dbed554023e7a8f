/*
 * Runs one analysis pass on the calling thread. It rewinds the chain's root to sample 0, prepares
 * the source and pulls blocks of at most iBlockSize samples until iTotalLength samples are read or
 * shouldStop asks to end. Then it releases the source. The progress and stop callbacks are
 * optional and are checked before each call.
 */
#include "sonicCL/analysis/AudioAnalysisRun.h"

bool AudioAnalysisRun::perform() const
{
    jassert(pChain != nullptr && pAudioSource != nullptr && iBlockSize > 0);
    // In builds without assertions, invalid settings return false, like a stop, without touching
    // the source.
    if (pChain == nullptr || pAudioSource == nullptr || iBlockSize <= 0)
        return false;

    // The file source keeps its read position when a new file opens, so every
    // analysis starts at the first sample explicitly.
    if (auto* pRoot = pChain->getPositionableRootSource())
        pRoot->setNextReadPosition(0);

    pAudioSource->prepareToPlay(iBlockSize, dSampleRate);

    juce::AudioBuffer<float> workBuffer(juce::jmax(0, iNumChannels), iBlockSize);
    workBuffer.clear();
    juce::AudioSourceChannelInfo block(&workBuffer, 0, 0);

    // A negative length counts as 0. The loop is skipped, so onProgress is never called (no
    // division by zero), and the run returns true.
    const juce::int64 iTotal = juce::jmax<juce::int64>(0, iTotalLength);
    juce::int64 iRemaining = iTotal;
    bool bStopped = false;
    while (iRemaining != 0)
    {
        if (shouldStop && shouldStop())
        {
            bStopped = true;
            break;
        }
        // The last block is cut short: 1000 samples in blocks of 512 read 512 and then 488,
        // reporting 0.512 and then 1.0.
        block.numSamples = static_cast<int>(juce::jmin<juce::int64>(iRemaining, iBlockSize));
        pAudioSource->getNextAudioBlock(block);
        iRemaining -= block.numSamples;
        if (onProgress)
            onProgress(static_cast<double>(iTotal - iRemaining) / static_cast<double>(iTotal));
    }

    // onStopped runs before releaseResources so that the owner can drop the engine first and the
    // release returns at once.
    if (bStopped && onStopped)
        onStopped();
    pAudioSource->releaseResources();
    return !bStopped;
}
