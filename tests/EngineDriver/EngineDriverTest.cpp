// The engine driver: the application's calling protocol over the real engine,
// its error sentences, a stored first pass, and blocks that allocate nothing.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineDriver/EngineDriver.h"
#include "GlobalAllocationCounter.h"

namespace
{
// Every test runs at this rate unless it tests a refused one.
constexpr int kRate = 44100;
// Frames handed to each feed call; the last call of a signal may be shorter.
constexpr int kBlock = 512;

/** Short decaying clicks at @p dBpm, the same in both channels. */
std::vector<float> makeClicks(double dBpm, double dSeconds)
{
    // Length is truncated to whole samples: 35 s gives 1543500 samples.
    std::vector<float> samples(static_cast<size_t>(dSeconds * kRate), 0.f);
    // Samples between clicks: at 120 BPM, 60 * 44100 / 120 = 22050.
    const double dPeriod = 60.0 * kRate / dBpm;
    // The position stays fractional and is truncated only when written, so rounding errors do not
    // add up over many clicks.
    for (double dPos = 0.0; dPos < double(samples.size()); dPos += dPeriod)
        for (size_t i = 0; i < 400 && size_t(dPos) + i < samples.size(); ++i)
            samples[size_t(dPos) + i] = float(std::exp(-double(i) / 60.0) * std::sin(double(i) * 0.7));
    return samples;
}

void feedAll(CEngineDriver& driver, std::vector<float>& samples)
{
    // For 1543500 samples this makes 3014 full blocks and a last block of 332 samples.
    for (size_t iPos = 0; iPos < samples.size(); iPos += kBlock)
    {
        // Both channel pointers share the same mono data, so the two channels are identical.
        float* apfChannels[2] = {samples.data() + iPos, samples.data() + iPos};
        driver.feed(apfChannels, static_cast<int>(std::min<size_t>(kBlock, samples.size() - iPos)));
    }
}

TEST(EngineDriver, AnalysesClicksWithTheApplicationsProtocol)
{
    auto samples = makeClicks(120.0, 35.0);
    CEngineDriver driver;
    ASSERT_EQ(driver.start(kRate, 2), 0);
    feedAll(driver, samples);
    driver.finish();
    EXPECT_FALSE(driver.failed());
    EXPECT_EQ(driver.errorText(), "");
    const auto& results = driver.results();
    // 35 s at 120 BPM holds about 70 clicks; more than 40 beats leaves room for the engine's
    // start-up.
    EXPECT_GT(results.beats.size(), 40u);
    EXPECT_GT(results.overallTempo, 0.f);
}

// The application's engine (version 3) and version 4 both restore a stored first pass.
class EngineDriverByVersion : public ::testing::TestWithParam<CryvBEAT_If::eryvBEATVersion_t>
{
};
// The name generator turns the parameter into test names "V3" and "V4".
INSTANTIATE_TEST_SUITE_P(Versions, EngineDriverByVersion,
                         ::testing::Values(CryvBEAT_If::kEngineV3, CryvBEAT_If::kEngineV4),
                         [](const auto& sInfo)
                         { return std::string(sInfo.param == CryvBEAT_If::kEngineV3 ? "V3" : "V4"); });

TEST_P(EngineDriverByVersion, StoredFirstPassGivesTheSameResultsWithoutAudio)
{
    auto samples = makeClicks(132.0, 35.0);
    stEngineSettings settings;
    settings.eVersion = GetParam();
    CEngineDriver first;
    ASSERT_EQ(first.start(kRate, 2, settings), 0);
    feedAll(first, samples);
    // Only the first pass is ended here, so it can be stored before process() runs the rest of the
    // analysis.
    ASSERT_EQ(first.finishFirstPass(), 0);
    stFirstPass stored;
    ASSERT_TRUE(first.storeFirstPass(stored));
    first.process();
    EXPECT_NEAR(first.results().overallTempo, 132.f, 1.5f);

    CEngineDriver second;
    ASSERT_EQ(second.start(kRate, 2, settings), 0);
    // The second driver receives no audio: the installed first pass plus finish() must give the
    // same results.
    ASSERT_EQ(second.installFirstPass(stored), 0);
    second.finish();
    const auto& a = first.results();
    const auto& b = second.results();
    // Positions, tempo, time signature and first downbeat are compared exactly, not within a
    // tolerance.
    ASSERT_EQ(a.beats.size(), b.beats.size());
    for (size_t i = 0; i < a.beats.size(); ++i)
        EXPECT_EQ(a.beats[i].position, b.beats[i].position) << i;
    EXPECT_EQ(a.overallTempo, b.overallTempo);
    EXPECT_EQ(a.timeSignatureIdx, b.timeSignatureIdx);
    EXPECT_EQ(a.firstDownbeat, b.firstDownbeat);
}

TEST(EngineDriver, TooLittleMaterialEndsQuietlyAndIsStorable)
{
    // Two seconds of zeros, 88200 samples: too little material for a result.
    std::vector<float> silence(kRate * 2, 0.f);
    CEngineDriver driver;
    driver.start(kRate, 2);
    feedAll(driver, silence);
    driver.finish();
    EXPECT_FALSE(driver.failed());
    EXPECT_TRUE(driver.results().beats.empty());
    stFirstPass stored;
    ASSERT_TRUE(driver.storeFirstPass(stored));
    // Too little data is stored as an outcome of its own, not as a failure.
    EXPECT_EQ(stored.finishResult, CryvBEAT_If::kNotEnoughData);
}

TEST(EngineDriver, CreationFailureIsOneSentenceAndLaterCallsDoNothing)
{
    CEngineDriver driver;
    // The factory refuses 11024 Hz, so start() reports kCreateFailed and leaves no engine.
    EXPECT_EQ(driver.start(11024, 2), CryvBEAT_If::kCreateFailed);
    EXPECT_FALSE(driver.hasEngine());
    std::vector<float> samples(kBlock, 0.f);
    float* apfChannels[2] = {samples.data(), samples.data()};
    // Without an engine, feed() answers kNotReady instead of working.
    EXPECT_EQ(driver.feed(apfChannels, kBlock), CryvBEAT_If::kNotReady);
    driver.finish();
    EXPECT_TRUE(driver.failed());
    // The error text is one sentence holding the factory's code and ending with a space.
    EXPECT_EQ(driver.errorText(), "CryvBEAT_If::CreateInstance() failed with error code 1000001. ");
}

TEST(EngineDriver, UnknownVersionWithoutInstanceIsAFailure)
{
    stEngineSettings settings;
    // The value 3 is cast into the version type and is not one of the versions this test file
    // uses.
    settings.eVersion = static_cast<CryvBEAT_If::eryvBEATVersion_t>(3);
    CEngineDriver driver;
    // start() passes on the factory's return value, which is 0 here; the failure shows only as a
    // missing engine and a text with code 0.
    EXPECT_EQ(driver.start(kRate, 2, settings), 0); // the factory's own answer
    EXPECT_FALSE(driver.hasEngine());
    EXPECT_EQ(driver.errorText(), "CryvBEAT_If::CreateInstance() failed with error code 0. ");
}

TEST(EngineDriver, StartingAgainForgetsThePreviousAnalysis)
{
    auto samples = makeClicks(120.0, 30.0);
    CEngineDriver driver;
    // The first start fails on the refused rate; the second must clear that failed state.
    driver.start(11024, 2);
    ASSERT_TRUE(driver.failed());
    driver.start(kRate, 2);
    EXPECT_FALSE(driver.failed());
    feedAll(driver, samples);
    driver.finish();
    EXPECT_EQ(driver.errorText(), "");
    EXPECT_FALSE(driver.results().beats.empty());
    // A third start on a driver with results must leave them empty.
    driver.start(kRate, 2);
    EXPECT_TRUE(driver.results().beats.empty());
}

TEST(EngineDriver, BlocksAllocateNothing)
{
    auto samples = makeClicks(120.0, 10.0);
    CEngineDriver driver;
    driver.start(kRate, 2);
    // Counted after start(), so only allocations made while feeding blocks are measured.
    const long iBefore = ryvtest::numOfGlobalAllocations();
    feedAll(driver, samples);
    EXPECT_EQ(ryvtest::numOfGlobalAllocations(), iBefore);
}

TEST(EngineDriver, RefusedFirstPassLeavesAFreshEngineToFeed)
{
    CEngineDriver driver;
    driver.start(kRate, 2);
    stFirstPass bad;
    // finishResult is the only field set; the rest of the record keeps its defaults.
    bad.finishResult = CryvBEAT_If::kNotReady; // never a stored outcome
    EXPECT_NE(driver.installFirstPass(bad), 0);
    // After refusing the stored pass the driver still holds an engine and is not in a failed
    // state.
    EXPECT_TRUE(driver.hasEngine());
    EXPECT_FALSE(driver.failed());
}
} // namespace

