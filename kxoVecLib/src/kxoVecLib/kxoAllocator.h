#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

namespace kxoAlloc
{
// Alignment of an allocation, in bytes.
enum MemoryAlignment_t
{
    kAlign8 = 8,   // portable buffers and every object of the library
    kAlign16 = 16, // buffers of the accelerated variant (read as groups of 4 floats)
    kAlign32 = 32  // buffers of the loop tempo estimator's FFT adapter
};
} // namespace kxoAlloc

// Replaceable hooks behind kxoAllocator.
typedef void* (*kxoAllocFunc_t)(int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment);
typedef void* (*kxoReallocFunc_t)(void* pvPtr, int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment);
typedef void (*kxoFreeFunc_t)(void* pvPtr);

// Process-wide allocator of the library. Every buffer and object of the library and the
// storage of the ring buffer go through it, so an application can route them to its own heap.
//
// Thread safety: the hooks are meant to be replaced once, before any allocation (not while
// other threads allocate). malloc/realloc/free are as thread safe as the installed hooks (the
// defaults are); the byte counter is updated atomically.
class kxoAllocator
{
public:
    // Calls the allocation hook; on success adds iNumOfBytes to the byte counter.
    // Returns null when the hook fails or iNumOfBytes is not positive.
    static void* malloc(int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment);

    // iNumOfItems elements of type T (iNumOfItems * sizeof(T) bytes).
    template <typename T>
    static T* malloc(int iNumOfItems, kxoAlloc::MemoryAlignment_t eAlignment)
    {
        if (iNumOfItems <= 0 || static_cast<std::int64_t>(iNumOfItems) * sizeof(T) > 0x7fffffff)
            return nullptr;
        return static_cast<T*>(malloc(static_cast<int>(iNumOfItems * sizeof(T)), eAlignment));
    }

    // Calls the reallocation hook; the byte counter is not touched.
    static void* realloc(void* pvPtr, int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment);

    // Calls the release hook (a null pointer is passed on; the defaults ignore it).
    static void free(void* pvPtr);

    // Clears iNumOfItems elements.
    template <typename T>
    static void setZero(T* ptBuffer, int iNumOfItems)
    {
        if (ptBuffer && iNumOfItems > 0)
            std::memset(static_cast<void*>(ptBuffer), 0, sizeof(T) * static_cast<std::size_t>(iNumOfItems));
    }

    // Total bytes handed out by successful allocations since start; never decreases.
    static std::int64_t getNumOfBytesAllocated();

    // The default hooks. defaultMalloc and defaultRealloc are plain malloc/realloc for
    // alignments the system heap already guarantees (16 bytes on 64-bit targets) and honour
    // larger alignments; defaultFree is plain free.
    static void* defaultMalloc(int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment);
    static void* defaultRealloc(void* pvPtr, int iNumOfBytes, kxoAlloc::MemoryAlignment_t eAlignment);
    static void defaultFree(void* pvPtr);

private:
    friend class kxoAllocatorIf;

    static kxoAllocFunc_t m_pfnMalloc;
    static kxoReallocFunc_t m_pfnRealloc;
    static kxoFreeFunc_t m_pfnFree;
    static std::atomic<std::int64_t> m_lByteCounter;
};

// Replaces the hooks of kxoAllocator; a null hook restores the default. Nothing in the system
// calls these, the defaults stay in force.
class kxoAllocatorIf
{
public:
    static void setCustomAllocator(kxoAllocFunc_t pfnMalloc);
    static void setCustomReallocator(kxoReallocFunc_t pfnRealloc);
    static void setCustomDeallocator(kxoFreeFunc_t pfnFree);
};
