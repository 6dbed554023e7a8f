// The chain: block cutting at events, stage order, root-only pass-through,
// parameter exposure and ownership of wrapped stages.
#include "AudioTestSupport.h"

#include "ControllableAudio/sources/GainAudioSource.h"
#include "ControllableAudio/sources/MemoryAudioSource.h"

using namespace kxoControllableAudio;
using audiotest::CountingSource;
using audiotest::RecordingEvent;

namespace
{
// Each test starts with a chain holding only a counting root, and reads and firings log to one
// journal, so the joined journal shows their exact order.
class AudioSourceChainTest : public audiotest::ChainTest
{
protected:
    /** A chain whose root records the sizes of the reads and logs them, with
        the events logging their firing into the same journal. */
    void SetUp() override
    {
        ChainTest::SetUp();
        chain = new AudioSourceChain(audiotest::forwardToFirst(), nullptr);
        root = new CountingSource();
        // The root reports each read's length, which shows where a block was cut.
        root->onBlock = [this](int n) { journal.add("read " + juce::String(n)); };
        // The root writes its read position plus half the channel index into each sample, as the
        // pass-through test checks.
        chain->setRootSource(root, true);
        chain->prepareToPlay(512, 44100.0);
    }

    void TearDown() override
    {
        // Dropping the chain first releases its events, whose callbacks write into this fixture's
        // journal.
        chain = nullptr;
        ChainTest::TearDown();
    }

    RecordingEvent* addEvent(int priority, double time, const juce::String& name)
    {
        auto* event = new RecordingEvent(priority, time, [this, name] { journal.add("fire " + name); });
        chain->addEvent(event);
        return event;
    }

    void pull(int numSamples)
    {
        // The old contents are not kept and no reallocation happens when the block already fits,
        // since the root fills the whole block anyway.
        buffer.setSize(2, numSamples, false, false, true);
        chain->getNextAudioBlock(juce::AudioSourceChannelInfo(&buffer, 0, numSamples));
    }

