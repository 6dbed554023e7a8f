// Binding of real JUCE components to parameters, driven through the
// components as a user would (clicks and key presses are delivered through
// the message loop).
#include "ToolboxTestSupport.h"

#include <cmath>
#include <thread>

namespace toolboxtest
{
namespace
{
using Connector = ToolboxTest;

// Sliders snap their values to start + k * interval in floating point.
constexpr double kSnapTolerance = 1e-9;

// Expects connectChildComponents to walk through named containers, joining names with a dot
// ("source" then "rate" gives "source.rate"), and to bind only names that match a parameter. Of
// the five sliders, three get connections: gainSlider, rateSlider and stepsSlider.
TEST_F(Connector, BindsChildrenByNameAndByPrefix)
{
    // The arguments read as name, value, minimum and maximum, which matches the gain slider's
    // range and value asserted below.
    auto* gain = addFloat("gain", 0.5, 0.0, 2.0);
    auto* rate = addFloat("source.rate", 1.0, 0.5, 4.5);
    // An int parameter gets its range and value through its min, max and value objects, in that
    // order, so the value 4 already lies inside 1..16 when it is set.
    auto* steps = add(ParameterType::INT.get(), "steps");
    steps->getMinValue()->setInt(1);
    steps->getMaxValue()->setInt(16);
    steps->getValue()->setInt(4);

    juce::Component panel, source, unnamed;
    juce::Slider gainSlider, rateSlider, stepsSlider, hiddenSlider, strayRate;
    gainSlider.setName("gain");
    source.setName("source");
    rateSlider.setName("rate");
    stepsSlider.setName("steps");
    hiddenSlider.setName("gain"); // below an unnamed child: not reached
    strayRate.setName("rate");    // "rate" without the "source." prefix: no such parameter
    panel.addChildComponent(gainSlider);
    panel.addChildComponent(source);
    source.addChildComponent(rateSlider);
    panel.addChildComponent(stepsSlider);
    panel.addChildComponent(unnamed);
    unnamed.addChildComponent(hiddenSlider);
    panel.addChildComponent(strayRate);

    // Only the connector's own count is checked here, so the plain container components, source
    // and unnamed, add nothing to it.
    ControllableComponentConnectorPtr connector = new ControllableComponentConnector();
    connector->connectChildComponents(&panel, controllable.get());
    EXPECT_EQ(3, connector->getNumConnections());

    // Range and value show at once; the interval is a thousandth of the range,
    // or 1 for an int parameter.
    EXPECT_DOUBLE_EQ(0.0, gainSlider.getMinimum());
    EXPECT_DOUBLE_EQ(2.0, gainSlider.getMaximum());
    // Worked number: the range is 2.0 - 0.0 = 2.0, and 2.0 / 1000 gives the interval 0.002.
    EXPECT_DOUBLE_EQ(0.002, gainSlider.getInterval());
    EXPECT_NEAR(0.5, gainSlider.getValue(), kSnapTolerance);
    // For rate the interval is (4.5 - 0.5) / 1000 = 0.004, and 1.0 = 0.5 + 125 * 0.004 falls on
    // the slider's grid, so only rounding separates it from the parameter's value.
    EXPECT_NEAR(1.0, rateSlider.getValue(), kSnapTolerance);
    EXPECT_DOUBLE_EQ(4.5, rateSlider.getMaximum());
    EXPECT_DOUBLE_EQ(1.0, stepsSlider.getInterval());
    EXPECT_DOUBLE_EQ(4.0, stepsSlider.getValue());
    EXPECT_DOUBLE_EQ(10.0, hiddenSlider.getMaximum()); // JUCE's default range: never bound

    // Component to parameter, and back on the message thread at once.
    rateSlider.setValue(2.5, juce::sendNotificationSync);
    EXPECT_NEAR(2.5, rate->getValue()->getFloat(), kSnapTolerance);
    gain->getValue()->setFloat(1.25);
    // 1.25 = 625 * 0.002 is on the gain slider's grid, so the slider takes the parameter's value
    // without being moved to another step.
    EXPECT_NEAR(1.25, gainSlider.getValue(), kSnapTolerance);

    connector->disconnectAll();
    // After disconnectAll no listener of the connector stays registered on gain, so a later change
    // of the parameter cannot reach the sliders.
    EXPECT_EQ(0, listenerCount(gain));
    gainSlider.setValue(0.1, juce::sendNotificationSync);
    // The slider still moved, but the parameter keeps the 1.25 that was set before the
    // disconnection.
    EXPECT_DOUBLE_EQ(1.25, gain->getValue()->getFloat());
}

// A name with a bracketed index binds the slider to one entry of the parameter's value list.
// "level[2]" gets the third entry, and "level[-1]" is rejected with one precondition failure and
// no connection.
TEST_F(Connector, ValueListEntryBinding)
{
    auto* level = add(ParameterType::MULTI_FLOAT.get(), "level");
    level->getMinValue()->setFloat(0.0);
    level->getMaxValue()->setFloat(1.0);
    level->getValue()->setFloat(0.5);
    // The list entries are 0.1, 0.2 and 0.3 at indices 0, 1 and 2, while the parameter's own value
    // stays 0.5.
    for (double x : {0.1, 0.2, 0.3})
        level->getValueList()->addFloat(x);

    juce::Component panel;
    juce::Slider entry, badIndex;
    entry.setName("level[2]");
    badIndex.setName("level[-1]");
    panel.addChildComponent(entry);
    panel.addChildComponent(badIndex);

    // The count is read before connecting, so the check below counts only the failures that this
    // connection causes.
    const int failuresBefore = getPreconditionFailureCount();
    ControllableComponentConnector connector;
    connector.connectChildComponents(&panel, controllable.get());
    EXPECT_EQ(1, connector.getNumConnections());
    EXPECT_EQ(failuresBefore + 1, getPreconditionFailureCount()); // the negative index

    EXPECT_NEAR(0.3, entry.getValue(), kSnapTolerance);
    entry.setValue(0.9, juce::sendNotificationSync);
    EXPECT_NEAR(0.9, level->getValueList()->getValue(2)->getFloat(), kSnapTolerance);
    // Only entry 2 was written: its neighbour and the parameter's main value keep what they had.
    EXPECT_DOUBLE_EQ(0.2, level->getValueList()->getValue(1)->getFloat());
    EXPECT_DOUBLE_EQ(0.5, level->getValue()->getFloat());

    // A change of the bound entry shows in the slider at once, because it is made on the message
    // thread.
    level->getValueList()->getValue(2)->setFloat(0.4);
    EXPECT_NEAR(0.4, entry.getValue(), kSnapTolerance);
    level->getValue()->setFloat(0.8); // the entry's slider stays on its entry
    EXPECT_NEAR(0.4, entry.getValue(), kSnapTolerance);
}

// A combo box bound to a parameter with choices lists them with item IDs starting at 1, since JUCE
// keeps ID 0 for "nothing selected". A value that is not a choice gives ID 0 and shows as the
// box's text.
TEST_F(Connector, ComboBoxShowsChoicesAndAValueNotAmongThem)
{
    // The choices are "Loop" and "Manual", as the item texts and the selection below show, and the
    // starting value "Other" is neither of them.
    auto* mode = addModeChoices(ParameterType::STRING.get(), "mode", "Other");
    juce::ComboBox box("mode");
    ControllableComponentConnector connector;
    connector.connect(&box, controllable.get());

    ASSERT_EQ(2, box.getNumItems());
    EXPECT_EQ(juce::String("Loop"), box.getItemText(0));
    EXPECT_EQ(1, box.getItemId(0));
    EXPECT_EQ(2, box.getItemId(1));
    EXPECT_EQ(0, box.getSelectedId());
    EXPECT_EQ(juce::String("Other"), box.getText());

    // Item ID 2 is the second choice, so the parameter becomes "Manual".
    box.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(juce::String("Manual"), mode->getValue()->getString());
    mode->getValue()->setString("Loop");
    EXPECT_EQ(1, box.getSelectedId());
    // "Else" matches no choice, so the selection is cleared while the raw value is still shown as
    // text.
    mode->getValue()->setString("Else");
    EXPECT_EQ(0, box.getSelectedId());
    EXPECT_EQ(juce::String("Else"), box.getText());
}

/** Types @p text into @p editor key by key and lets the editor's listeners run. */
void type(juce::TextEditor& editor, const juce::String& text)
{
    // Each character is sent as a key press whose key code and text character are both that
    // character; keyPressed is called directly rather than through the platform's event delivery.
    for (auto c : text)
        editor.keyPressed(juce::KeyPress((int)c, juce::ModifierKeys(), c));
    // The message loop then runs briefly, so that listeners called asynchronously by the editor
    // get their turn.
    ryvtest::pumpFor(20);
}

void press(juce::TextEditor& editor, int keyCode)
{
    // This key press has only a key code and no text character, as is usual for keys such as
    // Return, Escape and Backspace.
    editor.keyPressed(juce::KeyPress(keyCode));
    ryvtest::pumpFor(20);
}

// Typing the start of a choice fills in the rest of it and selects the added part, so the next key
// replaces the completion. Return or losing focus applies the text, and Escape brings back the
// parameter's value.
TEST_F(Connector, TextEditorCompletesChoicesAndAppliesOnReturn)
{
    auto* mode = addModeChoices(ParameterType::STRING.get(), "mode", "Loop");
    juce::TextEditor editor("mode");
    ControllableComponentConnector connector;
    connector.connect(&editor, controllable.get());
    EXPECT_EQ(juce::String("Loop"), editor.getText());

    // With everything selected, the first typed key replaces the current "Loop".
    editor.selectAll();
    type(editor, "ma");
    // "ma" matched "Manual" even though its case differs.
    EXPECT_EQ(juce::String("Manual"), editor.getText());
    EXPECT_EQ(juce::Range<int>(2, 6), editor.getHighlightedRegion()); // the four added letters
    EXPECT_EQ(juce::String("Loop"), mode->getValue()->getString());   // nothing applied while typing

    press(editor, juce::KeyPress::backspaceKey);     // deleting the completion does not complete again
    EXPECT_EQ(juce::String("Ma"), editor.getText()); // the completion brought the choice's case
    // Typing again after the backspace completes once more, from "Man" to "Manual".
    type(editor, "n");
    EXPECT_EQ(juce::String("Manual"), editor.getText());

    press(editor, juce::KeyPress::returnKey);
    EXPECT_EQ(juce::String("Manual"), mode->getValue()->getString());

    editor.selectAll();
    type(editor, "xyz"); // no choice begins so
    EXPECT_EQ(juce::String("xyz"), editor.getText());
    // Escape throws away the typed "xyz" and shows the parameter's current value again, "Manual"
    // as applied by the Return above.
    press(editor, juce::KeyPress::escapeKey);
    EXPECT_EQ(juce::String("Manual"), editor.getText());
    EXPECT_EQ(juce::String("Manual"), mode->getValue()->getString());

    // Losing the focus keeps the completed text, unselected, and applies it.
    editor.selectAll();
    // "l" completes to "Loop", with "oop" highlighted.
    type(editor, "l");
    EXPECT_EQ(juce::String("Loop"), editor.getText());
    // focusLost is called directly, as if focus had moved away, and the pump lets its listeners
    // apply the value.
    editor.focusLost(juce::Component::focusChangedDirectly);
    ryvtest::pumpFor(20);
    EXPECT_EQ(juce::String("Loop"), mode->getValue()->getString());
    EXPECT_TRUE(editor.getHighlightedRegion().isEmpty());
}

// The typed "7" is handed to the parameter, which clamps it to its maximum of 2.0. The editor then
// shows the parameter's value formatted as "2", not the text that was typed.
TEST_F(Connector, TextEditorShowsWhatTheParameterMadeOfTheText)
{
    auto* gain = addFloat("gain", 0.5, 0.0, 2.0);
    juce::TextEditor editor("gain");
    ControllableComponentConnector connector;
    connector.connect(&editor, controllable.get());
    // The starting value 0.5 is formatted without trailing zeros.
    EXPECT_EQ(juce::String("0.5"), editor.getText());
    editor.selectAll();
    type(editor, "7");
    press(editor, juce::KeyPress::returnKey);
    EXPECT_DOUBLE_EQ(2.0, gain->getValue()->getFloat()); // clamped to the maximum
    EXPECT_EQ(juce::String("2"), editor.getText());
}

// A value set on another thread does not reach the slider at once. The update arrives later on the
// message thread, and pumpUntil waits for it up to a limit of 1000.
TEST_F(Connector, SliderFollowsAChangeMadeOnAnotherThreadAfterTheDrain)
{
    auto* gain = addFloat("gain", 0.5, 0.0, 2.0);
    juce::Slider slider;
    slider.setName("gain");
    ControllableComponentConnector connector;
    connector.connect(&slider, controllable.get());

    std::thread worker([gain] { gain->getValue()->setFloat(1.5); });
    // join makes sure setFloat has finished before the slider is read, so an unchanged slider
    // means the update was deferred, not that the worker had not run yet.
    worker.join();
    EXPECT_NEAR(0.5, slider.getValue(), kSnapTolerance); // not before the type's timer drains the queue
    EXPECT_TRUE(ryvtest::pumpUntil([&] { return std::abs(slider.getValue() - 1.5) < kSnapTolerance; }, 1000));
}

// Buttons bind to bool parameters and to choice parameters, sliders to choices by index, and
// labels to strings. An int parameter without choices gets no binding from a button.
TEST_F(Connector, ButtonsChoiceSlidersAndLabels)
{
    auto* enabled = add(ParameterType::BOOL.get(), "enabled");
    auto* looping = add(ParameterType::BOOL.get(), "looping");
    auto* mode = addModeChoices(ParameterType::STRING.get(), "mode", "Loop");
    auto* title = add(ParameterType::STRING.get(), "title");
    auto* count = add(ParameterType::INT.get(), "count"); // no choices: a button cannot edit it
    enabled->getValue()->setBool(true);
    title->getValue()->setString("first");

    juce::Component panel;
    juce::ToggleButton toggle;
    juce::TextButton boolButton, choiceButton, countButton;
    juce::Slider choiceSlider;
    juce::Label label;
    toggle.setName("enabled");
    boolButton.setName("looping");
    choiceButton.setName("mode");
    countButton.setName("count");
    choiceSlider.setName("mode");
    label.setName("title");
    // The components are given as pointers, so one initializer_list can hold several component
    // types.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&toggle, &boolButton, &choiceButton,
                                                                      &countButton, &choiceSlider, &label})
        panel.addChildComponent(c);

