#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "Downbeat/Downbeat.h"
#include "MeterSynth.h"
#include "OnsetTracking/OnsetTracking.h"

namespace
{
constexpr int kSampleRate = 44100;
constexpr double kSegmentSeconds = 30.;
constexpr int kBlockSize = 1024; // as the engine feeds the estimator
// The downbeat lies on the tatum grid (at most 1/32 s), so it can be up to half a tatum away
// from its onset, plus the detector's own placement; 30 ms leaves room for both.
constexpr int kDownbeatTolerance = static_cast<int>(0.03 * kSampleRate);
// The bar period is a whole number of tatums; 3 % covers that rounding.
constexpr double kPeriodTolerance = 0.03;

struct MeterCase
{
    const char* pcName;
    int iBeatsPerBar;
    double dBeatSeconds;
};

enum OnsetSource_t
{
    kTrueOnsets,    // the synthesised beat positions
    kDetectedOnsets // the onset detector's marks for the same audio
};

// One estimator and one detector for the whole suite: the estimator is reused segment after
// segment as in the engine, and FFT planning happens once.
class DownbeatEndToEnd : public ::testing::TestWithParam<std::tuple<MeterCase, OnsetSource_t>>
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(CDownbeat::CreateInstance(s_pCDownbeat, kSampleRate, 1, 0), 0);
        ASSERT_EQ(COnsetTracking::CreateInstance(s_pCDetector, static_cast<float>(kSampleRate), 1), 0);
    }
    static void TearDownTestSuite()
    {
        CDownbeat::DestroyInstance(s_pCDownbeat);
        COnsetTracking::DestroyInstance(s_pCDetector);
    }

    static std::vector<stBeatInfoEntry> detectOnsets(std::vector<float>& afAudio)
    {
        s_pCDetector->Reset();
        s_pCDetector->ResetOnsets();
        for (size_t i = 0; i < afAudio.size(); i += kBlockSize)
        {
            float* pfBlock = afAudio.data() + i;
            s_pCDetector->Process(&pfBlock,
                                  static_cast<int>(std::min<size_t>(kBlockSize, afAudio.size() - i)));
        }
        s_pCDetector->FinishProcessing();
        const stBeatInfoEntry* psMarks = s_pCDetector->GetMarkBuffer();
        return std::vector<stBeatInfoEntry>(psMarks, psMarks + s_pCDetector->GetNumOfOnsetMarks());
    }

    static CDownbeat* s_pCDownbeat;
    static COnsetTracking* s_pCDetector;
};

CDownbeat* DownbeatEndToEnd::s_pCDownbeat = nullptr;
COnsetTracking* DownbeatEndToEnd::s_pCDetector = nullptr;

TEST_P(DownbeatEndToEnd, FindsMeterAndDownbeat)
{
    const MeterCase& sCase = std::get<0>(GetParam());
    metersynth::stSegment sSeg =
        metersynth::makeSegment(kSampleRate, kSegmentSeconds, sCase.iBeatsPerBar, sCase.dBeatSeconds);
    const std::vector<stBeatInfoEntry> asOnsets =
        std::get<1>(GetParam()) == kTrueOnsets ? sSeg.asOnsets : detectOnsets(sSeg.afAudio);
    ASSERT_GT(asOnsets.size(), sSeg.asOnsets.size() / 2);

    CDownbeat* pCDownbeat = s_pCDownbeat;
    ASSERT_EQ(pCDownbeat->SetOnsetMarks(asOnsets.data(), static_cast<int>(asOnsets.size())), 0);
    ASSERT_EQ(pCDownbeat->SetAnalysisBounds(0, static_cast<int>(sSeg.afAudio.size())), 0);
    for (size_t i = 0; i < sSeg.afAudio.size(); i += kBlockSize)
    {
        float* pfBlock = sSeg.afAudio.data() + i;
        ASSERT_EQ(pCDownbeat->Analyse(
                      &pfBlock, static_cast<int>(std::min<size_t>(kBlockSize, sSeg.afAudio.size() - i))),
                  0);
    }
    ASSERT_EQ(pCDownbeat->Process(), 0);
    CDownbeat::stDownbeatResult sResult;
    ASSERT_EQ(pCDownbeat->GetResults(&sResult), 0);

    EXPECT_EQ(sResult.iBeatsPerBar, sCase.iBeatsPerBar);
    int iClosest = 1 << 30;
    for (int iDownbeat : sSeg.aiDownbeats)
        iClosest = std::min(iClosest, std::abs(iDownbeat - sResult.iDownbeatPos));
    EXPECT_LE(iClosest, kDownbeatTolerance) << "downbeat at " << sResult.iDownbeatPos;

    // one bar, or two where the detected onsets make the two-bar pattern the stronger one
    const double dBars = static_cast<double>(sResult.iPeriod) / sSeg.iBarLength;
    EXPECT_NEAR(dBars, std::round(dBars), kPeriodTolerance * std::round(dBars)) << sResult.iPeriod;
    EXPECT_GE(std::round(dBars), 1.);
    EXPECT_LE(std::round(dBars), 2.);
    EXPECT_GT(sResult.fMeterConf, 0.F);
    EXPECT_LE(sResult.fMeterConf, 1.F);
    EXPECT_GT(sResult.fPeriodConf, 0.F);
}

// Tempi whose bar fits twice into the 4-second period range, so that the beat count is taken
// over a whole bar (for longer bars the related period is the half bar and beats are counted
// per half bar).
const MeterCase kMeterCases[] = {
    {"FourFour128", 4, 60. / 128.},  {"FourFour150", 4, 60. / 150.}, {"ThreeFour100", 3, 60. / 100.},
    {"ThreeFour140", 3, 60. / 140.}, {"SixEight70", 6, 60. / 210.},  {"SixEight90", 6, 60. / 270.},
};

INSTANTIATE_TEST_SUITE_P(Meters, DownbeatEndToEnd,
                         ::testing::Combine(::testing::ValuesIn(kMeterCases),
                                            ::testing::Values(kTrueOnsets, kDetectedOnsets)),
                         [](const auto& info)
                         {
                             return std::string(std::get<0>(info.param).pcName) +
                                    (std::get<1>(info.param) == kTrueOnsets ? "TrueOnsets"
                                                                            : "DetectedOnsets");
                         });
} // namespace
