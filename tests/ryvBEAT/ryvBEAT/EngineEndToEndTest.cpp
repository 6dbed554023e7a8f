// The whole analysis on synthesised music in several tempi and meters, determinism, stored
// pre-analysis results and the diagnostic line.
#include "EngineRun.h"
#include "SynthMusic.h"
#include "ryvBEAT/ryvBEAT3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using ryvtest::stAnalysis;
using ryvtest::stSong;
using ryvtest::stSongSpec;

// Tempo and mark spacing within 0.5 %. The tracked tempo is the mean of the marks' local tempi, and the
// marks sit on the onset detector's 256-sample frames: on these steady 30-second songs the mean comes
// within 0.12 % and the straight grid within 0.01 % (measured at 44.1 kHz). 0.5 % leaves four times that
// and still fails a beat one whole frame too long or short (0.9 % at 90 BPM, 1.5 % at 150 BPM), let alone
// a wrong metrical level (50 %). A downbeat counts as found within 70 ms (the onset detector places marks
// at the steepest rise within a hop or two, and the tracker smooths its positions).
const double kdTempoTolerance = .005;
const double kdDownbeatToleranceInS = .07;

struct stMeterCase
{
    const char* pcName;
    float fPulseBpm;
    const char* pcPattern;
    int iHatsPerPulse;
    // The metrical level the engine must report: the initial tempo is folded into 65 to 165 BPM
    // when pre-analysis ends, so a 170 BPM song is tracked (and reported) at 85 BPM. A result at
    // double or half this tempo fails.
    float fExpectedBpm;
    std::vector<int> aiAcceptedSignatures; // time-signature indices that describe the meter
};

std::ostream& operator<<(std::ostream& os, const stMeterCase& sCase)
{
    return os << sCase.pcName;
}

double Median(std::vector<double> ad)
{
    std::sort(ad.begin(), ad.end());
    return ad.empty() ? 0. : ad[ad.size() / 2];
}

class EngineMusicTest : public ::testing::TestWithParam<stMeterCase>
{
};

TEST_P(EngineMusicTest, FindsTempoMeterAndDownbeat)
{
    const stMeterCase& sCase = GetParam();
    stSongSpec sSpec;
    sSpec.fPulseBpm = sCase.fPulseBpm;
    sSpec.sPattern = sCase.pcPattern;
    sSpec.iHatsPerPulse = sCase.iHatsPerPulse;
    sSpec.fLengthInS = 30.F;
    stSong sSong = ryvtest::SynthesiseSong(sSpec);
    const stAnalysis sResult =
        ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(), sSong.iSampleRate);
    ASSERT_EQ(sResult.iFinishResult, 0);
    ASSERT_EQ(sResult.iProcessResult, 0);
    ASSERT_GT(sResult.asBeats.size(), 20u);

    EXPECT_NEAR(sResult.fOverallTempo, sCase.fExpectedBpm, kdTempoTolerance * sCase.fExpectedBpm)
        << "overall tempo";
    EXPECT_NEAR(sResult.fStraightTempo, sCase.fExpectedBpm, kdTempoTolerance * sCase.fExpectedBpm)
        << "straight tempo";

    // Marks lie half a beat of the reported tempo apart.
    std::vector<double> adSpacing;
    for (size_t i = 1; i < sResult.asBeats.size(); ++i)
        adSpacing.push_back(sResult.asBeats[i].position - sResult.asBeats[i - 1].position);
    const double dHalfBeat = 30. * sSong.iSampleRate / sResult.fOverallTempo;
    EXPECT_NEAR(Median(adSpacing), dHalfBeat, kdTempoTolerance * dHalfBeat);

    EXPECT_NE(std::find(sCase.aiAcceptedSignatures.begin(), sCase.aiAcceptedSignatures.end(),
                        sResult.iTimeSignatureIdx),
              sCase.aiAcceptedSignatures.end())
        << "time-signature index " << sResult.iTimeSignatureIdx;

    ASSERT_GE(sResult.iFirstDownbeatIdx, 0);
    ASSERT_LT(static_cast<size_t>(sResult.iFirstDownbeatIdx), sResult.asBeats.size());
    const int iDownbeatPos = sResult.asBeats[static_cast<size_t>(sResult.iFirstDownbeatIdx)].position;
    EXPECT_LT(ryvtest::DistanceToClosestBarStart(sSong, iDownbeatPos),
              kdDownbeatToleranceInS * sSong.iSampleRate)
        << "first downbeat at beat " << sResult.iFirstDownbeatIdx << ", sample " << iDownbeatPos;
}

