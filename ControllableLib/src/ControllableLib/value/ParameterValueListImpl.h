/*
 * Declares the list holding a parameter's choices or multiple values: the role tells the type
 * which value to create per entry, the parameter supplies type, default and converter, and entries
 * live in a counted array so callers holding a ParameterValuePtr keep them alive.
 */
#pragma once
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableLib
{
/** The value list of a parameter (its choices or its multi-value list).
    Built and changed outside the audio thread. */
class ParameterValueListImpl : public kxoControllableAPI::ParameterValueList
{
public:
    ParameterValueListImpl(kxoControllableAPI::Parameter* parameter,
                           kxoControllableAPI::ParameterValueRole role);
    ~ParameterValueListImpl() override;

    kxoControllableAPI::Parameter* getParameter() const override { return m_pParameter; }
    kxoControllableAPI::ParameterValueRole getRole() const override { return m_eRole; }
    // AbstractParameterValue::copyFrom checks this size on the choices before copying a choice
    // index.
    int getSize() const override { return m_values.size(); }
    kxoControllableAPI::ParameterValuePtr getValue(int index) override;
    int setValue(int index, kxoControllableAPI::ParameterValue* value) override;
    kxoControllableAPI::ParameterValue* addValue() override;
    kxoControllableAPI::ParameterValue* addValue(kxoControllableAPI::ParameterValue* value) override;
    int addFloat(double value) override;
    int addString(juce::String value) override;
    int addInt(int value) override;
    int addBool(bool value) override;
    int removeValue(int index) override;
    int removeValue(kxoControllableAPI::ParameterValue* value) override;
    void removeAllValues() override { m_values.clear(); }
    // The reference tracks later changes, so copyFrom takes a counted copy of the array before
    // clearing this list.
    const juce::ReferenceCountedArray<kxoControllableAPI::ParameterValue>& asArray() const override
    {
        return m_values;
    }
    int replaceWith(kxoControllableAPI::ParameterValueList* other) override;
    int copyFrom(kxoControllableAPI::ParameterValueList* other) override;

    kxoControllableAPI::ValueConverter* getConverter() const { return m_pParameter->getConverter(); }

private:
    kxoControllableAPI::ParameterValue* createEntry();

    kxoControllableAPI::ParameterValueRole m_eRole;
    kxoControllableAPI::Parameter* m_pParameter; // owns this list
    juce::ReferenceCountedArray<kxoControllableAPI::ParameterValue> m_values;

    JUCE_DECLARE_NON_COPYABLE(ParameterValueListImpl)
};
} // namespace kxoControllableLib
