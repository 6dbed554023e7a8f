/*
 * Keeps beat marks in one realloc'd array with a write position (the mark count) and a capacity,
 * behind the CBeatMarksIf factory. Each record holds a position, a transition energy and the two
 * floats AddMark takes as tempo and probability. The array grows by exactly one record when
 * AddMark or InsertMark finds it full, or is sized up front by GenerateInitialBuffers or
 * PutBuffers; m_bIsAllocated marks a sized array, after which GenerateInitialBuffers refuses.
 * Index-taking queries check against m_iCurrentWritePos and return -1 or kInvalidParam outside it,
 * so they only read written marks.
 */
#include "OnsetTracking/BeatMarks.h"

#include "OnsetTracking/OnsetErrors.h"
#include "kxoVecLib/kxoAssert.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace kxoOnsetTracking;

int CBeatMarksIf::CreateInstance(CBeatMarksIf*& pCBeatMarks)
{
    // nothrow new turns an allocation failure into kCreateFailed instead of an exception.
    pCBeatMarks = new (std::nothrow) CBeatMarks();
    return pCBeatMarks ? kNoError : kCreateFailed;
}

int CBeatMarksIf::DestroyInstance(CBeatMarksIf* pCBeatMarks)
{
    delete pCBeatMarks;
    return kNoError;
}

CBeatMarks::~CBeatMarks()
{
    // free matches the realloc that made the array, and freeing null does nothing.
    std::free(m_psMarkBuffer);
}

int CBeatMarks::Reset()
{
    // Zeroes the whole capacity but keeps the array, so later AddMark calls reuse it without
    // growing.
    if (m_psMarkBuffer)
        std::memset(m_psMarkBuffer, 0, sizeof(stBeatInfoEntry) * static_cast<std::size_t>(m_iCapacity));
    m_iCurrentWritePos = 0;
    return kNoError;
}

int CBeatMarks::FlushMarks(int iIdx2Keep)
{
    kxoAssert(!(iIdx2Keep > m_iCurrentWritePos));
    kxoAssert(!(iIdx2Keep < 0));
    // Keeps the newest iIdx2Keep marks by moving them to the front: with 10 marks and 3 kept,
    // records 7 to 9 become 0 to 2. memmove because the ranges may overlap.
    if (iIdx2Keep > 0)
        std::memmove(m_psMarkBuffer, m_psMarkBuffer + (m_iCurrentWritePos - iIdx2Keep),
                     sizeof(stBeatInfoEntry) * static_cast<std::size_t>(iIdx2Keep));
    m_iCurrentWritePos = iIdx2Keep;
    return kNoError;
}

int CBeatMarks::GenerateInitialBuffers(int iNumOfMarks)
{
    if (m_bIsAllocated)
        return kNotReady;
    if (iNumOfMarks <= 0)
        return kInvalidParam;

    // A store that grew through AddMark before already owns an array: resize it instead of
    // dropping it, and keep the marks it holds.
    if (iNumOfMarks < m_iCurrentWritePos)
        return kInvalidParam;
    // realloc of null acts as malloc, so a store that never grew takes the same path; on failure
    // the old array stays owned.
    auto* psNew = static_cast<stBeatInfoEntry*>(
        std::realloc(m_psMarkBuffer, sizeof(stBeatInfoEntry) * static_cast<std::size_t>(iNumOfMarks)));
    if (!psNew)
        return kCreateFailed;
    m_psMarkBuffer = psNew;
    m_iCapacity = iNumOfMarks;
    m_bIsAllocated = 1;
    return kNoError;
}

int CBeatMarks::GetMarkBuffer(stBeatInfoEntry*& psMarkBuffer)
{
    psMarkBuffer = m_psMarkBuffer;
    // Returns the capacity, not the mark count; records past GetNumOfMarks may be zeroed or stale.
    return m_iCapacity;
}

int CBeatMarks::GetNumOfMarks() const
{
    return m_iCurrentWritePos;
}

float CBeatMarks::GetTransitionEnergy(int iIdx) const
{
    if (iIdx < 0 || iIdx >= m_iCurrentWritePos)
        return -1.0F;
    return m_psMarkBuffer[iIdx].transitionEnergy;
}

int CBeatMarks::GetLastMark() const
{
    if (m_iCurrentWritePos <= 0)
        return -1;
    return m_psMarkBuffer[m_iCurrentWritePos - 1].position;
}

int CBeatMarks::RemoveLastMark()
{
    // Removing from an empty store does nothing and still reports kNoError.
    if (m_iCurrentWritePos > 0)
        --m_iCurrentWritePos;
    return kNoError;
}

void CBeatMarks::ResizeArray(int iNumOfRecords)
{
    auto* psNew = static_cast<stBeatInfoEntry*>(
        std::realloc(m_psMarkBuffer, sizeof(stBeatInfoEntry) * static_cast<std::size_t>(iNumOfRecords)));
    if (!psNew)
    {
        std::free(m_psMarkBuffer);
        m_psMarkBuffer = nullptr;
    }
    else
    {
        m_psMarkBuffer = psNew;
    }
    kxoAssert(!(m_psMarkBuffer == (0)));
}

void CBeatMarks::GrowForOneMark()
{
    if (m_iCurrentWritePos < m_iCapacity)
        return;
    // Growth is one record per call, so n appends past the capacity cost n reallocations.
    const int iNewCapacity = m_iCurrentWritePos + 1;
    ResizeArray(iNewCapacity);
    m_iCapacity = iNewCapacity;
}

int CBeatMarks::AddMark(int iPosition, float fTransitionEnergy)
{
    return AddMark(iPosition, fTransitionEnergy, 0.F, 0.F);
}

