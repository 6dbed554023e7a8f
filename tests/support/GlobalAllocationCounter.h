#pragma once
// Counts the calls of the global operator new in a test program, so that a test can show that a
// real-time path allocates nothing. Add GlobalAllocationCounter.cpp to the test program's sources:
// it replaces every non-aligned form of operator new and delete with counted malloc/free pairs.

namespace ryvtest
{
/** Calls of the global operator new (every form) in this program so far. Any thread. */
long numOfGlobalAllocations();
/** While set, every global operator new fails (the throwing forms throw std::bad_alloc, the
    nothrow forms return null), so that a test can show how a path reports a failed allocation. */
void setGlobalAllocationsFail(bool bFail);
} // namespace ryvtest
