#pragma once

#include <cstring>
#include <new>

#include "kxoVecLib/kxoAllocator.h"
#include "kxoVecLib/kxoAssert.h"
#include "kxoVecLib/kxoVecLib.h"

// Circular buffer of samples with independent read and write positions.
//
// The capacity is the requested size rounded up to a power of two; positions wrap by
// masking. Nothing checks the read position against the write position: reading more than
// was written returns older (or zeroed) values and writing more than the free space
// overwrites unread ones; callers track the fill level with GetSamplesInBuffer. A completely
// filled buffer reads as empty.
//
// Real-time safety: every method except CreateInstance/DestroyInstance is allocation free and
// lock free. A buffer is used by one thread at a time.
template <typename T>
class CRingBuffer
{
public:
    // Creates a buffer of kxoUtilInt2PowTwo(uiSize) zeroed items. Returns 0, or 1000001 when
    // the object or its storage cannot be allocated (pCRingBuffer stays null).
    static int CreateInstance(CRingBuffer<T>*& pCRingBuffer, unsigned int uiSize)
    {
        pCRingBuffer = nullptr;
        if (uiSize > (1u << 30))
            return kxoVecLibInvalidArgError;
        CRingBuffer<T>* pCNew = new (std::nothrow) CRingBuffer<T>(uiSize);
        if (!pCNew)
            return kxoVecLibMemError;
        if (pCNew->Init() != 0)
        {
            delete pCNew;
            return kxoVecLibMemError;
        }
        pCRingBuffer = pCNew;
        return kxoVecLibNoError;
    }

    // 5000003 for a null pointer; else releases storage and object and nulls the pointer.
    static int DestroyInstance(CRingBuffer<T>*& pCRingBuffer)
    {
        if (!pCRingBuffer)
            return kxoVecLibInvalidArgError;
        delete pCRingBuffer;
        pCRingBuffer = nullptr;
        return kxoVecLibNoError;
    }

    // Positions to 0 and every stored value to 0.
    void Reset()
    {
        m_uiTmpIndex = 0;
        m_uiReadPos = 0;
        m_uiWritePos = 0;
        kxoAllocator::setZero(m_ptBuffer, static_cast<int>(m_uiSize));
    }

    void PutPostInc(T tValue)
    {
        m_uiTmpIndex = m_uiWritePos;
        m_ptBuffer[m_uiWritePos] = tValue;
        m_uiWritePos = (m_uiWritePos + 1) & m_uiMask;
    }

    // Writes iNumOfItems (at most the capacity) items; nothing happens below 1.
    void PutPostInc(const T* ptBuffer, int iNumOfItems)
    {
        if (iNumOfItems < 1)
            return;
        kxoAssert(!(static_cast<unsigned int>(iNumOfItems) > m_uiSize));
        m_uiTmpIndex = m_uiWritePos;
        m_uiWritePos = (m_uiTmpIndex + iNumOfItems) & m_uiMask;
        if (m_uiTmpIndex + iNumOfItems > m_uiSize)
        {
            kxoAssert(!(m_uiSize - m_uiTmpIndex <= 0));
            kxoAssert(!(iNumOfItems - m_uiSize + m_uiTmpIndex <= 0));
            const unsigned int uiFirst = m_uiSize - m_uiTmpIndex;
            std::memcpy(&m_ptBuffer[m_uiTmpIndex], ptBuffer, sizeof(T) * uiFirst);
            std::memcpy(m_ptBuffer, &ptBuffer[uiFirst], sizeof(T) * (iNumOfItems - uiFirst));
        }
        else
        {
            std::memcpy(&m_ptBuffer[m_uiTmpIndex], ptBuffer, sizeof(T) * iNumOfItems);
        }
    }

    T GetPostInc()
    {
        m_uiTmpIndex = m_uiReadPos;
        m_uiReadPos = (m_uiReadPos + 1) & m_uiMask;
        return m_ptBuffer[m_uiTmpIndex];
    }

