// Factory, release and version queries of CryvBEAT_If.
#include "ryvBEAT/ryvBEAT_If.h"

#include "ryvBEAT/ryvBEAT0.h"
#include "ryvBEAT/ryvBEAT3.h"
#include "ryvBEAT/ryvBEAT4.h"

namespace
{
// __DATE__ is fixed when this translation unit is compiled, so GetBuildDate reports when this file
// was built.
const char kcryvBEATBuildDate[] = __DATE__;

// Indexed by Version_t (major, minor, patch, build), so GetVersion(kMinor) gives 1.
const int kaiVersion[] = {3, 1, 8, 211};
} // namespace

int CryvBEAT_If::CreateInstance(CryvBEAT_If*& pCInstance, int iSampleRate, int iNumOfChannels,
                                eryvBEATVersion_t eVersion, float fSegmentLengthInS)
{
    // Nulled first, so every failure and every unknown version leaves a null pointer for the
    // caller to test.
    pCInstance = nullptr;
    switch (eVersion)
    {
    case kEngineV0:
    {
        CryvBEAT* pCEngine = nullptr;
        if (CryvBEAT::CreateInstance(pCEngine, iSampleRate, iNumOfChannels, nullptr) != kNoError)
            return kCreateFailed;
        pCInstance = pCEngine;
        return kNoError;
    }
    case kEngineV3:
    {
        CryvBEAT3* pCEngine = nullptr;
        // Version 3 is the only engine that receives fSegmentLengthInS.
        if (CryvBEAT3::CreateInstance(pCEngine, iSampleRate, iNumOfChannels, fSegmentLengthInS, nullptr) !=
            kNoError)
            return kCreateFailed;
        pCInstance = pCEngine;
        return kNoError;
    }
    case kEngineV4:
    {
        CryvBEAT4* pCEngine = nullptr;
        if (CryvBEAT4::CreateInstance(pCEngine, iSampleRate, iNumOfChannels) != kNoError)
            return kCreateFailed;
        pCInstance = pCEngine;
        return kNoError;
    }
    }
    // Unknown versions make nothing; callers test the pointer as well as the code.
    return kNoError;
}

int CryvBEAT_If::DestroyInstance(CryvBEAT_If*& pCInstance)
{
    if (!pCInstance)
        return kInvalidParam;
    // Each engine is released through its own class's DestroyInstance. The casts are tried in this
    // order and the first match wins.
    if (CryvBEAT3* pCEngine = dynamic_cast<CryvBEAT3*>(pCInstance))
    {
        CryvBEAT3::DestroyInstance(pCEngine);
        pCInstance = nullptr;
        return kNoError;
    }
    if (CryvBEAT4* pCEngine = dynamic_cast<CryvBEAT4*>(pCInstance))
    {
        CryvBEAT4::DestroyInstance(pCEngine);
        pCInstance = nullptr;
        return kNoError;
    }
    if (CryvBEAT* pCEngine = dynamic_cast<CryvBEAT*>(pCInstance))
    {
        CryvBEAT::DestroyInstance(pCEngine);
        pCInstance = nullptr;
        return kNoError;
    }
    // Reached for a non-null instance of none of the three engine classes; the pointer is left
    // unchanged.
    return kInvalidParam;
}

int CryvBEAT_If::GetVersion(Version_t eVersionIdx)
{
    // An out-of-range selector, such as a cast 7, gives the major version 3 rather than reading
    // past the four-entry table.
    if (eVersionIdx < kMajor || eVersionIdx > kBuild)
        return kaiVersion[kMajor];
    return kaiVersion[eVersionIdx];
}

const char* CryvBEAT_If::GetBuildDate()
{
    return kcryvBEATBuildDate;
}
