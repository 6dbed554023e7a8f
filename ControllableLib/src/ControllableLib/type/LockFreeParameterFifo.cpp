#include "ControllableLib/type/LockFreeParameterFifo.h"

#include "ControllableLib/ControllableAPI.h"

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
    if (parameter != nullptr)
        parameter->incReferenceCount();
    m_storage[size1 > 0 ? start1 : start2] = parameter;
    m_fifo.finishedWrite(1);
    return true;
}

bool LockFreeParameterFifo::pop(kxoControllableAPI::ParameterPtr& out)
{
    int start1, size1, start2, size2;
    m_fifo.prepareToRead(1, start1, size1, start2, size2);
    if (size1 + size2 == 0)
        return false;
    auto*& slot = m_storage[size1 > 0 ? start1 : start2];
    auto* parameter = slot;
    slot = nullptr;
    m_fifo.finishedRead(1);
    out = parameter;
    if (parameter != nullptr)
        parameter->decReferenceCountWithoutDeleting(); // out holds it now
    return true;
}

void LockFreeParameterFifo::clear()
{
    juce::Array<kxoControllableAPI::Parameter*> released;
    {
        const juce::ScopedLock sl(m_writerLock);
        for (int i = 0; i < m_fifo.getTotalSize(); ++i)
            if (auto* parameter = m_storage[i])
            {
                released.add(parameter);
                m_storage[i] = nullptr;
            }
    }
    // Outside the lock: a release may destroy a parameter.
    for (auto* parameter : released)
        parameter->decReferenceCount();
}
} // namespace kxoControllableLib
