// Forwarding and delegation: dispatching controllables, delegating parameters,
// forwarding values and lists, views and shortcut values.
#include "ParameterTestSupport.h"

namespace ctrltest
{
namespace
{
class Forwarding : public ParameterTest
{
};

using ControllableRef = juce::ReferenceCountedObjectPtr<BasicControllable>;

/** A stage of a chain: a controllable with float parameters of the given names. */
ControllableRef makeStage(std::initializer_list<const char*> names, double value)
{
    ControllableRef stage = new BasicControllable();
    for (auto* name : names)
        stage->addParameter(ParameterType::FLOAT->createParameter(name), false)->getValue()->setFloat(value);
    return stage;
}

class ListProvider : public TargetProvider
{
public:
    // Returns the current list on every call, so a test can add stages between calls.
    juce::ReferenceCountedArray<Controllable> getTargets() override { return targets; }
    juce::ReferenceCountedArray<Controllable> targets;
};

TEST_F(Forwarding, FirstStageWinsAndTheListIsFixedAfterTheFirstCall)
{
    juce::ReferenceCountedObjectPtr<ListProvider> provider = new ListProvider();
    juce::ReferenceCountedObjectPtr<DispatchingControllable> chain =
        new DispatchingControllable(provider.get(), new ForwardToFirstStrategy());
    EXPECT_EQ(0, chain->getParameters().size()); // no stage yet: nothing built, tried again later

    auto first = makeStage({"gain", "pan"}, 1.0);
    auto second = makeStage({"gain", "rate"}, 2.0);
    provider->targets.add(first.get());
    provider->targets.add(second.get());

    // The exposed names are the union of the stages' names in first-seen order: gain and pan from
    // the first stage, then rate from the second, with gain listed once.
    auto& exposed = chain->getParameters();
    ASSERT_EQ(3, exposed.size());
    EXPECT_EQ(juce::String("gain"), exposed[0]->getName());
    EXPECT_EQ(juce::String("pan"), exposed[1]->getName());
    EXPECT_EQ(juce::String("rate"), exposed[2]->getName());
    EXPECT_EQ(1.0, chain->getParameter("gain")->getValue()->getFloat());

    // Under forward-to-first, a write to gain reaches only the first stage, and the second keeps
    // 2.0.
    chain->getParameter("gain")->getValue()->setFloat(0.5);
    EXPECT_EQ(0.5, first->getParameter("gain")->getValue()->getFloat());
    EXPECT_EQ(2.0, second->getParameter("gain")->getValue()->getFloat());

    // The list was built on the earlier call, so a stage added later is neither counted nor found.
    provider->targets.add(makeStage({"late"}, 0.0).get());
    EXPECT_EQ(3, chain->getParameters().size());
    EXPECT_EQ(nullptr, chain->getParameter("late"));

    // rate exists only on the second stage, so its decorator targets that stage's parameter.
    auto* decorator = dynamic_cast<DelegatingParameter*>(chain->getParameter("rate"));
    ASSERT_NE(nullptr, decorator);
    EXPECT_EQ(second->getParameter("rate"), decorator->getTarget());
}

TEST_F(Forwarding, ForwardToLastAndMultiTargetDecorators)
{
    class ToLast : public AbstractForwardingStrategy
    {
    public:
        // Every name goes to the last stage, so gain reads the second stage's 2.0.
        int decideActionFor(juce::String) override { return FORWARD_TO_LAST; }
    };
    auto first = makeStage({"gain"}, 1.0);
    auto second = makeStage({"gain"}, 2.0);
    juce::ReferenceCountedObjectPtr<ListProvider> provider = new ListProvider();
    provider->targets.add(first.get());
    provider->targets.add(second.get());
    juce::ReferenceCountedObjectPtr<DispatchingControllable> chain = new DispatchingControllable();
    chain->setForwardingStrategy(new ToLast());
    chain->setTargetProvider(provider.get(), false);
    EXPECT_EQ(2.0, chain->getParameter("gain")->getValue()->getFloat());

    juce::ReferenceCountedObjectPtr<ToLast> strategy = new ToLast();
    // A decorator built over the whole target list writes to every stage: 7.0 reaches both.
    ParameterPtr both =
        strategy->createDecorator(ParameterPtr(first->getParameter("gain")), provider->targets);
    both->getValue()->setFloat(7.0);
    EXPECT_EQ(7.0, first->getParameter("gain")->getValue()->getFloat());
    EXPECT_EQ(7.0, second->getParameter("gain")->getValue()->getFloat());
}

TEST_F(Forwarding, DelegatingParameterShowsTargetValuesWithItsOwnDescription)
{
    ParameterDefPtr target = makeFloat("gain");
    target->setDescription("Gain of the stage");
    target->setTransient(true);
    target->getMinValue()->setFloat(0.0);
    target->getMaxValue()->setFloat(2.0);
    target->getChoices()->addFloat(1.0);
    target->getValue()->setFloat(1.0);

    ParameterPtr delegating = new DelegatingParameter("gain", target.get());
    // The description is the delegating parameter's own (empty), while transient state, values,
    // limits, choices and type come from the target.
    EXPECT_EQ(juce::String(""), delegating->getDescription());
    EXPECT_TRUE(delegating->isTransient());
    EXPECT_EQ(1.0, delegating->getValue()->getFloat());
    EXPECT_EQ(2.0, delegating->getMaxValue()->getFloat());
    EXPECT_EQ(1, delegating->getChoices()->getSize());
    EXPECT_EQ(target->getType(), delegating->getType());

    // setConverter, setModifier and replaceValue are each refused with one precondition failure,
    // and the target keeps 1.0.
    const int failuresBefore = getPreconditionFailureCount();
    auto* definition = dynamic_cast<ParameterDef*>(delegating.get());
    definition->setConverter(new DefaultValueConverter());
    definition->setModifier(nullptr);
    delegating->replaceValue(delegating->getValue(), target->getDefaultValue());
    EXPECT_EQ(failuresBefore + 3, getPreconditionFailureCount());
    EXPECT_EQ(1.0, target->getValue()->getFloat());
}

TEST_F(Forwarding, TargetChangeOnAnotherThreadIsReannouncedOnTheMessageThread)
{
    ParameterDefPtr target = makeFloat("gain");
    juce::ReferenceCountedObjectPtr<DelegatingParameter> delegating =
        new DelegatingParameter("exposed", target.get());
    CountingListener listener;
    delegating->addChangeListener(&listener, false);

    // A change made on another thread reaches the asynchronous listener only once the message loop
    // runs, on the message thread, with the delegating parameter as the sender.
    runOnOtherThread([&] { target->getValue()->setFloat(0.75); });
    EXPECT_EQ(0, listener.calls);
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return listener.calls == 1; }, 1000));
    EXPECT_TRUE(listener.onMessageThread);
    EXPECT_EQ(delegating.get(), listener.lastParameter);

    ParameterDefPtr other = makeFloat("other");
    // After retargeting, the old target's changes are no longer passed on; the new target's change
    // made on this thread arrives without pumping, so the count rises from 1 to 2.
    delegating->updateTarget(other.get());
    target->getValue()->setFloat(0.1);
    other->getValue()->setFloat(0.2);
    EXPECT_EQ(2, listener.calls);
    EXPECT_EQ(0.2, delegating->getValue()->getFloat());
    delegating->removeChangeListener(&listener, false);
}

