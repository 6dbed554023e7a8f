#pragma once
#include "ControllableToolbox/ParameterComponentListener.h"
#include "ControllableToolbox/ParameterToolboxListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kxoControllableToolbox
{
/** Base of the button listeners: keeps the button and unregisters from it. */
class AbstractButtonListener : public juce::Button::Listener
{
public:
    explicit AbstractButtonListener(juce::Button& button) : m_button(&button) {}

protected:
    void detach()
    {
        if (m_button != nullptr)
            m_button->removeListener(this);
    }
    /** Shows the bool value read back from @p value as the toggle state. */
    void showToggleState(kxoControllableAPI::ParameterValue* value);

    juce::Component::SafePointer<juce::Button> m_button;
};

/** Toggle button to parameter: applies the toggle state. */
class ParameterToggleButtonListener : public AbstractButtonListener, public ParameterComponentListener<bool>
{
public:
    ParameterToggleButtonListener(juce::ToggleButton& button, kxoControllableAPI::Parameter* parameter,
                                  int entryIndex);
    void buttonClicked(juce::Button* button) override;
    void removeFromComponent() override { detach(); }
};

/** Button to bool parameter: each click applies the negation of the value. */
class ParameterButtonListener : public AbstractButtonListener, public ParameterComponentListener<bool>
{
public:
    ParameterButtonListener(juce::Button& button, kxoControllableAPI::Parameter* parameter, int entryIndex);
    void buttonClicked(juce::Button* button) override;
    void removeFromComponent() override { detach(); }
};

/** Button to parameter with choices: each click applies the next choice,
    wrapping to the first after the last. */
class ParameterChoiceButtonListener : public AbstractButtonListener,
                                      public ParameterComponentListener<juce::String>
{
public:
    ParameterChoiceButtonListener(juce::Button& button, kxoControllableAPI::Parameter* parameter,
                                  int entryIndex);
    void buttonClicked(juce::Button* button) override;
    void removeFromComponent() override { detach(); }
};

/** Bool parameter to button: the toggle state follows the value. */
class ButtonChangeListener : public ParameterToolboxListener
{
public:
    ButtonChangeListener(juce::Button& button, kxoControllableAPI::Parameter* parameter, int entryIndex);
    void onValueChanged(kxoControllableAPI::ParameterValue& value) override;

protected:
    juce::Component::SafePointer<juce::Button> m_button;
};

/** Parameter to toggle button: the toggle state follows the value as a bool. */
class ToggleButtonChangeListener : public ButtonChangeListener
{
public:
    ToggleButtonChangeListener(juce::ToggleButton& button, kxoControllableAPI::Parameter* parameter,
                               int entryIndex)
        : ButtonChangeListener(button, parameter, entryIndex)
    {
    }
};

/** Parameter with choices to button: the button's text shows the current
    choice, so a click-to-cycle button tells what it is set to. */
class ChoiceButtonChangeListener : public ParameterToolboxListener
{
public:
    ChoiceButtonChangeListener(juce::Button& button, kxoControllableAPI::Parameter* parameter,
                               int entryIndex);
    void onValueChanged(kxoControllableAPI::ParameterValue& value) override;

private:
    juce::Component::SafePointer<juce::Button> m_button;
};
} // namespace kxoControllableToolbox