int CBeatMarks::AddMark(int iPosition, float fTransitionEnergy, float fBpm, float fProbability)
{
    GrowForOneMark();
    m_psMarkBuffer[m_iCurrentWritePos] = {iPosition, fTransitionEnergy, fBpm, fProbability};
    ++m_iCurrentWritePos;
    return kNoError;
}

int CBeatMarks::GetMark(int iIdx) const
{
    if (iIdx < 0 || iIdx >= m_iCurrentWritePos)
        return -1;
    return m_psMarkBuffer[iIdx].position;
}

int CBeatMarks::SetTransitionEnergy(int iIdx, float fTransitionEnergy)
{
    if (iIdx < 0 || iIdx >= m_iCurrentWritePos)
        return kInvalidParam;
    m_psMarkBuffer[iIdx].transitionEnergy = fTransitionEnergy;
    return kNoError;
}

int CBeatMarks::SetTransitionThreshold(float /*fThreshold*/)
{
    return kNoError;
}

int CBeatMarks::PutBuffers(const stBeatInfoEntry* psMarks, int iNumOfMarks)
{
    if (iNumOfMarks < 0 || (iNumOfMarks > 0 && !psMarks))
        return kInvalidParam;

    const std::size_t iBytes = sizeof(stBeatInfoEntry) * static_cast<std::size_t>(iNumOfMarks);
    // A sized store only grows, never shrinks. An unsized one adopts iNumOfMarks as its capacity
    // when it has none; otherwise the count must equal the capacity it grew to through AddMark.
    if (m_bIsAllocated)
    {
        if (m_iCapacity < iNumOfMarks)
        {
            ResizeArray(iNumOfMarks);
            m_iCapacity = iNumOfMarks;
        }
    }
    else
    {
        if (m_iCapacity == 0)
            m_iCapacity = iNumOfMarks;
        else if (iNumOfMarks != m_iCapacity)
            return kInvalidParam;
        if (iNumOfMarks > 0)
        {
            // An array that grew through AddMark already has exactly this capacity: it is reused
            // rather than leaked (and the source may even lie in it).
            if (!m_psMarkBuffer)
                ResizeArray(iNumOfMarks);
            m_bIsAllocated = 1;
        }
    }
    // The copy is skipped when the source is the array itself; memmove covers any other overlap.
    if (iNumOfMarks > 0 && psMarks != m_psMarkBuffer)
        std::memmove(m_psMarkBuffer, psMarks, iBytes);
    m_iCurrentWritePos = iNumOfMarks;
    return kNoError;
}

int CBeatMarks::InsertMark(int iIdx, int iPosition, float fTransitionEnergy, float fBpm, float fProbability)
{
    // iIdx may equal the count, which appends.
    if (iIdx < 0 || iIdx > m_iCurrentWritePos)
        return kInvalidParam;
    GrowForOneMark();
    // Growth comes first so the array has room; the marks from iIdx on then move one record up to
    // free the slot.
    std::memmove(m_psMarkBuffer + iIdx + 1, m_psMarkBuffer + iIdx,
                 sizeof(stBeatInfoEntry) * static_cast<std::size_t>(m_iCurrentWritePos - iIdx));
    m_psMarkBuffer[iIdx] = {iPosition, fTransitionEnergy, fBpm, fProbability};
    ++m_iCurrentWritePos;
    return kNoError;
}

int CBeatMarks::GetDist(int iIdx) const
{
    // The last mark has no successor, so its index, and any higher one, gives -1.
    if (iIdx < 0 || iIdx > m_iCurrentWritePos - 2)
        return -1;
    return m_psMarkBuffer[iIdx + 1].position - m_psMarkBuffer[iIdx].position;
}

int CBeatMarks::GetClosestMarkIdx(int iStartIdx, int iPosition) const
{
    // The start must lie before the last mark. The walk goes forward while marks get closer, equal
    // distances included, and returns the index before the distance first grows: positions 0, 100,
    // 200, 300 towards 180 give 180, 80, 20, 120, so 2. At the end the last index is returned only
    // when that mark lies after iPosition.
    if (iStartIdx < 0 || iStartIdx >= m_iCurrentWritePos - 1)
        return -1;
    // Distances as 64-bit so that marks near the ends of the int range cannot overflow.
    auto distance = [&](int iIdx)
    { return std::llabs(static_cast<long long>(m_psMarkBuffer[iIdx].position) - iPosition); };

    long long iBestDist = distance(iStartIdx);
    for (int i = iStartIdx + 1; i < m_iCurrentWritePos; ++i)
    {
        const long long iDist = distance(i);
        if (iDist > iBestDist)
            return i - 1;
        iBestDist = iDist;
    }
    if (m_psMarkBuffer[m_iCurrentWritePos - 1].position > iPosition)
        return m_iCurrentWritePos - 1;
    return -1;
}

int CBeatMarks::GetNextDist(int& iIdx, int iMinDist) const
{
    const int iStart = iIdx;
    // An index at or past the end has no position to measure from.
    if (iStart < 0 || iStart >= m_iCurrentWritePos)
        return -1;
    // The 64-bit target keeps position plus iMinDist from overflowing. With positions 0, 40, 90,
    // start 0 and iMinDist 50, iIdx moves to 2 and 90 is returned; iIdx stays unchanged when -1 is
    // returned.
    const long long iTarget = static_cast<long long>(m_psMarkBuffer[iStart].position) + iMinDist;
    for (int j = iStart; j < m_iCurrentWritePos; ++j)
    {
        if (m_psMarkBuffer[j].position > iTarget)
        {
            iIdx = j;
            return m_psMarkBuffer[j].position - m_psMarkBuffer[iStart].position;
        }
    }
    return -1;
}
