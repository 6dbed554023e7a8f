/*
 * Sizes the storage of the beat dynamic program: Prepare sets the per-frame back pointers and the
 * frame limit, and both it and ReserveForPeriod grow the power-of-two score ring through SizeRing,
 * which never shrinks it.
 */
#include "ryvBEAT/BeatDynamicProgram.h"

#include <algorithm>
#include <cmath>
#include <new>

bool CBeatDynamicProgram::Prepare(int iMaxFrames, float fLongestPeriod)
{
    try
    {
        m_aiBack.resize(static_cast<size_t>(std::max(1, iMaxFrames)));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_iMaxFrames = std::max(1, iMaxFrames);
    m_fLongestPeriod = fLongestPeriod;
    return SizeRing();
}

bool CBeatDynamicProgram::ReserveForPeriod(float fLongestPeriod)
{
    if (!(fLongestPeriod > m_fLongestPeriod))
        return true;
    const float fBefore = m_fLongestPeriod;
    m_fLongestPeriod = fLongestPeriod;
    if (SizeRing())
        return true;
    m_fLongestPeriod = fBefore;
    return false;
}

bool CBeatDynamicProgram::SizeRing()
{
    // Reach of the longest period, and never more than the frames (the ring then never wraps).
    const double dReach =
        std::min(2. * static_cast<double>(m_fLongestPeriod) + 2., static_cast<double>(m_iMaxFrames));
    // Smallest power of two at or above the reach: a 100-frame period gives a reach of 202 and 256
    // entries, so TrackWith can index with t & (size - 1).
    size_t iSize = 2;
    while (static_cast<double>(iSize) < dReach)
        iSize *= 2;
    if (iSize <= m_afScore.size())
        return true;
    try
    {
        m_afScore.resize(iSize);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}
