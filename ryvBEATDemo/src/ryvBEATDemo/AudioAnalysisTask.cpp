/*
 * Runs one whole-file analysis on the window's worker thread. The constructor stores the chain and
 * the stream parameters, and run copies them into an AudioAnalysisRun. That run's callbacks poll
 * the thread's exit flag and pass the progress on to the window.
 */
#include "ryvBEATDemo/AudioAnalysisTask.h"

AudioAnalysisTask::AudioAnalysisTask(kxoControllableAudio::AudioSourceChain* pChain, juce::int64 iTotalLength,
                                     double dSampleRate, int iNumChannels, int iBlockSize)
    : juce::ThreadWithProgressWindow("Analyzing file...", true, true, kCancelTimeOutMs, "Cancel", nullptr),
      m_pChain(pChain), m_iTotalLength(iTotalLength), m_dSamplingRate(dSampleRate),
      m_iNumChannels(iNumChannels), m_iBlockSize(iBlockSize)
{
}

AudioAnalysisTask::~AudioAnalysisTask()
{
    // A task is normally over when it goes; never leave a worker reading a
    // chain that is about to be released.
    stopThread(kCancelTimeOutMs);
}

void AudioAnalysisTask::run()
{
    AudioAnalysisRun analysis;
    analysis.pChain = m_pChain.get();
    analysis.pAudioSource = m_pAudioSource;
    analysis.iTotalLength = m_iTotalLength;
    analysis.dSampleRate = m_dSamplingRate;
    analysis.iNumChannels = m_iNumChannels;
    analysis.iBlockSize = m_iBlockSize;
    // Cancel or stopThread make threadShouldExit true, and the run polls this to end early.
    analysis.shouldStop = [this] { return threadShouldExit(); };
    analysis.onStopped = m_onCancelled;
    analysis.onProgress = [this](double dProgress)
    {
        // Kept in an atomic so that other threads can read it through getLastProgress.
        m_dLastProgress = dProgress;
        setProgress(dProgress);
    };
    analysis.perform();
}
