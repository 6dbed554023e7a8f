/*
 * Implements a parameter whose converter, modifier, values and value lists all come from its type
 * at construction. The constructor asks the type for min, max, choice list, default, current value
 * and entry list, then seeds the current value from the default. The replace methods swap one held
 * object for another and announce the change to listeners, and the destructor tells the type the
 * parameter is gone.
 */
#include "ControllableLib/core/ValueHoldingParameter.h"

#include "ControllableLib/core/Precondition.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

ValueHoldingParameter::ValueHoldingParameter(const juce::String& name, ParameterType* type,
                                             ParameterValue* defaultValue)
    : AbstractParameter(name), m_type(type)
{
    // With no type the constructor stops after reporting, leaving every value, list, converter and
    // modifier null.
    KXO_PRECONDITION(type != nullptr);
    if (type == nullptr)
        return;
    m_converter = type->getDefaultValueConverter();
    m_modifier = type->getDefaultValueModifier();
    KXO_PRECONDITION(m_converter != nullptr);

    // Each value is created for this parameter together with its role, so the type can tell min,
    // max, default and current value apart.
    m_minValue = type->createValue(this, ROLE_MIN);
    m_maxValue = type->createValue(this, ROLE_MAX);
    m_choices = type->createValueList(this, ROLE_CHOICE);
    m_defaultValue = defaultValue != nullptr ? defaultValue : type->createDefaultValue(this, ROLE_DEFAULT);
    m_value = type->createValue(this, ROLE_VALUE);
    // The current value starts as a copy of the default, so m_defaultValue must be set before this
    // line; a caller-given default is stored as that object itself.
    m_value->copyFrom(m_defaultValue.get());
    m_valueList = type->createValueList(this, ROLE_LIST_ENTRY);
}

ValueHoldingParameter::~ValueHoldingParameter()
{
    // Lets the type forget this parameter, such as notifications queued for it; this is skipped
    // when construction got no type.
    if (m_type != nullptr)
        m_type->onParameterDeleted(this);
}

void ValueHoldingParameter::replaceValue(const ParameterValue* currentValue, ParameterValue* replacement)
{
    KXO_PRECONDITION(currentValue != nullptr && replacement != nullptr);
    if (currentValue != nullptr && replacement != nullptr)
    {
        // Matches by identity in this order, and the first match wins, so if two roles share one
        // object only the earlier role is replaced.
        if (currentValue == m_value.get())
            m_value = replacement;
        else if (currentValue == m_minValue.get())
            m_minValue = replacement;
        else if (currentValue == m_maxValue.get())
            m_maxValue = replacement;
        else if (currentValue == m_defaultValue.get())
            m_defaultValue = replacement;
        else
            KXO_PRECONDITION(false && "the value to replace is none of this parameter's values");
    }
    // Listeners are informed even when nothing was replaced because an argument was null or
    // unknown.
    informChangeListeners(false, false);
}

void ValueHoldingParameter::replaceValueList(const ParameterValueList* currentList,
                                             ParameterValueList* replacement)
{
    // Only the entry list and the choice list can be replaced; any other list, or null, leaves
    // both untouched but still notifies.
    if (currentList != nullptr && currentList == m_valueList.get())
    {
        m_valueList = replacement;
    }
    else if (currentList != nullptr && currentList == m_choices.get())
    {
        m_choices = replacement;
        // New choices change what a stored choice index refers to, so the current value and every
        // list entry are told to update their index against them.
        if (m_value != nullptr)
            m_value->updateChoiceIndex();
        if (m_valueList != nullptr)
            for (auto* entry : m_valueList->asArray())
                entry->updateChoiceIndex();
    }
    informChangeListeners(false, false);
}

void ValueHoldingParameter::setConverter(ValueConverter* converter)
{
    // A null converter is refused and the previous one kept, while setModifier in the header
    // accepts null.
    KXO_PRECONDITION(converter != nullptr);
    if (converter != nullptr)
        m_converter = converter;
}
} // namespace kxoControllableLib
