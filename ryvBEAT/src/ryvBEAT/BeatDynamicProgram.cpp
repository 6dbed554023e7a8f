#include "ryvBEAT/BeatDynamicProgram.h"

#include <algorithm>
#include <cmath>
#include <new>

bool CBeatDynamicProgram::Prepare(int iMaxFrames)
{
    try
    {
        m_afScore.resize(static_cast<size_t>(std::max(1, iMaxFrames)));
        m_aiBack.resize(m_afScore.size());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}