struct TempoFitCase
{
    float bpm, minBpm, maxBpm, expected;
};

TEST(EngineDriverTempoRange, MovesTheEstimateByWholeMetricalFactors)
{
    // A worked case: 50 BPM in 140-160 doubles to 100, still too slow, then 200, too fast;
    // tripling gives 150, which lands.
    const TempoFitCase cases[] = {
        {88.f, 100.f, 200.f, 176.f},  // doubled
        {240.f, 60.f, 130.f, 120.f},  // halved
        {50.f, 100.f, 140.f, 100.f},  // the first power of 2 that lands wins over 3
        {30.f, 100.f, 130.f, 120.f},  // doubled twice
        {50.f, 140.f, 160.f, 150.f},  // 2 jumps over the range, 3 lands
        {40.f, 200.f, 260.f, 240.f},  // 3 times, then doubled
        {270.f, 80.f, 95.f, 90.f},    // a third
        {120.f, 100.f, 200.f, 120.f}, // already inside
        {100.f, 100.f, 200.f, 100.f}, // bounds count as inside
        {100.f, 150.f, 155.f, 100.f}, // nothing lands: left alone
        {0.f, 100.f, 200.f, 0.f},     // no estimate: left to the tracker
    };
    // The message names the estimate and range, so a failing case can be found among the eleven.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CEngineDriver::fitTempoIntoRange(c.bpm, c.minBpm, c.maxBpm), c.expected)
            << c.bpm << " in " << c.minBpm << "-" << c.maxBpm;
}

