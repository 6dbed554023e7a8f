// The growable mark store on which the engine works: onset marks (through COnsetMarks) and beat
// lists.
#pragma once

#include "OnsetTracking/BeatMarksIf.h"

// Marks live in one contiguous array allocated with the C allocator. Beyond the capacity the array
// grows by exactly one record per added mark, so owners pick a generous initial capacity.
// The searches GetDist, GetClosestMarkIdx and GetNextDist assume ascending positions and always
// work on all marks held.
class CBeatMarks : public CBeatMarksIf
{
public:
    CBeatMarks() = default;
    ~CBeatMarks() override;

    CBeatMarks(const CBeatMarks&) = delete;
    CBeatMarks& operator=(const CBeatMarks&) = delete;

    int Reset() override;
    int FlushMarks(int iIdx2Keep) override;
    int GenerateInitialBuffers(int iNumOfMarks) override;
    int GetMarkBuffer(stBeatInfoEntry*& psMarkBuffer) override;
    int GetNumOfMarks() const override;
    float GetTransitionEnergy(int iIdx) const override;
    int GetLastMark() const override;
    int RemoveLastMark() override;
    int AddMark(int iPosition, float fTransitionEnergy) override;
    int AddMark(int iPosition, float fTransitionEnergy, float fBpm, float fProbability) override;
    int GetMark(int iIdx) const override;
    int SetTransitionEnergy(int iIdx, float fTransitionEnergy) override;
    int SetTransitionThreshold(float fThreshold) override;
    int PutBuffers(const stBeatInfoEntry* psMarks, int iNumOfMarks) override;
    int InsertMark(int iIdx, int iPosition, float fTransitionEnergy, float fBpm, float fProbability) override;

    // Position of mark iIdx + 1 minus position of mark iIdx; -1 unless 0 <= iIdx <= count - 2.
    int GetDist(int iIdx) const;
    // Index of the mark closest to iPosition, searching forward from iStartIdx while the distance
    // does not grow (on equal distances the later mark wins). -1 when iStartIdx >= count - 1, or
    // when the search runs off the end and iPosition lies at or beyond the last mark.
    int GetClosestMarkIdx(int iStartIdx, int iPosition) const;
    // Finds the first mark from index iIdx on whose position exceeds position(iIdx) + iMinDist.
    // On success sets iIdx to that mark and returns its distance to the old mark iIdx; otherwise
    // returns -1 and leaves iIdx unchanged.
    int GetNextDist(int& iIdx, int iMinDist) const;

protected:
    // Number of marks held, not counting any energy filter of a derived store.
    int GetNumOfAllMarks() const { return m_iCurrentWritePos; }
    const stBeatInfoEntry* GetMarkArray() const { return m_psMarkBuffer; }

private:
    // Resizes the array to iNumOfRecords (keeping its contents); running out of memory frees the
    // array and stops the program, as the marks could not be kept consistent.
    void ResizeArray(int iNumOfRecords);
    // Makes room for one more mark (growing by exactly one record when full).
    void GrowForOneMark();

    int m_iCapacity = 0;                       // records allocated
    int m_iCurrentWritePos = 0;                // number of marks held; index of the next mark
    stBeatInfoEntry* m_psMarkBuffer = nullptr; // malloc/realloc/free
    int m_bIsAllocated = 0;                    // set once the array was made explicitly
};
