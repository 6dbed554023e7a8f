// The FFT object: both implementations run the same tests (a typed test over the variants),
// and one test compares them on random data over every size, window and padding factor.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "kxoVecLib/kxoVecLibConstants.h"
#include "kxoVecLib/kxoVecLibVariants.h"
#include "kxoVecLibTestHelpers.h"

namespace
{
// An adapter giving the typed tests one create and destroy pair, forwarding to the _Gen functions.
struct stGenVariant
{
    static int create(CkxofFFT_If*& pFFT, int iBlock, int iPad, CkxofFFT_If::_Fft_Windows_ eWindow)
    {
        return kxofFFTCreateInstance_Gen(pFFT, iBlock, iPad, eWindow);
    }
    static int destroy(CkxofFFT_If*& pFFT) { return kxofFFTDestroyInstance_Gen(pFFT); }
};

// The same adapter for the _AltiVec functions, so both variants share every TYPED_TEST.
struct stAccVariant
{
    static int create(CkxofFFT_If*& pFFT, int iBlock, int iPad, CkxofFFT_If::_Fft_Windows_ eWindow)
    {
        return kxofFFTCreateInstance_AltiVec(pFFT, iBlock, iPad, eWindow);
    }
    static int destroy(CkxofFFT_If*& pFFT) { return kxofFFTDestroyInstance_AltiVec(pFFT); }
};

// Owns one FFT object of a variant for the duration of a test.
template <class TVariant>
class CFFTHolder
{
public:
    // The creation result is kept for result(). If creation fails, m_pCFFT stays null, so a test
    // must check result() before using operator->.
    CFFTHolder(int iBlock, int iPad, CkxofFFT_If::_Fft_Windows_ eWindow)
    {
        m_iResult = TVariant::create(m_pCFFT, iBlock, iPad, eWindow);
    }
    // An object that failed to create is left alone; only a non-null pointer is destroyed.
    ~CFFTHolder()
    {
        if (m_pCFFT)
            TVariant::destroy(m_pCFFT);
    }
    CkxofFFT_If* operator->() { return m_pCFFT; }
    CkxofFFT_If* get() { return m_pCFFT; }
    int result() const { return m_iResult; }

private:
    CkxofFFT_If* m_pCFFT = nullptr;
    int m_iResult = -1;
};

template <class TVariant>
class kxofFFTTest : public ::testing::Test
{
protected:
    void SetUp() override { kxoVecLibDispatcher(); }
};

// Each TYPED_TEST below runs once with stGenVariant and once with stAccVariant.
typedef ::testing::Types<stGenVariant, stAccVariant> FFTVariants_t;
TYPED_TEST_SUITE(kxofFFTTest, FFTVariants_t);

// Rejected cases: 6 and a padding of 3 (not powers of two), 2 (below 4), 0, -4, and a padding of
// 0, all with 5000003. Accepted cases give FFT lengths 4, 1024 and 8192 * 4 = 32768.
TYPED_TEST(kxofFFTTest, CreationAcceptsOnlyPowersOfTwoFromFour)
{
    const struct
    {
        int iBlock, iPad, iExpected;
    } aCases[] = {{6, 1, 5000003}, {8, 3, 5000003}, {2, 1, 5000003}, {0, 1, 5000003}, {-4, 1, 5000003},
                  {4, 0, 5000003}, {4, 1, 0},       {512, 2, 0},     {8192, 4, 0}};
    for (const auto& Case : aCases)
    {
        // The pointer starts non-null, so the check that follows proves a failing create writes
        // nullptr. Only pointers from successful creates are used.
        CkxofFFT_If* pCFFT = reinterpret_cast<CkxofFFT_If*>(0x10);
        EXPECT_EQ(TypeParam::create(pCFFT, Case.iBlock, Case.iPad, CkxofFFT_If::kWindowRect), Case.iExpected)
            << Case.iBlock << " x " << Case.iPad;
        EXPECT_EQ(pCFFT == nullptr, Case.iExpected != 0);
        if (pCFFT)
        {
            EXPECT_EQ(pCFFT->GetFFTLength(), Case.iBlock * Case.iPad);
            EXPECT_EQ(TypeParam::destroy(pCFFT), 0);
            // A successful destroy resets the caller's pointer to null.
            EXPECT_EQ(pCFFT, nullptr);
        }
    }
    CkxofFFT_If* pCNull = nullptr;
    EXPECT_EQ(TypeParam::destroy(pCNull), 5000003);
}

TYPED_TEST(kxofFFTTest, DestroyRefusesAnObjectOfTheOtherImplementation)
{
    // Both holders create objects; the destroy under test must refuse the other variant's object
    // with 5000003 and leave the pointer as it was. Each holder then destroys its own object.
    CFFTHolder<stGenVariant> Gen(8, 1, CkxofFFT_If::kWindowRect);
    CFFTHolder<stAccVariant> Acc(8, 1, CkxofFFT_If::kWindowRect);
    CkxofFFT_If* pCForeign = std::is_same<TypeParam, stGenVariant>::value ? Acc.get() : Gen.get();
    EXPECT_EQ(TypeParam::destroy(pCForeign), 5000003);
    EXPECT_NE(pCForeign, nullptr);
}

TYPED_TEST(kxofFFTTest, ConstantCosineAndSineInputsGiveTheExpectedBins)
{
    // N = 8. The constant 1 puts 8 in bin 0 and 0 everywhere else, imaginary parts included. cos(2
    // pi n / 8) gives N / 2 = 4 in the real part of bin 1 (position 1). sin gives its imaginary
    // part (position 5).
    CFFTHolder<TypeParam> FFT(8, 1, CkxofFFT_If::kWindowRect);
    ASSERT_EQ(FFT.result(), 0);
    std::vector<float> afIn(8, 1.F), afOut(8);
    FFT->kxofFFT(afOut.data(), afIn.data());
    EXPECT_FLOAT_EQ(afOut[0], 8.F);
    for (int i = 1; i < 8; i++)
        EXPECT_NEAR(afOut[i], 0.F, 1e-6F) << i;

    for (int n = 0; n < 8; n++)
        afIn[n] = std::cos(2.0 * M_PI * n / 8);
    FFT->kxofFFT(afOut.data(), afIn.data());
    EXPECT_NEAR(afOut[1], 4.F, 1e-5F);
    EXPECT_NEAR(afOut[5], 0.F, 1e-5F);

    for (int n = 0; n < 8; n++)
        afIn[n] = std::sin(2.0 * M_PI * n / 8);
    FFT->kxofFFT(afOut.data(), afIn.data());
    EXPECT_NEAR(afOut[1], 0.F, 1e-5F);
    EXPECT_NEAR(afOut[5], -4.F, 1e-5F); // e^(-i) convention: negative imaginary part

    // alternating input lands in bin N/2 at position N/2
    for (int n = 0; n < 8; n++)
        afIn[n] = (n % 2) ? -1.F : 1.F;
    FFT->kxofFFT(afOut.data(), afIn.data());
    EXPECT_NEAR(afOut[4], 8.F, 1e-5F);
    EXPECT_NEAR(afOut[0], 0.F, 1e-5F);
}

TYPED_TEST(kxofFFTTest, ImpulseAndSilence)
{
    CFFTHolder<TypeParam> FFT(16, 1, CkxofFFT_If::kWindowRect);
    // The output starts at 5, so silence in must overwrite every position with 0.
    std::vector<float> afIn(16, 0.F), afOut(16, 5.F);
    FFT->kxofFFT(afOut.data(), afIn.data());
    EXPECT_EQ(afOut, std::vector<float>(16, 0.F));

    // a unit impulse at n = 3: X[k] = e^(-2 pi i 3 k / 16)
    afIn[3] = 1.F;
    FFT->kxofFFT(afOut.data(), afIn.data());
    for (int k = 1; k < 8; k++)
    {
        EXPECT_NEAR(afOut[k], std::cos(2 * M_PI * 3 * k / 16), 1e-6) << k;
        EXPECT_NEAR(afOut[8 + k], -std::sin(2 * M_PI * 3 * k / 16), 1e-6) << k;
    }
    // Bin 0 of an impulse is 1. Bin N / 2, the real value at position 8, is cos(2 pi * 3 * 8 / 16)
    // = cos(3 pi) = -1.
    EXPECT_NEAR(afOut[0], 1.F, 1e-6F);
    EXPECT_NEAR(afOut[8], -1.F, 1e-6F);
}

// For each length, the forward transform must match the reference spectrum. The unscaled inverse
// must give back N times the input. In-place calls must reproduce the out-of-place results bit for
// bit, in both directions.
TYPED_TEST(kxofFFTTest, MatchesTheDirectDftAndTheInverseReturnsNTimesTheInput)
{
    for (int iLength : {4, 8, 64, 512, 2048})
    {
        CFFTHolder<TypeParam> FFT(iLength, 1, CkxofFFT_If::kWindowRect);
        const std::vector<float> afIn = kxotest::randomVector(iLength, 7 + iLength);
        std::vector<float> afSpec(iLength), afBack(iLength);
        FFT->kxofFFT(afSpec.data(), const_cast<float*>(afIn.data()));
        EXPECT_LE(kxotest::maxRelativeError(afSpec, kxotest::referenceSpectrum(afIn)),
                  kxotest::fftTolerance(iLength))
            << iLength;

        const std::vector<float> afSpecCopy = afSpec;
        FFT->kxofIFFT(afBack.data(), afSpec.data());
        EXPECT_EQ(afSpec, afSpecCopy); // the source stays unchanged
        std::vector<float> afScaled(afIn);
        for (float& fValue : afScaled)
            fValue *= static_cast<float>(iLength);
        EXPECT_LE(kxotest::maxRelativeError(afBack, afScaled), kxotest::fftTolerance(iLength)) << iLength;

        // in place, both directions
        std::vector<float> afInPlace(afIn);
        FFT->kxofFFT(afInPlace.data(), afInPlace.data());
        EXPECT_EQ(afInPlace, afSpec);
        FFT->kxofIFFT(afInPlace.data(), afInPlace.data());
        EXPECT_EQ(afInPlace, afBack);
    }
}

TYPED_TEST(kxofFFTTest, ZeroPaddingReadsOnlyTheBlockAndTreatsTheRestAsZeros)
{
    // The padded object transforms 512 samples as 1024. The full object gets the same 512 samples
    // followed by 512 zeros.
    CFFTHolder<TypeParam> Padded(512, 2, CkxofFFT_If::kWindowRect);
    CFFTHolder<TypeParam> Full(1024, 1, CkxofFFT_If::kWindowRect);
    ASSERT_EQ(Padded->GetFFTLength(), 1024);
    ASSERT_EQ(Padded->GetBlockLength(), 512);

    std::vector<float> afIn = kxotest::randomVector(1024, 11);
    std::vector<float> afZeroTail(afIn.begin(), afIn.begin() + 512);
    afZeroTail.resize(1024, 0.F);
    std::vector<float> afPadded(1024), afFull(1024);
    Padded->kxofFFT(afPadded.data(), afIn.data()); // the second half of afIn must not be read
    Full->kxofFFT(afFull.data(), afZeroTail.data());
    // two objects may run different (equally exact) algorithms: compare within rounding
    EXPECT_LE(kxotest::maxRelativeError(afPadded, afFull), kxotest::fftTolerance(1024));

    // in place: only 512 samples given, the destination holds the whole spectrum
    std::vector<float> afInPlace(afIn);
    // The buffer's second half holds random data, yet the result must equal afPadded bit for bit.
    // So the in-place call reads only the first 512 samples and fills all 1024.
    Padded->kxofFFT(afInPlace.data(), afInPlace.data());
    EXPECT_EQ(afInPlace, afPadded);
}

TYPED_TEST(kxofFFTTest, WindowsFollowTheirFormulasOverTheBlockLength)
{
    // Windows span the block length 8, not the FFT length 32, and kxofGetWindow returns that block
    // length. Sine and Hann use (i + 1) / (L + 1), so neither end is 0. Hamming, Blackman and the
    // triangle use i / (L - 1). The triangle for L = 8 runs 0, 2/7, 4/7, 6/7, 6/7, 4/7, 2/7, 0.
    const int iL = 8;
    std::vector<float> afWin(iL);
    // Each call builds a fresh object of that kind and returns a copy of its window.
    auto windowOf = [&](CkxofFFT_If::_Fft_Windows_ eKind)
    {
        CFFTHolder<TypeParam> FFT(iL, 4, eKind);
        EXPECT_EQ(FFT->kxofGetWindow(afWin.data()), iL);
        return afWin;
    };
    const float fPi = kxoPi;
    for (int i = 0; i < iL; i++)
    {
        const float fI = static_cast<float>(i);
        EXPECT_FLOAT_EQ(windowOf(CkxofFFT_If::kWindowRect)[i], 1.F);
        EXPECT_FLOAT_EQ(windowOf(CkxofFFT_If::kWindowSine)[i], std::sin((fI + 1) * fPi / (iL + 1)));
        EXPECT_FLOAT_EQ(windowOf(CkxofFFT_If::kWindowHann)[i],
                        0.5F * (1 - std::cos(2 * fPi * (fI + 1) / (iL + 1))));
        EXPECT_NEAR(windowOf(CkxofFFT_If::kWindowHamming)[i],
                    0.54F - 0.46F * std::cos(2 * fPi * fI / (iL - 1)), 1e-6F);
        EXPECT_NEAR(windowOf(CkxofFFT_If::kWindowBlackman)[i],
                    0.42F - 0.5F * std::cos(2 * fPi * fI / (iL - 1)) +
                        0.08F * std::cos(4 * fPi * fI / (iL - 1)),
                    1e-6F);
        const float fTri = 2.F * (i < iL / 2 ? fI : iL - 1 - fI) / (iL - 1);
        EXPECT_FLOAT_EQ(windowOf(CkxofFFT_If::kWindowTriangular)[i], fTri);
        EXPECT_FLOAT_EQ(windowOf(CkxofFFT_If::kWindowTriangular2)[i], fTri * fTri);
        // A user-defined window starts as all zeros.
        EXPECT_EQ(windowOf(CkxofFFT_If::kWindowUser)[i], 0.F);
    }

    // Hann over L = 4: symmetric, no zero at either end, equal middle values
    CFFTHolder<TypeParam> Hann(4, 1, CkxofFFT_If::kWindowHann);
    float afHann[4];
    Hann->kxofGetWindow(afHann);
    EXPECT_GT(afHann[0], 0.F);
    EXPECT_FLOAT_EQ(afHann[0], afHann[3]);
    EXPECT_FLOAT_EQ(afHann[1], afHann[2]);
    // For L = 4 the ends are 0.5 * (1 - cos(2 pi / 5)), about 0.345. With a null destination,
    // kxofGetWindow still returns the length.
    EXPECT_FLOAT_EQ(afHann[0], 0.5F * (1 - std::cos(2 * fPi / 5)));
    EXPECT_EQ(Hann->kxofGetWindow(nullptr), 4);
}

TYPED_TEST(kxofFFTTest, TheWindowIsAppliedExceptOnARectangularTransform)
{
    const std::vector<float> afIn = kxotest::randomVector(64, 3);
    std::vector<float> afUserWin = kxotest::randomVector(64, 4, 0.F, 1.F);

    // a user window set on a rectangular object is stored but never applied
    CFFTHolder<TypeParam> Rect(64, 1, CkxofFFT_If::kWindowRect);
    std::vector<float> afBefore(64), afAfter(64), afStored(64);
    Rect->kxofFFT(afBefore.data(), const_cast<float*>(afIn.data()));
    Rect->kxofSetWindow(afUserWin.data());
    Rect->kxofGetWindow(afStored.data());
    EXPECT_EQ(afStored, afUserWin);
    Rect->kxofFFT(afAfter.data(), const_cast<float*>(afIn.data()));
    EXPECT_EQ(afAfter, afBefore);

    // a user-defined object transforms silence until its window is set, then the windowed input
    CFFTHolder<TypeParam> User(64, 1, CkxofFFT_If::kWindowUser);
    User->kxofFFT(afAfter.data(), const_cast<float*>(afIn.data()));
    EXPECT_EQ(afAfter, std::vector<float>(64, 0.F));
    User->kxofSetWindow(afUserWin.data());
    User->kxofFFT(afAfter.data(), const_cast<float*>(afIn.data()));
    std::vector<float> afWindowed(afIn);
    for (int i = 0; i < 64; i++)
        afWindowed[i] *= afUserWin[i];
    // The rectangular object's FFT of the hand-windowed input is the reference for the user
    // object. The comparison uses a tolerance, not exact equality.
    Rect->kxofFFT(afBefore.data(), afWindowed.data());
    EXPECT_LE(kxotest::maxRelativeError(afAfter, afBefore), kxotest::fftTolerance(64));

    // Setting a null window clears the stored user window back to zeros.
    User->kxofSetWindow(nullptr);
    User->kxofGetWindow(afStored.data());
    EXPECT_EQ(afStored, std::vector<float>(64, 0.F));
}

TYPED_TEST(kxofFFTTest, TransformsAllocateNothing)
{
    CFFTHolder<TypeParam> FFT(4096, 1, CkxofFFT_If::kWindowHann);
    std::vector<float> afBuf = kxotest::randomVector(4096, 5);
    // The baseline is taken after the object is built, so only the transforms and magnitudes are
    // measured, each run in place on one buffer.
    const auto lBefore = kxoAllocator::getNumOfBytesAllocated();
    for (int i = 0; i < 4; i++)
    {
        FFT->kxofFFT(afBuf.data(), afBuf.data());
        FFT->kxofIFFT(afBuf.data(), afBuf.data());
        FFT->kxofFFTMagnitudes(afBuf.data(), afBuf.data(), 0.5F);
    }
    EXPECT_EQ(kxoAllocator::getNumOfBytesAllocated(), lBefore);
}

// Magnitudes alone must be exactly those of the spectrum: the onset detector's results depend on
// it. Every block size (so the SIMD loops and their tails), padding, the offset removed on the way
// in, and windowed and rectangular transforms.
TYPED_TEST(kxofFFTTest, MagnitudesEqualThoseOfTheSpectrumOfTheOffsetBlockBitForBit)
{
    const CkxofFFT_If::_Fft_Windows_ aeWindows[] = {CkxofFFT_If::kWindowBlackman, CkxofFFT_If::kWindowRect};
    // The loops cover 11 block sizes from 4 to 4096, times 2 paddings, 2 windows and 2 offsets: 88
    // cases.
    for (int iBlock = 4; iBlock <= 4096; iBlock *= 2)
        for (int iPad : {1, 2})
            for (CkxofFFT_If::_Fft_Windows_ eWindow : aeWindows)
                for (float fOffset : {0.F, 0.37F})
                {
                    SCOPED_TRACE(testing::Message() << "block " << iBlock << ", padding " << iPad
                                                    << ", window " << eWindow << ", offset " << fOffset);
                    CFFTHolder<TypeParam> FFT(iBlock, iPad, eWindow);
                    ASSERT_EQ(FFT.result(), 0);
                    const int N = iBlock * iPad;
                    const std::vector<float> afSignal = kxotest::randomVector(iBlock, 11);
                    // The spectrum buffer has N entries, zero past the block. The offset is
                    // subtracted by hand here, while kxofFFTMagnitudes takes the raw signal and
                    // the offset.
                    std::vector<float> afSpectrum(static_cast<size_t>(N));
                    for (int i = 0; i < iBlock; i++)
                        afSpectrum[static_cast<size_t>(i)] = afSignal[static_cast<size_t>(i)] - fOffset;
                    FFT->kxofFFT(afSpectrum.data(), afSpectrum.data());
                    std::vector<float> afExpected(static_cast<size_t>(N / 2));
                    // The reference is kxofCompAbs of the spectrum over N / 2 bins, and EXPECT_EQ
                    // demands bit equality.
                    kxofCompAbs(afExpected.data(), afSpectrum.data(), N / 2);

                    std::vector<float> afMagnitude(static_cast<size_t>(N / 2), -1.F);
                    EXPECT_EQ(FFT->kxofFFTMagnitudes(afMagnitude.data(), afSignal.data(), fOffset), 0);
                    EXPECT_EQ(afMagnitude, afExpected);

                    // The bins stay where the transform left them, as kxofFFT writes them.
                    const float* pfBins = FFT->GetLastBins();
                    EXPECT_EQ(pfBins[0], afSpectrum[0]);
                    for (int k = 1; k < N / 2; k++)
                    {
                        ASSERT_EQ(pfBins[2 * k], afSpectrum[static_cast<size_t>(k)]) << "bin " << k;
                        ASSERT_EQ(pfBins[2 * k + 1], afSpectrum[static_cast<size_t>(N / 2 + k)])
                            << "bin " << k;
                    }
                }
}

// Log2 returns the smallest e with 2^e >= n. For example, 5 gives 3 (8) and 1000 gives 10 (1024).
TEST(kxofFFTLog2, SmallestExponentAtOrAbove)
{
    EXPECT_EQ(CkxofFFT_If::Log2(1), 0);
    EXPECT_EQ(CkxofFFT_If::Log2(2), 1);
    EXPECT_EQ(CkxofFFT_If::Log2(5), 3);
    EXPECT_EQ(CkxofFFT_If::Log2(1000), 10);
    EXPECT_EQ(CkxofFFT_If::Log2(1024), 10);
}

// Both implementations on the same random data: every size from 4 to 8192, every window,
// zero-padding factors 1, 2 and 4, forward and inverse.
TEST(kxofFFTAgreement, PortableAndAcceleratedAgreeOnEverySizeWindowAndPadding)
{
    kxoVecLibDispatcher();
    for (int iBlock = 4; iBlock <= 8192; iBlock *= 2)
    {
        for (int iPad : {1, 2, 4})
        {
            const int iN = iBlock * iPad;
            // 12 block sizes times 3 paddings give lengths up to 32768. The seed iN + iPad varies
            // the data per case.
            const std::vector<float> afIn = kxotest::randomVector(iN, static_cast<unsigned>(iN + iPad));
            for (int iWin = 0; iWin < CkxofFFT_If::kNumOfWindows; iWin++)
            {
                const auto eWin = static_cast<CkxofFFT_If::_Fft_Windows_>(iWin);
                CFFTHolder<stGenVariant> Gen(iBlock, iPad, eWin);
                CFFTHolder<stAccVariant> Acc(iBlock, iPad, eWin);
                ASSERT_EQ(Gen.result(), 0);
                ASSERT_EQ(Acc.result(), 0);
                // Both objects get the same random user window; otherwise both would transform
                // with an all-zero window.
                if (eWin == CkxofFFT_If::kWindowUser)
                {
                    std::vector<float> afWin = kxotest::randomVector(iBlock, 9, 0.F, 1.F);
                    Gen->kxofSetWindow(afWin.data());
                    Acc->kxofSetWindow(afWin.data());
                }
                std::vector<float> afGen(iN), afAcc(iN);
                Gen->kxofFFT(afGen.data(), const_cast<float*>(afIn.data()));
                Acc->kxofFFT(afAcc.data(), const_cast<float*>(afIn.data()));
                ASSERT_LE(kxotest::maxRelativeError(afAcc, afGen), kxotest::fftTolerance(iN))
                    << "forward, block " << iBlock << " x " << iPad << ", window " << iWin;

                // The inverse is compared once per block size, at padding 1 and the first window
                // index.
                if (iPad == 1 && iWin == 0)
                {
                    // inverse of a random spectrum (not of the forward result, so that it is exercised
                    // on data that has no special structure)
                    const std::vector<float> afSpec = kxotest::randomVector(iN, 77 + iN);
                    Gen->kxofIFFT(afGen.data(), const_cast<float*>(afSpec.data()));
                    Acc->kxofIFFT(afAcc.data(), const_cast<float*>(afSpec.data()));
                    ASSERT_LE(kxotest::maxRelativeError(afAcc, afGen), kxotest::fftTolerance(iN))
                        << "inverse, length " << iN;
                }
            }
        }
    }
}
} // namespace

