/*
 * Tests the parametric equaliser interface. EqHolder creates and releases one instance, and
 * configure sets the type, then frequency, Q and gain. Each test either reads GetMagnitudeInDb
 * directly or runs a sine through Process, with measureGainInDb turning the steady-state RMS into
 * dB. The cases compare magnitudes with closed-form values per filter type and check the
 * time-domain filter against its own magnitude formula for each type. They also cover bypass,
 * reset, channel independence, denormal handling, parameter ranges and the version queries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qParamEQ/ParametricEqIf.h"

namespace
{
constexpr float kSampleRate = 44100.F;
constexpr double kPi = 3.14159265358979323846;

// Owns one equaliser for a test and releases it even when an assertion fails.
struct EqHolder
{
    explicit EqHolder(int iNumOfChannels = 1, float fSampleRate = kSampleRate)
    {
        EXPECT_EQ(CParametricEqIf::CreateInstance(pCEq, fSampleRate, iNumOfChannels), 0);
    }
    ~EqHolder() { CParametricEqIf::DestroyInstance(pCEq); }
    CParametricEqIf* operator->() { return pCEq; }
    CParametricEqIf* pCEq = nullptr;
};

// An ASSERT failure returns only from configure, so the calling test carries on with whatever
// settings were already applied.
void configure(CParametricEqIf* pCEq, CParametricEqIf::EqType_t eType, float fFreq, float fQ, float fGain)
{
    ASSERT_EQ(pCEq->SetType(eType), 0);
    ASSERT_EQ(pCEq->SetParam(CParametricEqIf::kParamFrequency, fFreq), 0);
    ASSERT_EQ(pCEq->SetParam(CParametricEqIf::kParamQ, fQ), 0);
    ASSERT_EQ(pCEq->SetParam(CParametricEqIf::kParamGain, fGain), 0);
}

// Gain in dB of a steady sine through the filter: the peak over the last part of a long run,
// after the transient has died away.
float measureGainInDb(CParametricEqIf* pCEq, float fFrequency)
{
    const int iLength = static_cast<int>(kSampleRate); // 1 s: the slowest pole here decays in far less
    std::vector<float> afSignal(iLength);
    for (int i = 0; i < iLength; i++)
        afSignal[i] = static_cast<float>(std::sin(2. * kPi * fFrequency * i / kSampleRate));
    float* pfChannel = afSignal.data();
    // Reset clears the state from the previous probe frequency, which would otherwise add its own
    // transient to this run.
    pCEq->Reset();
    EXPECT_EQ(pCEq->Process(&pfChannel, &pfChannel, iLength), 0);
    double dSumSq = 0;
    // Only the second half is measured; a unit sine has RMS sqrt(0.5), so 0 dB means unity gain,
    // and for example a measured RMS of 0.5 gives 20*log10(0.707), about -3.01 dB.
    const int iFrom = iLength / 2;
    for (int i = iFrom; i < iLength; i++)
        dSumSq += static_cast<double>(afSignal[i]) * afSignal[i];
    const double dRms = std::sqrt(dSumSq / (iLength - iFrom));
    return static_cast<float>(20. * std::log10(dRms / std::sqrt(0.5)));
}

struct MagnitudeCase
{
    const char* pcName;
    CParametricEqIf::EqType_t eType;
    float fFreq, fQ, fGain;
    float fProbe;      // Hz
    float fExpectedDb; // closed-form value
    float fToleranceDb;
};

// Closed-form values: the bilinear cookbook filters meet their analog prototypes exactly at
// DC, at the centre frequency and at Nyquist; the Butterworth low-pass is 1/sqrt(1 + (f/fc)^4),
// where frequency warping is negligible for fc far below fs (tolerance 0.02 dB covers it).
// The first-order shelves approach their nominal gain only for w = 2 pi f0 / fs << 1, hence
// the looser 0.1 dB.
const MagnitudeCase kMagnitudeCases[] = {
    {"LowPass1stDc", CParametricEqIf::kLowPass1stOrder, 1000, 1, 0, 0.F, 0.F, 0.01F},
    {"LowPassAtCutoff", CParametricEqIf::kLowPass, 100, 0.70710677F, 0, 100.F, -3.0103F, 0.02F},
    {"LowPassHalfCutoff", CParametricEqIf::kLowPass, 100, 0.70710677F, 0, 50.F, -0.2633F, 0.02F},
    {"LowPassDc", CParametricEqIf::kLowPass, 100, 0.70710677F, 0, 0.F, 0.F, 0.01F},
    {"HighPass1stNyquist", CParametricEqIf::kHighPass1stOrder, 1000, 1, 0, 22050.F, 0.F, 0.01F},
    {"HighPassAtCutoff", CParametricEqIf::kHighPass, 1000, 0.70710677F, 0, 1000.F, -3.0103F, 0.02F},
    {"HighPassNyquist", CParametricEqIf::kHighPass, 1000, 0.70710677F, 0, 22050.F, 0.F, 0.01F},
    {"BandPassCentre", CParametricEqIf::kBandPass, 2000, 4, 0, 2000.F, 0.F, 0.01F},
    {"Shelf1stDcBoost", CParametricEqIf::kShelf1stOrder, 100, 1, 12, 0.F, 12.F, 0.1F},
    {"Shelf1stNyquist", CParametricEqIf::kShelf1stOrder, 100, 1, 12, 22050.F, 0.F, 0.1F},
    {"LowShelfDc", CParametricEqIf::kLowShelf, 200, 0.70710677F, 12, 0.F, 12.F, 0.01F},
    {"LowShelfCentre", CParametricEqIf::kLowShelf, 200, 0.70710677F, 12, 200.F, 6.F, 0.01F},
    {"LowShelfNyquist", CParametricEqIf::kLowShelf, 200, 0.70710677F, 12, 22050.F, 0.F, 0.01F},
    {"Shelf1stNormDc", CParametricEqIf::kShelf1stOrderNorm, 100, 1, 12, 0.F, 0.F, 0.01F},
    {"Shelf1stNormNyquist", CParametricEqIf::kShelf1stOrderNorm, 100, 1, 12, 22050.F, -12.F, 0.1F},
    {"HighShelfNyquist", CParametricEqIf::kHighShelf, 3000, 0.70710677F, -12, 22050.F, -12.F, 0.01F},
    {"HighShelfCentre", CParametricEqIf::kHighShelf, 3000, 0.70710677F, -12, 3000.F, -6.F, 0.01F},
    {"HighShelfDc", CParametricEqIf::kHighShelf, 3000, 0.70710677F, -12, 0.F, 0.F, 0.01F},
    {"PeakCentre", CParametricEqIf::kPeak, 1000, 2, 9, 1000.F, 9.F, 0.01F},
    {"PeakDc", CParametricEqIf::kPeak, 1000, 2, 9, 0.F, 0.F, 0.01F},
    {"NotchDc", CParametricEqIf::kNotch, 1000, 2, 0, 0.F, 0.F, 0.01F},
    {"AllPass1stMid", CParametricEqIf::kAllPass1stOrder, 1000, 1, 0, 3000.F, 0.F, 0.01F},
    {"AllPassCentre", CParametricEqIf::kAllPass, 1000, 1, 0, 1000.F, 0.F, 0.01F},
    {"AllPassHigh", CParametricEqIf::kAllPass, 1000, 1, 0, 9000.F, 0.F, 0.01F},
};

class MagnitudeTest : public ::testing::TestWithParam<MagnitudeCase>
{
};

TEST_P(MagnitudeTest, ClosedFormValue)
{
    const MagnitudeCase& sCase = GetParam();
    EqHolder eq;
    configure(eq.pCEq, sCase.eType, sCase.fFreq, sCase.fQ, sCase.fGain);
    // For example, LowPassHalfCutoff expects 1/sqrt(1 + 0.5^4) = 1/sqrt(1.0625), which is
    // -10*log10(1.0625), about -0.2633 dB; LowShelfCentre expects half of its 12 dB gain at the
    // centre.
    EXPECT_NEAR(eq->GetMagnitudeInDb(sCase.fProbe), sCase.fExpectedDb, sCase.fToleranceDb);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, MagnitudeTest, ::testing::ValuesIn(kMagnitudeCases),
                         [](const auto& info) { return std::string(info.param.pcName); });

TEST(ParametricEq, NotchRejectsItsCentre)
{
    EqHolder eq;
    configure(eq.pCEq, CParametricEqIf::kNotch, 1000, 2, 0);
    // The formula shows over 60 dB of rejection, but the measured sine only has to fall below -40
    // dB, the same floor at which the next test stops trusting the estimate.
    EXPECT_LT(eq->GetMagnitudeInDb(1000.F), -60.F);
    EXPECT_LT(measureGainInDb(eq.pCEq, 1000.F), -40.F);
}

// The filtered sine must match the magnitude formula for every type: this checks the
// recursion (transposed direct form II) against the coefficients.
TEST(ParametricEq, FilteredSinesMatchMagnitudeForEveryType)
{
    // 0.05 dB: float rounding in the recursion plus the RMS estimate over an integer number of
    // samples that is not an integer number of periods.
    constexpr float kToleranceDb = 0.05F;
    const float afProbes[] = {125.F, 500.F, 1000.F, 2000.F, 8000.F};
    // Uses the same settings for each type numbered below kNumOfEqTypes.
    for (int iType = 0; iType < CParametricEqIf::kNumOfEqTypes; iType++)
    {
        EqHolder eq;
        configure(eq.pCEq, static_cast<CParametricEqIf::EqType_t>(iType), 1000, 1.5F, 6);
        for (float fProbe : afProbes)
        {
            // The expectation comes from the same instance's magnitude formula, so a coefficient
            // error shared by both would not show here.
            const float fExpected = eq->GetMagnitudeInDb(fProbe);
            if (fExpected < -40.F)
                continue; // the noise floor of the estimate, not the filter, would decide
            EXPECT_NEAR(measureGainInDb(eq.pCEq, fProbe), fExpected, kToleranceDb)
                << "type " << iType << " at " << fProbe << " Hz";
        }
    }
}

TEST(ParametricEq, BypassIsIdentity)
{
    EqHolder eq;
    configure(eq.pCEq, CParametricEqIf::kLowPass, 100, 0.70710677F, 0);
    // A 100 Hz low-pass would strongly cut the 0.3 rad/sample sine (about 2100 Hz), so an exact
    // match shows the filter is not applied.
    ASSERT_EQ(eq->SetBypass(true), 0);
    EXPECT_TRUE(eq->GetBypass());
    std::vector<float> afIn(1000), afOut(1000, 0.F);
    for (size_t i = 0; i < afIn.size(); i++)
        afIn[i] = static_cast<float>(std::sin(0.3 * static_cast<double>(i)));
    float* pfIn = afIn.data();
    float* pfOut = afOut.data();
    ASSERT_EQ(eq->Process(&pfIn, &pfOut, 1000), 0);
    EXPECT_EQ(afIn, afOut);
    const std::vector<float> afCopy = afIn;
    // Processing in place must leave the data unchanged as well.
    ASSERT_EQ(eq->Process(&pfIn, &pfIn, 1000), 0);
    EXPECT_EQ(afIn, afCopy);
}

TEST(ParametricEq, ResetRestartsTheFilterAndChannelsAreIndependent)
{
    EqHolder eqStereo(2);
    EqHolder eqMono(1);
    configure(eqStereo.pCEq, CParametricEqIf::kPeak, 300, 1, 12);
    configure(eqMono.pCEq, CParametricEqIf::kPeak, 300, 1, 12);

    std::vector<float> afLeft(512, 0.F), afRight(512, 0.F), afMono(512, 0.F);
    afLeft[0] = 1.F;    // impulse on the left
    afRight[10] = -1.F; // something else on the right
    afMono[0] = 1.F;
    float* appfStereo[2] = {afLeft.data(), afRight.data()};
    float* pfMono = afMono.data();
    ASSERT_EQ(eqStereo->Process(appfStereo, appfStereo, 512), 0);
    ASSERT_EQ(eqMono->Process(&pfMono, &pfMono, 512), 0);
    // The left output must equal the mono impulse response exactly, so the right channel's input
    // has no effect on the left channel's state.
    EXPECT_EQ(afLeft, afMono);

    const std::vector<float> afFirstRun = afMono;
    std::fill(afMono.begin(), afMono.end(), 0.F);
    afMono[0] = 1.F;
    ASSERT_EQ(eqMono->Reset(), 0);
    ASSERT_EQ(eqMono->Process(&pfMono, &pfMono, 512), 0);
    // After Reset, the same impulse must reproduce the first run bit for bit.
    EXPECT_EQ(afMono, afFirstRun);
}

TEST(ParametricEq, SilenceStaysOutOfDenormals)
{
    EqHolder eq;
    configure(eq.pCEq, CParametricEqIf::kLowPass, 100, 0.70710677F, 0);
    // Twenty runs of silence after one impulse let the low-pass tail decay far enough to reach the
    // subnormal range.
    EXPECT_TRUE(eq->GetAddDenormalNoise());
    std::vector<float> afSignal(44100, 0.F);
    afSignal[0] = 1.F;
    float* pfChannel = afSignal.data();
    for (int iRun = 0; iRun < 20; iRun++)
    {
        ASSERT_EQ(eq->Process(&pfChannel, &pfChannel, 44100), 0);
        std::fill(afSignal.begin(), afSignal.end(), 0.F);
    }
    ASSERT_EQ(eq->Process(&pfChannel, &pfChannel, 44100), 0);
    for (float fValue : afSignal)
    {
        ASSERT_NE(std::fpclassify(fValue), FP_SUBNORMAL);
        // Beyond having no subnormals, the output must stay below 1e-15, so whatever keeps it out
        // of that range is tiny.
        ASSERT_LT(std::fabs(fValue), 1e-15F);
    }
}

TEST(ParametricEq, ArgumentAndRangeErrors)
{
    // Preset to a non-null dummy so the check proves that a failed CreateInstance writes nullptr
    // back.
    CParametricEqIf* pCEq = reinterpret_cast<CParametricEqIf*>(0x1);
    EXPECT_EQ(CParametricEqIf::CreateInstance(pCEq, kSampleRate, 0), CParametricEqIf::kInvalidArgError);
    EXPECT_EQ(pCEq, nullptr);
    EXPECT_EQ(CParametricEqIf::DestroyInstance(pCEq), CParametricEqIf::kInvalidArgError);

    EqHolder eq;
    EXPECT_EQ(eq->GetType(), CParametricEqIf::kLowPass);
    EXPECT_FLOAT_EQ(eq->GetParam(CParametricEqIf::kParamFrequency), 1000.F);
    EXPECT_FLOAT_EQ(eq->GetParam(CParametricEqIf::kParamQ), 1.F);
    EXPECT_FLOAT_EQ(eq->GetParam(CParametricEqIf::kParamGain), 0.F);
    EXPECT_FALSE(eq->GetBypass());

    // 5 Hz and Q 30 are rejected without changing the stored values, while a gain of 24 dB is
    // accepted; NaN gain and type 13 are rejected.
    EXPECT_EQ(eq->SetParam(CParametricEqIf::kParamFrequency, 5.F), CParametricEqIf::kInvalidArgError);
    EXPECT_FLOAT_EQ(eq->GetParam(CParametricEqIf::kParamFrequency), 1000.F);
    EXPECT_EQ(eq->SetParam(CParametricEqIf::kParamQ, 30.F), CParametricEqIf::kInvalidArgError);
    EXPECT_FLOAT_EQ(eq->GetParam(CParametricEqIf::kParamQ), 1.F);
    EXPECT_EQ(eq->SetParam(CParametricEqIf::kParamGain, 24.F), 0);
    EXPECT_FLOAT_EQ(eq->GetParam(CParametricEqIf::kParamGain), 24.F);
    EXPECT_EQ(eq->SetParam(CParametricEqIf::kParamGain, std::nanf("")), CParametricEqIf::kInvalidArgError);
    EXPECT_EQ(eq->SetType(static_cast<CParametricEqIf::EqType_t>(13)), CParametricEqIf::kInvalidArgError);
    EXPECT_EQ(eq->GetType(), CParametricEqIf::kLowPass);

    float afBuffer[4] = {};
    float* pfChannel = afBuffer;
    EXPECT_EQ(eq->Process(nullptr, &pfChannel, 4), CParametricEqIf::kInvalidArgError);
    // Unlike the chroma analyser's Analyze, a zero-sample call is an error here.
    EXPECT_EQ(eq->Process(&pfChannel, &pfChannel, 0), CParametricEqIf::kInvalidArgError);
}

TEST(ParametricEq, VersionAndBuildDate)
{
    EXPECT_EQ(qfxGetVersion(kqfxVersionMajor), 1);
    EXPECT_EQ(qfxGetVersion(kqfxVersionMinor), 0);
    EXPECT_EQ(qfxGetVersion(kqfxVersionPatch), 16);
    EXPECT_EQ(qfxGetVersion(kqfxVersionBuild), 95);
    EXPECT_STREQ(qfxGetBuildDate(), "Feb 26 2013");
}
} // namespace