    ControllableComponentConnector connector;
    connector.connectChildComponents(&panel, controllable.get());
    // Five connections: toggle, boolButton, choiceButton, choiceSlider and label; countButton is
    // the one left out.
    EXPECT_EQ(5, connector.getNumConnections());
    EXPECT_EQ(0, listenerCount(count));

    EXPECT_TRUE(toggle.getToggleState());
    // triggerClick delivers the click through the message loop in JUCE, so the test pumps until
    // the parameter shows the change.
    toggle.triggerClick();
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return !enabled->getValue()->getBool(); }, 1000));
    EXPECT_FALSE(toggle.getToggleState());

    EXPECT_FALSE(boolButton.getToggleState());
    boolButton.triggerClick();
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return looping->getValue()->getBool(); }, 1000));
    EXPECT_TRUE(boolButton.getToggleState());

    // A button bound to a choice parameter shows the current choice as its text, and a slider
    // bound to it spans the indices 0 and 1 of the two choices.
    EXPECT_EQ(juce::String("Loop"), choiceButton.getButtonText());
    EXPECT_DOUBLE_EQ(1.0, choiceSlider.getMaximum());
    EXPECT_DOUBLE_EQ(0.0, choiceSlider.getValue());
    // Each click moves on to the next choice, and the slider follows with the new index.
    choiceButton.triggerClick();
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return mode->getValue()->getString() == "Manual"; }, 1000));
    EXPECT_EQ(juce::String("Manual"), choiceButton.getButtonText());
    EXPECT_DOUBLE_EQ(1.0, choiceSlider.getValue());
    choiceButton.triggerClick(); // wraps to the first choice
    ASSERT_TRUE(ryvtest::pumpUntil([&] { return mode->getValue()->getString() == "Loop"; }, 1000));

    // Before this step mode is "Loop", index 0; 0.8 is nearer to index 1 than to 0, so mode
    // becomes "Manual" and the slider snaps to 1.0.
    choiceSlider.setValue(0.8, juce::sendNotificationSync); // rounds to choice 1
    EXPECT_EQ(juce::String("Manual"), mode->getValue()->getString());
    EXPECT_DOUBLE_EQ(1.0, choiceSlider.getValue());

    EXPECT_EQ(juce::String("first"), label.getText());
    // The synchronous notification carries the label's new text into the string parameter before
    // setText returns.
    label.setText("second", juce::sendNotificationSync);
    EXPECT_EQ(juce::String("second"), title->getValue()->getString());
}

