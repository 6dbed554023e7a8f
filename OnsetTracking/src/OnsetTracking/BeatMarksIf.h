// The mark record and the abstract mark store shared by onset detection, the beat tracker and
// the engines.
#pragma once

#include <cstdint>

// One mark of a store, for onsets and beats alike (four 4-byte fields, 16 bytes, in this order).
struct stBeatInfoEntry
{
    int32_t position;       // sample position of the mark
    float transitionEnergy; // strength of the onset or beat at this mark
    float bpm;              // local tempo, beats per minute (0 for onset marks)
    float probability;      // confidence of the beat (0 for onset marks)
};

static_assert(sizeof(stBeatInfoEntry) == 16, "stBeatInfoEntry is four 4-byte fields");

// A growable store of marks, kept in the order in which they are added.
//
// Not thread-safe: one owner thread at a time. Appending beyond the capacity reallocates, so the
// owner gives the store an initial capacity (GenerateInitialBuffers) and per-block paths that
// stay below it allocate nothing. Int results are codes of kxoOnsetTracking::ErrorCodes_t unless
// stated otherwise.
class CBeatMarksIf
{
public:
    // Makes an empty CBeatMarks. Always returns 0.
    static int CreateInstance(CBeatMarksIf*& pCBeatMarks);
    // Deletes the store through its virtual destructor; null is ignored. Always returns 0.
    static int DestroyInstance(CBeatMarksIf* pCBeatMarks);

    virtual ~CBeatMarksIf() = default;

    // Zeroes every allocated record and empties the list; the array stays.
    virtual int Reset() = 0;
    // Keeps only the newest iIdx2Keep marks (moved to the front). iIdx2Keep must not exceed the
    // number of marks.
    virtual int FlushMarks(int iIdx2Keep) = 0;
    // Allocates iNumOfMarks records once; 5000002 if the array exists, 1000001 if it cannot be
    // allocated.
    virtual int GenerateInitialBuffers(int iNumOfMarks) = 0;
    // Hands out the array itself (valid until the store next grows); returns the capacity, not
    // the number of marks.
    virtual int GetMarkBuffer(stBeatInfoEntry*& psMarkBuffer) = 0;
    virtual int GetNumOfMarks() const = 0;
    // Energy of mark iIdx, or -1.0 when iIdx is out of range.
    virtual float GetTransitionEnergy(int iIdx) const = 0;
    // Position of the last mark, or -1 when the store is empty.
    virtual int GetLastMark() const = 0;
    virtual int RemoveLastMark() = 0;
    // Appends a mark with bpm and probability 0.
    virtual int AddMark(int iPosition, float fTransitionEnergy) = 0;
    virtual int AddMark(int iPosition, float fTransitionEnergy, float fBpm, float fProbability) = 0;
    // Position of mark iIdx, or -1 when iIdx is out of range.
    virtual int GetMark(int iIdx) const = 0;
    // 5000003 when iIdx is out of range.
    virtual int SetTransitionEnergy(int iIdx, float fTransitionEnergy) = 0;
    // Only the onset store filters by energy; the plain store ignores the threshold.
    virtual int SetTransitionThreshold(float fThreshold) = 0;
    // Replaces the whole contents by a copy of iNumOfMarks records; 5000003 on a size mismatch
    // with a capacity set earlier.
    virtual int PutBuffers(const stBeatInfoEntry* psMarks, int iNumOfMarks) = 0;
    // Inserts a mark at iIdx (0 to number of marks), moving the later marks up by one.
    virtual int InsertMark(int iIdx, int iPosition, float fTransitionEnergy, float fBpm,
                           float fProbability) = 0;
};