    AudioSourceChainPtr chain;
    CountingSource* root = nullptr;
    juce::StringArray journal;
    juce::AudioBuffer<float> buffer;
};

TEST_F(AudioSourceChainTest, BlockIsCutAtTheEventAndTheEventFiresBetweenTheParts)
{
    addEvent(0, 100.0, "A");
    pull(512);
    // A 512-sample pull with an event at 100 reads 100 samples, fires the event, then reads the
    // remaining 412; the timeline still advances by the full 512.
    EXPECT_EQ(journal.joinIntoString(", "), "read 100, fire A, read 412");
    EXPECT_EQ(chain->getMarker(100), 512);
    EXPECT_DOUBLE_EQ(chain->getEventQueue()->getTimeline()->getCurrentTime(), 512.0);
    // The samples are contiguous across the cut.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(buffer.getSample(0, i), (float)i);
}

TEST_F(AudioSourceChainTest, EventAtOffsetZeroFiresBeforeAnySample)
{
    addEvent(0, 0.0, "A");
    pull(64);
    EXPECT_EQ(journal.joinIntoString(", "), "fire A, read 64");
}

TEST_F(AudioSourceChainTest, EventsAtTheSameSampleFireOnceInPriorityOrder)
{
    addEvent(1, 30.0, "low");
    addEvent(5, 30.0, "high");
    pull(64);
    pull(64);
    // Priority 5 fires before priority 1 at the shared sample, and the second pull reads 64 in one
    // piece, so neither event fires again.
    EXPECT_EQ(journal.joinIntoString(", "), "read 30, fire high, fire low, read 34, read 64");
}

TEST_F(AudioSourceChainTest, EventAtTheBlockEndFiresAtTheStartOfTheNextBlock)
{
    addEvent(0, 64.0, "A");
    pull(64);
    pull(64);
    // An event at 64 lies just past a block covering samples 0 to 63, so the first pull is uncut
    // and the event fires at offset 0 of the next.
    EXPECT_EQ(journal.joinIntoString(", "), "read 64, fire A, read 64");
}

TEST_F(AudioSourceChainTest, TimelineMovedBackwardsResortsAndFindsEarlierEventsAgain)
{
    addEvent(0, 100.0, "A");
    addEvent(0, 200.0, "B");
    pull(150);
    journal.clear();
    // After 150 samples A has fired and B at 200 is pending; moving back to 50 puts A 100 - 50 =
    // 50 samples ahead again.
    chain->getEventQueue()->getTimeline()->setCurrentTime(50.0);
    int offset = -1;
    auto* next = chain->getEventQueue()->getNextEvent(offset, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_DOUBLE_EQ(next->getTime(), 100.0);
    EXPECT_EQ(offset, 50);
    // This pull covers 50 to 150, so A is cut in at 50 while B at 200 stays beyond it.
    pull(100);
    EXPECT_EQ(journal.joinIntoString(", "), "read 50, fire A, read 50");
}

TEST_F(AudioSourceChainTest, DisabledAndPastEventsDoNotFire)
{
    auto* disabled = addEvent(0, 10.0, "disabled");
    disabled->setEnabled(false);
    pull(64);
    // The timeline is already at 64 when this event at 20 is added, so it lies behind and is
    // skipped rather than fired late.
    addEvent(0, 20.0, "past");
    pull(64);
    EXPECT_EQ(journal.joinIntoString(", "), "read 64, read 64");
}

TEST_F(AudioSourceChainTest, RootOnlyChainPassesTheRootUnchanged)
{
    pull(300);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(buffer.getSample(c, i), (float)i + 0.5f * (float)c);
}

/** A stage that records the first sample it sees and adds 1000 to the block. */
class AddingStage : public juce::AudioSource
{
public:
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& block) override
    {
        firstSeen.push_back(block.buffer->getSample(0, block.startSample));
        for (int c = 0; c < block.buffer->getNumChannels(); ++c)
            for (int i = 0; i < block.numSamples; ++i)
                block.buffer->getWritePointer(c, block.startSample)[i] += 1000.0f;
    }
    std::vector<float> firstSeen;
};

TEST_F(AudioSourceChainTest, EachStageSeesThePreviousStagesOutputForTheSamePositions)
{
    AddingStage first, second;
    chain->addSource(&first, false);
    chain->addSource(&second, false);
    addEvent(0, 40.0, "A");
    pull(100);
    // The cut at 40 makes each stage run twice; the first sees root values 0 and 40, the second
    // sees them plus 1000.
    EXPECT_EQ(first.firstSeen, (std::vector<float>{0.0f, 40.0f}));
    EXPECT_EQ(second.firstSeen, (std::vector<float>{1000.0f, 1040.0f}));
    // Sample 99 is the root's 99 plus 1000 from each stage: 2099.
    EXPECT_EQ(buffer.getSample(0, 99), 2099.0f);
}

TEST_F(AudioSourceChainTest, NotOwnedStagesSurviveTheChainAndOwnedOnesGoWithIt)
{
    juce::ReferenceCountedObjectPtr<GainAudioSource> kept(new GainAudioSource());
    auto* ownedGain = new GainAudioSource();
    juce::ReferenceCountedObjectPtr<GainAudioSource> watch(ownedGain);
    chain->addSource(kept.get(), false);
    chain->addSource(ownedGain, true);
    EXPECT_EQ(kept->getReferenceCount(), 2); // the caller's and the adapter's forwarding controllable
    // Releasing the chain drops its hold on the owned gain and the forwarding controllable on the
    // kept one.
    chain = nullptr;
    EXPECT_EQ(kept->getReferenceCount(), 1);
    EXPECT_EQ(watch->getReferenceCount(), 1); // only the watch is left: the chain let go
}

TEST_F(AudioSourceChainTest, PlainOwnedStageIsDeletedWithTheChain)
{
    struct DeletionWatch : juce::AudioSource
    {
        explicit DeletionWatch(bool& deletedFlag) : deleted(deletedFlag) {}
        ~DeletionWatch() override { deleted = true; }
        void prepareToPlay(int, double) override {}
        void releaseResources() override {}
        void getNextAudioBlock(const juce::AudioSourceChannelInfo&) override {}
        bool& deleted;
    };
    bool ownedDeleted = false, keptDeleted = false;
    DeletionWatch kept(keptDeleted);
    // A plain AudioSource has no reference count, so an owned one is deleted by the chain; the
    // stack stage is added unowned.
    chain->addSource(new DeletionWatch(ownedDeleted), true);
    chain->addSource(&kept, false);
    chain = nullptr;
    EXPECT_TRUE(ownedDeleted);
    EXPECT_FALSE(keptDeleted);
}

TEST_F(AudioSourceChainTest, ExposesTheStagesParametersFirstOwnerWins)
{
    juce::ReferenceCountedObjectPtr<GainAudioSource> first(new GainAudioSource());
    juce::ReferenceCountedObjectPtr<GainAudioSource> second(new GainAudioSource());
    chain->addSource(first.get(), false);
    chain->addSource(second.get(), false);
    // Both stages offer "gain", and the chain's lookup resolves to the first stage added; the
    // second keeps its default 1.0.
    auto* gain = chain->getControllable()->getParameter("gain");
    ASSERT_NE(gain, nullptr);
    gain->getValue()->setFloat(0.25);
    EXPECT_DOUBLE_EQ(first->getGain()->getValue()->getFloat(), 0.25);
    EXPECT_DOUBLE_EQ(second->getGain()->getValue()->getFloat(), 1.0);
    EXPECT_NE(chain->getControllable()->getParameter("gainRamp"), nullptr);
}

TEST_F(AudioSourceChainTest, StageFindsParametersOfTheStagesBeforeIt)
{
    juce::ReferenceCountedObjectPtr<GainAudioSource> gain(new GainAudioSource());
    chain->addSource(gain.get(), false);
    struct Probe : ChainableAudioSourceProvider
    {
        juce::AudioSource* getAudioSource() override { return nullptr; }
        bool isControllable() override { return false; }
        void onInputChanged(AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override
        {
            ++changes;
        }
        int changes = 0;
    };
    ChainableAudioSourceProviderPtr probe(new Probe());
    chain->addSource(probe.get());
    // A stage added after the gain reaches the gain's own parameter object through the chain; an
    // unknown name gives null.
    EXPECT_EQ(probe->getChainedParameter("gain"), gain->getGain().get());
    EXPECT_EQ(probe->getChainedParameter("noSuchParameter"), nullptr);

    auto& counter = static_cast<Probe&>(*probe);
    // Adding the probe to the chain already counts as one input change.
    EXPECT_EQ(counter.changes, 1);
    // A null origin and a change at stage 0 reach the probe, which sits after it; a change
    // reported by the probe itself does not.
    chain->informThatInputChanged(nullptr);
    EXPECT_EQ(counter.changes, 2);
    chain->informThatInputChanged(chain->getStage(0));
    EXPECT_EQ(counter.changes, 3);
    chain->informThatInputChanged(probe.get());
    EXPECT_EQ(counter.changes, 3);
}
} // namespace