TEST_F(Connector, CustomConnectTakesOverAndComponentsMayGoFirst)
{
    struct LabelsElsewhere : ControllableComponentConnector
    {
        // customConnect is offered each child first; returning true takes the component away from
        // the default binding and from the connection count. parameter is null when no parameter
        // matched the name, which the " (none)" suffix would record.
        bool customConnect(juce::Component* component, Controllable*, const juce::String& prefix,
                           Parameter* parameter) override
        {
            // Components that are not labels return false and are bound in the usual way.
            if (dynamic_cast<juce::Label*>(component) == nullptr)
                return false;
            claimed.add(prefix + component->getName() + (parameter != nullptr ? "" : " (none)"));
            return true;
        }
        juce::StringArray claimed;
    };
    auto* gain = addFloat("gain", 0.5, 0.0, 2.0);
    juce::Component panel;
    juce::Label label("gain");
    // The slider is created on the heap so that it can be destroyed while the connector still
    // holds its connection.
    auto slider = std::make_unique<juce::Slider>();
    slider->setName("gain");
    panel.addChildComponent(label);
    panel.addChildComponent(*slider);

    LabelsElsewhere connector;
    connector.connectChildComponents(&panel, controllable.get());
    // The label was claimed at the top level with an empty prefix, and its name matched the gain
    // parameter, so no " (none)" is added.
    EXPECT_EQ(juce::StringArray("gain"), connector.claimed);
    EXPECT_EQ(1, connector.getNumConnections());

    slider.reset(); // destroyed while still bound
    gain->getValue()->setFloat(1.0);
    // Removing connection 0 by index, after its slider is gone, still takes the connector's
    // listener off gain.
    connector.disconnect(0);
    EXPECT_EQ(0, listenerCount(gain));
}
} // namespace
} // namespace toolboxtest