namespace
{
// Engines on different threads create and destroy their FFTs independently; FFTW's planner is
// not thread safe, so the library serialises plan creation.
TEST(kxofFFTThreads, ObjectsCanBeCreatedUsedAndDestroyedOnSeveralThreadsAtOnce)
{
    kxoVecLibDispatcher();
    const std::vector<float> afIn = kxotest::randomVector(1024, 99);
    std::vector<float> afExpected(1024);
    {
        // The reference spectrum is made and its object destroyed before any thread starts.
        CFFTHolder<stAccVariant> Reference(1024, 1, CkxofFFT_If::kWindowHann);
        Reference->kxofFFT(afExpected.data(), const_cast<float*>(afIn.data()));
    }
    std::vector<std::thread> aThreads;
    std::vector<int> aiFailures(4, 0);
    // 4 threads each run 20 rounds. Each round creates two objects: one of 256, 512 or 1024 (256
    // << (i % 3)) and one of 1024 that is used for the transform. Both are destroyed at the end of
    // the round.
    for (int t = 0; t < 4; t++)
    {
        aThreads.emplace_back(
            [&, t]
            {
                std::vector<float> afOut(1024);
                for (int i = 0; i < 20; i++)
                {
                    CFFTHolder<stAccVariant> FFT(256 << (i % 3), 1, CkxofFFT_If::kWindowHann);
                    CFFTHolder<stAccVariant> Same(1024, 1, CkxofFFT_If::kWindowHann);
                    if (FFT.result() != 0 || Same.result() != 0)
                    {
                        // Each thread writes only its own slot aiFailures[t], and only reads afIn
                        // and afExpected. The counts are compared after all joins.
                        aiFailures[t]++;
                        continue;
                    }
                    Same->kxofFFT(afOut.data(), const_cast<float*>(afIn.data()));
                    if (kxotest::maxRelativeError(afOut, afExpected) > kxotest::fftTolerance(1024))
                        aiFailures[t]++;
                }
            });
    }
    for (std::thread& Thread : aThreads)
        Thread.join();
    EXPECT_EQ(aiFailures, std::vector<int>(4, 0));
}
} // namespace
