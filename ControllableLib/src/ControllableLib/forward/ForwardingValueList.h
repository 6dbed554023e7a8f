/*
 * Declares the read-only forwarding value list and a constant int provider. ForwardingValueList
 * mirrors a target list's size, entries and array while refusing edits. It keeps a change listener
 * that relays the target parameter's notifications to its own parameter. ZeroValueProvider reports
 * 0 on every read and rejects writes with code 1.
 */
#pragma once
#include "ControllableLib/convert/DynamicValueProvider.h"
#include "ControllableLib/forward/ForwardingChangeListeners.h"

#include <memory>

namespace kxoControllableLib
{
/** A read-only view of another parameter's value list, owned by a parameter
    whose listeners hear of the target list's changes. */
class ForwardingValueList : public kxoControllableAPI::ParameterValueList
{
public:
    ForwardingValueList(kxoControllableAPI::Parameter* parameter,
                        kxoControllableAPI::ParameterValueList* target);
    ~ForwardingValueList() override;

    kxoControllableAPI::Parameter* getParameter() const override { return m_pParameter; }
    // Copied from the target at construction, or the list-entry role when there is none, so it
    // does not follow later changes to the target.
    kxoControllableAPI::ParameterValueRole getRole() const override { return m_eRole; }
    int getSize() const override;
    kxoControllableAPI::ParameterValuePtr getValue(int index) override;
    int setValue(int, kxoControllableAPI::ParameterValue*) override;
    kxoControllableAPI::ParameterValue* addValue() override;
    kxoControllableAPI::ParameterValue* addValue(kxoControllableAPI::ParameterValue*) override;
    int addFloat(double) override;
    int addString(juce::String) override;
    int addInt(int) override;
    int addBool(bool) override;
    int removeValue(int) override;
    int removeValue(kxoControllableAPI::ParameterValue*) override;
    void removeAllValues() override;
    const juce::ReferenceCountedArray<kxoControllableAPI::ParameterValue>& asArray() const override;
    int replaceWith(kxoControllableAPI::ParameterValueList* other) override;
    int copyFrom(kxoControllableAPI::ParameterValueList* other) override;

private:
    kxoControllableAPI::Parameter* m_pParameter; // owns this list
    kxoControllableAPI::ParameterValueRole m_eRole;
    kxoControllableAPI::ParameterValueListPtr m_target; // counted: outlives a replacement in its parameter
    // Created only when a target exists. The destructor detaches it before the unique_ptr releases
    // it.
    std::unique_ptr<ForwardingChangeListener> m_listener;
    // Always stays empty. asArray returns it when there is no target, because it must return a
    // reference to a live array.
    juce::ReferenceCountedArray<kxoControllableAPI::ParameterValue> m_empty;
};

/** Always delivers 0; refuses writes. */
class ZeroValueProvider : public DynamicValueProvider<int>
{
public:
    int getValue(kxoControllableAPI::ParameterValue*, int* out) override
    {
        *out = 0;
        return 0;
    }
    int setValue(kxoControllableAPI::ParameterValue*, int) override
    {
        KXO_PRECONDITION(false && "a zero value cannot be set");
        return 1;
    }
};
} // namespace kxoControllableLib
