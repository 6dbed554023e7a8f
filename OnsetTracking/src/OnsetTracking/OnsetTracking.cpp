/*
 * Public factory and accessors of the onset detector. CreateInstance checks the rate and channel
 * count, rounds the rate to an int and builds the internal detector in its standard configuration.
 * The base constructor makes the onset mark store with room for 8192 marks. Every accessor
 * forwards to that store without a null check, so they need a detector that reported IsValid.
 */
#include "OnsetTracking/OnsetTracking.h"

#include "OnsetTracking/OnsetErrors.h"
#include "OnsetTracking/OnsetTrackingIntern.h"

#include <new>

using namespace kxoOnsetTracking;

namespace
{
const int kiInitialMarkCapacity = 8192;
const float kfMinSampleRate = 11025.F;
} // namespace

int COnsetTracking::CreateInstance(COnsetTracking*& pCOnsetTracking, float fSampleRate, int iNumOfChannels)
{
    pCOnsetTracking = nullptr;
    // The negated comparison also turns NaN away.
    if (!(fSampleRate >= kfMinSampleRate) || iNumOfChannels <= 0)
        return kInvalidParam;
    // Rates beyond the int range cannot be represented; no audio runs at them.
    if (!(fSampleRate < 2.0e9F))
        return kInvalidParam;

    // Adding 0.1 before truncating absorbs float error below the integer: 44099.95 becomes
    // 44100.05 and truncates to 44100.
    const int iSampleRate = static_cast<int>(fSampleRate + 0.1F);
    // Raw mode off, one band without edges (the whole spectrum), and an interval of 0, which
    // selects the default statistics interval.
    const int iResult =
        COnsetTrackingIntern::CreateInstance(pCOnsetTracking, iSampleRate, iNumOfChannels, 0, 1, nullptr, 0);
    // Any failure code of the internal factory is reported as kCreateFailed.
    if (iResult != kNoError || !pCOnsetTracking)
    {
        pCOnsetTracking = nullptr;
        return kCreateFailed;
    }
    return kNoError;
}

int COnsetTracking::DestroyInstance(COnsetTracking*& pCOnsetTracking)
{
    if (!pCOnsetTracking)
        return kInvalidParam;
    // Goes through the virtual destructor, which also deletes the mark store.
    delete pCOnsetTracking;
    pCOnsetTracking = nullptr;
    return kNoError;
}

int COnsetTracking::GetVersion(Version_t eVersionIdx)
{
    // kMajor and kPatch both fall to the default and return 1.
    switch (eVersionIdx)
    {
    case kMinor:
        return 5;
    case kBuild:
        return 17;
    default:
        return 1;
    }
}

const char* COnsetTracking::GetBuildDate()
{
    return "Feb 26 2013";
}

COnsetTracking::COnsetTracking()
{
    m_pCOnsetMarks = new (std::nothrow) COnsetMarks();
    // If the initial capacity cannot be allocated, the store is deleted and the pointer stays
    // null, so IsValid reports false.
    if (m_pCOnsetMarks && m_pCOnsetMarks->GenerateInitialBuffers(kiInitialMarkCapacity) != kNoError)
    {
        delete m_pCOnsetMarks;
        m_pCOnsetMarks = nullptr;
    }
}

COnsetTracking::~COnsetTracking()
{
    delete m_pCOnsetMarks;
}

stBeatInfoEntry* COnsetTracking::GetMarkBuffer()
{
    stBeatInfoEntry* psMarks = nullptr;
    // The call's result is the capacity, not the number of marks, and is dropped here.
    m_pCOnsetMarks->GetMarkBuffer(psMarks);
    return psMarks;
}

int COnsetTracking::GetNumOfOnsetMarks() const
{
    return m_pCOnsetMarks->GetNumOfMarks();
}

int COnsetTracking::GetOnsetTime(int iIdx) const
{
    return m_pCOnsetMarks->GetMark(iIdx);
}

float COnsetTracking::GetOnsetEnergy(int iIdx) const
{
    return m_pCOnsetMarks->GetTransitionEnergy(iIdx);
}

int COnsetTracking::AddOnset(int iPosition, float fEnergy)
{
    return m_pCOnsetMarks->AddMark(iPosition, fEnergy);
}

int COnsetTracking::ResetOnsets()
{
    return m_pCOnsetMarks->Reset();
}

CBeatMarksIf* COnsetTracking::GetBeatMarkIf()
{
    // The store remains owned by the detector; callers must not delete it.
    return m_pCOnsetMarks;
}