TEST(EngineDriverTempoRange, RefusedRangesCreateNoEngine)
{
    // Refused: equal bounds, reversed bounds, a minimum of 20 or 0, a maximum of 400 and a NaN
    // minimum.
    const float ranges[][2] = {{120.f, 120.f}, {150.f, 100.f}, {20.f, 100.f},
                               {100.f, 400.f}, {0.f, 100.f},   {NAN, 100.f}};
    for (const auto& range : ranges)
    {
        int iCreated = 0;
        CEngineDriver::EngineFactory factory;
        // The factory only counts its calls and forwards to the real CreateInstance, so a count of
        // 0 shows the range was refused before any engine was made.
        factory.create = [&iCreated](CryvBEAT_If*& pEngine, int iRate, int iChannels,
                                     CryvBEAT_If::eryvBEATVersion_t eVersion, float fSegment)
        {
            ++iCreated;
            return CryvBEAT_If::CreateInstance(pEngine, iRate, iChannels, eVersion, fSegment);
        };
        CEngineDriver driver(factory);
        stEngineSettings settings;
        settings.fMinBpm = range[0];
        settings.fMaxBpm = range[1];
        // The static check and start() must agree on each range.
        EXPECT_EQ(CEngineDriver::checkTempoRange(range[0], range[1]), CryvBEAT_If::kInvalidParam);
        EXPECT_EQ(driver.start(kRate, 2, settings), CryvBEAT_If::kInvalidParam);
        EXPECT_EQ(iCreated, 0);
        EXPECT_FALSE(driver.hasEngine());
        EXPECT_TRUE(driver.failed());
        EXPECT_NE(driver.errorText().find("tempo range"), std::string::npos) << driver.errorText();
    }
    // Both bounds zero is accepted, as is the range 30-300.
    EXPECT_EQ(CEngineDriver::checkTempoRange(0.f, 0.f), CryvBEAT_If::kNoError);
    EXPECT_EQ(CEngineDriver::checkTempoRange(30.f, 300.f), CryvBEAT_If::kNoError);
}

