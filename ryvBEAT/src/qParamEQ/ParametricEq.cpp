/*
 * Implements the per-channel biquad equaliser behind the CParametricEqIf factory: CreateInstance
 * builds and checks a CParametricEq, whose setters validate values and mark the coefficients out
 * of date. UpdateCoeffs turns type, frequency, Q and gain into five normalised coefficients when
 * Process or GetMagnitudeInDb next runs, so a batch of parameter changes costs one recomputation.
 * Process runs each channel through ProcessChannel, whose two-value state per channel persists
 * across calls until Reset. GetMagnitudeInDb evaluates the response of the same coefficients
 * analytically.
 */
#include "qParamEQ/ParametricEq.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
struct stParamRange
{
    float fMin;
    float fMax;
    float fDefault;
};

// Indexed by EqParameter_t, so the rows must stay in the enum's order; the constructor loads the
// defaults and SetParam checks the bounds.
constexpr stParamRange kParamRanges[CParametricEqIf::kNumOfEqParams] = {
    {10.F, 20000.F, 1000.F}, // frequency, Hz
    {0.1F, 24.F, 1.F},       // Q
    {-24.F, 24.F, 0.F}       // gain, dB
};

constexpr double kPi = 3.14159265358979323846;
} // namespace

int qfxGetVersion(qfxVersion_t eVersionIdx)
{
    switch (eVersionIdx)
    {
    case kqfxVersionMinor:
        return 0;
    case kqfxVersionPatch:
        return 16;
    case kqfxVersionBuild:
        return 95;
    default:
        return 1;
    }
}

const char* qfxGetBuildDate()
{
    return "Feb 26 2013";
}

int CParametricEqIf::CreateInstance(CParametricEqIf*& pCEq, float fSampleRate, int iNumOfChannels)
{
    pCEq = nullptr;
    // Written as !(x > 0) so that a NaN sample rate is rejected as well.
    if (iNumOfChannels < 1 || !(fSampleRate > 0.F))
        return kInvalidArgError;
    qParamEQ::CParametricEq* pCNew = new (std::nothrow) qParamEQ::CParametricEq(fSampleRate, iNumOfChannels);
    if (!pCNew)
        return kMemError;
    // The constructor cannot report a failed state allocation, so it is checked here and the
    // half-made object deleted.
    if (!pCNew->IsValid())
    {
        delete pCNew;
        return kMemError;
    }
    pCEq = pCNew;
    return kNoError;
}

int CParametricEqIf::DestroyInstance(CParametricEqIf*& pCEq)
{
    if (!pCEq)
        return kInvalidArgError;
    // The base destructor is protected and not virtual, so the object is deleted as the concrete
    // type; CreateInstance makes no other.
    delete static_cast<qParamEQ::CParametricEq*>(pCEq);
    pCEq = nullptr;
    return kNoError;
}

