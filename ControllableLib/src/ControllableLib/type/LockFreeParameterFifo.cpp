#include "ControllableLib/type/LockFreeParameterFifo.h"

#include "ControllableLib/ControllableAPI.h"
#include "ControllableLib/core/Precondition.h"

#include <cstdlib>
#include <new>
#include <type_traits>

namespace kxoControllableLib
{
using kxoControllableAPI::Parameter;

LockFreeParameterFifo::LockFreeParameterFifo(int capacity)
    : m_uiCapacity((size_t)juce::jmax(2, capacity)),
      m_slots(static_cast<Slot*>(std::calloc(m_uiCapacity, sizeof(Slot))))
{
    KXO_PRECONDITION(juce::isPowerOfTwo(capacity));
    static_assert(std::is_trivially_default_constructible<Slot>::value &&
                      std::is_trivially_destructible<Slot>::value,
                  "slots live in zeroed memory without construction");
    if (m_slots == nullptr)
        throw std::bad_alloc();
}

void LockFreeParameterFifo::FreeSlots::operator()(Slot* slots) const
{
    std::free(slots);
}

size_t LockFreeParameterFifo::loadSequence(size_t index, std::memory_order order) const
{
    return m_slots[index].sequenceLessIndex.load(order) + index;
}

void LockFreeParameterFifo::storeSequence(size_t index, size_t sequence, std::memory_order order)
{
    m_slots[index].sequenceLessIndex.store(sequence - index, order);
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
        const size_t index = position & (m_uiCapacity - 1);
        const size_t sequence = loadSequence(index, std::memory_order_acquire);
        if (sequence == position)
        {
            if (m_uiWritePosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                if (parameter != nullptr)
                    parameter->incReferenceCount();
                m_slots[index].parameter.store(parameter, std::memory_order_relaxed);
                storeSequence(index, position + 1, std::memory_order_release);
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
    const size_t index = position & (m_uiCapacity - 1);
    if (loadSequence(index, std::memory_order_acquire) != position + 1)
        return false; // empty, or the writer of this slot has not finished yet
    auto* parameter = m_slots[index].parameter.exchange(nullptr, std::memory_order_acq_rel);
    storeSequence(index, position + m_uiCapacity, std::memory_order_release);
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
    // Empty slots are only read, so those the queue never reached stay unmapped.
    for (size_t i = 0; i < m_uiCapacity; ++i)
        if (m_slots[i].parameter.load(std::memory_order_relaxed) != nullptr)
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
