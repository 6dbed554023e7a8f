// Forward real FFT of both variants against a bare FFTW plan of the same length, and the
// spectrum magnitude and phase of both variants. Targets: the accelerated transform within
// 1.5x of the bare plan, the portable one within 4x.

#include <benchmark/benchmark.h>

#include <fftw3.h>
#include <random>
#include <vector>

#include "kxoVecLib/kxoVecLibVariants.h"

namespace
{
std::vector<float> randomSignal(int iLength)
{
    // A fixed seed gives every benchmark and length the same values, uniform in [-1, 1).
    std::mt19937 Rng(1234);
    std::uniform_real_distribution<float> Dist(-1.F, 1.F);
    std::vector<float> afResult(static_cast<size_t>(iLength));
    for (float& fValue : afResult)
        fValue = Dist(Rng);
    return afResult;
}

// The variant's create and destroy functions are template arguments, so one body serves every
// variant and window.
template <int (*pfnCreate)(CkxofFFT_If*&, int, int, CkxofFFT_If::_Fft_Windows_),
          int (*pfnDestroy)(CkxofFFT_If*&)>
void runForwardFFT(benchmark::State& State, CkxofFFT_If::_Fft_Windows_ eWindow)
{
    kxoVecLibDispatcher();
    // The transform length comes from the Arg list, 2048 or 4096.
    const int iLength = static_cast<int>(State.range(0));
    CkxofFFT_If* pCFFT = nullptr;
    // A non-zero result counts as failure. Returning at once keeps the loop from calling through a
    // null pointer.
    if (pfnCreate(pCFFT, iLength, 1, eWindow) != 0)
    {
        State.SkipWithError("FFT creation failed");
        return;
    }
    std::vector<float> afIn = randomSignal(iLength), afOut(static_cast<size_t>(iLength));
    for (auto _ : State)
    {
        // Output comes first, then input; both buffers have the transform length.
        pCFFT->kxofFFT(afOut.data(), afIn.data());
        benchmark::DoNotOptimize(afOut.data());
        // DoNotOptimize and ClobberMemory keep the compiler from dropping or hoisting the
        // transform out of the loop.
        benchmark::ClobberMemory();
    }
    pfnDestroy(pCFFT);
}

void BM_FFTForward_Accelerated(benchmark::State& State)
{
    runForwardFFT<kxofFFTCreateInstance_AltiVec, kxofFFTDestroyInstance_AltiVec>(State,
                                                                                 CkxofFFT_If::kWindowRect);
}
void BM_FFTForward_Portable(benchmark::State& State)
{
    runForwardFFT<kxofFFTCreateInstance_Gen, kxofFFTDestroyInstance_Gen>(State, CkxofFFT_If::kWindowRect);
}
void BM_FFTForwardHann_Accelerated(benchmark::State& State)
{
    // Same transform with a Hann window; compared with the rectangular runs, it shows the cost of
    // windowing.
    runForwardFFT<kxofFFTCreateInstance_AltiVec, kxofFFTDestroyInstance_AltiVec>(State,
                                                                                 CkxofFFT_If::kWindowHann);
}
void BM_FFTForwardHann_Portable(benchmark::State& State)
{
    runForwardFFT<kxofFFTCreateInstance_Gen, kxofFFTDestroyInstance_Gen>(State, CkxofFFT_If::kWindowHann);
}

// The baseline: FFTW's r2c plan executed on its own aligned buffers, nothing else.
void runBareFFTW(benchmark::State& State, unsigned uiFlags)
{
    const int iLength = static_cast<int>(State.range(0));
    // FFTW's allocators return buffers aligned for its SIMD code.
    float* pfIn = fftwf_alloc_real(static_cast<size_t>(iLength));
    // A real-to-complex transform of n samples gives n/2 + 1 complex bins, 1025 for n = 2048.
    fftwf_complex* pfcOut = fftwf_alloc_complex(static_cast<size_t>(iLength / 2 + 1));
    // The plan is made before the input is filled, because FFTW_MEASURE overwrites the arrays
    // while it plans.
    fftwf_plan hPlan = fftwf_plan_dft_r2c_1d(iLength, pfIn, pfcOut, uiFlags);
    const std::vector<float> afSignal = randomSignal(iLength);
    std::copy(afSignal.begin(), afSignal.end(), pfIn);
    for (auto _ : State)
    {
        fftwf_execute(hPlan);
        benchmark::DoNotOptimize(pfcOut);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(hPlan);
    fftwf_free(pfIn);
    fftwf_free(pfcOut);
}

void BM_BareFFTW_Measure(benchmark::State& State)
{
    // FFTW_MEASURE times candidate algorithms while planning; FFTW_ESTIMATE, below, picks one
    // without running it. The pair shows what planning effort buys.
    runBareFFTW(State, FFTW_MEASURE);
}
void BM_BareFFTW_Estimate(benchmark::State& State)
{
    runBareFFTW(State, FFTW_ESTIMATE);
}

template <void (*pfnOp)(float*, float*, int)>
void runSpectrumOp(benchmark::State& State)
{
    const int iLength = static_cast<int>(State.range(0));
    // Reads iLength floats and writes iLength / 2 results, e.g. 1024 values from 2048 inputs.
    std::vector<float> afSpec = randomSignal(iLength), afDest(static_cast<size_t>(iLength / 2));
    for (auto _ : State)
    {
        pfnOp(afDest.data(), afSpec.data(), iLength / 2);
        benchmark::DoNotOptimize(afDest.data());
        benchmark::ClobberMemory();
    }
}

void BM_CompAbs_Accelerated(benchmark::State& State)
{
    runSpectrumOp<kxofCompAbs_AltiVec>(State);
}
void BM_CompAbs_Portable(benchmark::State& State)
{
    runSpectrumOp<kxofCompAbs_Gen>(State);
}
void BM_CompPhase_Accelerated(benchmark::State& State)
{
    runSpectrumOp<kxofCompPhase_AltiVec>(State);
}
void BM_CompPhase_Portable(benchmark::State& State)
{
    runSpectrumOp<kxofCompPhase_Gen>(State);
}
} // namespace

// Each benchmark runs once per length, 2048 and 4096, matching the FFT sizes.
BENCHMARK(BM_BareFFTW_Measure)->Arg(2048)->Arg(4096);
BENCHMARK(BM_BareFFTW_Estimate)->Arg(2048)->Arg(4096);
BENCHMARK(BM_FFTForward_Accelerated)->Arg(2048)->Arg(4096);
BENCHMARK(BM_FFTForward_Portable)->Arg(2048)->Arg(4096);
BENCHMARK(BM_FFTForwardHann_Accelerated)->Arg(2048)->Arg(4096);
BENCHMARK(BM_FFTForwardHann_Portable)->Arg(2048)->Arg(4096);
BENCHMARK(BM_CompAbs_Accelerated)->Arg(2048)->Arg(4096);
BENCHMARK(BM_CompAbs_Portable)->Arg(2048)->Arg(4096);
BENCHMARK(BM_CompPhase_Accelerated)->Arg(2048)->Arg(4096);
BENCHMARK(BM_CompPhase_Portable)->Arg(2048)->Arg(4096);

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
