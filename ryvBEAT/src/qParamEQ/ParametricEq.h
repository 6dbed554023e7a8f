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