    T GetPostDec()
    {
        m_uiTmpIndex = m_uiReadPos;
        m_uiReadPos = (m_uiReadPos + m_uiSize - 1) & m_uiMask;
        return m_ptBuffer[m_uiTmpIndex];
    }

    // Reads iNumOfItems (at most the capacity) items; nothing happens below 1.
    void GetPostInc(T* ptBuffer, int iNumOfItems)
    {
        if (iNumOfItems < 1)
            return;
        kxoAssert(!(static_cast<unsigned int>(iNumOfItems) > m_uiSize));
        m_uiTmpIndex = m_uiReadPos;
        m_uiReadPos = (m_uiTmpIndex + iNumOfItems) & m_uiMask;
        if (m_uiTmpIndex + iNumOfItems > m_uiSize)
        {
            kxoAssert(!(m_uiSize - m_uiTmpIndex <= 0));
            kxoAssert(!(iNumOfItems - m_uiSize + m_uiTmpIndex <= 0));
            const unsigned int uiFirst = m_uiSize - m_uiTmpIndex;
            std::memcpy(ptBuffer, &m_ptBuffer[m_uiTmpIndex], sizeof(T) * uiFirst);
            std::memcpy(&ptBuffer[uiFirst], m_ptBuffer, sizeof(T) * (iNumOfItems - uiFirst));
        }
        else
        {
            std::memcpy(ptBuffer, &m_ptBuffer[m_uiTmpIndex], sizeof(T) * iNumOfItems);
        }
    }

    // The iNumOfItems items from the read position, when they lie in one piece of the storage
    // (no wrap-around), without moving anything; null otherwise or below 1 item. Lets a reader
    // work on the items in place instead of copying them out.
    const T* PeekContiguous(int iNumOfItems) const
    {
        if (iNumOfItems < 1 || m_uiReadPos + static_cast<unsigned int>(iNumOfItems) > m_uiSize)
            return nullptr;
        return &m_ptBuffer[m_uiReadPos];
    }

    // Value at write position + iOffset without moving anything; -1 is the value written
    // last. Offsets from -capacity upward are valid.
    T GetOffW(int iOffset) const { return m_ptBuffer[(m_uiWritePos + iOffset + m_uiSize) & m_uiMask]; }

    // Arguments from -capacity upward are valid; negative ones count back from the end.
    void SetReadPos(int iNewPos) { m_uiReadPos = (iNewPos + m_uiSize) & m_uiMask; }
    void SetWritePos(int iNewPos) { m_uiWritePos = (iNewPos + m_uiSize) & m_uiMask; }

    unsigned int GetReadPos() const { return m_uiReadPos; }
    unsigned int GetWritePos() const { return m_uiWritePos; }

    // Readable items: write position minus read position, modulo the capacity.
    int GetSamplesInBuffer() const
    {
        int iNum = static_cast<int>(m_uiWritePos) - static_cast<int>(m_uiReadPos);
        if (iNum < 0)
            iNum += static_cast<int>(m_uiSize);
        return iNum;
    }

    unsigned int GetSize() const { return m_uiSize; }

private:
    explicit CRingBuffer(unsigned int uiSize)
        : m_uiSize(static_cast<unsigned int>(kxoUtilInt2PowTwo(static_cast<int>(uiSize)))), m_uiTmpIndex(0),
          m_uiMask(m_uiSize - 1), m_uiReadPos(0), m_uiWritePos(0), m_ptBuffer(nullptr)
    {
    }

    ~CRingBuffer() { kxoAllocator::free(m_ptBuffer); }

    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    int Init()
    {
        m_ptBuffer = kxoAllocator::malloc<T>(static_cast<int>(m_uiSize), kxoAlloc::kAlign8);
        if (!m_ptBuffer)
            return kxoVecLibMemError;
        Reset();
        return kxoVecLibNoError;
    }

    unsigned int m_uiSize;     // capacity, a power of two
    unsigned int m_uiTmpIndex; // position at which the last transfer started
    unsigned int m_uiMask;     // m_uiSize - 1
    unsigned int m_uiReadPos;
    unsigned int m_uiWritePos;
    T* m_ptBuffer;
};