namespace toolboxtest
{
namespace
{
using FocusWorkaround = ToolboxTest;

// addPluginWorkarounds with true adds one keyboard focus workaround for each of the three editors,
// including the nested and the disabled one; with false it adds none. A workaround lifts its
// editor onto the desktop on a key press and puts it back on Escape.
TEST_F(FocusWorkaround, LiftsTheEditorOntoTheDesktopAndPutsItBack)
{
    juce::Component window, group;
    juce::TextEditor first, second, disabled;
    window.setBounds(100, 100, 300, 200);
    group.setBounds(10, 10, 200, 100);
    first.setBounds(5, 5, 100, 24);
    window.addAndMakeVisible(group);
    group.addAndMakeVisible(first);
    window.addAndMakeVisible(second);
    window.addAndMakeVisible(disabled);
    disabled.setEnabled(false);
    // With the window on the desktop, the editors have real screen positions to compare before and
    // after the lift.
    window.addToDesktop(0);
    window.setVisible(true);

    ControllableComponentConnector connector;
    connector.addPluginWorkarounds(&window, false);
    EXPECT_EQ(0, connector.getNumKeyboardFocusWorkarounds());
    connector.addPluginWorkarounds(&window, true);
    EXPECT_EQ(3, connector.getNumKeyboardFocusWorkarounds());
    connector.removeKeyboardFocusWorkarounds();
    EXPECT_EQ(0, connector.getNumKeyboardFocusWorkarounds());

    // The listener is created directly on first, apart from the connector, whose workarounds were
    // already removed above.
    KeyboardFocusWorkaroundListener workaround(first);
    const auto screenBounds = first.getScreenBounds();
    workaround.keyPressed(juce::KeyPress('a'), &first);
    EXPECT_TRUE(workaround.isLifted());
    EXPECT_TRUE(first.isOnDesktop());
    EXPECT_EQ(nullptr, first.getParentComponent());
    // The lifted editor keeps the screen position it had inside the window.
    EXPECT_EQ(screenBounds, first.getScreenBounds());

    workaround.textEditorEscapeKeyPressed(first);
    EXPECT_FALSE(workaround.isLifted());
    EXPECT_FALSE(first.isOnDesktop());
    EXPECT_EQ(&group, first.getParentComponent());
    // Back in group, the editor takes its old bounds relative to group again.
    EXPECT_EQ(juce::Rectangle<int>(5, 5, 100, 24), first.getBounds());

    KeyboardFocusWorkaroundListener stays(disabled);
    stays.keyPressed(juce::KeyPress('a'), &disabled);
    // A disabled editor is not lifted by a key press.
    EXPECT_FALSE(stays.isLifted());
    // The message loop runs briefly before the components go out of scope.
    ryvtest::pumpFor(20);
}
} // namespace
} // namespace toolboxtest
