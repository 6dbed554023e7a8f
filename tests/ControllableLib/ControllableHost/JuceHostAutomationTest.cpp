// Automation handles of the parameter framework driving a juce::AudioProcessor host.
#include "ControllableHost/JuceHostAutomation.h"
#include "ControllableLib/convert/HostAutomation.h"
#include "ParameterTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ctrltest
{
namespace
{
// Each test here runs with the JUCE host-automation backend installed, so enableAutomation talks
// to a real juce::AudioProcessor; one test removes the backend again to check what happens without
// it.
class HostAutomationTest : public ParameterTest
{
protected:
    void SetUp() override
    {
        ParameterTest::SetUp();
        // Installed only after the base fixture's set-up has finished.
        kxoControllableHost::useJuceHostAutomation();
    }
};

/** The smallest host: a processor with one automatable parameter. */
class HostProcessor : public juce::AudioProcessor
{
public:
    HostProcessor()
    {
        // The processor owns the added parameter, and hostParameter only points at it; it is the
        // host's only parameter, so index 0 is the only valid index in these tests.
        addParameter(hostParameter = new juce::AudioParameterFloat({"p", 1}, "p", 0.0f, 1.0f, 0.0f));
    }
    const juce::String getName() const override { return "host"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    juce::AudioParameterFloat* hostParameter = nullptr;
};

/** Records gestures and host notifications. */
class HostListener : public juce::AudioProcessorListener
{
public:
    // The host reports a normalized 0..1 value, so the starting -1 shows that no notification
    // arrived.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float newValue) override
    {
        lastValue = newValue;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begin and end both count, so one complete gesture adds 2.
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++gestures; }
    float lastValue = -1.0f;
    int gestures = 0;
};

TEST_F(HostAutomationTest, HandleDrivenByAHost)
{
    HostProcessor host;
    HostListener hostListener;
    host.addListener(&hostListener);

    // A range of 0..10 makes normalized 0.5 map to 5.0 and a parameter value of 2.5 map to 0.25.
    auto p = makeFloat("gain");
    p->getMinValue()->setFloat(0.0);
    p->getMaxValue()->setFloat(10.0);
    CountingListener listener;
    p->addChangeListener(&listener, true);

    auto* handle = p->enableAutomation(&host, 0, "", nullptr);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(handle, p->getAutomationHandle());
    EXPECT_EQ(juce::String("gain"), handle->getDisplayName());
    EXPECT_EQ(p.get(), handle->getParameter());

    // 0.5 of the range 0..10 gives 5.0, and the change is announced once to the synchronous
    // listener.
    handle->setNormalizedValue(0.5f);
    EXPECT_EQ(5.0, p->getValue()->getFloat());
    EXPECT_EQ(1, listener.calls);
    handle->setNormalizedValue(0.5f); // unchanged: not announced
    EXPECT_EQ(1, listener.calls);
    handle->setNormalizedValue(1.5f / 10.0f); // the shortcut writes raw storage: no clamping on this path
    EXPECT_NEAR(1.5, p->getValue()->getFloat(), 1e-6);
    EXPECT_NEAR(0.15f, handle->getNormalizedValue(), 1e-6);

    // The host hears 2.5 as 2.5 / 10 = 0.25, framed by one begin and one end, so two gesture
    // calls.
    handle->beginParameterChangeGesture();
    handle->setValueNotifyingHost(2.5);
    handle->endParameterChangeGesture();
    EXPECT_FLOAT_EQ(0.25f, hostListener.lastValue);
    EXPECT_EQ(2, hostListener.gestures);

    auto flag = ParameterType::BOOL->createParameter("bypass");
    ParameterPtr flagHolder(flag);
    auto* flagHandle = flag->enableAutomation(&host, 0, "Bypass", nullptr);
    // For a bool parameter, 0.8 reads as true; the given display name "Bypass" replaces the
    // parameter's name.
    flagHandle->setNormalizedValue(0.8f);
    EXPECT_TRUE(flag->getValue()->getBool());
    EXPECT_EQ(juce::String("Bypass"), flagHandle->getDisplayName());

    auto steps = ParameterType::INT->createParameter("steps");
    ParameterPtr stepsHolder(steps);
    steps->getMinValue()->setInt(1);
    steps->getMaxValue()->setInt(4);
    // The choices 1, 2 and 4 span indices 0..2, so normalized 1.0 selects the last choice, 4, at
    // index 2, and reads back as 1.0.
    for (int choice : {1, 2, 4})
        steps->getChoices()->addInt(choice);
    auto* stepsHandle = steps->enableAutomation(&host, 0, "Steps", nullptr);
    stepsHandle->setNormalizedValue(1.0f);
    EXPECT_EQ(4, steps->getValue()->getInt());
    EXPECT_EQ(2, steps->getValue()->getChoiceIndex());
    EXPECT_FLOAT_EQ(1.0f, stepsHandle->getNormalizedValue());

    p->disableAutomation();
    EXPECT_EQ(nullptr, p->getAutomationHandle());
    // A second disable is counted as exactly one precondition failure.
    const int failuresBefore = getPreconditionFailureCount();
    p->disableAutomation();
    EXPECT_EQ(failuresBefore + 1, getPreconditionFailureCount());
    // Both listeners are detached before the parameter and the host leave scope.
    p->removeChangeListener(&listener, true);
    host.removeListener(&hostListener);
}

TEST_F(HostAutomationTest, WithoutHostCallsEnablingIsReportedAndTheHostHearsNothing)
{
    HostProcessor host;
    HostListener hostListener;
    host.addListener(&hostListener);
    // Removes the backend installed in SetUp, so enabling counts one precondition failure yet
    // still returns a usable handle.
    setHostAutomation(nullptr);

    auto p = makeFloat("gain");
    p->getMinValue()->setFloat(0.0);
    p->getMaxValue()->setFloat(10.0);
    const int failuresBefore = getPreconditionFailureCount();
    auto* handle = p->enableAutomation(&host, 0, "", nullptr);
    EXPECT_EQ(failuresBefore + 1, getPreconditionFailureCount());
    ASSERT_NE(nullptr, handle);

    handle->beginParameterChangeGesture();
    handle->setValueNotifyingHost(2.5);
    handle->endParameterChangeGesture();
    // lastValue keeps its -1 start value and no gestures are counted, so nothing reached the host.
    EXPECT_EQ(-1.0f, hostListener.lastValue);
    EXPECT_EQ(0, hostListener.gestures);
    handle->setNormalizedValue(0.5f); // the host's own writes still reach the parameter
    EXPECT_EQ(5.0, p->getValue()->getFloat());

    p->disableAutomation();
    host.removeListener(&hostListener);
}

TEST_F(HostAutomationTest, AnIndexTheHostLacksIsIgnored)
{
    HostProcessor host;
    HostListener hostListener;
    host.addListener(&hostListener);
    auto p = makeFloat("gain");
    p->getMinValue()->setFloat(0.0);
    p->getMaxValue()->setFloat(10.0);
    // -1, 1 and 7 all lie outside the host's single parameter; each enable still returns a handle,
    // but writes and gestures never reach the host.
    for (int index : {-1, 1, 7})
    {
        auto* handle = p->enableAutomation(&host, index, "", nullptr);
        handle->beginParameterChangeGesture();
        handle->setValueNotifyingHost(2.5);
        handle->endParameterChangeGesture();
        EXPECT_EQ(-1.0f, hostListener.lastValue) << index;
        EXPECT_EQ(0, hostListener.gestures) << index;
    }
    p->disableAutomation();
    host.removeListener(&hostListener);
}
} // namespace
} // namespace ctrltest
