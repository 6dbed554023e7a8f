// The handle idiom through which owners define and read their parameters.
#include "ParameterTestSupport.h"

namespace ctrltest
{
namespace
{
using namespace kxoControllableHandle;

class Handles : public ParameterTest
{
};

/** An owner defining its parameters the way the audio sources do. */
class GainStage
{
public:
    // The member handles are built in the initializer list, each around a new parameter of its own
    // type; the body then fills in the definition fields through the handles and only afterwards
    // adds the four definitions to the controllable.
    GainStage()
        : gain(ParameterType::FLOAT->createParameter("gain")),
          steps(ParameterType::INT->createParameter("steps")),
          mute(ParameterType::BOOL->createParameter("mute")),
          name(ParameterType::STRING->createParameter("name"))
    {
        gain.description = "Gain";
        gain.longDescription = "Linear gain of the stage";
        // Setting the default through the handle also sets the current value, which the test reads
        // back as 1.0.
        gain.defaultValue = 1.0;
        gain.minValue = 0;
        gain.maxValue = 2.0;
        steps.defaultValue = 4;
        // These choices arrive after the default 4 was already set, so the current value's choice
        // index stays -1 until the next set.
        steps.choices.addChoiceValue(2);
        steps.choices.addChoiceValue(4);
        mute.defaultValue = false;
        name.defaultValue = "stage";
        // The second argument is true only for mute, and mute is the only parameter the test then
        // finds transient.
        controllable->addParameter(gain.getParameterDef(), false);
        controllable->addParameter(steps.getParameterDef(), false);
        controllable->addParameter(mute.getParameterDef(), true);
        controllable->addParameter(name.getParameterDef(), false);
    }

    // Reference-counted controllable that receives the four definitions in the constructor body.
    juce::ReferenceCountedObjectPtr<BasicControllable> controllable = new BasicControllable();
    FloatParamDefHandle gain;
    IntParamDefHandle steps;
    BoolParamDefHandle mute;
    StringParamDefHandle name;
};

// Walks the idiom end to end: definition fields, current value, clamping, raw storage and later
// edits of the description.
TEST_F(Handles, DefinitionIdiom)
{
    GainStage stage;
    auto* gain = stage.controllable->getParameter("gain");
    EXPECT_EQ(juce::String("Gain"), gain->getDescription());
    EXPECT_EQ(juce::String("Linear gain of the stage"), gain->getLongDescription());
    EXPECT_EQ(1.0, gain->getDefaultValue()->getFloat());
    EXPECT_EQ(1.0, gain->getValue()->getFloat()) << "the default sets the current value";
    EXPECT_EQ(0.0, gain->getMinValue()->getFloat());
    EXPECT_EQ(2.0, gain->getMaxValue()->getFloat());
    EXPECT_EQ(4, stage.steps.getValue());
    EXPECT_EQ(-1, stage.steps.getParameter()->getValue()->getChoiceIndex())
        << "choices added after the value";
    stage.steps.setValue(4); // every set recomputes the index
    // Setting 4 again finds it at position 1 of the choices 2 and 4, so the index becomes 1.
    EXPECT_EQ(1, stage.steps.getParameter()->getValue()->getChoiceIndex());
    EXPECT_EQ(juce::String("stage"), stage.name.getValue());
    EXPECT_TRUE(stage.controllable->getParameter("mute")->isTransient());

    // Assigning a number to the value field changes only the current value; the default stays 1.0.
    stage.gain.value = 0.5; // the current value only
    EXPECT_EQ(1.0, stage.gain.defaultValue.getPrimitiveValue());
    EXPECT_EQ(0.5, stage.gain.getValue());
    // 5.0 lies above maxValue 2.0, so the stored value ends at 2.0 while the call returns 0.
    EXPECT_EQ(0, stage.gain.setValue(5.0));
    EXPECT_EQ(2.0, stage.gain.getValue());

    // The raw pointer reaches the primitive storage directly, so it shows every set made through
    // the handle, whatever its type.
    ASSERT_NE(nullptr, stage.gain.getRawValuePtr());
    EXPECT_EQ(2.0, *stage.gain.getRawValuePtr()) << "the audio thread reads the raw storage";
    stage.mute.setValue(true);
    EXPECT_TRUE(*stage.mute.getRawValuePtr());
    stage.steps.setValue(2);
    EXPECT_EQ(2, *stage.steps.getRawValuePtr());

    // Handle fields write through to the live parameter: the pointer fetched earlier sees the new
    // long description, and the short one is untouched.
    stage.gain.longDescription = "changed";
    EXPECT_EQ(juce::String("changed"), gain->getLongDescription());
    EXPECT_EQ(juce::String("Gain"), gain->getDescription());
}

// Indexing past the end grows the choice list with copies of the default, so rate.choices[3] on an
// empty list leaves four entries of 0.5, and the returned element writes through to entry 3.
TEST_F(Handles, ChoicesIndexingAppendsCopiesOfTheDefault)
{
    FloatParamDefHandle rate(ParameterType::FLOAT->createParameter("rate"));
    rate.defaultValue = 0.5;
    auto fourth = rate.choices[3];
    auto* choices = rate.getParameter()->getChoices();
    ASSERT_EQ(4, choices->getSize());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0.5, choices->getValue(i)->getFloat());
    fourth = 2.0;
    EXPECT_EQ(2.0, choices->getValue(3)->getFloat());
    EXPECT_EQ(2.0, rate.choices.getListValue(3).getPrimitiveValue());
    // Index 1 already exists, so this writes in place and the size stays 4.
    rate.choices[1] = 1.0;
    EXPECT_EQ(4, choices->getSize());
    EXPECT_EQ(0, rate.choices.addChoiceValue(4.0));
    EXPECT_EQ(5, choices->getSize());

