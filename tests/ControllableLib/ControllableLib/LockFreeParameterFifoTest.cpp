// The queue's positions over many laps of a small ring, where every slot is reused: the order, the
// full and empty states and the free slot must hold on each lap, not only on the first.
#include "ControllableLib/type/LockFreeParameterFifo.h"

#include <gtest/gtest.h>

#include "ControllableLib/ControllableAPI.h"

namespace
{
using kxoControllableLib::LockFreeParameterFifo;

TEST(LockFreeParameterFifo, EveryLapOfTheRingKeepsItsOrderAndItsBounds)
{
    LockFreeParameterFifo queue(4);
    kxoControllableAPI::ParameterPtr out;
    for (int lap = 0; lap < 10; ++lap)
    {
        SCOPED_TRACE(lap);
        EXPECT_FALSE(queue.pop(out));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(queue.push(nullptr));
        EXPECT_EQ(3, queue.getNumReady());
        EXPECT_FALSE(queue.push(nullptr)); // one slot always stays free
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(queue.pop(out));
        EXPECT_EQ(0, queue.getNumReady());
        // Half a ring more, so that the laps start at every slot in turn.
        EXPECT_TRUE(queue.push(nullptr));
        EXPECT_TRUE(queue.pop(out));
    }
    int freeSpace = -1;
    EXPECT_EQ(10, queue.takeOverruns(freeSpace));
    EXPECT_EQ(0, freeSpace);
}
} // namespace
