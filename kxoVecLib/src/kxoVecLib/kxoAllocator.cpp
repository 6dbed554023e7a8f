/*
 * Routes every allocation of the library through three replaceable function pointers, which start
 * at the default hooks and are swapped by kxoAllocatorIf. malloc refuses sizes of zero or below
 * before the hook is reached and adds the size of each successful allocation to a relaxed atomic
 * counter; realloc and free only pass their arguments on to their hooks. The default hooks use
 * plain malloc, realloc and free for alignments up to alignof(std::max_align_t) and aligned_alloc
 * beyond that, so every block they return is released with std::free.
 */
#include "kxoVecLib/kxoAllocator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

kxoAllocFunc_t kxoAllocator::m_pfnMalloc = &kxoAllocator::defaultMalloc;
kxoReallocFunc_t kxoAllocator::m_pfnRealloc = &kxoAllocator::defaultRealloc;
kxoFreeFunc_t kxoAllocator::m_pfnFree = &kxoAllocator::defaultFree;
std::atomic<std::int64_t> kxoAllocator::m_lByteCounter{0};

namespace
{
bool needsAlignedAlloc(kxoAlloc::MemoryAlignment_t eAlignment)
{
    // With max_align_t at 16, kAlign8 and kAlign16 use plain malloc and kAlign32 takes the aligned
    // path.
    return static_cast<std::size_t>(eAlignment) > alignof(std::max_align_t);
}

bool isAligned(const void* pvPtr, kxoAlloc::MemoryAlignment_t eAlignment)
{
    return reinterpret_cast<std::uintptr_t>(pvPtr) % static_cast<std::uintptr_t>(eAlignment) == 0;
}

void* alignedAlloc(int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment)
{
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t uiAlign = static_cast<std::size_t>(eAlignment);
    // Rounds up to the next multiple: 100 bytes at 32-byte alignment become (100 + 31) / 32 * 32 =
    // 128.
    const std::size_t uiSize = (static_cast<std::size_t>(iNumOfBytes) + uiAlign - 1) / uiAlign * uiAlign;
    return std::aligned_alloc(uiAlign, uiSize);
}
} // namespace

void* kxoAllocator::defaultMalloc(int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment)
{
    if (iNumOfBytes <= 0)
        return nullptr;
    if (needsAlignedAlloc(eAlignment))
        return alignedAlloc(iNumOfBytes, eAlignment);
    return std::malloc(static_cast<std::size_t>(iNumOfBytes));
}

void* kxoAllocator::defaultRealloc(void* pvPtr, int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment)
{
    // Sizes of zero or below return null before the heap is touched.
    if (iNumOfBytes <= 0)
        return nullptr;
    void* pvNew = std::realloc(pvPtr, static_cast<std::size_t>(iNumOfBytes));
    // Returns at once on failure (the old block is then still valid), for alignments the heap
    // already gives, or when the new block happens to be aligned.
    if (!pvNew || !needsAlignedAlloc(eAlignment) || isAligned(pvNew, eAlignment))
        return pvNew;

    // realloc only keeps the heap's own alignment: move the (already copied) contents into an
    // aligned block of the new size.
    void* pvAligned = alignedAlloc(iNumOfBytes, eAlignment);
    if (pvAligned)
        std::memcpy(pvAligned, pvNew, static_cast<std::size_t>(iNumOfBytes));
    std::free(pvNew);
    return pvAligned;
}

void kxoAllocator::defaultFree(void* pvPtr)
{
    std::free(pvPtr);
}

void* kxoAllocator::malloc(int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment)
{
    if (iNumOfBytes <= 0)
        return nullptr;
    void* pvPtr = m_pfnMalloc(iNumOfBytes, eAlignment);
    // Relaxed ordering suffices because the counter is a running total that no other memory
    // depends on.
    if (pvPtr)
        m_lByteCounter.fetch_add(iNumOfBytes, std::memory_order_relaxed);
    return pvPtr;
}

void* kxoAllocator::realloc(void* pvPtr, int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment)
{
    return m_pfnRealloc(pvPtr, iNumOfBytes, eAlignment);
}

void kxoAllocator::free(void* pvPtr)
{
    m_pfnFree(pvPtr);
}

std::int64_t kxoAllocator::getNumOfBytesAllocated()
{
    return m_lByteCounter.load(std::memory_order_relaxed);
}

void kxoAllocatorIf::setCustomAllocator(kxoAllocFunc_t pfnMalloc)
{
    // A null argument reinstalls the default, so the hook pointer is never null.
    kxoAllocator::m_pfnMalloc = pfnMalloc ? pfnMalloc : &kxoAllocator::defaultMalloc;
}

void kxoAllocatorIf::setCustomReallocator(kxoReallocFunc_t pfnRealloc)
{
    kxoAllocator::m_pfnRealloc = pfnRealloc ? pfnRealloc : &kxoAllocator::defaultRealloc;
}

void kxoAllocatorIf::setCustomDeallocator(kxoFreeFunc_t pfnFree)
{
    kxoAllocator::m_pfnFree = pfnFree ? pfnFree : &kxoAllocator::defaultFree;
}
