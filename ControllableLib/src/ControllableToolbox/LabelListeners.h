#pragma once
#include "ControllableToolbox/ParameterComponentListener.h"
#include "ControllableToolbox/ParameterToolboxListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kxoControllableToolbox
{
/** Label to parameter: an edited text is applied with setString. */
class ParameterLabelListener : public juce::Label::Listener, public ParameterComponentListener<juce::String>
{
public:
    ParameterLabelListener(juce::Label& label, kxoControllableAPI::Parameter* parameter, int entryIndex);

    void labelTextChanged(juce::Label* label) override;
    void removeFromComponent() override;

private:
    juce::Component::SafePointer<juce::Label> m_label;
};

/** Parameter to label: the label shows the value's text. */
class LabelChangeListener : public ParameterToolboxListener
{
public:
    LabelChangeListener(juce::Label& label, kxoControllableAPI::Parameter* parameter, int entryIndex);

    void onValueChanged(kxoControllableAPI::ParameterValue& value) override;

private:
    juce::Component::SafePointer<juce::Label> m_label;
};
} // namespace kxoControllableToolbox