TEST_F(Forwarding, ForwardingValueClampsByOwnerThenByTarget)
{
    struct Case
    {
        double ownerMax, targetMax, written, inTarget;
    };
    // The owner's maximum clamps first and then the target's: writing 3 gives 2 in the first case
    // and 1.5 in the second, while an in-range 1 passes unchanged.
    for (auto c : {Case{2.0, 10.0, 3.0, 2.0}, {2.0, 1.5, 3.0, 1.5}, {2.0, 10.0, 1.0, 1.0}})
    {
        ParameterDefPtr owner = makeFloat("owner");
        ParameterDefPtr target = makeFloat("target");
        owner->getMaxValue()->setFloat(c.ownerMax);
        target->getMaxValue()->setFloat(c.targetMax);
        owner->replaceValue(owner->getValue(),
                            new ForwardingFloatParameterValue(owner.get(), target->getValue()));

        // setFloat reports success even when the value was clamped.
        EXPECT_EQ(0, owner->getValue()->setFloat(c.written));
        EXPECT_EQ(c.inTarget, target->getValue()->getFloat());
        EXPECT_EQ(c.inTarget, owner->getValue()->getFloat());
    }
}

TEST_F(Forwarding, ViewsReadAndWriteTheirSource)
{
    ParameterDefPtr source = makeFloat("seconds");
    source->getMinValue()->setFloat(0.0);
    source->getMaxValue()->setFloat(10.0);
    source->getValue()->setFloat(2.6);

    ParameterPtr view = source->createView("secondsView", nullptr);
    EXPECT_EQ(2.6, view->getValue()->getFloat());
    EXPECT_EQ(10.0, view->getMaxValue()->getFloat());
    view->getValue()->setFloat(4.0);
    EXPECT_EQ(4.0, source->getValue()->getFloat());
    view->getValue()->setFloat(40.0); // clamped by the view's (forwarded) maximum
    EXPECT_EQ(10.0, source->getValue()->getFloat());

    CountingListener listener;
    view->addChangeListener(&listener, false);
    // The source change is relayed to the view's listener and the view reads 3.0.
    source->getValue()->setFloat(3.0);
    EXPECT_GE(listener.calls, 1);
    EXPECT_EQ(3.0, view->getValue()->getFloat());
    view->removeChangeListener(&listener, false);

    ParameterPtr asInt = source->createView("rounded", ParameterType::INT.get());
    source->getValue()->setFloat(2.6);
    // An int view rounds 2.6 to 3, and writing 7 through it stores 7.0 in the source; a string
    // view shows that as "7".
    EXPECT_EQ(3, asInt->getValue()->getInt());
    asInt->getValue()->setInt(7);
    EXPECT_EQ(7.0, source->getValue()->getFloat());
    ParameterPtr asText = source->createView("text", ParameterType::STRING.get());
    EXPECT_EQ(juce::String("7"), asText->getValue()->getString());

    ParameterPtr copy = source->createCopy("copy");
    // A copy is independent: writing it leaves the source at 7.0.
    copy->getValue()->setFloat(1.0);
    EXPECT_EQ(7.0, source->getValue()->getFloat());

    const int failuresBefore = getPreconditionFailureCount();
    class OddType : public ParameterTypeFloat
    {
    public:
        // This type claims float in its base constructor but clears m_bIsFloat, so creating a view
        // of it counts a precondition failure and writes through that view never reach the source.
        OddType() : ParameterTypeFloat(false) { m_bIsFloat = false; }
    };
    juce::ReferenceCountedObjectPtr<OddType> odd = new OddType();
    // The type's timer is started before use and stopped only after its last parameter has been
    // released.
    odd->initTimer();
    ParameterPtr plain = source->createView("odd", odd.get());
    EXPECT_GT(getPreconditionFailureCount(), failuresBefore);
    plain->getValue()->setFloat(1.0);
    EXPECT_EQ(7.0, source->getValue()->getFloat());
    plain = nullptr;
    odd->stopTimer();
}

