#include "ControllableLib/type/LockFreeParameterFifo.h"

#include <cstdio>

namespace kxoControllableLib
{
LockFreeParameterFifo::LockFreeParameterFifo(int capacity)
    : m_fifo(capacity), m_storage((size_t)capacity, true)
{
}

bool LockFreeParameterFifo::push(kxoControllableAPI::Parameter* parameter)
{
    const juce::ScopedLock sl(m_writerLock);
    int start1, size1, start2, size2;
    m_fifo.prepareToWrite(1, start1, size1, start2, size2);
    if (size1 + size2 == 0)
    {
        std::fprintf(stderr, "overrun in LockFreeParameterFifo, freespace is %d/%d\n", m_fifo.getFreeSpace(),
                     m_fifo.getTotalSize());
        return false;
    }
    m_storage[size1 > 0 ? start1 : start2] = parameter;
    m_fifo.finishedWrite(1);
    return true;
}

bool LockFreeParameterFifo::pop(kxoControllableAPI::Parameter*& out)
{
    int start1, size1, start2, size2;
    m_fifo.prepareToRead(1, start1, size1, start2, size2);
    if (size1 + size2 == 0)
        return false;
    out = m_storage[size1 > 0 ? start1 : start2];
    m_fifo.finishedRead(1);
    return true;
}

bool LockFreeParameterFifo::removeDanglingPointer(kxoControllableAPI::Parameter* parameter)
{
    // The writer lock keeps a push that has reserved but not yet stored its slot
    // from slipping past the scan.
    const juce::ScopedLock sl(m_writerLock);
    int start1, size1, start2, size2;
    m_fifo.prepareToRead(m_fifo.getNumReady(), start1, size1, start2, size2);
    bool found = false;
    for (auto [start, size] : {std::pair{start1, size1}, std::pair{start2, size2}})
        for (int i = start; i < start + size; ++i)
            if (m_storage[i] == parameter)
            {
                m_storage[i] = nullptr;
                found = true;
            }
    return found;
}

void LockFreeParameterFifo::clear()
{
    const juce::ScopedLock sl(m_writerLock);
    std::fill(m_storage.get(), m_storage.get() + m_fifo.getTotalSize(), nullptr);
}
} // namespace kxoControllableLib
