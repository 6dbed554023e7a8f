#pragma once

// Multichannel biquad equaliser with thirteen filter types.
//
// Threads: one thread at a time; no locks. Process allocates nothing and may run in place
// (same input and output arrays). Parameter changes take effect at the next Process or
// GetMagnitudeInDb call, which recompute the coefficients once.

enum qfxVersion_t
{
    kqfxVersionMajor = 0,
    kqfxVersionMinor = 1,
    kqfxVersionPatch = 2,
    kqfxVersionBuild = 3
};

// Version component named by the selector (1.0.16.95); unknown selectors give the major 1.
int qfxGetVersion(qfxVersion_t eVersionIdx);
// "Feb 26 2013"
const char* qfxGetBuildDate();

class CParametricEqIf
{
public:
    enum EqError_t
    {
        kNoError = 0,
        kMemError = 1,
        kInvalidArgError = 2
    };

    // Transfer function (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2); the second-order
    // types are those of the audio-EQ cookbook.
    enum EqType_t
    {
        kLowPass1stOrder = 0,
        kLowPass = 1,
        kHighPass1stOrder = 2,
        kHighPass = 3,
        kBandPass = 4, // 0 dB peak gain
        kShelf1stOrder = 5,
        kLowShelf = 6,
        kShelf1stOrderNorm = 7, // first-order shelf with 0 dB at DC
        kHighShelf = 8,
        kPeak = 9,
        kNotch = 10,
        kAllPass1stOrder = 11,
        kAllPass = 12,

        kNumOfEqTypes
    };

    enum EqParameter_t
    {
        kParamFrequency = 0, // Hz, 10 to 20000, default 1000
        kParamQ = 1,         // 0.1 to 24, default 1
        kParamGain = 2,      // dB, -24 to 24, default 0

        kNumOfEqParams
    };

    // Sets pCEq to null first; kInvalidArgError for fewer than 1 channel, kMemError when the
    // equaliser could not be made, else 0. Type low-pass, bypass off, denormal noise on.
    static int CreateInstance(CParametricEqIf*& pCEq, float fSampleRate, int iNumOfChannels);
    // kInvalidArgError for null; else destroys the equaliser and nulls the pointer.
    static int DestroyInstance(CParametricEqIf*& pCEq);

    // Filters iNumOfFrames frames of every channel from ppfInput to ppfOutput (may be the same
    // arrays). kInvalidArgError for null pointers or iNumOfFrames < 1.
    virtual int Process(float** ppfInput, float** ppfOutput, int iNumOfFrames) = 0;
    // kInvalidArgError for an unknown type.
    virtual int SetType(EqType_t eType) = 0;
    virtual EqType_t GetType() const = 0;
    // kInvalidArgError (and no change) for an unknown parameter or a value out of its range.
    virtual int SetParam(EqParameter_t eParam, float fValue) = 0;
    virtual float GetParam(EqParameter_t eParam) const = 0;
    // Magnitude response at fFrequency (Hz) in dB for the current type and parameters.
    virtual float GetMagnitudeInDb(float fFrequency) = 0;
    virtual int SetAddDenormalNoise(bool bAddNoise) = 0;
    virtual bool GetAddDenormalNoise() const = 0;
    virtual int SetBypass(bool bBypass) = 0;
    virtual bool GetBypass() const = 0;
    // Clears the filter state of every channel.
    virtual int Reset() = 0;

protected:
    CParametricEqIf() = default;
    ~CParametricEqIf() = default;
};
