#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Downbeat/Downbeat.h"
#include "MeterSynth.h"

namespace
{
constexpr int kSampleRate = 44100;
constexpr double kSegmentSeconds = 30.;
// The downbeat lies on the tatum grid (at most 1/32 s), so it can be up to half a tatum away
// from the onset; 30 ms leaves room for that.
constexpr int kDownbeatTolerance = static_cast<int>(0.03 * kSampleRate);

struct MeterCase
{
    const char* pcName;
    int iBeatsPerBar;
    double dBeatSeconds;
};

class DownbeatEndToEnd : public ::testing::TestWithParam<MeterCase>
{
};

TEST_P(DownbeatEndToEnd, FindsMeterAndDownbeat)
{
    const MeterCase& sCase = GetParam();
    metersynth::stSegment sSeg =
        metersynth::makeSegment(kSampleRate, kSegmentSeconds, sCase.iBeatsPerBar, sCase.dBeatSeconds);

    CDownbeat* pCDownbeat = nullptr;
    ASSERT_EQ(CDownbeat::CreateInstance(pCDownbeat, kSampleRate, 1, 0), 0);
    ASSERT_EQ(pCDownbeat->SetOnsetMarks(sSeg.asOnsets.data(), static_cast<int>(sSeg.asOnsets.size())), 0);
    ASSERT_EQ(pCDownbeat->SetAnalysisBounds(0, static_cast<int>(sSeg.afAudio.size())), 0);
    for (size_t i = 0; i < sSeg.afAudio.size(); i += 1024)
    {
        float* pfBlock = sSeg.afAudio.data() + i;
        ASSERT_EQ(
            pCDownbeat->Analyse(&pfBlock, static_cast<int>(std::min<size_t>(1024, sSeg.afAudio.size() - i))),
            0);
    }
    ASSERT_EQ(pCDownbeat->Process(), 0);
    CDownbeat::stDownbeatResult sResult;
    ASSERT_EQ(pCDownbeat->GetResults(&sResult), 0);
    CDownbeat::DestroyInstance(pCDownbeat);

    EXPECT_EQ(sResult.iBeatsPerBar, sCase.iBeatsPerBar);
    int iClosest = 1 << 30;
    for (int iDownbeat : sSeg.aiDownbeats)
        iClosest = std::min(iClosest, std::abs(iDownbeat - sResult.iDownbeatPos));
    EXPECT_LE(iClosest, kDownbeatTolerance) << "downbeat at " << sResult.iDownbeatPos;
    EXPECT_GT(sResult.fMeterConf, 0.F);
    EXPECT_LE(sResult.fMeterConf, 1.F);
    EXPECT_GT(sResult.fPeriodConf, 0.F);
    std::printf("%s: period %d (bar %d), beats %d, downbeat %d (off %d), conf %f %f\n", sCase.pcName,
                sResult.iPeriod, sSeg.iBarLength, sResult.iBeatsPerBar, sResult.iDownbeatPos, iClosest,
                sResult.fPeriodConf, sResult.fMeterConf);
}

const MeterCase kMeterCases[] = {
    {"FourFour128", 4, 60. / 128.},  {"FourFour150", 4, 60. / 150.}, {"ThreeFour100", 3, 60. / 100.},
    {"ThreeFour140", 3, 60. / 140.}, {"SixEight70", 6, 60. / 210.},  {"SixEight90", 6, 60. / 270.},
};

INSTANTIATE_TEST_SUITE_P(Meters, DownbeatEndToEnd, ::testing::ValuesIn(kMeterCases),
                         [](const auto& info) { return std::string(info.param.pcName); });
} // namespace