TEST(EngineDriverTempoRange, SeedsTheFittedEstimateButStoresTheOwnFirstPass)
{
    auto samples = makeClicks(88.0, 35.0);
    CEngineDriver plain;
    ASSERT_EQ(plain.start(kRate, 2), 0);
    feedAll(plain, samples);
    plain.finish();
    const float fOwn = plain.results().initialTempo;
    ASSERT_GT(fOwn, 0.f);

    stEngineSettings settings;
    // A range of plus or minus 10 BPM around twice the unhinted estimate: for 88 BPM, 166-186,
    // with the top capped at 300.
    settings.fMinBpm = 2.f * fOwn - 10.f; // forces a doubling whatever the engine heard
    settings.fMaxBpm = std::min(300.f, 2.f * fOwn + 10.f);
    CEngineDriver hinted;
    ASSERT_EQ(hinted.start(kRate, 2, settings), 0);
    feedAll(hinted, samples);
    ASSERT_EQ(hinted.finishFirstPass(), 0);
    stFirstPass firstPass;
    ASSERT_TRUE(hinted.storeFirstPass(firstPass));
    // The stored first pass keeps the engine's own estimate, not the fitted one.
    EXPECT_FLOAT_EQ(firstPass.initialTempo, fOwn);
    hinted.process();
    EXPECT_FALSE(hinted.failed());
    // After process() the results carry the doubled estimate that was seeded into the second pass.
    EXPECT_NEAR(hinted.results().initialTempo, 2.f * fOwn, 0.01f);
}

namespace
{
/** Clicks at @p dBpm with every second click twice as loud: a pulse that can be
    heard at its own tempo or at half of it. */
std::vector<float> makeAccentedClicks(double dBpm, double dSeconds)
{
    std::vector<float> samples(static_cast<size_t>(dSeconds * kRate), 0.f);
    const double dPeriod = 60.0 * kRate / dBpm;
    int k = 0;
    // k counts clicks so that even ones get amplitude 0.8 and odd ones 0.4.
    for (double dPos = 0.0; dPos < double(samples.size()); dPos += dPeriod, ++k)
        for (size_t i = 0; i < 400 && size_t(dPos) + i < samples.size(); ++i)
            samples[size_t(dPos) + i] =
                (k % 2 == 0 ? 0.8f : 0.4f) * float(std::exp(-double(i) / 60.0) * std::sin(double(i) * 0.7));
    return samples;
}

TEST(EngineDriverVersion4, TempoRangeChoosesTheMetricalLevel)
{
    // Accented clicks at 176 BPM: without a hint the engine may hear the accents (88); a range
    // of 100-200 BPM gives 176, one of 60-100 BPM gives 88.
    auto samples = makeAccentedClicks(176.0, 35.0);
    // Each case pairs a tempo range with the tempo expected inside it.
    struct
    {
        float fMin, fMax, fExpected;
    } const asCases[] = {{100.f, 200.f, 176.f}, {60.f, 100.f, 88.f}};
    for (const auto& c : asCases)
    {
        stEngineSettings settings;
        settings.eVersion = CryvBEAT_If::kEngineV4;
        settings.fMinBpm = c.fMin;
        settings.fMaxBpm = c.fMax;
        CEngineDriver driver;
        ASSERT_EQ(driver.start(kRate, 2, settings), 0);
        feedAll(driver, samples);
        driver.finish();
        EXPECT_FALSE(driver.failed()) << driver.errorText();
        // Within 2 BPM of the expected level; the message prints the range of the failing case.
        EXPECT_NEAR(driver.results().overallTempo, c.fExpected, 2.f) << c.fMin << "-" << c.fMax;
    }
}
} // namespace
