// The onset detector's public face: feed audio, finish, read the onset marks.
//
// Usage (one thread at a time; the detector takes no locks):
//   COnsetTracking* pDetector = nullptr;
//   COnsetTracking::CreateInstance(pDetector, 44100.F, 2);
//   for each block: pDetector->Process(ppfChannels, iNumOfFrames);   // up to 32768 frames
//   pDetector->FinishProcessing();    // flushes the pipeline, merges and normalises the marks
//   stBeatInfoEntry* psMarks = pDetector->GetMarkBuffer();
//   int iNumOfMarks = pDetector->GetNumOfOnsetMarks();
//   COnsetTracking::DestroyInstance(pDetector);
//
// Every buffer is made at creation; Process allocates nothing as long as the mark store stays
// below its initial capacity of 8192 marks (beyond it, it grows by one record per mark).
#pragma once

#include "OnsetTracking/OnsetMarks.h"

class COnsetTracking
{
public:
    enum Version_t
    {
        kMajor = 0,
        kMinor = 1,
        kPatch = 2,
        kBuild = 3
    };

    // Sets pCOnsetTracking to null first. 5000003 when fSampleRate is below 11025 Hz or
    // iNumOfChannels is 0 or less; otherwise makes a detector in the standard configuration (one
    // band over the whole spectrum, post-processing on, statistics interval 6000 ms) at the rate
    // fSampleRate + 0.1 truncated to int, and returns 0, or 1000001 when it cannot be made.
    static int CreateInstance(COnsetTracking*& pCOnsetTracking, float fSampleRate, int iNumOfChannels);
    // 5000003 for null; else deletes the detector (and its mark store) and nulls the pointer.
    static int DestroyInstance(COnsetTracking*& pCOnsetTracking);
    // Version 1.5.1.17 of the detector; unknown selectors give the major version.
    static int GetVersion(Version_t eVersionIdx);
    static const char* GetBuildDate();

    COnsetTracking(const COnsetTracking&) = delete;
    COnsetTracking& operator=(const COnsetTracking&) = delete;

    virtual ~COnsetTracking();

    // Appends a block of planar audio (one pointer per channel) and analyses every complete frame.
    // ppfInput may be null: then only the samples already buffered are analysed.
    virtual int Process(float** ppfInput, int iNumberOfFrames) = 0;
    // Ends the input: flushes the pipeline and post-processes the marks.
    virtual int FinishProcessing() = 0;
    // Clears the analysis state; the marks stay (ResetOnsets removes them).
    virtual int Reset() = 0;

    // The store's record array, valid until the store next changes.
    stBeatInfoEntry* GetMarkBuffer();
    int GetNumOfOnsetMarks() const;
    // Position of onset iIdx, or -1 when out of range.
    int GetOnsetTime(int iIdx) const;
    // Energy of onset iIdx, or -1.0 when out of range.
    float GetOnsetEnergy(int iIdx) const;
    int AddOnset(int iPosition, float fEnergy);
    // Removes all marks.
    int ResetOnsets();
    // The mark store itself (owned by the detector), for the engine and the beat tracker.
    CBeatMarksIf* GetBeatMarkIf();

protected:
    // Makes the mark store with an initial capacity of 8192 marks; IsValid() tells whether that
    // worked.
    COnsetTracking();
    bool IsValid() const { return m_pCOnsetMarks != nullptr; }

    COnsetMarks* m_pCOnsetMarks = nullptr; // owned
};