TEST_F(Forwarding, ShortcutValueReadsThroughAForwardingChain)
{
    ParameterDefPtr storage = makeFloat("linear");
    storage->setModifier(new LogarithmicValueModifier(10.0, 20.0, 1.0));
    ParameterDefPtr middle = makeFloat("middle");
    ParameterDefPtr front = makeFloat("front");
    middle->replaceValue(middle->getValue(),
                         new ForwardingFloatParameterValue(middle.get(), storage->getValue()));
    front->replaceValue(front->getValue(),
                        new ForwardingFloatParameterValue(front.get(), middle->getValue()));

    storage->getValue()->setFloat(-6.0);
    FloatShortcutValue shortcut;
    // The shortcut follows both forwarding values down to the storage parameter, and reads through
    // its modifier, giving -6 dB.
    shortcut.updateTarget(front->getValue());
    EXPECT_EQ(storage.get(), shortcut.getParameter());
    EXPECT_NEAR(-6.0, shortcut.get(), 1e-9);
    EXPECT_NEAR(-6.0, front->getValue()->getFloat(), 1e-9);

    CountingListener listener;
    storage->addChangeListener(&listener, true);
    // The raw storage becomes 10^(-12/20), about 0.2512, announced once; writing the same value
    // again announces nothing.
    shortcut.set(-12.0, true);
    EXPECT_NEAR(std::pow(10.0, -12.0 / 20.0),
                *dynamic_cast<FloatParameterValue*>(storage->getValue())->getRawValuePtr(), 1e-12);
    EXPECT_EQ(1, listener.calls);
    shortcut.set(-12.0, true);
    EXPECT_EQ(1, listener.calls);
    storage->removeChangeListener(&listener, true);

    IntShortcutValue unbound;
    // A shortcut with no target reads 0.
    EXPECT_EQ(0, unbound.get());
}

