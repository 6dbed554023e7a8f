#pragma once
#include "ControllableToolbox/ParameterComponentListener.h"
#include "ControllableToolbox/ParameterToolboxListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kxoControllableToolbox
{
/** Combo box to parameter: the selected item (id = choice index + 1) applies
    that choice. A text typed into an editable box that is none of the items is
    applied as text (the parameter's converter and range decide what it
    becomes), and the box then shows the value read back. */
class ParameterComboBoxListener : public juce::ComboBox::Listener, public ParameterComponentListener<int>
{
public:
    ParameterComboBoxListener(juce::ComboBox& comboBox, kxoControllableAPI::Parameter* parameter,
                              int entryIndex);

    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void removeFromComponent() override;

private:
    juce::Component::SafePointer<juce::ComboBox> m_comboBox;
};

/** Parameter to combo box: one item per choice (ids 1, 2, 3 ... in list
    order); a value that is none of the choices shows its text with no item
    selected. */
class ComboBoxChangeListener : public ParameterToolboxListener
{
public:
    ComboBoxChangeListener(juce::ComboBox& comboBox, kxoControllableAPI::Parameter* parameter,
                           int entryIndex);

    void applyChoices(kxoControllableAPI::ParameterValueList& choices) override;
    void onValueChanged(kxoControllableAPI::ParameterValue& value) override;

    /** Shows @p value in @p comboBox as described above. */
    static void showValue(juce::ComboBox& comboBox, kxoControllableAPI::ParameterValue& value);

private:
    juce::Component::SafePointer<juce::ComboBox> m_comboBox;
};
} // namespace kxoControllableToolbox