INSTANTIATE_TEST_SUITE_P(
    Meters, EngineMusicTest,
    ::testing::Values(stMeterCase{"FourFour90", 90.F, "KSKS", 2, 90.F, {8}},
                      stMeterCase{"FourFour120", 120.F, "KSKS", 2, 120.F, {8}},
                      stMeterCase{"FourFour150", 150.F, "KSKS", 2, 150.F, {8}},
                      // Above 165 BPM the tracker runs at half the tempo: its marks fall on the
                      // quarter notes, so a bar spans four of them.
                      stMeterCase{"FourFour170", 170.F, "KSKS", 2, 85.F, {4}},
                      stMeterCase{"ThreeFour100", 100.F, "KSS", 2, 100.F, {6}},
                      // Eighth notes at 240 per minute: the marks fall on the eighths (a
                      // quarter-note tempo of 120), so a bar of six eighths spans six marks.
                      stMeterCase{"SixEight", 240.F, "K--S--", 1, 120.F, {6}}),
    [](const ::testing::TestParamInfo<stMeterCase>& sInfo) { return std::string(sInfo.param.pcName); });

stSong MakeTestSong(float fLengthInS = 20.F)
{
    stSongSpec sSpec;
    sSpec.fPulseBpm = 120.F;
    sSpec.fLengthInS = fLengthInS;
    return ryvtest::SynthesiseSong(sSpec);
}

TEST(EngineDeterminism, SameInputSameResultAlsoAfterReset)
{
    stSong sSong = MakeTestSong(15.F);
    const stAnalysis sFirst = ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(), 44100);
    const stAnalysis sSecond = ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(), 44100);
    ASSERT_GT(sFirst.asBeats.size(), 0u);
    EXPECT_TRUE(sFirst == sSecond);

    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, CryvBEAT_If::kEngineV3, 30.F), 0);
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        ryvtest::PreAnalyse(pCEngine, sSong.GetChannelPointers(), sSong.GetLength(), 512);
        const stAnalysis sAgain = ryvtest::FinishAndQuery(pCEngine);
        EXPECT_TRUE(sAgain == sFirst) << "run " << iRun;
        EXPECT_EQ(pCEngine->Reset(), 0);
    }
    CryvBEAT_If::DestroyInstance(pCEngine);
}

class EngineEndToEndByVersion : public ::testing::TestWithParam<CryvBEAT_If::eryvBEATVersion_t>
{
};
INSTANTIATE_TEST_SUITE_P(Versions, EngineEndToEndByVersion,
                         ::testing::Values(CryvBEAT_If::kEngineV3, CryvBEAT_If::kEngineV4),
                         [](const auto& sInfo) { return ryvtest::VersionName(sInfo.param); });

TEST_P(EngineEndToEndByVersion, BlockSizeDoesNotChangeTheResult)
{
    // Shorter than one and a half segments: version 3 analyses every segment at the end, so the
    // block size cannot move any decision; version 4 analyses the whole signal at the end.
    stSong sSong = MakeTestSong(12.F);
    const stAnalysis sReference =
        ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(), 44100, 512, GetParam());
    ASSERT_GT(sReference.asBeats.size(), 0u);
    for (int iBlockSize : {1, 333, 32768, 65536})
    {
        const stAnalysis sResult = ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(),
                                                          44100, iBlockSize, GetParam());
        EXPECT_TRUE(sResult == sReference) << "block size " << iBlockSize;
    }
}

TEST(EngineDeterminism, BlockSizeDoesNotChangeTheResultAcrossMidPassSegments)
{
    // 50 s at 30 s segments: the first segment is analysed during the pass, at a moment that
    // depends on the block size (once the buffer would exceed 45 s); the 20 s left are not
    // analysed at the end. Every block size must give the same result.
    stSong sSong = MakeTestSong(50.F);
    ::testing::internal::CaptureStdout();
    const stAnalysis sReference =
        ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(), 44100, 512);
    ASSERT_GT(sReference.asBeats.size(), 0u);
    for (int iBlockSize : {64, 4096, 16384})
    {
        const stAnalysis sResult =
            ryvtest::AnalyseSignal(sSong.GetChannelPointers(), sSong.GetLength(), 44100, iBlockSize);
        EXPECT_TRUE(sResult == sReference) << "block size " << iBlockSize;
    }
    const std::string sOutput = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(sOutput.begin(), sOutput.end(), '\n'), 4) << "one meter estimate per run\n"
                                                                   << sOutput;
}