    StringParamDefHandle mode(ParameterType::STRING->createParameter("mode"));
    mode.choices.addChoiceValue("fast");
    EXPECT_EQ(juce::String("fast"), mode.choices[0].getPrimitiveValue());

    // A multi-float parameter has no single primitive storage, so its raw pointer is null and its
    // values are read from the list.
    FloatParamDefHandle multi(ParameterType::MULTI_FLOAT->createParameter("multi"));
    EXPECT_EQ(nullptr, multi.getRawValuePtr());
    multi.getParameter()->getValueList()->addFloat(3.0);
    EXPECT_EQ(3.0, multi.getListValue(0).getPrimitiveValue());
}

// Assigning one handle's value field to another makes both read and write one value object, owned
// by the leader.
TEST_F(Handles, AssigningAnotherWrapperMakesTheValueFollowIt)
{
    FloatParamDefHandle leader(ParameterType::FLOAT->createParameter("leader"));
    FloatParamDefHandle follower(ParameterType::FLOAT->createParameter("follower"));
    IntParamDefHandle counter(ParameterType::INT->createParameter("counter"));
    leader.value = 0.25;

    follower.value = leader.value;
    EXPECT_EQ(0.25, follower.getValue());
    leader.value = 0.75;
    EXPECT_EQ(0.75, follower.getValue());
    follower.setValue(0.5); // writes go to the leader
    EXPECT_EQ(0.5, leader.getValue());

    // Links work across types: the float maximum follows the int counter, so 3 reads back as 3.0.
    follower.maxValue = counter.value;
    counter.value = 3;
    EXPECT_EQ(3.0, follower.getParameter()->getMaxValue()->getFloat());

    // Assigning a bare value pointer installs that very object, as the pointer comparison shows.
    ParameterValuePtr fresh = ParameterType::FLOAT->createValue(follower.getParameter(), ROLE_MIN);
    fresh->setFloat(-1.0);
    follower.minValue = fresh.get();
    EXPECT_EQ(fresh.get(), follower.getParameter()->getMinValue());
    EXPECT_EQ(-1.0, follower.minValue.getPrimitiveValue());

    IntParamDefHandle other(ParameterType::INT->createParameter("other"));
    other.value = counter.value;
    counter.value = 9;
    EXPECT_EQ(9, other.getValue());
}
TEST_F(Handles, TheRawStoragePointerOutlivesAReplacedValue)
{
    FloatParamDefHandle gain(ParameterType::FLOAT->createParameter("gain"));
    gain.value = 0.75;
    // Taken before the value object is replaced, so it points at the original storage.
    const double* raw = gain.getRawValuePtr();
    ASSERT_NE(nullptr, raw);

    ParameterValuePtr replacement = ParameterType::FLOAT->createValue(gain.getParameter(), ROLE_VALUE);
    replacement->setFloat(0.25);
    gain.value = replacement.get(); // the parameter lets go of its original value object
    EXPECT_EQ(replacement.get(), gain.getParameter()->getValue());
    // Audio code that still reads through the pointer reads the original storage, which stays alive.
    EXPECT_EQ(raw, gain.getRawValuePtr());
    std::vector<std::unique_ptr<double[]>> reuse; // would take over freed storage
    // Sixty-four blocks of eight -1 values, so that any freed storage is likely reused before the
    // raw read below.
    for (int i = 0; i < 64; ++i)
        reuse.emplace_back(new double[8]{-1, -1, -1, -1, -1, -1, -1, -1});
    // The raw read still yields the original 0.75, while the parameter reports the replacement's
    // 0.25.
    EXPECT_EQ(0.75, gain.loadRaw());
    EXPECT_EQ(0.25, gain.getValue());
}
} // namespace
} // namespace ctrltest
