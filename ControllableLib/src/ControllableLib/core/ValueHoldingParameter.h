/*
 * Declares a parameter that holds its own definition and state: type, converter, modifier, current
 * value, default, min, max, choice list and entry list. The getters hand out raw pointers obtained
 * with get(), so a caller must not assume such a pointer stays valid after replaceValue,
 * replaceValueList or a setter swaps the object. The replace methods and setters swap members in
 * place, and later getter calls return the new objects.
 */
#pragma once
#include "ControllableLib/core/AbstractParameter.h"

namespace kxoControllableLib
{
/** A parameter that stores its own values, created through its type. */
class ValueHoldingParameter : public AbstractParameter
{
public:
    /** @p defaultValue may be null: the type's default is used then. */
    ValueHoldingParameter(const juce::String& name, kxoControllableAPI::ParameterType* type,
                          kxoControllableAPI::ParameterValue* defaultValue = nullptr);
    ~ValueHoldingParameter() override;

    // Every getter returns null when the constructor got a null type.
    kxoControllableAPI::ParameterType* getType() override { return m_type.get(); }
    kxoControllableAPI::ValueConverter* getConverter() override { return m_converter.get(); }
    kxoControllableAPI::ValueModifier* getModifier() override { return m_modifier.get(); }
    kxoControllableAPI::ParameterValue* getValue() override { return m_value.get(); }
    kxoControllableAPI::ParameterValueList* getValueList() override { return m_valueList.get(); }
    kxoControllableAPI::ParameterValue* getDefaultValue() override { return m_defaultValue.get(); }
    kxoControllableAPI::ParameterValue* getMinValue() override { return m_minValue.get(); }
    kxoControllableAPI::ParameterValue* getMaxValue() override { return m_maxValue.get(); }
    kxoControllableAPI::ParameterValueList* getChoices() override { return m_choices.get(); }

    // Accepts only the current value, min, max or default as the object to replace; value lists go
    // through replaceValueList.
    void replaceValue(const kxoControllableAPI::ParameterValue* currentValue,
                      kxoControllableAPI::ParameterValue* replacement) override;
    void replaceValueList(const kxoControllableAPI::ParameterValueList* currentList,
                          kxoControllableAPI::ParameterValueList* replacement) override;
    void setConverter(kxoControllableAPI::ValueConverter* converter) override;
    // Unlike setConverter, this accepts null and clears the modifier.
    void setModifier(kxoControllableAPI::ValueModifier* modifier) override { m_modifier = modifier; }

private:
    // Kept so the destructor can notify the type that this parameter is deleted.
    kxoControllableAPI::ParameterTypePtr m_type;
    kxoControllableAPI::ValueConverterPtr m_converter;
    kxoControllableAPI::ValueModifierPtr m_modifier;
    // Starts as a copy of m_defaultValue, a separate object rather than the same one.
    kxoControllableAPI::ParameterValuePtr m_value;
    kxoControllableAPI::ParameterValueListPtr m_valueList;
    kxoControllableAPI::ParameterValuePtr m_defaultValue;
    kxoControllableAPI::ParameterValuePtr m_minValue;
    kxoControllableAPI::ParameterValuePtr m_maxValue;
    // The choices against which the current value and each entry of m_valueList keep their choice
    // index.
    kxoControllableAPI::ParameterValueListPtr m_choices;
};
} // namespace kxoControllableLib
