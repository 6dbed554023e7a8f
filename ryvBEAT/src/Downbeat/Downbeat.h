#pragma once

#include "OnsetTracking/BeatMarksIf.h"

class CBassIntensity;
class CChroma;

// Meter and downbeat estimator for one segment of a recording.
//
// From the onset marks and the segment's mono audio it derives two functions per onset: the
// change of harmonic content (chroma) at the onset and the bass level around it. Both are
// mapped onto a fine time grid (the tatum grid, at most 1/32 s); their self-similarity over
// lags of 0.75 to 4 s gives a periodicity function whose strongest peak is the bar period,
// and a comb over the combined function finds a downbeat.
//
// Calling order per segment:
//   SetOnsetMarks (all marks so far) -> SetAnalysisBounds (start, length in samples)
//   -> Analyse (consecutive blocks of the segment's audio, in order, until it is complete)
//   -> Process -> GetResults.
// Calls out of this order return kNotReady and change nothing. Results stay readable until
// the next SetAnalysisBounds or SetOnsetMarks.
//
// Threads: one thread at a time (the analysis thread); no locks. All large buffers are made by
// CreateInstance; Analyse and Process allocate nothing. SetOnsetMarks allocates only when it
// is given more marks than ever before, SetAnalysisBounds a small interval histogram.
//
// Limits: a segment of more than 32768 tatums or onsets stops the process with an assertion
// (a 30-second segment has about a thousand tatums).
class CDownbeat
{
public:
    // Result codes; the engine's one table plus kNoDownbeatPhase.
    enum Error_t
    {
        kNoError = 0,
        kMemError = 1000001,             // creation or allocation failed
        kNotReady = 5000002,             // call in the wrong order, or too few onsets
        kInvalidParam = 5000003,         // null pointer or argument out of range
        kInvalidSampleRate = 5000004,    // sample rate of 11024 Hz or lower
        kInvalidNumOfChannels = 5000005, // channel count of 0 or lower
        kNoDownbeatPhase = 9999999       // no downbeat phase could be found
    };

    enum Parameters_t
    {
        // Share of the bass function against the chroma-change function, 0 to 1 (0.5).
        kWeightingParam = 0
    };

    enum dbChromaDiffMetrics_t
    {
        kChromaDiffNone = 0,
        kChromaDiffRms = 1 // root-mean-square difference of the 12 pitch classes
    };

    struct stDownbeatResult
    {
        int iPeriod;       // bar period in samples
        float fPeriodConf; // strength of the chosen period peak
        int iDownbeatPos;  // absolute sample position of a downbeat (time base of the onset marks)
        float fMeterConf;  // strength of the downbeat comb match, at most 1
        int iBeatsPerBar;  // 2 to 8, 1 when no subdivision was found
    };

    // Sets pCDownbeat to null first. kInvalidSampleRate for iSampleRate <= 11024,
    // kInvalidNumOfChannels for iNumOfChannels <= 0, kMemError when the estimator could not
    // be made; else 0. The third argument is not used.
    static int CreateInstance(CDownbeat*& pCDownbeat, int iSampleRate, int iNumOfChannels, int iUnused);
    // kInvalidParam for null; else releases everything and nulls the pointer.
    static int DestroyInstance(CDownbeat*& pCDownbeat);

    // Sets the weighting parameter; returns 0.
    int SetParam(Parameters_t eParam, float fValue);

    // Copies the positions of iNumOfMarks onset marks (sorted ascending) and resets the
    // per-segment state. kInvalidParam for null or a negative count; 0 marks change nothing.
    int SetOnsetMarks(const stBeatInfoEntry* psOnsetMarks, int iNumOfMarks);

    // Starts a segment [iStartPos, iStartPos + iLength) in samples and estimates its tatum.
    // kNotReady before SetOnsetMarks or when the segment holds fewer than 2 onsets,
    // kInvalidParam for negative arguments; length 0 changes nothing.
    int SetAnalysisBounds(int iStartPos, int iLength);

    // Feeds the next iNumOfSamples (0 to 32768) samples of the segment, one pointer per
    // channel. kNotReady before SetAnalysisBounds; 0 without work once the segment is complete
    // or when it holds fewer than 2 onsets; kInvalidParam for null or a count out of range.
    int Analyse(float** ppfInput, int iNumOfSamples);

    // Estimates period, beats per bar and downbeat. kNotReady unless the segment is complete,
    // kNoDownbeatPhase when no downbeat phase is found; else 0.
    int Process();

