#include "ControllableLib/type/LockFreeParameterFifo.h"

#include "ControllableLib/ControllableAPI.h"
#include "ControllableLib/core/Precondition.h"

namespace kxoControllableLib
{
using kxoControllableAPI::Parameter;

LockFreeParameterFifo::LockFreeParameterFifo(int capacity)
    : m_uiCapacity((size_t)juce::jmax(2, capacity)), m_slots(new Slot[m_uiCapacity])
{
    KXO_PRECONDITION(juce::isPowerOfTwo(capacity));
    for (size_t i = 0; i < m_uiCapacity; ++i)
    {
        m_slots[i].sequence.store(i, std::memory_order_relaxed);
        m_slots[i].parameter.store(nullptr, std::memory_order_relaxed);
    }
}

LockFreeParameterFifo::~LockFreeParameterFifo() = default;

bool LockFreeParameterFifo::push(Parameter* parameter)
{
    size_t position = m_uiWritePosition.load(std::memory_order_relaxed);
    for (;;)
    {
        // As a juce::AbstractFifo of the same size: one slot stays free.
        const auto used = (std::ptrdiff_t)(position - m_uiReadPosition.load(std::memory_order_acquire));
        if (used < 0)
        {
            position = m_uiWritePosition.load(std::memory_order_relaxed); // read long ago: stale
            continue;
        }
        if (used >= (std::ptrdiff_t)m_uiCapacity - 1)
        {
            if (m_iOverruns.fetch_add(1, std::memory_order_relaxed) == 0)
                m_iFreeSpaceAtOverrun.store(juce::jmax(0, (int)(m_uiCapacity - 1 - used)),
                                            std::memory_order_relaxed);
            return false;
        }
        Slot& slot = m_slots[position & (m_uiCapacity - 1)];
        const size_t sequence = slot.sequence.load(std::memory_order_acquire);
        if (sequence == position)
        {
            if (m_uiWritePosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                if (parameter != nullptr)
                    parameter->incReferenceCount();
                slot.parameter.store(parameter, std::memory_order_relaxed);
                slot.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
            // position now holds the current write position: try again there.
        }
        else
        {
            // Another writer claimed this position meanwhile, or the reader has not yet
            // freed the slot of the previous lap (then the check above finds it full).
            position = m_uiWritePosition.load(std::memory_order_relaxed);
        }
    }
}

bool LockFreeParameterFifo::pop(kxoControllableAPI::ParameterPtr& out)
{
    const size_t position = m_uiReadPosition.load(std::memory_order_relaxed);
    Slot& slot = m_slots[position & (m_uiCapacity - 1)];
    if (slot.sequence.load(std::memory_order_acquire) != position + 1)
        return false; // empty, or the writer of this slot has not finished yet
    auto* parameter = slot.parameter.exchange(nullptr, std::memory_order_acq_rel);
    slot.sequence.store(position + m_uiCapacity, std::memory_order_release);
    m_uiReadPosition.store(position + 1, std::memory_order_release);
    out = parameter;
    if (parameter != nullptr)
        parameter->decReferenceCountWithoutDeleting(); // out holds it now
    return true;
}

void LockFreeParameterFifo::clear()
{
    // A slot's parameter is non-null exactly while its entry holds a reference; whoever takes it
    // (this or pop) releases it. A writer that publishes during the scan counts as later.
    for (size_t i = 0; i < m_uiCapacity; ++i)
        if (auto* parameter = m_slots[i].parameter.exchange(nullptr, std::memory_order_acq_rel))
            parameter->decReferenceCount();
}

int LockFreeParameterFifo::takeOverruns(int& freeSpaceAtOverrun)
{
    freeSpaceAtOverrun = m_iFreeSpaceAtOverrun.load(std::memory_order_relaxed);
    return m_iOverruns.exchange(0, std::memory_order_relaxed);
}

int LockFreeParameterFifo::getNumReady() const
{
    const size_t read = m_uiReadPosition.load(std::memory_order_acquire);
    const size_t write = m_uiWritePosition.load(std::memory_order_acquire);
    return (int)(write - read);
}
} // namespace kxoControllableLib
