#pragma once

#include "qParamEQ/ParametricEqIf.h"

namespace qParamEQ
{
// Transposed direct form II biquad per channel. Made only through CParametricEqIf.
class CParametricEq final : public CParametricEqIf
{
public:
    CParametricEq(float fSampleRate, int iNumOfChannels);
    ~CParametricEq();
    CParametricEq(const CParametricEq&) = delete;
    CParametricEq& operator=(const CParametricEq&) = delete;

    // False when the channel state could not be allocated.
    bool IsValid() const { return m_pfState != nullptr; }

    int Process(float** ppfInput, float** ppfOutput, int iNumOfFrames) override;
    int SetType(EqType_t eType) override;
    EqType_t GetType() const override { return m_eType; }
    int SetParam(EqParameter_t eParam, float fValue) override;
    float GetParam(EqParameter_t eParam) const override;
    float GetMagnitudeInDb(float fFrequency) override;
    int SetAddDenormalNoise(bool bAddNoise) override;
    bool GetAddDenormalNoise() const override { return m_bAddDenormalNoise; }
    int SetBypass(bool bBypass) override;
    bool GetBypass() const override { return m_bBypass; }
    int Reset() override;

    // Filters channel c of pfIn and hands every output sample to fnSink(i, fY) as soon as it is
    // made, with the arithmetic of Process. The recursion is bound by the latency of its
    // arithmetic and leaves the processor idle most of each sample; a caller with its own
    // per-sample work (a running sum over the output, say) does it there at almost no cost.
    template <typename Sink>
    void ProcessChannel(const float* pfIn, int iNumOfFrames, int c, Sink&& fnSink)
    {
        if (m_bCoeffsOutOfDate)
            UpdateCoeffs();
        if (m_bBypass)
        {
            for (int i = 0; i < iNumOfFrames; i++)
                fnSink(i, pfIn[i]);
            return;
        }
        // Locals, so that whatever the sink writes (a float array that could alias the members)
        // does not force the coefficients to be reloaded for every sample.
        const float fB0 = m_fB0, fB1 = m_fB1, fB2 = m_fB2, fA1 = m_fA1, fA2 = m_fA2;
        const float* pfNoise = m_afNoise;
        const bool bAddNoise = m_bAddDenormalNoise;
        float fS1 = m_pfState[2 * c];
        float fS2 = m_pfState[2 * c + 1];
        for (int i = 0; i < iNumOfFrames; i++)
        {
            const float fX = bAddNoise ? pfIn[i] + pfNoise[i & (kNoiseTableLength - 1)] : pfIn[i];
            const float fY = fB0 * fX + fS1;
            fS1 = fB1 * fX - fA1 * fY + fS2;
            fS2 = fB2 * fX - fA2 * fY;
            fnSink(i, fY);
        }
        m_pfState[2 * c] = fS1;
        m_pfState[2 * c + 1] = fS2;
    }

private:
    static constexpr int kNoiseTableLength = 512;

    void UpdateCoeffs();
    void FillNoiseTable();

    float m_fSampleRate;
    int m_iNumOfChannels;
    float m_afParam[kNumOfEqParams];
    float m_fB0 = 1, m_fB1 = 0, m_fB2 = 0, m_fA1 = 0, m_fA2 = 0;
    float* m_pfState = nullptr; // two values (s1, s2) per channel
    float m_afNoise[kNoiseTableLength];
    bool m_bCoeffsOutOfDate = true;
    bool m_bAddDenormalNoise = true;
    bool m_bBypass = false;
    EqType_t m_eType = kLowPass;
};
} // namespace qParamEQ
