// Setting a float, int or bool value off the message thread (as the audio
// thread does) allocates nothing and posts no message: posting would allocate
// the message, and the notifications wait in the type queue instead.
#include "ParameterTestSupport.h"

#include <cstdlib>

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

#if !defined(CTRL_SANITIZER_OWNS_ALLOCATION) && defined(__GLIBC__)
#define CTRL_COUNTS_ALLOCATIONS 1
// The C allocation functions of this program, counting on flagged threads and handing on to the C
// library's own. operator new allocates through malloc, and JUCE's containers call malloc, realloc
// and calloc directly, so every heap allocation passes here.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* memory, std::size_t size);

    void* malloc(std::size_t size)
    {
        if (countAllocations)
            ++countedAllocations;
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        if (countAllocations)
            ++countedAllocations;
        return __libc_calloc(count, size);
    }

    void* realloc(void* memory, std::size_t size)
    {
        if (countAllocations)
            ++countedAllocations;
        return __libc_realloc(memory, size);
    }
}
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

#if defined(CTRL_COUNTS_ALLOCATIONS)
        EXPECT_EQ(0, countedAllocations.load());
#endif
        EXPECT_EQ(changes, sync.calls);
        EXPECT_EQ(0, async.calls) << "no message was posted: asynchronous listeners wait for the queue";
        EXPECT_EQ(queuedBefore + changes, queue.getNumReady());
        ASSERT_TRUE(ryvtest::pumpUntil([&] { return async.calls == changes; }, 2000));
        p->removeChangeListener(&sync, true);
        p->removeChangeListener(&async, false);
    }
#if !defined(CTRL_COUNTS_ALLOCATIONS)
    GTEST_SKIP() << "allocations not counted: the sanitizer runtime owns the allocation functions";
#endif
}

TEST_F(RealtimeSet, AllocationCounterSeesEveryWayToAllocate)
{
#if !defined(CTRL_COUNTS_ALLOCATIONS)
    GTEST_SKIP() << "skipped: the sanitizer runtime owns the allocation functions";
#else
    static volatile std::size_t size = 3; // not elided: unknown at compile time
    struct Case
    {
        const char* what;
        void (*allocate)();
    };
    const Case cases[] = {
        {"operator new", [] { std::vector<int> probe(size); }},
        {"malloc", [] { std::free(std::malloc(size)); }},
        {"calloc", [] { std::free(std::calloc(size, 8)); }},
        {"realloc", [] { std::free(std::realloc(nullptr, size)); }},
        {"juce::Array",
         []
         {
             juce::Array<int> probe;
             probe.add((int)size);
         }},
        {"juce::HeapBlock", [] { juce::HeapBlock<float> probe(size, true); }},
    };
    for (const auto& c : cases)
    {
        countedAllocations = 0;
        runOnOtherThread(
            [&]
            {
                countAllocations = true;
                c.allocate();
                countAllocations = false;
            });
        EXPECT_GE(countedAllocations.load(), 1) << c.what;
    }
#endif
}
} // namespace
} // namespace ctrltest
