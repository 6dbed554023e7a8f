// Cost of onset detection on three minutes of 44.1 kHz stereo music-like audio, next to the bare
// forward FFTs that the detector has to perform anyway (one of N = 2048 per 256-sample hop).
//
// Counters:
//   realtime_factor   audio duration / CPU time of the detector (higher is faster)
//   fft_multiple      detector CPU time / CPU time of the same number of bare forward FFTs,
//                     both measured in the same iteration (target: at most 2.5)
//   precision, recall marks against the eighth-note grid of the signal (within 25 ms)
// Times are the thread's CPU time, so that other load on a shared machine does not count.
#include "OnsetTracking/OnsetTrackingIntern.h"

#include "kxoVecLib/kxoVecLib.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

namespace
{
const int kiSampleRate = 44100;
const int kiSeconds = 180;
const int kiBlockSize = 512; // what the application feeds
const double kdPi = 3.14159265358979323846;

struct StereoSignal
{
    std::vector<float> afLeft;
    std::vector<float> afRight;
};

// A band-like mix at 126 bpm: kick, snare and hats, a bass line, sustained chords with vibrato
// and a little noise, different on the two channels.
const StereoSignal& MusicLikeSignal()
{
    static const StereoSignal s = []
    {
        StereoSignal sSignal;
        const size_t iLength = static_cast<size_t>(kiSampleRate) * kiSeconds;
        sSignal.afLeft.assign(iLength, 0.F);
        sSignal.afRight.assign(iLength, 0.F);
        uint32_t uiNoise = 1U;
        auto noise = [&uiNoise]
        {
            uiNoise = uiNoise * 1664525U + 1013904223U;
            return static_cast<float>(uiNoise >> 8) / 8388608.F - 1.F;
        };

        const double dEighth = 60. / 126. / 2.;
        const double aChordRoots[] = {110., 87.31, 130.81, 98.};
        for (size_t i = 0; i < iLength; ++i)
        {
            const double dTime = static_cast<double>(i) / kiSampleRate;
            const int iEighth = static_cast<int>(dTime / dEighth);
            const double dSinceEighth = dTime - iEighth * dEighth;
            const int iStep = iEighth % 8;

            double dDrums = 0.;
            if (iStep == 0 || iStep == 3 || iStep == 4)
                dDrums += 0.6 *
                          std::sin(2. * kdPi * (55. + 60. * std::exp(-dSinceEighth / 0.03)) * dSinceEighth) *
                          std::exp(-dSinceEighth / 0.12);
            if (iStep == 2 || iStep == 6)
                dDrums += 0.35 * noise() * std::exp(-dSinceEighth / 0.06);
            dDrums += 0.12 * noise() * std::exp(-dSinceEighth / 0.015);

            const double dRoot = aChordRoots[(iEighth / 16) % 4];
            const double dBass =
                0.25 * std::sin(2. * kdPi * dRoot / 2. * dTime) * std::exp(-dSinceEighth / 0.2);
            const double dVibrato = 1. + 0.003 * std::sin(2. * kdPi * 5. * dTime);
            double dChord = 0.;
            for (const double dRatio : {2., 2.5, 3., 4.})
                dChord += 0.05 * std::sin(2. * kdPi * dRoot * dRatio * dVibrato * dTime);

            const float fCommon = static_cast<float>(dDrums + dBass);
            sSignal.afLeft[i] = fCommon + static_cast<float>(dChord) + 0.01F * noise();
            sSignal.afRight[i] = fCommon + static_cast<float>(0.8 * dChord) + 0.01F * noise();
        }
        return sSignal;
    }();
    return s;
}

// CPU time of this thread: the machines this runs on are shared, and wall time would count
// other processes' work against the detector.
double ThreadSeconds()
{
    timespec sTime{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &sTime);
    return static_cast<double>(sTime.tv_sec) + 1e-9 * static_cast<double>(sTime.tv_nsec);
}

// Every eighth note of the signal starts at least a hat: the ground truth. A mark counts when it
// lies within 25 ms of an eighth that no earlier mark took (the usual onset-evaluation window
// is 50 ms wide).
struct OnsetScore
{
    double dPrecision;
    double dRecall;
};

OnsetScore ScoreAgainstEighths(const std::vector<int>& aiMarks)
{
    const double dEighthInSamples = 60. / 126. / 2. * kiSampleRate;
    const int iNumOfEighths = static_cast<int>(kiSeconds * kiSampleRate / dEighthInSamples) + 1;
    const double dTolerance = 0.025 * kiSampleRate;
    std::vector<bool> abTaken(static_cast<size_t>(iNumOfEighths), false);
    int iHits = 0;
    for (const int iMark : aiMarks)
    {
        const int iNearest = static_cast<int>(std::lround(iMark / dEighthInSamples));
        if (iNearest < 0 || iNearest >= iNumOfEighths || abTaken[static_cast<size_t>(iNearest)])
            continue;
        if (std::fabs(iMark - iNearest * dEighthInSamples) <= dTolerance)
        {
            abTaken[static_cast<size_t>(iNearest)] = true;
            ++iHits;
        }
    }
    return {aiMarks.empty() ? 0. : static_cast<double>(iHits) / static_cast<double>(aiMarks.size()),
            static_cast<double>(iHits) / iNumOfEighths};
}

// Runs the whole signal through a new detector; returns the mark positions.
std::vector<int> RunDetector(const StereoSignal& s, int& iNumOfFrames)
{
    COnsetTracking* pCDetector = nullptr;
    COnsetTrackingIntern::CreateInstance(pCDetector, kiSampleRate, 2, 0, 1, nullptr, 0);
    const int iLength = static_cast<int>(s.afLeft.size());
    for (int iStart = 0; iStart < iLength; iStart += kiBlockSize)
    {
        float* apfChannels[] = {const_cast<float*>(s.afLeft.data()) + iStart,
                                const_cast<float*>(s.afRight.data()) + iStart};
        pCDetector->Process(apfChannels, std::min(kiBlockSize, iLength - iStart));
    }
    pCDetector->FinishProcessing();
    iNumOfFrames = static_cast<COnsetTrackingIntern*>(pCDetector)->GetNumOfFramesAnalysed();
    std::vector<int> aiMarks;
    for (int i = 0; i < pCDetector->GetNumOfOnsetMarks(); ++i)
        aiMarks.push_back(pCDetector->GetOnsetTime(i));
    COnsetTracking::DestroyInstance(pCDetector);
    return aiMarks;
}

// The same number of forward FFTs (N = 2048, Blackman window) over the left channel.
float RunBareFfts(const StereoSignal& s, int iNumOfFrames, CkxofFFT_If* pCFFT, std::vector<float>& afSpectrum)
{
    const int iFrameLength = 2048;
    const int iLastStart = static_cast<int>(s.afLeft.size()) - iFrameLength;
    float fCheck = 0.F;
    for (int t = 0; t < iNumOfFrames; ++t)
    {
        const int iStart = std::min(t * 256, iLastStart);
        pCFFT->kxofFFT(afSpectrum.data(), const_cast<float*>(s.afLeft.data()) + iStart);
        fCheck += afSpectrum[7];
    }
    return fCheck;
}

void BM_OnsetDetectionVsBareFfts(benchmark::State& state)
{
    const StereoSignal& s = MusicLikeSignal();
    kxoVecLibDispatcher();
    CkxofFFT_If* pCFFT = nullptr;
    kxofFFTCreateInstance(pCFFT, 2048, 1, CkxofFFT_If::kWindowBlackman);
    std::vector<float> afSpectrum(2048);

    double dDetectorSeconds = 0.;
    double dFftSeconds = 0.;
    std::vector<int> aiMarks;
    int iNumOfFrames = 0;
    for (auto _ : state)
    {
        const double dStart = ThreadSeconds();
        aiMarks = RunDetector(s, iNumOfFrames);
        const double dMiddle = ThreadSeconds();
        benchmark::DoNotOptimize(RunBareFfts(s, iNumOfFrames, pCFFT, afSpectrum));
        const double dEnd = ThreadSeconds();
        dDetectorSeconds += dMiddle - dStart;
        dFftSeconds += dEnd - dMiddle;
    }
    kxofFFTDestroyInstance(pCFFT);

    const double dIterations = static_cast<double>(state.iterations());
    state.counters["detector_s"] = dDetectorSeconds / dIterations;
    state.counters["bare_ffts_s"] = dFftSeconds / dIterations;
    state.counters["realtime_factor"] = kiSeconds / (dDetectorSeconds / dIterations);
    state.counters["fft_multiple"] = dDetectorSeconds / dFftSeconds;
    state.counters["frames"] = iNumOfFrames;
    state.counters["marks"] = static_cast<double>(aiMarks.size());
    const OnsetScore sScore = ScoreAgainstEighths(aiMarks);
    state.counters["precision"] = sScore.dPrecision;
    state.counters["recall"] = sScore.dRecall;
}
BENCHMARK(BM_OnsetDetectionVsBareFfts)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
