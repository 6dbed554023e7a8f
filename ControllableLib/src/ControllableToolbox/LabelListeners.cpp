/*
 * Binds a juce::Label to a parameter in both directions. ParameterLabelListener writes edited text
 * to the observed value, and LabelChangeListener shows the value's text when the parameter reports
 * a change.
 */
#include "ControllableToolbox/LabelListeners.h"

namespace kxoControllableToolbox
{
using namespace kxoControllableAPI;

ParameterLabelListener::ParameterLabelListener(juce::Label& label, Parameter* parameter, int entryIndex)
    : ParameterComponentListener<juce::String>(parameter, entryIndex), m_label(&label)
{
}

void ParameterLabelListener::labelTextChanged(juce::Label* label)
{
    componentValueChanged(label->getText());
    // Show what the parameter made of the text (range, converter) at once.
    auto* value = getTargetValue();
    // The text is rewritten without notification, so this callback does not run again; an
    // undefined value leaves the typed text as it is.
    if (value != nullptr && !value->isUndefined() && label->getText() != value->getString())
        label->setText(value->getString(), juce::dontSendNotification);
}

void ParameterLabelListener::removeFromComponent()
{
    if (m_label != nullptr)
        m_label->removeListener(this);
}

LabelChangeListener::LabelChangeListener(juce::Label& label, Parameter* parameter, int entryIndex)
    : ParameterToolboxListener(parameter, entryIndex), m_label(&label)
{
}

void LabelChangeListener::onValueChanged(ParameterValue& value)
{
    const auto text = value.getString();
    // Without notification, a bound ParameterLabelListener does not write the shown text back.
    if (m_label != nullptr && m_label->getText() != text)
        m_label->setText(text, juce::dontSendNotification);
}
} // namespace kxoControllableToolbox