TEST_P(EngineEndToEndByVersion, StoredPreAnalysisReproducesBeatsWithoutFirstPass)
{
    stSong sSong = MakeTestSong();
    CryvBEAT_If* pCFirst = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCFirst, 44100, 2, GetParam(), 30.F), 0);
    ryvtest::PreAnalyse(pCFirst, sSong.GetChannelPointers(), sSong.GetLength(), 512);
    ASSERT_EQ(pCFirst->FinishPreAnalysis(true), 0);

    // What a caller stores: copies of everything handed out, plus the initial tempo.
    stBeatInfoEntry* psOnsets = nullptr;
    stBeatGrid* psGrid = nullptr;
    int iNumOnsets = 0, iNumGrids = 0, iDown = 0, iPeriod = 0;
    float fState = 0;
    ASSERT_EQ(
        pCFirst->GetPreAnalysisResult(psOnsets, &iNumOnsets, psGrid, &iNumGrids, &fState, &iDown, &iPeriod),
        0);
    ASSERT_EQ(iNumGrids, 7);
    ASSERT_GT(iNumOnsets, 6);
    EXPECT_GT(iPeriod, 0);
    const size_t iOnsetBytes = 16 * static_cast<size_t>(iNumOnsets);
    std::vector<unsigned char> acOnsets(iOnsetBytes);
    std::memcpy(acOnsets.data(), psOnsets, iOnsetBytes);
    std::vector<stBeatGrid> asGrid(psGrid, psGrid + iNumGrids);
    const float fTempo = pCFirst->GetInitialBPMEstimate();

    const stAnalysis sOriginal = ryvtest::ProcessAndQuery(pCFirst);
    CryvBEAT_If::DestroyInstance(pCFirst);

    CryvBEAT_If* pCSecond = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCSecond, 44100, 2, GetParam(), 30.F), 0);
    ASSERT_EQ(pCSecond->SetPreAnalysisResult(reinterpret_cast<stBeatInfoEntry*>(acOnsets.data()), iNumOnsets,
                                             asGrid.data(), iNumGrids, fState, iDown, iPeriod),
              0);
    ASSERT_EQ(pCSecond->SetInitialBPMEstimate(fTempo), 0);
    const stAnalysis sRestored = ryvtest::ProcessAndQuery(pCSecond);
    ASSERT_GT(sOriginal.asBeats.size(), 0u);
    EXPECT_TRUE(sRestored == sOriginal);

    // The restored engine hands the same result out again.
    stBeatInfoEntry* psOnsets2 = nullptr;
    stBeatGrid* psGrid2 = nullptr;
    int iNumOnsets2 = 0, iDown2 = 0, iPeriod2 = 0;
    ASSERT_EQ(pCSecond->GetPreAnalysisResult(psOnsets2, &iNumOnsets2, psGrid2, nullptr, nullptr, &iDown2,
                                             &iPeriod2),
              0);
    EXPECT_EQ(iNumOnsets2, iNumOnsets);
    EXPECT_EQ(std::memcmp(psOnsets2, acOnsets.data(), iOnsetBytes), 0);
    EXPECT_EQ(iDown2, iDown);
    EXPECT_EQ(iPeriod2, iPeriod);
    CryvBEAT_If::DestroyInstance(pCSecond);
}

TEST(EngineDiagnostics, LineFormat)
{
    CDownbeat::stDownbeatResult sEstimate = {22050, 1.5F, 1234, .5F, 4};
    char acLine[256];
    CryvBEAT3::FormatMeterEstimateLine(acLine, sizeof(acLine), 44100, sEstimate);
    EXPECT_STREQ(acLine, "22050 (120.0 bpm) (1.500000)\t 1234 (0.750000), beats: 4 \n");
}

TEST(EngineDiagnostics, OneLinePerMeterEstimateOnStandardOutput)
{
    // Segments of 10 s: one is analysed during the pass, the tail of 14 s over 10 s at its end.
    stSong sSong = MakeTestSong(24.F);
    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, CryvBEAT_If::kEngineV3, 10.F), 0);
    ::testing::internal::CaptureStdout();
    ryvtest::PreAnalyse(pCEngine, sSong.GetChannelPointers(), sSong.GetLength(), 512);
    pCEngine->FinishPreAnalysis(true);
    const std::string sOutput = ::testing::internal::GetCapturedStdout();
    CryvBEAT_If::DestroyInstance(pCEngine);

    const std::regex sLine(
        R"(-?\d+ \((-?\d+\.\d|inf|-inf) bpm\) \(-?\d+\.\d{6}\)\t -?\d+ \(-?\d+\.\d{6}\), beats: -?\d+ )");
    std::istringstream sStream(sOutput);
    std::string sText;
    int iNumOfLines = 0;
    while (std::getline(sStream, sText))
    {
        EXPECT_TRUE(std::regex_match(sText, sLine)) << "'" << sText << "'";
        ++iNumOfLines;
    }
    EXPECT_EQ(iNumOfLines, 2) << sOutput;
}