class SwitchingProvider : public DynamicValueProvider<Controllable*>
{
public:
    // Only reading is provided; the test switches targets by changing current.
    int getValue(ParameterValue*, Controllable** out) override
    {
        *out = current;
        return 0;
    }
    Controllable* current = nullptr;
};

TEST_F(Forwarding, DynamicDelegatingParameterFollowsItsProvider)
{
    auto a = makeStage({"gain"}, 1.0);
    auto b = makeStage({"gain"}, 2.0);
    SwitchingProvider provider;
    provider.current = a.get();
    ParameterDefPtr trigger = ParameterType::INT->createParameter("selected");

    juce::ReferenceCountedObjectPtr<DynamicDelegatingParameter> dynamic =
        new DynamicDelegatingParameter("gain", "gain", &provider, trigger.get());
    EXPECT_TRUE(dynamic->isTransient());
    // The parameter looks up "gain" in the provider's current controllable and reports itself as
    // transient.
    EXPECT_EQ(1.0, dynamic->getValue()->getFloat());

    CountingListener listener;
    dynamic->addChangeListener(&listener, false);
    provider.current = b.get();
    trigger->getValue()->setInt(1); // the trigger makes it look up again and re-announce
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(2.0, dynamic->getValue()->getFloat());
    // Changes on the former target are no longer relayed, while the new target's change counts as
    // the second call.
    a->getParameter("gain")->getValue()->setFloat(5.0); // no longer the target
    EXPECT_EQ(1, listener.calls);
    b->getParameter("gain")->getValue()->setFloat(6.0);
    EXPECT_EQ(2, listener.calls);

    provider.current = nullptr;
    // getTarget consults the provider directly, so it is null right away without a trigger change.
    EXPECT_EQ(nullptr, dynamic->getTarget());
    dynamic->removeChangeListener(&listener, false);
}

TEST_F(Forwarding, ForwardingControllableListsAndChangeListeners)
{
    juce::ReferenceCountedObjectPtr<ForwardingControllable> adapter = new ForwardingControllable();
    EXPECT_EQ(0, adapter->getParameters().size());
    auto stage = makeStage({"gain", "pan"}, 0.0);
    adapter->setTarget(stage.get());
    EXPECT_EQ(2, adapter->getParameters().size());
    // The adapter exposes the target's own parameter objects, not copies.
    EXPECT_EQ(stage->getParameter("pan"), adapter->getParameter("pan"));

    ParameterDefPtr source = ParameterType::MULTI_FLOAT->createParameter("source");
    ParameterDefPtr destination = ParameterType::MULTI_FLOAT->createParameter("destination");
    source->getValueList()->addFloat(1.0);
    source->getValueList()->addFloat(2.0);
    destination->replaceValueList(destination->getValueList(),
                                  new ForwardingValueList(destination.get(), source->getValueList()));
    // The forwarding list reads the source's elements but reports the destination as its
    // parameter.
    auto* forwarded = destination->getValueList();
    EXPECT_EQ(2, forwarded->getSize());
    EXPECT_EQ(2.0, forwarded->getValue(1)->getFloat());
    EXPECT_EQ(destination.get(), forwarded->getParameter());

    const int failuresBefore = getPreconditionFailureCount();
    // Adding through the forwarding list is refused: addFloat returns 0 and addValue returns null,
    // each counting one precondition failure, and the source keeps its two elements.
    EXPECT_EQ(0, forwarded->addFloat(3.0));
    EXPECT_EQ(nullptr, forwarded->addValue());
    EXPECT_EQ(failuresBefore + 2, getPreconditionFailureCount());
    EXPECT_EQ(2, source->getValueList()->getSize());

    CountingListener listener;
    destination->addChangeListener(&listener, true);
    // Changing an element of the source announces once to the destination's synchronous listener.
    source->getValueList()->getValue(0)->setFloat(4.0);
    EXPECT_EQ(1, listener.calls);
    destination->removeChangeListener(&listener, true);
}
} // namespace
} // namespace ctrltest
