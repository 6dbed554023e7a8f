// The store of onset marks that the onset detector fills.
#pragma once

#include "OnsetTracking/BeatMarks.h"

// A CBeatMarks with an optional energy filter. Once SetTransitionThreshold was called,
// GetNumOfMarks and GetMark address only the marks whose transition energy was strictly above the
// threshold at that moment (the filtered list is not updated by later additions). Every other
// operation, the searches and GetTransitionEnergy included, keeps addressing all marks.
// The engine never sets a threshold.
class COnsetMarks : public CBeatMarks
{
public:
    COnsetMarks() = default;
    ~COnsetMarks() override;

    int GetNumOfMarks() const override;
    int GetMark(int iIdx) const override;
    int SetTransitionThreshold(float fThreshold) override;

private:
    bool m_bThresholdActive = false;
    int* m_piValidOnsetIdx = nullptr; // indices of the marks above the threshold, ascending
    int m_iNumValidOnsetMarks = 0;    // length of m_piValidOnsetIdx
    float m_fTransitionThreshold = 0.F;
};
