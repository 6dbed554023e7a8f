// Value rules of parameters: conversions, clamping per role, choices, undefined
// values, lists, copies, lookups and listener bookkeeping.
#include "ParameterTestSupport.h"

namespace ctrltest
{
namespace
{
class ValueRules : public ParameterTest
{
};

TEST_F(ValueRules, DefaultConverterTable)
{
    DefaultValueConverter converter;
    struct TextToBool
    {
        const char* text;
        bool expected;
    };
    for (auto c : {TextToBool{"Yes", true},
                   {"ON", true},
                   {"1.0", true},
                   {"1", true},
                   {"true", true},
                   {"TRUE", true},
                   {"2", false},
                   {"y", false},
                   {"", false},
                   {"0", false},
                   {"off", false}})
    {
        // Starts at the opposite of the expected result, so a convert that leaves the output
        // untouched fails the check.
        bool out = !c.expected;
        // The return code is 0 even for texts that give false, such as "" or "off": an
        // unrecognised text is not an error.
        EXPECT_EQ(0, converter.convert(juce::String(c.text), &out));
        EXPECT_EQ(c.expected, out) << c.text;
    }

    // Each double with its expected bool, int and text; the bool is true only above 0.5 (0.5 gives
    // false, 0.51 true, -2.5 false).
    struct FloatCase
    {
        double value;
        bool asBool;
        int asInt;
        const char* asText;
    };
    // Ints round half away from zero (0.5 to 1, 2.5 to 3, -2.5 to -3) and saturate, so 1e10
    // becomes 2147483647; text keeps nine significant digits ("0.333333333") and switches to
    // exponent form for 1e10.
    for (auto c : {FloatCase{0.5, false, 1, "0.5"},
                   {0.51, true, 1, "0.51"},
                   {2.5, true, 3, "2.5"},
                   {-2.5, false, -3, "-2.5"},
                   {1.0 / 3.0, false, 0, "0.333333333"},
                   {1e10, true, 2147483647, "1e+10"}})
    {
        // Both start away from the expected results for the same reason as the text-to-bool loop.
        bool b = !c.asBool;
        int i = -1;
        juce::String s;
        converter.convert(c.value, &b);
        converter.convert(c.value, &i);
        converter.convert(c.value, &s);
        EXPECT_EQ(c.asBool, b) << c.value;
        EXPECT_EQ(c.asInt, i) << c.value;
        EXPECT_EQ(juce::String(c.asText), s) << c.value;
    }

    // Conversions out of int, bool and text; true becomes the text "true" and the double 1.0, and
    // int 0 becomes false.
    juce::String text;
    converter.convert(42, &text);
    EXPECT_EQ(juce::String("42"), text);
    converter.convert(true, &text);
    EXPECT_EQ(juce::String("true"), text);
    double d = 0;
    converter.convert(juce::String("1.25"), &d);
    EXPECT_EQ(1.25, d);
    converter.convert(true, &d);
    EXPECT_EQ(1.0, d);
    int i = 0;
    converter.convert(juce::String("17"), &i);
    EXPECT_EQ(17, i);
    bool b = true;
    converter.convert(0, &b);
    EXPECT_FALSE(b);
    // The undefined text is empty, which is what an undefined value later reads back as.
    EXPECT_EQ(juce::String(""), converter.getUndefinedString());
}

TEST_F(ValueRules, ValuesConvertThroughTheParameterConverter)
{
    // A bool parameter routes setString through the same converter: "ON" is stored as true and
    // read back as "true".
    ParameterDefPtr flag = ParameterType::BOOL->createParameter("flag");
    EXPECT_EQ(0, flag->getValue()->setString("ON"));
    EXPECT_TRUE(flag->getValue()->getBool());
    EXPECT_EQ(juce::String("true"), flag->getValue()->getString());
    // 0.5 is not above 0.5, so the flag turns false.
    flag->getValue()->setFloat(0.5);
    EXPECT_FALSE(flag->getValue()->getBool());

    ParameterDefPtr count = ParameterType::INT->createParameter("count");
    // An int parameter stores 2.5 as 3 by the rounding shown in the converter table.
    count->getValue()->setFloat(2.5);
    EXPECT_EQ(3, count->getValue()->getInt());
    count->getValue()->setString("12");
    EXPECT_EQ(12.0, count->getValue()->getFloat());
}

// Each case writes one value of a fresh parameter and checks what was stored.
TEST_F(ValueRules, ClampingPerRole)
{
    struct Case
    {
        ParameterValueRole role;
        double input;
        double stored;
    };
    // Minimum 0 and maximum 2; the limits themselves are never clamped.
    for (auto c : {Case{ROLE_VALUE, 3.0, 2.0},
                   {ROLE_VALUE, -1.0, 0.0},
                   {ROLE_VALUE, 1.5, 1.5},
                   {ROLE_DEFAULT, 3.0, 2.0},
                   {ROLE_LIST_ENTRY, -4.0, 0.0},
                   {ROLE_CHOICE, 9.0, 2.0},
                   {ROLE_MIN, 5.0, 5.0},
                   {ROLE_MAX, -3.0, -3.0}})
    {
        // A new parameter per case keeps a clamp or a list entry of one case out of the next.
        ParameterDefPtr p = makeFloat("gain");
        // The limits are set before the target is written so the target is clamped to 0..2.
        p->getMinValue()->setFloat(0.0);
        p->getMaxValue()->setFloat(2.0);
        ParameterValue* target = nullptr;
        switch (c.role)
        {
        case ROLE_VALUE:
            target = p->getValue();
            break;
        case ROLE_DEFAULT:
            target = p->getDefaultValue();
            break;
        case ROLE_MIN:
            target = p->getMinValue();
            break;
        case ROLE_MAX:
            target = p->getMaxValue();
            break;
        case ROLE_LIST_ENTRY:
            // addValue appends a new entry to the list and returns it, so list entries and choices
            // are clamped like the value.
            target = p->getValueList()->addValue();
            break;
        case ROLE_CHOICE:
            target = p->getChoices()->addValue();
            break;
        }
        // A clamped write still returns 0: 3.0 stored as 2.0 is not a failure.
        EXPECT_EQ(0, target->setFloat(c.input));
        EXPECT_EQ(c.stored, target->getFloat()) << "role " << c.role << " input " << c.input;
    }

    // The int path clamps too, also when the value arrives as text: 20 becomes 8 and "-3" becomes
    // 1.
    ParameterDefPtr steps = ParameterType::INT->createParameter("steps");
    steps->getMinValue()->setInt(1);
    steps->getMaxValue()->setInt(8);
    steps->getValue()->setInt(20);
    EXPECT_EQ(8, steps->getValue()->getInt());
    steps->getValue()->setString("-3");
    EXPECT_EQ(1, steps->getValue()->getInt());
}

TEST_F(ValueRules, StringsAreClampedInEveryRole)
{
    // Unlike floats, text limits are clamped against each other, and comparison is by text order.
    ParameterDefPtr p = ParameterType::STRING->createParameter("mode");
    p->getMinValue()->setString("b");
    p->getMaxValue()->setString("a"); // below the minimum: becomes the minimum
    EXPECT_EQ(juce::String("b"), p->getMaxValue()->getString());
    p->getMaxValue()->setString("m");
    // With limits "b" and "m", "a" becomes "b", "z" becomes "m" and "dog" lies between and stays.
    p->getValue()->setString("a");
    EXPECT_EQ(juce::String("b"), p->getValue()->getString());
    p->getValue()->setString("z");
    EXPECT_EQ(juce::String("m"), p->getValue()->getString());
    p->getValue()->setString("dog");
    EXPECT_EQ(juce::String("dog"), p->getValue()->getString());
    // "a" is below the maximum "m", so the minimum accepts it although it was "b".
    p->getMinValue()->setString("a"); // a limit can be moved past its old self
    EXPECT_EQ(juce::String("a"), p->getMinValue()->getString());
}

TEST_F(ValueRules, ChoiceIndex)
{
    // The choice index is the position of the value among the choices, or -1 when it matches none.
    ParameterDefPtr p = makeFloat("rate");
    p->getChoices()->addFloat(0.5);
    p->getChoices()->addFloat(1.0);
    // 0.7 lies between the choices 0.5 and 1.0 but matches neither, so it gets -1.
    for (auto [value, index] : {std::pair{1.0, 1}, {0.7, -1}, {0.5, 0}})
    {
        p->getValue()->setFloat(value);
        EXPECT_EQ(index, p->getValue()->getChoiceIndex()) << value;
    }

    // A bool parameter starts with the choices false and true and with false and true as its
    // limits.
    ParameterDefPtr flag = ParameterType::BOOL->createParameter("flag");
    ASSERT_EQ(2, flag->getChoices()->getSize());
    EXPECT_FALSE(flag->getChoices()->getValue(0)->getBool());
    EXPECT_TRUE(flag->getChoices()->getValue(1)->getBool());
    EXPECT_FALSE(flag->getMinValue()->getBool());
    EXPECT_TRUE(flag->getMaxValue()->getBool());
    flag->getValue()->setBool(true);
    // true matches the second choice.
    EXPECT_EQ(1, flag->getValue()->getChoiceIndex());
}

TEST_F(ValueRules, FreshParameterAndUndefinedValues)
{
    // A fresh float has a defined value of 0.0, while its limits are undefined and read as the
    // empty text.
    ParameterDefPtr p = makeFloat("fresh");
    EXPECT_FALSE(p->getValue()->isUndefined());
    EXPECT_EQ(0.0, p->getValue()->getFloat());
    EXPECT_TRUE(p->getMinValue()->isUndefined());
    EXPECT_TRUE(p->getMaxValue()->isUndefined());
    EXPECT_EQ(juce::String(""), p->getMinValue()->getString());
    EXPECT_EQ(0, p->getChoices()->getSize());
    EXPECT_EQ(0, p->getValueList()->getSize());
    EXPECT_EQ(ROLE_VALUE, p->getValue()->getRole());
    EXPECT_EQ(ROLE_DEFAULT, p->getDefaultValue()->getRole());
    // Every value knows the parameter that owns it.
    EXPECT_EQ(p.get(), p->getMinValue()->getParameter());

    // Registered as synchronous, so calls are counted at once on this thread.
    CountingListener listener;
    p->addChangeListener(&listener, true);
    p->getValue()->setFloat(0.0); // unchanged: nothing announced
    EXPECT_EQ(0, listener.calls);
    p->getMinValue()->setFloat(0.0); // undefined before: announced although the raw value is the same
    EXPECT_EQ(1, listener.calls);
    // Making the value undefined returns 0 and is announced as a change, the second call.
    EXPECT_EQ(0, p->getValue()->setUndefined());
    EXPECT_TRUE(p->getValue()->isUndefined());
    EXPECT_EQ(2, listener.calls);
    EXPECT_EQ(juce::String(""), p->getValue()->getString());
    p->removeChangeListener(&listener, true);
}

TEST_F(ValueRules, ValueLists)
{
    // A MULTI_INT parameter keeps its entries in the value list.
    ParameterDefPtr p = ParameterType::MULTI_INT->createParameter("steps");
    auto* list = p->getValueList();
    // Adding by int or by text returns 0; "7" is converted to 7.
    EXPECT_EQ(0, list->addInt(4));
    EXPECT_EQ(0, list->addString("7"));
    list->addValue(); // a copy of the default
    ASSERT_EQ(3, list->getSize());
    EXPECT_EQ(7, list->getValue(1)->getInt());
    // The new entry copies the int default 0.
    EXPECT_EQ(0, list->getValue(2)->getInt());
    EXPECT_EQ(ROLE_LIST_ENTRY, list->getValue(0)->getRole());

    // Index 3 is one past the three entries: getValue returns null and counts one precondition
    // failure.
    const int failuresBefore = getPreconditionFailureCount();
    EXPECT_EQ(nullptr, list->getValue(3));
    EXPECT_EQ(failuresBefore + 1, getPreconditionFailureCount());
    // setValue and removeValue by index report an index past the end with code 1.
    EXPECT_EQ(1, list->setValue(3, p->getValue()));
    EXPECT_EQ(1, list->removeValue(3));
    EXPECT_EQ(0, list->removeValue(-1));
    EXPECT_EQ(3, list->getSize());
    // Removing a value that is not an entry (the parameter's own value) returns 1; removing entry
    // 0 by pointer returns 0 and leaves two.
    EXPECT_EQ(1, list->removeValue(p->getValue()));
    EXPECT_EQ(0, list->removeValue(list->getValue(0).get()));
    EXPECT_EQ(2, list->getSize());

    ParameterDefPtr other = ParameterType::MULTI_INT->createParameter("other");
    for (int v : {1, 2, 3})
        other->getValueList()->addInt(v);
    CountingListener listener;
    p->addChangeListener(&listener, true);
    // copyFrom replaces the entries rather than appending: two entries before, three after, the
    // last being 3.
    EXPECT_EQ(0, list->copyFrom(other->getValueList()));
    EXPECT_EQ(1, listener.calls) << "copying three entries announces once";
    ASSERT_EQ(3, list->getSize());
    EXPECT_EQ(3, list->getValue(2)->getInt());
    p->removeChangeListener(&listener, true);
}

TEST_F(ValueRules, ReplaceValueAndLists)
{
    ParameterDefPtr p = makeFloat("gain");
    // createValue makes a float value for p in the max role, not yet in use.
    ParameterValuePtr replacement = ParameterType::FLOAT->createValue(p.get(), ROLE_MAX);
    replacement->setFloat(9.0);
    // replaceWith puts that very object in place of the old maximum.
    p->getMaxValue()->replaceWith(replacement.get());
    EXPECT_EQ(replacement.get(), p->getMaxValue());

    ParameterDefPtr stranger = makeFloat("stranger");
    const int failuresBefore = getPreconditionFailureCount();
    // The first argument belongs to another parameter, so the swap is refused with one
    // precondition failure.
    p->replaceValue(stranger->getValue(), replacement.get());
    EXPECT_EQ(failuresBefore + 1, getPreconditionFailureCount());

    // A separate choice list for p, holding 0.0 and 0.25.
    ParameterValueListPtr choices = ParameterType::FLOAT->createValueList(p.get(), ROLE_CHOICE);
    choices->addFloat(0.0);
    choices->addFloat(0.25);
    p->getValue()->setFloat(0.25);
    // p has no choices yet, so 0.25 matches none.
    EXPECT_EQ(-1, p->getValue()->getChoiceIndex());
    p->getChoices()->replaceWith(choices.get());
    // After the swap the index is 1 without writing the value again, so replacing the choices
    // updates the index.
    EXPECT_EQ(1, p->getValue()->getChoiceIndex());
}

TEST_F(ValueRules, CopiesAreIndependent)
{
    ParameterDefPtr source = makeFloat("source");
    source->getMinValue()->setFloat(-1.0);
    source->getMaxValue()->setFloat(4.0);
    source->getDefaultValue()->setFloat(2.0);
    source->getValue()->setFloat(3.0);
    source->getChoices()->addFloat(1.0);
    source->getChoices()->addFloat(3.0);
    source->getValueList()->addFloat(0.5);
    source->setDescription("not copied");

    // The copy takes the given name and every value, limit, default, choice and list entry, but
    // not the description.
    ParameterPtr copy = source->createCopy("copy");
    EXPECT_EQ(juce::String("copy"), copy->getName());
    EXPECT_EQ(juce::String(""), copy->getDescription());
    EXPECT_EQ(3.0, copy->getValue()->getFloat());
    EXPECT_EQ(-1.0, copy->getMinValue()->getFloat());
    EXPECT_EQ(4.0, copy->getMaxValue()->getFloat());
    EXPECT_EQ(2.0, copy->getDefaultValue()->getFloat());
    ASSERT_EQ(2, copy->getChoices()->getSize());
    EXPECT_EQ(3.0, copy->getChoices()->getValue(1)->getFloat());
    ASSERT_EQ(1, copy->getValueList()->getSize());

    // Writes to the copy's value and first choice leave the source at 3.0 and 1.0, so the entries
    // are not shared.
    copy->getValue()->setFloat(1.0);
    copy->getChoices()->getValue(0)->setFloat(0.0);
    EXPECT_EQ(3.0, source->getValue()->getFloat());
    EXPECT_EQ(1.0, source->getChoices()->getValue(0)->getFloat());
}

TEST_F(ValueRules, ControllableLookupAndDebugInfo)
{
    juce::ReferenceCountedObjectPtr<BasicControllable> controllable = new BasicControllable();
    // An empty controllable still prints its header line.
    EXPECT_EQ(juce::String("controllable defines 0 parameters:\n"), controllable->getDebugInfo());

    // addParameter returns the added parameter; the second argument marks it transient.
    auto* first = controllable->addParameter(makeFloat("gain").get(), false);
    first->getValue()->setFloat(1.5);
    auto* name = controllable->addParameter(ParameterType::STRING->createParameter("name"), true);
    name->getValue()->setString("abc");
    // A second parameter with the same name is accepted.
    auto* second = controllable->addParameter(makeFloat("gain").get(), false);

    EXPECT_TRUE(name->isTransient());
    EXPECT_FALSE(first->isTransient());
    // Lookup returns the first of two equal names, is case-sensitive ("Gain" is not found) and
    // finds nothing for an empty name.
    EXPECT_EQ(first, controllable->getParameter("gain"));
    EXPECT_NE(static_cast<Parameter*>(second), controllable->getParameter("gain"));
    EXPECT_EQ(nullptr, controllable->getParameter(""));
    EXPECT_EQ(nullptr, controllable->getParameter("Gain"));
    // Debug info lists name=value per parameter in the order added, floats in short form ("1.5",
    // "0").
    EXPECT_EQ(juce::String("controllable defines 3 parameters:\ngain=1.5\nname=abc\ngain=0\n"),
              controllable->getDebugInfo());

    // A ReferencingControllable is given an existing parameter and returns that same object on
    // lookup.
    juce::ReferenceCountedObjectPtr<ReferencingControllable> gathered = new ReferencingControllable();
    gathered->addParameter(name);
    EXPECT_EQ(name, gathered->getParameter("name"));
}

TEST_F(ValueRules, ListenerCountingAcrossBothLists)
{
    auto p = makeFloat("gain");
    auto* parameter = dynamic_cast<AbstractParameter*>(p.get());
    ASSERT_NE(nullptr, parameter);
    CountingListener listener;

    // The count sums both lists, and a listener already in a list is not added a second time.
    p->addChangeListener(&listener, true);
    p->addChangeListener(&listener, false);
    p->addChangeListener(&listener, false); // already in that list
    EXPECT_EQ(2, parameter->getListenerCount());

    p->removeChangeListener(&listener, true);
    // Removing a listener that is absent changes nothing.
    p->removeChangeListener(&listener, true); // not there any more
    EXPECT_EQ(1, parameter->getListenerCount());
    p->getValue()->setFloat(1.0); // message thread: the asynchronous list is informed at once
    // The listener is now only in the asynchronous list, and that list alone produced this call.
    EXPECT_EQ(1, listener.calls);

    const int failuresBefore = getPreconditionFailureCount();
    // A null listener counts a precondition failure and is not added.
    p->addChangeListener(nullptr, true);
    EXPECT_EQ(failuresBefore + 1, getPreconditionFailureCount());
    EXPECT_EQ(1, parameter->getListenerCount());
    p->removeChangeListener(&listener, false);
    EXPECT_EQ(0, parameter->getListenerCount());
}

TEST_F(ValueRules, LivingParameterBookkeeping)
{
    // Counts parameters alive at this moment; other tests' parameters may still be alive, so only
    // differences are checked.
    const int before = AbstractParameter::getNumInstances();
    {
        auto p = makeFloat("bookkept");
        {
            auto twin = makeFloat("bookkept");
            EXPECT_EQ(before + 2, AbstractParameter::getNumInstances());
        }
        EXPECT_EQ(before + 1, AbstractParameter::getNumInstances());
        // one entry per instance: the twin took only its own entry with it
        EXPECT_TRUE(AbstractParameter::getLivingParameterNames().contains("bookkept"));
        // Only called here, to show logging runs while a parameter lives.
        AbstractParameter::logLivingParameters();
    }
    // Leaving the scope releases the last reference, which removes the parameter from both the
    // count and the names.
    EXPECT_EQ(before, AbstractParameter::getNumInstances());
    EXPECT_FALSE(AbstractParameter::getLivingParameterNames().contains("bookkept"));
}
/** Refuses every float above 10 with code 7, as a modifier with a limited domain does. */
class RefusingModifier : public ValueModifierImpl
{
public:
    using ValueModifierImpl::modifyOnSet;
    // A nonzero return refuses the set; out is written only when the value is accepted.
    int modifyOnSet(ParameterValue*, const double& in, double* out) override
    {
        if (in > 10.0)
            return 7;
        *out = in;
        return 0;
    }
};

/** Keeps a raw value outside the parameter and refuses to store negative numbers (code 5). */
class RefusingProvider : public DynamicValueProvider<double>
{
public:
    // The value is read from stored, not from the parameter.
    int getValue(ParameterValue*, double* out) override
    {
        *out = stored;
        return 0;
    }
    // A refused write returns 5 and keeps stored unchanged.
    int setValue(ParameterValue*, double newValue) override
    {
        if (newValue < 0.0)
            return 5;
        stored = newValue;
        return 0;
    }
    // Starts at 1.0 so a refused write is visible by its absence.
    double stored = 1.0;
};

TEST_F(ValueRules, ARefusedSetReportsTheCodeInEveryTypeAndChangesNothing)
{
    ParameterDefPtr level = ParameterType::FLOAT->createParameter("level");
    level->setModifier(new RefusingModifier());
    // Set before the listener is added, so this change is not counted.
    level->getValue()->setFloat(2.0);
    CountingListener listener;
    level->addChangeListener(&listener, true);

    EXPECT_EQ(7, level->getValue()->setFloat(11.0));
    // Text and int inputs become doubles before the modifier sees them, so "12" and 13 are refused
    // with the same code 7.
    EXPECT_EQ(7, level->getValue()->setString("12"));
    EXPECT_EQ(7, level->getValue()->setInt(13));
    EXPECT_EQ(0, level->getValue()->setBool(true)) << "1.0 is within the modifier's domain";
    // Only the bool write got through: true became 1.0 and was announced once.
    EXPECT_EQ(1.0, level->getValue()->getFloat());
    EXPECT_EQ(1, listener.calls);
    level->removeChangeListener(&listener, true);

    ParameterDefPtr outside = ParameterType::FLOAT->createParameter("outside");
    RefusingProvider provider;
    // Reads and writes of this value go through the provider.
    ParameterValuePtr dynamic = new DynamicFloatParameterValue(outside.get(), ROLE_VALUE, &provider, false);
    // The dynamic value takes the place of the parameter's own value.
    outside->replaceValue(outside->getValue(), dynamic.get());
    CountingListener dynamicListener;
    outside->addChangeListener(&dynamicListener, true);
    // The provider's code 5 comes back from setFloat and, after conversion, from setString as
    // well.
    EXPECT_EQ(5, dynamic->setFloat(-2.0));
    EXPECT_EQ(5, dynamic->setString("-3"));
    EXPECT_EQ(1.0, provider.stored);
    EXPECT_EQ(0, dynamicListener.calls) << "a change that never happened is not announced";
    EXPECT_EQ(0, dynamic->setFloat(4.0));
    // getFloat reads the 4.0 now held by the provider.
    EXPECT_EQ(4.0, dynamic->getFloat());
    EXPECT_EQ(1, dynamicListener.calls);
    outside->removeChangeListener(&dynamicListener, true);
}
} // namespace
} // namespace ctrltest
