/*
 * Links combo boxes and parameters with choices in both directions. Item ids are choice index + 1,
 * because id 0 means no item is selected. ParameterComboBoxListener applies the selected choice,
 * or typed text, and then calls ComboBoxChangeListener::showValue to display what the value holds.
 * ComboBoxChangeListener rebuilds the item list from the choices and keeps the selection in step
 * with the value.
 */
#include "ControllableToolbox/ComboBoxListeners.h"

#include "ControllableToolbox/ChoiceSupport.h"

namespace kxoControllableToolbox
{
using namespace kxoControllableAPI;

ParameterComboBoxListener::ParameterComboBoxListener(juce::ComboBox& comboBox, Parameter* parameter,
                                                     int entryIndex)
    : ParameterComponentListener<int>(parameter, entryIndex), m_comboBox(&comboBox)
{
}

void ParameterComboBoxListener::comboBoxChanged(juce::ComboBox* comboBox)
{
    auto* parameter = getTargetParameter();
    auto* value = getTargetValue();
    if (value == nullptr)
        return;
    // Id 3 gives choice 2. Id 0, which is typed text with no item selected, gives -1 and takes the
    // text branch.
    const int choiceIndex = comboBox->getSelectedId() - 1;
    if (choiceIndex >= 0 && choiceIndex < getNumChoices(parameter))
    {
        if (auto* automation = getTargetAutomation())
        {
            // The automation path returns without showValue. The host decides the value.
            passToAutomation(*automation, *parameter->getChoices()->getValue(choiceIndex));
            return;
        }
        applyChoice(parameter, value, choiceIndex);
    }
    else if (comboBox->getText().isNotEmpty() && comboBox->getText() != value->getString())
    {
        // Only non-empty text that differs from the value is applied. The converter and range may
        // change it, and the read-back below shows the result.
        value->setString(comboBox->getText());
    }
    if (!value->isUndefined())
        ComboBoxChangeListener::showValue(*comboBox, *value);
}

void ParameterComboBoxListener::removeFromComponent()
{
    if (m_comboBox != nullptr)
        m_comboBox->removeListener(this);
}

ComboBoxChangeListener::ComboBoxChangeListener(juce::ComboBox& comboBox, Parameter* parameter, int entryIndex)
    : ParameterToolboxListener(parameter, entryIndex), m_comboBox(&comboBox)
{
}

void ComboBoxChangeListener::applyChoices(ParameterValueList& choices)
{
    if (m_comboBox == nullptr)
        return;
    const auto& entries = choices.asArray();
    // Compares count, ids and texts so that an unchanged choice list does not clear the box and
    // lose its selection.
    bool same = m_comboBox->getNumItems() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = m_comboBox->getItemId(i) == i + 1 && m_comboBox->getItemText(i) == entries[i]->getString();
    if (same)
        return;
    // dontSendNotification keeps the rebuild from firing comboBoxChanged.
    m_comboBox->clear(juce::dontSendNotification);
    for (int i = 0; i < entries.size(); ++i)
        m_comboBox->addItem(entries[i]->getString(), i + 1);
}

void ComboBoxChangeListener::onValueChanged(ParameterValue& value)
{
    if (m_comboBox != nullptr)
        showValue(*m_comboBox, value);
}

void ComboBoxChangeListener::showValue(juce::ComboBox& comboBox, ParameterValue& value)
{
    const int choiceIndex = value.getChoiceIndex();
    // Selects by id only if an item with that id exists. A choice index beyond the items falls
    // through to showing the text.
    if (choiceIndex >= 0 && comboBox.indexOfItemId(choiceIndex + 1) >= 0)
    {
        if (comboBox.getSelectedId() != choiceIndex + 1)
            comboBox.setSelectedId(choiceIndex + 1, juce::dontSendNotification);
        return;
    }
    // setText would select an item that happens to carry the same text.
    comboBox.setSelectedId(0, juce::dontSendNotification);
    if (comboBox.getText() != value.getString())
        comboBox.setText(value.getString(), juce::dontSendNotification);
}
} // namespace kxoControllableToolbox
