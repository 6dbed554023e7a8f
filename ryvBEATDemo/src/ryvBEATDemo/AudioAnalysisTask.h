#pragma once
// One analysis of a whole file on a worker thread, behind a modal progress
// window ("Analyzing file..." with a "Cancel" button).
#include <atomic>

#include <juce_gui_basics/juce_gui_basics.h>

#include "sonicCL/analysis/AudioAnalysisRun.h"

/** Create it on the message thread, setAudioSource, then runThread: the worker
    rewinds the chain's root, prepares, pulls the file in blocks and releases
    the chain, while the window shows the progress. runThread returns true when
    the worker read to the end and false after "Cancel" (the chain is released
    in both cases). Read the results only after runThread has returned. */
class AudioAnalysisTask : public juce::ThreadWithProgressWindow
{
public:
    static constexpr int kCancelTimeOutMs = 10000;
    /** The middle of the scale (5 of 0..10): analysis must not starve the GUI
        or audio threads. */
    static constexpr juce::Thread::Priority kPriority = juce::Thread::Priority::normal;

    AudioAnalysisTask(kxoControllableAudio::AudioSourceChain* pChain, juce::int64 iTotalLength,
                      double dSampleRate, int iNumChannels, int iBlockSize);
    ~AudioAnalysisTask() override;

    /** What the worker pulls; set before runThread. */
    void setAudioSource(juce::AudioSource* pSource) { m_pAudioSource = pSource; }
    /** Run on the worker after "Cancel", before the chain is released; set
        before runThread. */
    void setOnCancelled(std::function<void()> onCancelled) { m_onCancelled = std::move(onCancelled); }

    void run() override;

    /** The progress value handed to the window last (0..1). */
    double getLastProgress() const noexcept { return m_dLastProgress.load(); }

private:
    kxoControllableAudio::AudioSourceChainPtr m_pChain;
    juce::AudioSource* m_pAudioSource = nullptr;
    std::function<void()> m_onCancelled;
    juce::int64 m_iTotalLength;
    double m_dSamplingRate;
    int m_iNumChannels;
    int m_iBlockSize;
    std::atomic<double> m_dLastProgress{0.0};

    JUCE_DECLARE_NON_COPYABLE(AudioAnalysisTask)
};
