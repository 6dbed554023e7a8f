/*
 * Each test gets a fresh BasicControllable with the type timers of every parameter type started,
 * and TearDown undoes this in a fixed order: pump the message loop, drop the controllable, then
 * stop the timers. The helpers create parameters through their type and register them on that
 * controllable, so a test works on parameters that live inside it. CountingListener lets a test
 * count change callbacks, and listenerCount reads how many listeners a parameter holds.
 */
#pragma once
// Shared fixture of the toolbox tests: type timers running, parameters made
// the way their owners make them.
#include "ControllableLib/ControllableLib.h"
#include "ControllableToolbox/ControllableToolbox.h"

#include <gtest/gtest.h>

#include "MessageLoop.h"

namespace toolboxtest
{
using namespace kxoControllableAPI;
using namespace kxoControllableLib;
using namespace kxoControllableToolbox;

class ToolboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParameterType::initTimersForAllTypes();
        controllable = new BasicControllable();
    }
    void TearDown() override
    {
        ryvtest::pumpFor(30); // let queued notifications of this test drain
        // Released only after the pump, and before the timers stop, so no step of the next test
        // meets objects left over from this one.
        controllable = nullptr;
        ParameterType::stopTimersForAllTypes();
    }

    ParameterDef* add(ParameterType* type, const juce::String& name, bool isTransient = false)
    {
        // The type builds the parameter and the controllable takes it in; the returned pointer is
        // whatever addParameter hands back.
        return controllable->addParameter(type->createParameter(name), isTransient);
    }

    ParameterDef* addFloat(const juce::String& name, double value, double minimum, double maximum)
    {
        auto* p = add(ParameterType::FLOAT.get(), name);
        // The bounds are set before the value, so the value is stored into a range that already
        // exists.
        p->getMinValue()->setFloat(minimum);
        p->getMaxValue()->setFloat(maximum);
        p->getValue()->setFloat(value);
        return p;
    }

    ParameterDef* addModeChoices(ParameterType* type, const juce::String& name, const juce::String& value)
    {
        auto* p = add(type, name);
        // Two fixed choices are added first; the value given should name one of them, such as
        // "Loop".
        p->getChoices()->addString("Loop");
        p->getChoices()->addString("Manual");
        p->getValue()->setString(value);
        return p;
    }

    // The parameter must be an AbstractParameter, since the cast result is used without a check.
    static int listenerCount(Parameter* p) { return dynamic_cast<AbstractParameter*>(p)->getListenerCount(); }

    juce::ReferenceCountedObjectPtr<BasicControllable> controllable;
};
/** Counts the callbacks it receives. */
class CountingListener : public ParameterChangeListener
{
public:
    // The changed parameter is ignored; only the number of calls is kept.
    void changeListenerCallback(ParameterPtr) override { ++calls; }
    int calls = 0;
};
} // namespace toolboxtest
