#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"

namespace kxoControllableLib
{
/** A bounded queue of parameter pointers: many writers (serialised by a short
    writer lock, no allocation), one reader (the message thread, lock-free).
    One slot of the capacity is never used. */
class LockFreeParameterFifo
{
public:
    explicit LockFreeParameterFifo(int capacity);

    /** Any thread. Returns false, and reports the overrun on standard error,
        when the queue is full. */
    bool push(kxoControllableAPI::Parameter* parameter);
    /** Reader thread only. False when empty. Entries may be null (removed). */
    bool pop(kxoControllableAPI::Parameter*& out);
    /** Nulls every queued entry equal to @p parameter; true when one was found. */
    bool removeDanglingPointer(kxoControllableAPI::Parameter* parameter);
    /** Nulls every storage slot; queued positions stay and read as null. */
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