TEST(EnginePreAnalysis, LongBlocksAreSplitIntoPiecesThatFit)
{
    // Blocks longer than half a segment (here 4 s segments, 3 s blocks): the buffering would
    // otherwise compute a negative number of samples to keep.
    stSong sSong = MakeTestSong(18.F);
    CryvBEAT_If* pCEngine = nullptr;
    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, CryvBEAT_If::kEngineV3, 4.F), 0);
    ::testing::internal::CaptureStdout();
    ryvtest::PreAnalyse(pCEngine, sSong.GetChannelPointers(), sSong.GetLength(), 3 * 44100);
    const stAnalysis sLong = ryvtest::FinishAndQuery(pCEngine);
    const std::string sLongOutput = ::testing::internal::GetCapturedStdout();
    CryvBEAT_If::DestroyInstance(pCEngine);

    ASSERT_EQ(CryvBEAT_If::CreateInstance(pCEngine, 44100, 2, CryvBEAT_If::kEngineV3, 4.F), 0);
    ::testing::internal::CaptureStdout();
    ryvtest::PreAnalyse(pCEngine, sSong.GetChannelPointers(), sSong.GetLength(), 512);
    const stAnalysis sShort = ryvtest::FinishAndQuery(pCEngine);
    const std::string sShortOutput = ::testing::internal::GetCapturedStdout();
    CryvBEAT_If::DestroyInstance(pCEngine);

    EXPECT_EQ(sLong.iFinishResult, 0);
    EXPECT_EQ(sLong.iProcessResult, 0);
    // Three segments of 4 s during the pass and the tail at its end, whatever the block size.
    const auto iLongLines = std::count(sLongOutput.begin(), sLongOutput.end(), '\n');
    EXPECT_GT(iLongLines, 0);
    EXPECT_LE(iLongLines, 4);
    EXPECT_EQ(iLongLines, std::count(sShortOutput.begin(), sShortOutput.end(), '\n'))
        << sLongOutput << sShortOutput;
    EXPECT_GT(sLong.asBeats.size(), 0u);
    EXPECT_NEAR(sLong.fOverallTempo, sShort.fOverallTempo, 2.F);
}
} // namespace

namespace
{
TEST(EngineStraightGrid, BisectionFindsTheSameBeatAsTheScan)
{
    unsigned uState = 7;
    const auto next = [&uState](unsigned uRange)
    {
        uState = uState * 1664525u + 1013904223u;
        return static_cast<int>((uState >> 8) % uRange);
    };
    for (int iCase = 0; iCase < 2000; ++iCase)
    {
        const int iNum = 1 + next(40);
        std::vector<stBeatInfoEntry> asBeats(static_cast<size_t>(iNum));
        int iPos = next(100) - 50;
        for (stBeatInfoEntry& sBeat : asBeats)
        {
            sBeat = {iPos, 0.F, 0.F, 0.F};
            iPos += 1 + next(2) * 2 + next(20) * 2; // odd and even gaps: ties between two beats occur
        }
        const int iTarget = next(static_cast<unsigned>(iPos + 200)) - 100;
        EXPECT_EQ(CryvBEAT3::FindClosestBeatMarkAscending(asBeats.data(), iNum, iTarget),
                  CryvBEAT3::FindClosestBeatMark(asBeats.data(), iNum, iTarget))
            << "case " << iCase << ", target " << iTarget;
    }
}
} // namespace

namespace
{
TEST(EngineQueries, DominantTempoOfTheTrackedList)
{
    const auto tempoOf = [](std::vector<float> afBpm)
    {
        std::vector<stBeatInfoEntry> asBeats;
        for (float fBpm : afBpm)
            asBeats.push_back({static_cast<int>(asBeats.size()) * 1000, 0.F, fBpm, 1.F});
        return CryvBEAT3::GetDominantTempo(asBeats.data(), static_cast<int>(asBeats.size()));
    };
    // Bins of 10 BPM from 118: counts 3, 0, 1; the window 113 to 133 holds the first three.
    EXPECT_FLOAT_EQ(tempoOf({118.F, 119.F, 121.F, 140.F}), (118.F + 119.F + 121.F) / 3.F);
    EXPECT_FLOAT_EQ(tempoOf({}), 0.F);
    EXPECT_FLOAT_EQ(tempoOf({120.F}), 120.F);
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(tempoOf({120.F, fNaN, 120.F, 1e30F}), 120.F);
}

TEST(EngineQueries, TimeSignatureFolding)
{
    struct
    {
        int iIn;
        int iOut;
    } const asCases[] = {{24, 8}, {12, 4}, {16, 8}, {18, 9}, {6, 6}, {9, 9}, {8, 8}, {3, 3}, {0, 0}, {36, 4}};
    for (const auto& sCase : asCases)
        EXPECT_EQ(CryvBEAT3::FoldTimeSignatureIdx(sCase.iIn), sCase.iOut) << sCase.iIn;
}
} // namespace
