#include "OnsetTracking/OnsetMarks.h"

#include "OnsetTracking/OnsetErrors.h"
#include "kxoVecLib/kxoAssert.h"

#include <cstddef>
#include <new>

using namespace kxoOnsetTracking;

COnsetMarks::~COnsetMarks()
{
    delete[] m_piValidOnsetIdx;
}

int COnsetMarks::GetNumOfMarks() const
{
    // Once a threshold was set, the count is the length of the filtered list built at that moment,
    // whatever marks were added later.
    return m_bThresholdActive ? m_iNumValidOnsetMarks : CBeatMarks::GetNumOfMarks();
}

int COnsetMarks::GetMark(int iIdx) const
{
    if (!m_bThresholdActive)
        return CBeatMarks::GetMark(iIdx);
    if (iIdx < 0 || iIdx >= m_iNumValidOnsetMarks)
        return -1;
    // Example: energies 0.2, 0.9 and 0.5 with threshold 0.4 give the list [1, 2], so GetMark(0)
    // returns the position of the second mark held.
    return CBeatMarks::GetMark(m_piValidOnsetIdx[iIdx]);
}

int COnsetMarks::SetTransitionThreshold(float fThreshold)
{
    m_fTransitionThreshold = fThreshold;

    const stBeatInfoEntry* psMarks = GetMarkArray();
    const int iNumOfMarks = GetNumOfAllMarks();
    int iNumAbove = 0;
    for (int i = 0; i < iNumOfMarks; ++i)
        if (psMarks[i].transitionEnergy > fThreshold)
            ++iNumAbove;

    // The old list is freed first. When no mark lies above the threshold, the list stays null with
    // length 0 and the filter still turns on, so GetNumOfMarks returns 0.
    delete[] m_piValidOnsetIdx;
    m_piValidOnsetIdx = nullptr;
    m_iNumValidOnsetMarks = 0;
    if (iNumAbove > 0)
    {
        m_piValidOnsetIdx = new (std::nothrow) int[static_cast<std::size_t>(iNumAbove)];
        if (!m_piValidOnsetIdx)
        {
            // Without a list the filter cannot work: leave it off and report the failure.
            m_bThresholdActive = false;
            return kCreateFailed;
        }
        m_iNumValidOnsetMarks = iNumAbove;
    }

    int iIdx = 0;
    for (int i = 0; i < iNumOfMarks; ++i)
    {
        if (psMarks[i].transitionEnergy > fThreshold)
        {
            kxoAssert(!(iIdx >= m_iNumValidOnsetMarks));
            m_piValidOnsetIdx[iIdx++] = i;
        }
    }
    // Only reached after the list exists (or is empty), so GetMark never indexes a null list.
    m_bThresholdActive = true;
    return kNoError;
}
