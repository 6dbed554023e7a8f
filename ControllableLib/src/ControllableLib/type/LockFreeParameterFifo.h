#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"

namespace kxoControllableLib
{
/** A bounded queue of parameters: many writers (serialised by a short writer
    lock, no allocation), one reader (the message thread, lock-free). One slot
    of the capacity is never used.

    Every queued entry holds a counted reference to its parameter, taken by
    push (an atomic increment, real-time safe) and handed to the reader by pop.
    So a parameter cannot be destroyed while it waits here, and one whose other
    holders have let go is destroyed by the reader, on the message thread. */
class LockFreeParameterFifo
{
public:
    explicit LockFreeParameterFifo(int capacity);

    /** Any thread. Returns false, and reports the overrun on standard error,
        when the queue is full. */
    bool push(kxoControllableAPI::Parameter* parameter);
    /** Reader thread only. False when empty. Entries may be null (cleared);
        @p out takes over the entry's reference. */
    bool pop(kxoControllableAPI::ParameterPtr& out);
    /** Nulls every storage slot, releasing the references; queued positions
        stay and read as null. Not on the audio thread. */
    void clear();

    int getNumReady() const { return m_fifo.getNumReady(); }
    int getFreeSpace() const { return m_fifo.getFreeSpace(); }
    int getTotalSize() const { return m_fifo.getTotalSize(); }

private:
    juce::CriticalSection m_writerLock;
    juce::AbstractFifo m_fifo;
    juce::HeapBlock<kxoControllableAPI::Parameter*> m_storage;

    JUCE_DECLARE_NON_COPYABLE(LockFreeParameterFifo)
};
} // namespace kxoControllableLib
