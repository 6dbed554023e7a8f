// Setting a float, int or bool value off the message thread (as the audio
// thread does) allocates nothing and posts no message: posting would allocate
// the message, and the notifications wait in the type queue instead.
#include "ParameterTestSupport.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool countAllocations = false;
std::atomic<long> countedAllocations{0};
} // namespace

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define CTRL_SANITIZER_OWNS_ALLOCATION 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define CTRL_SANITIZER_OWNS_ALLOCATION 1
#endif

#if !defined(CTRL_SANITIZER_OWNS_ALLOCATION)
// Replacements of the global allocation functions, counting on flagged threads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (countAllocations)
        ++countedAllocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop
#endif

namespace ctrltest
{
namespace
{
class RealtimeSet : public ParameterTest
{
};

/** Counts calls and allocates nothing itself. */
class QuietListener : public ParameterChangeListener
{
public:
    void changeListenerCallback(ParameterPtr) override { ++calls; }
    std::atomic<int> calls{0};
};

TEST_F(RealtimeSet, SettingFromAnotherThreadAllocatesNothing)
{
    struct Case
    {
        ParameterType* type;
        int (*set)(ParameterValue*, int);
    };
    const Case cases[] = {
        {ParameterType::FLOAT.get(), [](ParameterValue* v, int i) { return v->setFloat(i * 0.25); }},
        {ParameterType::INT.get(), [](ParameterValue* v, int i) { return v->setInt(i); }},
        {ParameterType::BOOL.get(), [](ParameterValue* v, int i) { return v->setBool((i & 1) != 0); }},
    };
    constexpr int changes = 1000;

    for (const auto& c : cases)
    {
        ParameterDefPtr p = c.type->createParameter("watched");
        p->getChoices()->addInt(1); // the choice index is recomputed on every set
        QuietListener sync, async;
        p->addChangeListener(&sync, true);
        p->addChangeListener(&async, false);
        auto& queue = dynamic_cast<ParameterTypeImpl*>(c.type)->getAsyncInformQueue();
        const int queuedBefore = queue.getNumReady();

        countedAllocations = 0;
        runOnOtherThread(
            [&]
            {
                countAllocations = true;
                for (int i = 1; i <= changes; ++i)
                    c.set(p->getValue(), i);
                countAllocations = false;
            });

        EXPECT_EQ(0, countedAllocations.load());
        EXPECT_EQ(changes, sync.calls);
        EXPECT_EQ(0, async.calls) << "no message was posted: asynchronous listeners wait for the queue";
        EXPECT_EQ(queuedBefore + changes, queue.getNumReady());
        ASSERT_TRUE(ryvtest::pumpUntil([&] { return async.calls == changes; }, 2000));
        p->removeChangeListener(&sync, true);
        p->removeChangeListener(&async, false);
    }
}

TEST_F(RealtimeSet, AllocationCounterSeesAllocations)
{
#if defined(CTRL_SANITIZER_OWNS_ALLOCATION)
    GTEST_SKIP() << "the sanitizer runtime owns the allocation functions";
#endif
    countedAllocations = 0;
    runOnOtherThread(
        []
        {
            countAllocations = true;
            static volatile std::size_t size = 3;
            std::vector<int> probe(size); // not elided: its size is unknown at compile time
            probe[0] = 1;
            countAllocations = false;
        });
    EXPECT_EQ(1, countedAllocations.load());
}
} // namespace
} // namespace ctrltest
