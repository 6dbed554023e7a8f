// Runs one file through the application's analysis chain the way a dropped file goes, without the
// window: open through the file source's name, pull every block, read what the window would show.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ControllableLib/api/ParameterType.h"
#include "sonicCL/analysis/AudioAnalysisRun.h"
#include "sonicCL/analysis/RyvbeatAudioChain.h"

namespace reltest
{
/** The parameter types' timers for the whole test program, as the application starts them. */
class ParameterTimers : public ::testing::Environment
{
public:
    void SetUp() override { kxoControllableAPI::ParameterType::initTimersForAllTypes(); }
    void TearDown() override { kxoControllableAPI::ParameterType::stopTimersForAllTypes(); }
};

// What the main window would show for one dropped file.
struct stOutcome
{
    bool bOpened = false;     // the file source has channels
    juce::String sOpenError;  // the file source's reason when it has none
    juce::String sEngineText; // the analysis source's error text
    int iNumOfChannels = 0;
    double dSampleRate = 0;
    juce::int64 iLength = 0;
    float fTempo = 0;
    int iTimeSignature = -1;
    int iNumOfBeats = 0;
    juce::Array<int> aiBeatPositions;
};

inline stOutcome analyse(const juce::String& sPath)
{
    stOutcome sOut;
    RyvbeatAudioChainPtr pChain(new RyvbeatAudioChain());
    pChain->setFilename(sPath);
    sOut.iNumOfChannels = pChain->getNumChannels();
    sOut.sOpenError = pChain->getFileSource().getLastError();
    sOut.bOpened = sOut.iNumOfChannels > 0;
    if (!sOut.bOpened)
        return sOut;
    pChain->setNumChannels(sOut.iNumOfChannels);
    AudioAnalysisRun run;
    run.pChain = pChain.get();
    run.pAudioSource = pChain->getAudioSource();
    run.iTotalLength = sOut.iLength = pChain->getTotalLength();
    run.dSampleRate = sOut.dSampleRate = pChain->getSampleRate();
    run.iNumChannels = sOut.iNumOfChannels;
    EXPECT_TRUE(run.perform());
    sOut.sEngineText = pChain->getErrorMessage();
    sOut.fTempo = pChain->getOverallTempo();
    sOut.iTimeSignature = pChain->getTimeSignature();
    sOut.iNumOfBeats = pChain->getNumberOfBeatMarks();
    sOut.aiBeatPositions = pChain->getBeatPositions();
    return sOut;
}

/** A folder for generated files, deleted (permissions restored first) with the object. */
struct TempFolder
{
    juce::TemporaryFile temp{"ryvReliability"};
    juce::File folder = temp.getFile();
    TempFolder() { folder.createDirectory(); }
    ~TempFolder()
    {
        ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
        folder.deleteRecursively();
    }
};
} // namespace reltest