    // kNotReady unless Process succeeded, kInvalidParam for null; else copies the results.
    int GetResults(stDownbeatResult* psResult) const;

    // Clears the per-segment state (only once onset marks are set); returns 0.
    int Reset();

    CDownbeat(const CDownbeat&) = delete;
    CDownbeat& operator=(const CDownbeat&) = delete;

protected:
    CDownbeat(int iSampleRate, int iNumOfChannels, int iUnused);
    ~CDownbeat();
    int Init();

    // A candidate bar period: its index in the periodicity functions (lag minus the minimum
    // period, in tatums) and its strength.
    struct stPeriodPeak
    {
        int iIndex;
        float fStrength;
    };

    // Process in named steps; the periodicity functions have iPeriodFuncLen entries.
    int ProcessSegment();
    // Maps the chroma-change and bass functions onto the tatum grid and takes their periodicities.
    void ComputePeriodicities(int iPeriodFuncLen);
    // Weights the two periodicities into the combined function; returns its strongest entry.
    stPeriodPeak CombinePeriodicities(int iPeriodFuncLen);
    // Fills the enhanced periodicity; returns its smallest value.
    float EnhanceByRelatedPeriods(int iPeriodFuncLen);
    // The strongest local maximum of the enhanced periodicity (strength 0 when there is none).
    stPeriodPeak FindBarPeriodPeak(int iPeriodFuncLen) const;
    // Index of the half or double of the bar period that the beats per bar are sought between.
    int RelatedPeriodIndex(int iBarIndex, int iPeriodFuncLen) const;
    int EstimateBeatsPerBar(int iBarIndex, int iRelatedIndex, float fMinEnhanced, int iPeriodFuncLen) const;
    // Weights the two tatum functions into the function the downbeat comb is matched against.
    void CombineDownbeatFunction(int iBarIndex, int iPeriodFuncLen);
    int EstimateTatumPeriod();
    int CalcCDF(float** ppfInput, int iNumOfSamples);
    void MapToTatumTime(float* pfFunction, int iMode = 0);
    int MatrixPeriodicityFunc(const float* pfFunction, float* pfPeriodicity) const;
    static void CleanPeriodicityFunc(float* pfFunction, int iLength);
    int BestMeterMatch(const float* pfFunction, int iCombSpacing);
    static float ChromaDifference(const float* pfChromaA, const float* pfChromaB,
                                  dbChromaDiffMetrics_t eMetric);

    static constexpr int kMaxLength = 8192 << 2; // onsets, tatums and samples per block
    static constexpr int kInitialOnsetCapacity = 2048;
    static constexpr int kNumOfChromaBins = 12;

    int m_iSampleRate;
    int m_iNumOfChannels;
    int m_iUnused;

    int m_iTotalNumOfOnsets = 0;
    float m_fWeighting = 0.5F;

    int* m_piOnsetTimes = nullptr;
    int m_iOnsetCapacity = 0;

    float* m_pfCombinedFunc = nullptr; // combined function, scratch of the tatum mapping
    float* m_pfEnhancedPeriodicity = nullptr;
    float* m_pfBassFunc = nullptr;
    float* m_pfChromaDiffFunc = nullptr;
    float* m_pfChromaPeriodicity = nullptr;
    float* m_pfBassPeriodicity = nullptr;
    float** m_ppfSubBlock = nullptr;    // channel pointers into the current block
    float** m_ppfChromaBlock = nullptr; // channel pointers into the part of it for the chroma

    CBassIntensity* m_pCBassIntensity = nullptr;
    CChroma* m_pCChroma = nullptr;

    int m_iSegStartPos = 0;
    int m_iSegLength = 0;
    int m_iMinPeriod = 0; // tatums
    int m_iMaxPeriod = 0; // tatums
    int m_iSegLengthInTatums = 0;
    int m_iStartOnsIdx = 0;
    int m_iStopOnsIdx = 0;
    int m_iCurrentReadPos = 0;
    int m_iCurrentOnsetIdx = 0;
    int m_iNextOnsetTime = -1;
    float m_fTatumPeriod = 0; // samples

    float m_afCurrentChroma[kNumOfChromaBins] = {};
    float m_afPrevChroma[kNumOfChromaBins] = {};

    bool m_bOnsetsSet = false;
    bool m_bBoundsSet = false;
    bool m_bSegmentComplete = false;
    bool m_bResultsReady = false;
    int m_iProcessResult = -1; // result of Process for the current segment, -1 before it ran

    stDownbeatResult m_sResult = {0, 0, 0, 0, 0};
};
