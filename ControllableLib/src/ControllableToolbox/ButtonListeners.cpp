/*
 * Links buttons and parameters both ways. The component-side listeners turn clicks into a toggle
 * state, a negated bool or the next choice. They send it to the host automation handle when there
 * is one, and otherwise apply it through componentValueChanged or applyChoice. The parameter-side
 * listeners copy a changed value back into the button's toggle state or text, without
 * notification, so a shown value does not come back as a click.
 */
#include "ControllableToolbox/ButtonListeners.h"

#include "ControllableToolbox/ChoiceSupport.h"

namespace kxoControllableToolbox
{
using namespace kxoControllableAPI;

namespace
{
// dontSendNotification keeps a displayed value from re-entering buttonClicked.
void setToggleIfDifferent(juce::Button& button, bool state)
{
    if (button.getToggleState() != state)
        button.setToggleState(state, juce::dontSendNotification);
}
} // namespace

void AbstractButtonListener::showToggleState(ParameterValue* value)
{
    // Undefined values and deleted buttons leave the toggle state as it is.
    if (m_button != nullptr && value != nullptr && !value->isUndefined())
        setToggleIfDifferent(*m_button, value->getBool());
}

ParameterToggleButtonListener::ParameterToggleButtonListener(juce::ToggleButton& button, Parameter* parameter,
                                                             int entryIndex)
    : AbstractButtonListener(button), ParameterComponentListener<bool>(parameter, entryIndex)
{
}

void ParameterToggleButtonListener::buttonClicked(juce::Button* button)
{
    const bool state = button->getToggleState();
    // With an automation handle the state goes only to the host, and the value is not set here.
    if (auto* automation = getTargetAutomation())
    {
        automation->setValueNotifyingHost(state);
        return;
    }
    componentValueChanged(state);
    // Reads the stored value back, so the button shows what the value holds after the set rather
    // than only the click.
    showToggleState(getTargetValue());
}

ParameterButtonListener::ParameterButtonListener(juce::Button& button, Parameter* parameter, int entryIndex)
    : AbstractButtonListener(button), ParameterComponentListener<bool>(parameter, entryIndex)
{
}

void ParameterButtonListener::buttonClicked(juce::Button*)
{
    auto* value = getTargetValue();
    if (value == nullptr)
        return;
    // An undefined value counts as false, so the first click sets true.
    const bool newState = value->isUndefined() ? true : !value->getBool();
    if (auto* automation = getTargetAutomation())
    {
        automation->setValueNotifyingHost(newState);
        return;
    }
    componentValueChanged(newState);
    showToggleState(value);
}

ParameterChoiceButtonListener::ParameterChoiceButtonListener(juce::Button& button, Parameter* parameter,
                                                             int entryIndex)
    : AbstractButtonListener(button), ParameterComponentListener<juce::String>(parameter, entryIndex)
{
}

void ParameterChoiceButtonListener::buttonClicked(juce::Button*)
{
    auto* parameter = getTargetParameter();
    auto* value = getTargetValue();
    const int numChoices = getNumChoices(parameter);
    if (value == nullptr || numChoices == 0)
        return;
    // An undefined value, or one that matches no choice (choice index -1), gives next = 0. With 3
    // choices, index 2 wraps to 0.
    const int current = value->isUndefined() ? -1 : value->getChoiceIndex();
    const int next = (current + 1) % numChoices;
    // parameter is non-null here, since numChoices > 0 needs a parameter with choices.
    if (auto* automation = getTargetAutomation())
        passToAutomation(*automation, *parameter->getChoices()->getValue(next));
    else
        applyChoice(parameter, value, next);
}

ButtonChangeListener::ButtonChangeListener(juce::Button& button, Parameter* parameter, int entryIndex)
    : ParameterToolboxListener(parameter, entryIndex), m_button(&button)
{
}

void ButtonChangeListener::onValueChanged(ParameterValue& value)
{
    if (m_button != nullptr)
        setToggleIfDifferent(*m_button, value.getBool());
}

ChoiceButtonChangeListener::ChoiceButtonChangeListener(juce::Button& button, Parameter* parameter,
                                                       int entryIndex)
    : ParameterToolboxListener(parameter, entryIndex), m_button(&button)
{
}

void ChoiceButtonChangeListener::onValueChanged(ParameterValue& value)
{
    const auto text = value.getString();
    // Sets the text only when it differs, so an unchanged value does not repaint the button.
    if (m_button != nullptr && m_button->getButtonText() != text)
        m_button->setButtonText(text);
}
} // namespace kxoControllableToolbox
