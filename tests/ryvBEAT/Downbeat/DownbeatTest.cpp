/*
 * Unit-tests CDownbeat's steps through CDownbeatProbe, a subclass that exposes protected members.
 * SetOnsetMarks followed by SetAnalysisBounds derives the tatum period, the period search range in
 * tatums, the onset index range and the segment length in tatums. MapToTatumTime spreads per-onset
 * values onto that tatum grid, and ChromaDifference compares two chroma vectors. The remaining
 * tests drive the public order SetOnsetMarks, SetAnalysisBounds, Analyse, Process, GetResults.
 * They check that early calls return kNotReady, that bad arguments give kInvalidParam, and that
 * silent or NaN audio ends in kNoDownbeatPhase.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Downbeat/Downbeat.h"

namespace
{
constexpr int kSampleRate = 44100;

// Opens the estimator's internal steps to the tests.
class CDownbeatProbe : public CDownbeat
{
public:
    // Constructs directly rather than through CreateInstance so the protected members stay
    // reachable; Init must succeed before any step is probed.
    CDownbeatProbe() : CDownbeat(kSampleRate, 1, 0) { EXPECT_EQ(Init(), kNoError); }
    ~CDownbeatProbe() = default;

    using CDownbeat::ChromaDifference;
    using CDownbeat::MapToTatumTime;
    float GetTatumPeriod() const { return m_fTatumPeriod; }
    int GetMinPeriod() const { return m_iMinPeriod; }
    int GetMaxPeriod() const { return m_iMaxPeriod; }
    int GetSegLengthInTatums() const { return m_iSegLengthInTatums; }
    int GetStartOnsIdx() const { return m_iStartOnsIdx; }
    int GetStopOnsIdx() const { return m_iStopOnsIdx; }
};

// Every mark gets 0.5 in its second field and zeros after it, so only the positions differ between
// tests.
std::vector<stBeatInfoEntry> marks(const std::vector<int>& aiPositions)
{
    std::vector<stBeatInfoEntry> asMarks;
    for (int iPos : aiPositions)
        asMarks.push_back({iPos, 0.5F, 0.F, 0.F});
    return asMarks;
}

// For example, regular(1000, 22050, 3) gives 1000, 23050 and 45100.
std::vector<int> regular(int iFirst, int iDistance, int iCount)
{
    std::vector<int> aiPositions;
    for (int i = 0; i < iCount; i++)
        aiPositions.push_back(iFirst + i * iDistance);
    return aiPositions;
}

TEST(Downbeat, CreateAndDestroyErrors)
{
    // Preset to a non-null dummy so the check proves that a failed CreateInstance writes nullptr
    // back.
    CDownbeat* pCDownbeat = reinterpret_cast<CDownbeat*>(0x1);
    // 11024 is rejected and 11025 is accepted below, which pins the lowest valid rate.
    EXPECT_EQ(CDownbeat::CreateInstance(pCDownbeat, 11024, 1, 0), CDownbeat::kInvalidSampleRate);
    EXPECT_EQ(pCDownbeat, nullptr);
    EXPECT_EQ(CDownbeat::CreateInstance(pCDownbeat, 44100, 0, 0), CDownbeat::kInvalidNumOfChannels);
    EXPECT_EQ(CDownbeat::DestroyInstance(pCDownbeat), CDownbeat::kInvalidParam);
    ASSERT_EQ(CDownbeat::CreateInstance(pCDownbeat, 11025, 2, 0), CDownbeat::kNoError);
    ASSERT_NE(pCDownbeat, nullptr);
    EXPECT_EQ(CDownbeat::DestroyInstance(pCDownbeat), CDownbeat::kNoError);
    EXPECT_EQ(pCDownbeat, nullptr);
}

TEST(Downbeat, TatumOfHalfSecondIntervals)
{
    CDownbeatProbe probe;
    const auto asMarks = marks(regular(1000, 22050, 40));
    ASSERT_EQ(probe.SetOnsetMarks(asMarks.data(), 40), 0);
    ASSERT_EQ(probe.SetAnalysisBounds(0, 40 * 22050), 0);
    // 22050 halved four times: exactly 1/32 s, which is not above the limit
    EXPECT_FLOAT_EQ(probe.GetTatumPeriod(), kSampleRate * 0.03125F);
    // With a tatum of 1378.125 samples, 23 tatums are about 0.72 s and 127 tatums about 3.97 s.
    EXPECT_EQ(probe.GetMinPeriod(), 23);
    EXPECT_EQ(probe.GetMaxPeriod(), 127);
    EXPECT_EQ(probe.GetStartOnsIdx(), 0);
    EXPECT_EQ(probe.GetStopOnsIdx(), 39);
    // 40 onsets leave 39 gaps of 16 tatums each, plus one tatum for the last onset: 625.
    EXPECT_EQ(probe.GetSegLengthInTatums(), 39 * 16 + 1);
}

TEST(Downbeat, TatumFollowsTheFinerGridOfTheIntervals)
{
    // mostly 300 ms intervals, with one beat in every five played as triplets (100 ms): the
    // triplet grid is the tatum (then halved below 1/32 s), not 300 ms halved four times
    std::vector<int> aiPositions;
    // Each cycle has four 300 ms gaps (13230 samples) and then three 100 ms gaps (4410); 4410
    // halved twice is 1102.5 samples (25 ms), the first value at or below 1/32 s (1378.125).
    int iPos = 1000;
    for (int iCycle = 0; iCycle < 10; iCycle++)
    {
        for (int i = 0; i < 4; i++, iPos += 13230)
            aiPositions.push_back(iPos);
        for (int i = 0; i < 3; i++, iPos += 4410)
            aiPositions.push_back(iPos);
    }
    aiPositions.push_back(iPos);
    CDownbeatProbe probe;
    const auto asMarks = marks(aiPositions);
    ASSERT_EQ(probe.SetOnsetMarks(asMarks.data(), static_cast<int>(asMarks.size())), 0);
    // The segment must reach past the last onset, hence iPos + 1.
    ASSERT_EQ(probe.SetAnalysisBounds(0, iPos + 1), 0);
    EXPECT_FLOAT_EQ(probe.GetTatumPeriod(), 4410.F / 4.F);
}

TEST(Downbeat, SegmentBoundsSelectTheOnsetsInside)
{
    CDownbeatProbe probe;
    const auto asMarks = marks({100, 200, 22050, 44100, 66150, 88200, 100000});
    ASSERT_EQ(probe.SetOnsetMarks(asMarks.data(), 7), 0);
    // The second argument is a length, so the window runs from 200 to 88200; the onsets at 200 and
    // 88200 both fall outside, leaving indices 2 to 4.
    ASSERT_EQ(probe.SetAnalysisBounds(200, 88000), 0); // the onset at the start is outside
    EXPECT_EQ(probe.GetStartOnsIdx(), 2);
    EXPECT_EQ(probe.GetStopOnsIdx(), 4);
}

TEST(Downbeat, TentMapping)
{
    CDownbeatProbe probe;
    // onsets 8 tatums apart (tatum 1378.125 samples at 500 ms intervals elsewhere would be
    // halved; here the intervals are 1/4 s so the tatum is 1/32 s and a gap is 8 tatums)
    const auto asMarks = marks(regular(1000, 11025, 5));
    ASSERT_EQ(probe.SetOnsetMarks(asMarks.data(), 5), 0);
    ASSERT_EQ(probe.SetAnalysisBounds(0, 50000), 0);
    ASSERT_EQ(probe.GetSegLengthInTatums(), 33);

    std::vector<float> afFunction(32768, 0.F);
    // The input is indexed by onset, not by tatum; MapToTatumTime overwrites the array in place
    // with tatum-indexed values.
    afFunction[0] = 1.F; // only the first onset has a value
    probe.MapToTatumTime(afFunction.data());
    // The tent falls linearly from the onset to zero at the gap's midpoint: 1, 0.75, 0.5, 0.25,
    // then 0 from tatum 4 of the 8.
    EXPECT_FLOAT_EQ(afFunction[0], 1.F);
    EXPECT_FLOAT_EQ(afFunction[1], 0.75F);
    EXPECT_FLOAT_EQ(afFunction[2], 0.5F);
    EXPECT_FLOAT_EQ(afFunction[3], 0.25F);
    for (int t = 4; t < 33; t++)
        EXPECT_EQ(afFunction[t], 0.F) << t;

    // a tent of half height at the third onset, normalised to 1; the last onset counts 0
    std::fill(afFunction.begin(), afFunction.end(), 0.F);
    // Onset 2 sits at tatum 16; its tent rises over tatums 13 to 16 in thirds (0, 1/3, 2/3, 1) and
    // falls toward tatum 20 in quarters, so tatum 18 is 0.5.
    afFunction[2] = 0.5F;
    afFunction[4] = 0.9F;
    probe.MapToTatumTime(afFunction.data());
    // rising from 0 right after the previous tent's midpoint (tatum 12) to the onset
    for (int t = 0; t <= 13; t++)
        EXPECT_EQ(afFunction[t], 0.F) << t;
    EXPECT_FLOAT_EQ(afFunction[14], 1.F / 3.F);
    EXPECT_FLOAT_EQ(afFunction[16], 1.F);
    EXPECT_FLOAT_EQ(afFunction[18], 0.5F);
    EXPECT_EQ(afFunction[32], 0.F);
}

TEST(Downbeat, LinearMapping)
{
    CDownbeatProbe probe;
    const auto asMarks = marks(regular(1000, 11025, 5)); // onsets 8 tatums apart
    ASSERT_EQ(probe.SetOnsetMarks(asMarks.data(), 5), 0);
    ASSERT_EQ(probe.SetAnalysisBounds(0, 50000), 0);
    std::vector<float> afFunction(32768, 0.F);
    afFunction[1] = 1.F;
    afFunction[2] = 0.5F;
    // Mode 1 interpolates linearly between the onset values: onsets at tatums 0, 8, 16, 24 and 32
    // carry 0, 1, 0.5, 0, 0, so tatum 4 is halfway from 0 to 1 and tatum 12 halfway from 1 to 0.5.
    probe.MapToTatumTime(afFunction.data(), 1);
    EXPECT_FLOAT_EQ(afFunction[0], 0.F);
    EXPECT_FLOAT_EQ(afFunction[4], 0.5F);
    EXPECT_FLOAT_EQ(afFunction[8], 1.F);
    EXPECT_FLOAT_EQ(afFunction[12], 0.75F);
    EXPECT_FLOAT_EQ(afFunction[16], 0.5F);
    EXPECT_FLOAT_EQ(afFunction[20], 0.25F);
    EXPECT_FLOAT_EQ(afFunction[24], 0.F);
}

TEST(Downbeat, ChromaDifference)
{
    // afA is 1 at class 0 and afB is 1 at class 1; the RMS of the differences (1, -1, then ten
    // zeros) is sqrt(2/12), about 0.408, while kChromaDiffNone gives 0 for this pair.
    float afA[12] = {1.F}, afB[12] = {0.F, 1.F};
    EXPECT_EQ(CDownbeatProbe::ChromaDifference(afA, afA, CDownbeat::kChromaDiffRms), 0.F);
    EXPECT_FLOAT_EQ(CDownbeatProbe::ChromaDifference(afA, afB, CDownbeat::kChromaDiffRms),
                    std::sqrt(2.F / 12.F));
    EXPECT_EQ(CDownbeatProbe::ChromaDifference(afA, afB, CDownbeat::kChromaDiffNone), 0.F);
}

TEST(Downbeat, CallsOutOfOrder)
{
    CDownbeat* pCDownbeat = nullptr;
    ASSERT_EQ(CDownbeat::CreateInstance(pCDownbeat, kSampleRate, 1, 0), 0);
    // Sentinel values show that a refused GetResults leaves the struct untouched.
    CDownbeat::stDownbeatResult sResult = {1, 2, 3, 4, 5};
    std::vector<float> afBlock(1024, 0.F);
    float* pfBlock = afBlock.data();

    EXPECT_EQ(pCDownbeat->SetAnalysisBounds(0, 1000), CDownbeat::kNotReady); // no onsets yet
    EXPECT_EQ(pCDownbeat->Analyse(&pfBlock, 1024), CDownbeat::kNotReady);
    EXPECT_EQ(pCDownbeat->Process(), CDownbeat::kNotReady);
    EXPECT_EQ(pCDownbeat->GetResults(&sResult), CDownbeat::kNotReady);
    EXPECT_EQ(sResult.iPeriod, 1);

    const auto asMarks = marks(regular(1000, 11025, 20));
    EXPECT_EQ(pCDownbeat->SetOnsetMarks(nullptr, 3), CDownbeat::kInvalidParam);
    EXPECT_EQ(pCDownbeat->SetOnsetMarks(asMarks.data(), -1), CDownbeat::kInvalidParam);
    // Zero marks is accepted but leaves the estimator without onsets, so the bounds are still
    // refused.
    EXPECT_EQ(pCDownbeat->SetOnsetMarks(asMarks.data(), 0), CDownbeat::kNoError);
    EXPECT_EQ(pCDownbeat->SetAnalysisBounds(0, 1000), CDownbeat::kNotReady); // 0 marks changed nothing
    ASSERT_EQ(pCDownbeat->SetOnsetMarks(asMarks.data(), 20), CDownbeat::kNoError);

    EXPECT_EQ(pCDownbeat->Analyse(&pfBlock, 1024), CDownbeat::kNotReady); // no bounds yet
    EXPECT_EQ(pCDownbeat->SetAnalysisBounds(-1, 1000), CDownbeat::kInvalidParam);
    EXPECT_EQ(pCDownbeat->SetAnalysisBounds(0, -1), CDownbeat::kInvalidParam);
    ASSERT_EQ(pCDownbeat->SetAnalysisBounds(0, 20 * 11025), CDownbeat::kNoError);

    EXPECT_EQ(pCDownbeat->Analyse(nullptr, 1024), CDownbeat::kInvalidParam);
    // 32769 is one above the largest accepted count, while 0 samples succeeds and changes nothing.
    EXPECT_EQ(pCDownbeat->Analyse(&pfBlock, 32769), CDownbeat::kInvalidParam);
    EXPECT_EQ(pCDownbeat->Analyse(&pfBlock, 0), CDownbeat::kNoError);
    ASSERT_EQ(pCDownbeat->Analyse(&pfBlock, 1024), CDownbeat::kNoError);
    // One 1024-sample block is far short of the 220500-sample segment, so Process refuses.
    EXPECT_EQ(pCDownbeat->Process(), CDownbeat::kNotReady); // segment not complete
    EXPECT_EQ(pCDownbeat->GetResults(&sResult), CDownbeat::kNotReady);
    EXPECT_EQ(sResult.iPeriod, 1);
    EXPECT_EQ(CDownbeat::DestroyInstance(pCDownbeat), 0);
}

TEST(Downbeat, MoreMarksThanTheInitialCapacity)
{
    CDownbeatProbe probe;
    // All 3000 marks must be kept: bounds from 2900*441 = 1278900 over 22050 samples contain onset
    // 2900 (at 1279000) through onset 2949 (at 1300609), and onset 2950 at 1301050 lies past the
    // end at 1300950.
    const auto asMarks = marks(regular(100, 441, 3000));
    ASSERT_EQ(probe.SetOnsetMarks(asMarks.data(), 3000), 0);
    ASSERT_EQ(probe.SetAnalysisBounds(2900 * 441, 441 * 50), 0);
    EXPECT_EQ(probe.GetStartOnsIdx(), 2900);
    EXPECT_EQ(probe.GetStopOnsIdx(), 2949);
}

TEST(Downbeat, UnorderedMarksAreSorted)
{
    CDownbeatProbe probe;
    auto asMarks = marks(regular(1000, 11025, 20));
    // After sorting, every interval is again 11025, so the tatum must equal that of ordered input,
    // 11025/8.
    std::swap(asMarks[5].position, asMarks[6].position); // a mark just before its predecessor
    ASSERT_EQ(probe.SetOnsetMarks(asMarks.data(), 20), 0);
    ASSERT_EQ(probe.SetAnalysisBounds(0, 20 * 11025), 0);
    EXPECT_FLOAT_EQ(probe.GetTatumPeriod(), 11025.F / 8.F);
}

TEST(DownbeatDeathTest, OverLongSegmentsStop)
{
    CDownbeatProbe probe; // made once: the check fires in the forked child
    // 2 s between onsets over 70 minutes: the tatum is 1/32 s, so 33600 tatums
    const auto asSparse = marks(regular(1000, 2 * kSampleRate, 2101));
    ASSERT_EQ(probe.SetOnsetMarks(asSparse.data(), 2101), 0);
    // EXPECT_DEATH matches the failure text as a regular expression, so the parentheses are
    // escaped; 8192<<2 is 32768.
    EXPECT_DEATH(probe.SetAnalysisBounds(0, 2101 * 2 * kSampleRate), "m_iSegLengthInTatums > \\(8192<<2\\)");
    // 40000 onsets in one segment
    const auto asDense = marks(regular(1000, 441, 40000));
    ASSERT_EQ(probe.SetOnsetMarks(asDense.data(), 40000), 0);
    EXPECT_DEATH(probe.SetAnalysisBounds(0, 40001 * 441), "m_iStopOnsIdx - m_iStartOnsIdx >= \\(8192<<2\\)");
}

// Runs a whole segment of audio through the estimator; returns Process's code.
int runSegment(CDownbeat* pCDownbeat, std::vector<float>& afAudio,
               const std::vector<stBeatInfoEntry>& asMarks, int* piBoundsResult = nullptr)
{
    EXPECT_EQ(pCDownbeat->SetOnsetMarks(asMarks.data(), static_cast<int>(asMarks.size())), 0);
    // The bounds code is handed back because Process's code alone cannot show whether the bounds
    // were refused.
    const int iBounds = pCDownbeat->SetAnalysisBounds(0, static_cast<int>(afAudio.size()));
    if (piBoundsResult)
        *piBoundsResult = iBounds;
    for (size_t i = 0; i < afAudio.size(); i += 1024)
    {
        float* pfBlock = afAudio.data() + i;
        EXPECT_EQ(pCDownbeat->Analyse(&pfBlock, static_cast<int>(std::min<size_t>(1024, afAudio.size() - i))),
                  0);
    }
    return pCDownbeat->Process();
}

TEST(Downbeat, TooFewOnsetsSilenceAndNotANumber)
{
    CDownbeat* pCDownbeat = nullptr;
    ASSERT_EQ(CDownbeat::CreateInstance(pCDownbeat, kSampleRate, 1, 0), 0);
    std::vector<float> afSilence(10 * kSampleRate, 0.F);
    CDownbeat::stDownbeatResult sResult;

    int iBounds = 0;
    // A single onset is too few, so the bounds are refused and Process and GetResults report
    // kNotReady too.
    EXPECT_EQ(runSegment(pCDownbeat, afSilence, marks({5000}), &iBounds), CDownbeat::kNotReady);
    EXPECT_EQ(iBounds, CDownbeat::kNotReady);
    EXPECT_EQ(pCDownbeat->GetResults(&sResult), CDownbeat::kNotReady);

    // onsets in silence: nothing to hear, no downbeat phase
    EXPECT_EQ(runSegment(pCDownbeat, afSilence, marks(regular(1000, 11025, 30)), &iBounds),
              CDownbeat::kNoDownbeatPhase);
    EXPECT_EQ(iBounds, CDownbeat::kNoError);
    // When Process ends in kNoDownbeatPhase, there is no result to read, so GetResults stays
    // kNotReady.
    EXPECT_EQ(pCDownbeat->GetResults(&sResult), CDownbeat::kNotReady);

    // audio that is not a number poisons every function: no phase, and no crash
    std::vector<float> afNotANumber(afSilence.size(), std::nanf(""));
    EXPECT_EQ(runSegment(pCDownbeat, afNotANumber, marks(regular(1000, 11025, 30))),
              CDownbeat::kNoDownbeatPhase);
    EXPECT_EQ(CDownbeat::DestroyInstance(pCDownbeat), 0);
}
} // namespace
