#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"

#include <atomic>
#include <memory>

namespace kxoControllableLib
{
/** A bounded queue of parameters: many writers, one reader (the message
    thread). Writers never wait and never lock: a writer claims a slot with a
    compare-and-swap on the write position and publishes it through the slot's
    sequence number, so a set on the audio thread never blocks on the reader or
    on another writer. One slot of the capacity is never used.

    Every queued entry holds a counted reference to its parameter, taken by
    push (an atomic increment, real-time safe) and handed to the reader by pop.
    So a parameter cannot be destroyed while it waits here, and one whose other
    holders have let go is destroyed by the reader, on the message thread.

    A push into a full queue loses that notification; it is only counted
    (atomically), and the reader reports the count (takeOverruns). */
class LockFreeParameterFifo
{
public:
    /** @p capacity must be a power of two. */
    explicit LockFreeParameterFifo(int capacity);
    ~LockFreeParameterFifo();

    /** Any thread; wait-free apart from retries when writers collide, no
        allocation, no output. False (and counted) when the queue is full. */
    bool push(kxoControllableAPI::Parameter* parameter);
    /** Reader thread only. False when empty (or when the oldest entry is still
        being written). Entries may be null (cleared); @p out takes over the
        entry's reference. */
    bool pop(kxoControllableAPI::ParameterPtr& out);
    /** Nulls every queued entry, releasing the references; queued positions
        stay and read as null. Not on the audio thread. */
    void clear();

    /** Pushes lost to a full queue since the last call, and the free space
        when the first of them was lost; resets the count. */
    int takeOverruns(int& freeSpaceAtOverrun);

    int getNumReady() const;
    int getTotalSize() const { return (int)m_uiCapacity; }

private:
    // A slot's sequence number is its position, position + 1 once written and position +
    // capacity once read. It is stored less the slot's index, so a fresh slot is all zero bytes:
    // the slots come zeroed from the system and cost no memory until the queue reaches them
    // (every parameter type has a large queue, and most programs set few parameters).
    struct Slot
    {
        std::atomic<size_t> sequenceLessIndex;
        std::atomic<kxoControllableAPI::Parameter*> parameter;
    };
    struct FreeSlots
    {
        void operator()(Slot* slots) const;
    };
    size_t loadSequence(size_t index, std::memory_order order) const;
    void storeSequence(size_t index, size_t sequence, std::memory_order order);

    const size_t m_uiCapacity;
    std::unique_ptr<Slot[], FreeSlots> m_slots;
    alignas(64) std::atomic<size_t> m_uiWritePosition{0};
    alignas(64) std::atomic<size_t> m_uiReadPosition{0};
    alignas(64) std::atomic<int> m_iOverruns{0};
    std::atomic<int> m_iFreeSpaceAtOverrun{0};

    JUCE_DECLARE_NON_COPYABLE(LockFreeParameterFifo)
};
} // namespace kxoControllableLib
