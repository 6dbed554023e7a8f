// Beat marks of a click track lie on the clicks at every sample rate users bring (22.05 to 96 kHz),
// for both engine versions.
#include "EngineRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const double kdPi = 3.14159265358979323846;
const double kdBpm = 120.;
const double kdFirstClickInS = .5;
const double kdLengthInS = 16.;
// A few hops of the onset detector would be 12 ms and more at 22.05 kHz; a mark placed by the
// steepest amplitude rise lies within a millisecond or two of the click.
const double kdToleranceInS = .003;

struct stClickTrack
{
    std::vector<float> afSignal;
    std::vector<double> adClicksInS;
};

// 20 ms tone bursts at 1 kHz on the beats over a quiet noise floor (about -46 dBFS), so that the
// detector's level gate is open between the clicks as in real recordings.
stClickTrack MakeClickTrack(int iSampleRate)
{
    stClickTrack s;
    s.afSignal.resize(static_cast<size_t>(kdLengthInS * iSampleRate));
    uint32_t uiState = 2024U;
    for (float& f : s.afSignal)
    {
        uiState = uiState * 1664525U + 1013904223U;
        f = .008F * (static_cast<float>(uiState >> 8) / 8388608.F - 1.F);
    }
    const int iBurstLength = static_cast<int>(.02 * iSampleRate);
    for (double dClick = kdFirstClickInS; dClick < kdLengthInS - .1; dClick += 60. / kdBpm)
    {
        s.adClicksInS.push_back(dClick);
        const int iStart = static_cast<int>(std::lround(dClick * iSampleRate));
        for (int i = 0; i < iBurstLength; ++i)
        {
            const double dTime = static_cast<double>(i) / iSampleRate;
            s.afSignal[static_cast<size_t>(iStart + i)] +=
                static_cast<float>(.7 * std::sin(2. * kdPi * 1000. * dTime) * std::exp(-dTime / .006));
        }
    }
    return s;
}

double DistanceToClosest(const std::vector<double>& adTimes, double dTime)
{
    double dBest = 1e9;
    for (const double d : adTimes)
        dBest = std::min(dBest, std::fabs(d - dTime));
    return dBest;
}

struct stRateCase
{
    CryvBEAT_If::eryvBEATVersion_t eVersion;
    int iSampleRate;
};

class EngineSampleRateTest : public ::testing::TestWithParam<stRateCase>
{
};

TEST_P(EngineSampleRateTest, BeatMarksLieOnTheClicks)
{
    const stRateCase& sCase = GetParam();
    stClickTrack sTrack = MakeClickTrack(sCase.iSampleRate);
    const std::vector<float*> apfChannels{sTrack.afSignal.data()};
    const ryvtest::stAnalysis sResult = ryvtest::AnalyseSignal(
        apfChannels, static_cast<int>(sTrack.afSignal.size()), sCase.iSampleRate, 512, sCase.eVersion);
    ASSERT_EQ(sResult.iProcessResult, 0);
    ASSERT_GE(sResult.asBeats.size(), 2U);

    // Marks fall on the clicks and halfway between them (two marks per beat), also where the
    // tracker continues the grid before the first click.
    std::vector<double> adMarksInS;
    std::vector<double> adHalfBeatsInS;
    for (const stBeatInfo& s : sResult.asBeats)
        adMarksInS.push_back(static_cast<double>(s.position) / sCase.iSampleRate);
    for (double d = std::fmod(kdFirstClickInS, 30. / kdBpm); d < kdLengthInS; d += 30. / kdBpm)
        adHalfBeatsInS.push_back(d);

    for (const double dMark : adMarksInS)
        EXPECT_LE(DistanceToClosest(adHalfBeatsInS, dMark), kdToleranceInS) << "mark at " << dMark << " s";
    // Every click after the first second has its mark (the tracker may start a beat late).
    int iMissed = 0;
    for (const double dClick : sTrack.adClicksInS)
        if (dClick > 1. && dClick < adMarksInS.back() &&
            DistanceToClosest(adMarksInS, dClick) > kdToleranceInS)
            ++iMissed;
    EXPECT_EQ(iMissed, 0);
    EXPECT_NEAR(sResult.fOverallTempo, kdBpm, 1.);
}

std::vector<stRateCase> AllCases()
{
    std::vector<stRateCase> asCases;
    for (const CryvBEAT_If::eryvBEATVersion_t eVersion : {CryvBEAT_If::kEngineV3, CryvBEAT_If::kEngineV0})
        for (const int iRate : {22050, 32000, 44100, 48000, 96000})
            asCases.push_back({eVersion, iRate});
    return asCases;
}

INSTANTIATE_TEST_SUITE_P(Rates, EngineSampleRateTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<stRateCase>& sInfo)
                         {
                             return std::string(sInfo.param.eVersion == CryvBEAT_If::kEngineV3 ? "V3_"
                                                                                               : "V0_") +
                                    std::to_string(sInfo.param.iSampleRate);
                         });
} // namespace