namespace qParamEQ
{
CParametricEq::CParametricEq(float fSampleRate, int iNumOfChannels)
    : m_fSampleRate(fSampleRate), m_iNumOfChannels(iNumOfChannels)
{
    for (int i = 0; i < kNumOfEqParams; i++)
        m_afParam[i] = kParamRanges[i].fDefault;
    m_pfState = new (std::nothrow) float[2 * static_cast<size_t>(iNumOfChannels)];
    FillNoiseTable();
    Reset();
}

CParametricEq::~CParametricEq()
{
    delete[] m_pfState;
}

// Tiny positive values (about 1e-20) added to the input keep the recursion out of denormal
// arithmetic on silence. A local generator keeps the C library's rand state untouched and makes
// every instance filter identically.
void CParametricEq::FillNoiseTable()
{
    uint32_t uiState = 22222U;
    auto next31 = [&uiState]()
    {
        uiState = uiState * 1103515245U + 12345U;
        // Keeps bits 1 to 31 of the state, a value from 0 to 2147483647.
        return static_cast<double>((uiState >> 1) & 0x7fffffffU);
    };
    for (float& fNoise : m_afNoise)
    {
        const double dR1 = next31();
        const double dR2 = next31();
        // Two draws plus 2, over the draw maximum, times 1e-20: each entry lies between about
        // 9.3e-30 and 2e-20 and is never zero or negative.
        fNoise = static_cast<float>((dR1 + dR2 + 2.) * 1e-20 / 2147483647.);
    }
}

int CParametricEq::Reset()
{
    if (m_pfState)
        std::memset(m_pfState, 0, sizeof(float) * 2 * static_cast<size_t>(m_iNumOfChannels));
    // The coefficients are recomputed at the next Process.
    m_bCoeffsOutOfDate = true;
    return kNoError;
}

int CParametricEq::SetType(EqType_t eType)
{
    if (eType < 0 || eType >= kNumOfEqTypes)
        return kInvalidArgError;
    m_eType = eType;
    m_bCoeffsOutOfDate = true;
    return kNoError;
}

int CParametricEq::SetParam(EqParameter_t eParam, float fValue)
{
    if (eParam < 0 || eParam >= kNumOfEqParams)
        return kInvalidArgError;
    // The negated range test also rejects NaN, which fails both comparisons.
    if (!(fValue >= kParamRanges[eParam].fMin && fValue <= kParamRanges[eParam].fMax))
        return kInvalidArgError;
    m_afParam[eParam] = fValue;
    m_bCoeffsOutOfDate = true;
    return kNoError;
}

float CParametricEq::GetParam(EqParameter_t eParam) const
{
    if (eParam < 0 || eParam >= kNumOfEqParams)
        return 0.F;
    return m_afParam[eParam];
}

int CParametricEq::SetAddDenormalNoise(bool bAddNoise)
{
    m_bAddDenormalNoise = bAddNoise;
    return kNoError;
}

int CParametricEq::SetBypass(bool bBypass)
{
    m_bBypass = bBypass;
    return kNoError;
}

void CParametricEq::UpdateCoeffs()
{
    const double dFreq = m_afParam[kParamFrequency];
    const double dQ = m_afParam[kParamQ];
    const double dGain = m_afParam[kParamGain];

    // Angular frequency in radians per sample; at 48000 Hz and 1000 Hz it is about 0.131, giving
    // sin 0.1305 and, with Q 1, alpha about 0.065.
    const double dW = 2. * kPi * dFreq / m_fSampleRate;
    const double dSin = std::sin(dW);
    const double dCos = std::cos(dW);
    const double dAlpha = dSin / (2. * dQ);
    // Dividing by a0 = 1 + alpha makes the leading denominator coefficient 1, the form
    // ProcessChannel assumes.
    const double dNorm = 1. / (1. + dAlpha);
    const double dA = std::exp(dGain * 0.025 * std::log(10.)); // 10^(G/40)
    const double dSqrtA = std::sqrt(dA);
    const double dE = std::exp(-dW);

    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    auto shelf1stOrder = [&](double& dPoleW)
    {
        // The corner is moved down by the linear gain factor: for +6 dB, K is about 0.5, so the
        // pole sits at half the frequency of the zero; for a cut the zero moves instead.
        const double dK = std::pow(10., -std::fabs(dGain) / 20.);
        const double dZeroW = dGain > 0 ? dW : dW * dK;
        dPoleW = dGain > 0 ? dW * dK : dW;
        b0 = -1.;
        b1 = std::exp(-dZeroW);
        a1 = -std::exp(-dPoleW);
    };

    switch (m_eType)
    {
    case kLowPass1stOrder:
    {
        // Chosen so that b0 + b1 = 1.12 dG = 1 - dE, which gives a gain of exactly 1 at DC.
        const double dG = (1. - dE) / 1.12;
        b0 = dG;
        b1 = 0.12 * dG;
        a1 = -dE;
        break;
    }
    case kLowPass:
        b0 = (1. - dCos) * dNorm / 2.;
        b1 = (1. - dCos) * dNorm;
        b2 = b0;
        a1 = -2. * dCos * dNorm;
        a2 = (1. - dAlpha) * dNorm;
        break;
    case kHighPass1stOrder:
        // A zero at DC, and a gain of (b0 - b1) / (1 - a1) = 1 at Nyquist.
        b0 = (1. + dE) / 2.;
        b1 = -(1. + dE) / 2.;
        a1 = -dE;
        break;
    case kHighPass:
        b0 = (1. + dCos) * dNorm / 2.;
        b1 = -(1. + dCos) * dNorm;
        b2 = b0;
        a1 = -2. * dCos * dNorm;
        a2 = (1. - dAlpha) * dNorm;
        break;
    case kBandPass:
        b0 = dAlpha * dNorm;
        b2 = -dAlpha * dNorm;
        a1 = -2. * dCos * dNorm;
        a2 = (1. - dAlpha) * dNorm;
        break;
    case kShelf1stOrder:
    {
        double dPoleW = 0;
        shelf1stOrder(dPoleW);
        break;
    }
    case kLowShelf:
    {
        const double dD = (dA + 1.) + (dA - 1.) * dCos + 2. * dSqrtA * dAlpha;
        b0 = dA * ((dA + 1.) - (dA - 1.) * dCos + 2. * dSqrtA * dAlpha) / dD;
        b1 = 2. * dA * ((dA - 1.) - (dA + 1.) * dCos) / dD;
        b2 = dA * ((dA + 1.) - (dA - 1.) * dCos - 2. * dSqrtA * dAlpha) / dD;
        a1 = -2. * ((dA - 1.) + (dA + 1.) * dCos) / dD;
        a2 = ((dA + 1.) + (dA - 1.) * dCos - 2. * dSqrtA * dAlpha) / dD;
        break;
    }
    case kShelf1stOrderNorm:
    {
        double dPoleW = 0;
        shelf1stOrder(dPoleW);
        // scales the zero so that the gain at DC is 1
        const double dScale = (1. - std::exp(-dPoleW)) / (b0 + b1);
        b0 *= dScale;
        b1 *= dScale;
        break;
    }
    case kHighShelf:
    {
        const double dD = (dA + 1.) - (dA - 1.) * dCos + 2. * dSqrtA * dAlpha;
        b0 = dA * ((dA + 1.) + (dA - 1.) * dCos + 2. * dSqrtA * dAlpha) / dD;
        b1 = -2. * dA * ((dA - 1.) + (dA + 1.) * dCos) / dD;
        b2 = dA * ((dA + 1.) + (dA - 1.) * dCos - 2. * dSqrtA * dAlpha) / dD;
        a1 = 2. * ((dA - 1.) - (dA + 1.) * dCos) / dD;
        a2 = ((dA + 1.) - (dA - 1.) * dCos - 2. * dSqrtA * dAlpha) / dD;
        break;
    }
    case kPeak:
    {
        // With the numerator scaled by alpha A and the denominator by alpha / A, the gain at the
        // centre frequency is A squared, the set gain in dB; 0 dB gives equal numerator and
        // denominator, a flat response.
        const double dM = 1. / (1. + dAlpha / dA);
        b0 = (1. + dAlpha * dA) * dM;
        b1 = -2. * dCos * dM;
        b2 = (1. - dAlpha * dA) * dM;
        a1 = -2. * dCos * dM;
        a2 = (1. - dAlpha / dA) * dM;
        break;
    }
    case kNotch:
        // The numerator zeros lie on the unit circle at dW, so that frequency is removed
        // completely.
        b0 = dNorm;
        b1 = -2. * dCos * dNorm;
        b2 = dNorm;
        a1 = -2. * dCos * dNorm;
        a2 = (1. - dAlpha) * dNorm;
        break;
    case kAllPass1stOrder:
        // The numerator mirrors the denominator, here and in the second-order all-pass, so the
        // magnitude is 1 at every frequency and only the phase changes.
        b0 = dE;
        b1 = -1.;
        a1 = -dE;
        break;
    case kAllPass:
        b0 = (1. - dAlpha) * dNorm;
        b1 = -2. * dCos * dNorm;
        b2 = (1. + dAlpha) * dNorm;
        a1 = -2. * dCos * dNorm;
        a2 = (1. - dAlpha) * dNorm;
        break;
    default:
        break;
    }

    m_fB0 = static_cast<float>(b0);
    m_fB1 = static_cast<float>(b1);
    m_fB2 = static_cast<float>(b2);
    m_fA1 = static_cast<float>(a1);
    m_fA2 = static_cast<float>(a2);
    m_bCoeffsOutOfDate = false;
}

int CParametricEq::Process(float** ppfInput, float** ppfOutput, int iNumOfFrames)
{
    if (m_bCoeffsOutOfDate)
        UpdateCoeffs();
    if (!ppfInput || !ppfOutput || iNumOfFrames < 1)
        return kInvalidArgError;
    // Every channel pointer is checked before any output is written, so a rejected call changes no
    // output.
    for (int c = 0; c < m_iNumOfChannels; c++)
        if (!ppfInput[c] || !ppfOutput[c])
            return kInvalidArgError;

    if (m_bBypass)
    {
        for (int c = 0; c < m_iNumOfChannels; c++)
            if (ppfInput[c] != ppfOutput[c])
                std::memmove(ppfOutput[c], ppfInput[c], sizeof(float) * static_cast<size_t>(iNumOfFrames));
        return kNoError;
    }

    for (int c = 0; c < m_iNumOfChannels; c++)
    {
        float* pfOut = ppfOutput[c];
        // ProcessChannel reads sample i before the sink writes output i, so in-place processing
        // works.
        ProcessChannel(ppfInput[c], iNumOfFrames, c, [pfOut](int i, float fY) { pfOut[i] = fY; });
    }
    return kNoError;
}

float CParametricEq::GetMagnitudeInDb(float fFrequency)
{
    if (m_bCoeffsOutOfDate)
        UpdateCoeffs();
    const double b0 = m_fB0, b1 = m_fB1, b2 = m_fB2, a1 = m_fA1, a2 = m_fA2;
    // Uses p = 4 sin^2(pi f / fs) and real arithmetic only, giving |H|^2 as numerator over
    // denominator; hence 10 log10 of a power ratio.
    const double dSin = std::sin(kPi * fFrequency / m_fSampleRate);
    const double dP = 4. * dSin * dSin;
    const double dNum =
        (b0 + b1 + b2) * (b0 + b1 + b2) + (b0 * b2 * dP - (b1 * (b0 + b2) + 4. * b0 * b2)) * dP;
    const double dDen = (1. + a1 + a2) * (1. + a1 + a2) + (a2 * dP - (a1 * (1. + a2) + 4. * a2)) * dP;
    return static_cast<float>(10. * std::log10(dNum / dDen));
}
} // namespace qParamEQ
