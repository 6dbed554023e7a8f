// Separate engine instances share nothing but constant tables: analyses running at the same time
// on separate threads must give exactly what each gives alone.
#include "EngineRun.h"
#include "SynthMusic.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace
{
struct stJob
{
    ryvtest::stSong sSong;
    ryvtest::stAnalysis sAlone;
    ryvtest::stAnalysis sTogether;
};

ryvtest::stSong MakeSong(float fBpm, const char* pcPattern, unsigned uSeed, int iNumOfChannels)
{
    ryvtest::stSongSpec sSpec;
    sSpec.fPulseBpm = fBpm;
    sSpec.sPattern = pcPattern;
    sSpec.fLengthInS = 34.F;
    sSpec.iSampleRate = 22050; // half the work of 44.1 kHz, still a common rate
    sSpec.iNumOfChannels = iNumOfChannels;
    sSpec.uSeed = uSeed;
    return ryvtest::SynthesiseSong(sSpec);
}

ryvtest::stAnalysis Analyse(ryvtest::stSong& sSong, int iBlockSize)
{
    return ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(), sSong.iSampleRate,
                                  iBlockSize);
}
} // namespace

TEST(EngineThreads, TwoEnginesOnTwoThreadsGiveTheResultsOfOneAtATime)
{
    std::array<stJob, 2> asJobs{stJob{MakeSong(120.F, "KSKS", 1, 2), {}, {}},
                                stJob{MakeSong(150.F, "KSS", 7, 1), {}, {}}};
    // Different block sizes on the two threads make the instances interleave unevenly.
    const std::array<int, 2> aiBlockSizes{512, 4096};
    for (size_t i = 0; i < asJobs.size(); ++i)
        asJobs[i].sAlone = Analyse(asJobs[i].sSong, aiBlockSizes[i]);

    std::array<std::thread, 2> aThreads;
    for (size_t i = 0; i < asJobs.size(); ++i)
        aThreads[i] = std::thread([&asJobs, &aiBlockSizes, i]
                                  { asJobs[i].sTogether = Analyse(asJobs[i].sSong, aiBlockSizes[i]); });
    for (std::thread& t : aThreads)
        t.join();

    for (const stJob& sJob : asJobs)
    {
        ASSERT_EQ(sJob.sAlone.iProcessResult, CryvBEAT_If::kNoError);
        EXPECT_FALSE(sJob.sAlone.asBeats.empty());
        EXPECT_TRUE(sJob.sTogether == sJob.sAlone);
    }
    // The two songs differ, so equal results would mean the instances shared state.
    EXPECT_FALSE(asJobs[0].sAlone == asJobs[1].sAlone);
}

TEST(EngineThreads, EnginesCreatedAndDestroyedConcurrentlyStayIndependent)
{
    // First creation fills process-wide tables (vector-function dispatch, FFT plans); racing
    // creations must not corrupt them.
    ryvtest::stSong sSong = MakeSong(100.F, "KSKS", 3, 1);
    const ryvtest::stAnalysis sReference = Analyse(sSong, 1024);
    std::array<ryvtest::stAnalysis, 2> asResults;
    std::array<std::thread, 2> aThreads;
    for (size_t i = 0; i < aThreads.size(); ++i)
        aThreads[i] = std::thread(
            [&, i]
            {
                for (int k = 0; k < 3; ++k)
                {
                    CryvBEAT_If* pCEngine = nullptr;
                    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 48000, 2, CryvBEAT_If::kEngineV3, 30.F),
                              0);
                    ASSERT_EQ(CryvBEAT_If::DestroyInstance(pCEngine), 0);
                }
                asResults[i] = Analyse(sSong, 1024);
            });
    for (std::thread& t : aThreads)
        t.join();
    for (const ryvtest::stAnalysis& sResult : asResults)
        EXPECT_TRUE(sResult == sReference);
}
