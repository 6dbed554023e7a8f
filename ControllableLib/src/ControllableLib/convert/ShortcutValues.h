/*
 * Binds a typed accessor to the raw storage behind a parameter value, so that code on the audio
 * side can read and write that value without taking locks or allocating. updateTarget starts at
 * the given value and follows forwarding values until it reaches a concrete value. For each value
 * on the way it records the value together with its parameter's modifier and converter, and from
 * the concrete value it keeps the raw pointer. get and set then run the recorded modifiers in
 * chain order around that pointer. Until a binding succeeds, get returns T{} and set does nothing.
 */
#pragma once
#include "ControllableLib/forward/ForwardingParameterValues.h"
#include "ControllableLib/value/DynamicParameterValues.h"

namespace kxoControllableLib
{
/** Direct access to the raw storage behind a value, following a chain of
    forwarding values to the value that really stores it, with the modifiers
    met on the way. get and set take no lock and make no allocation; set
    bypasses clamping and the update strategy. */
template <typename T, typename ConcreteValue>
class GenericShortcutValue
{
public:
    GenericShortcutValue() = default;

    /** Binds to @p value (a value of a parameter of this shortcut's type). */
    void updateTarget(kxoControllableAPI::ParameterValue* value)
    {
        // Rejects a value whose parameter type does not match T: double needs a float type, int an
        // int type and bool a bool type.
        KXO_PRECONDITION(value != nullptr && hasOwnType(value->getParameter()));
        // Everything from an earlier binding is cleared first, so rebinding always starts a fresh
        // chain.
        m_values.clear();
        m_modifiers.clear();
        m_converters.clear();
        m_pRawValue = nullptr;
        m_pParameter = nullptr;
        m_bHasModifier = false;
        m_bHasChoices = false;

        auto* current = value;
        while (current != nullptr)
        {
            // Each forwarding value is recorded and then followed to its target; a null target
            // ends the loop without storage.
            if (auto* forwarding = dynamic_cast<AbstractForwardingParameterValue<T>*>(current))
            {
                record(current);
                current = forwarding->getTargetParameterValue();
                continue;
            }
            // A dynamic value computes its result, so there is no pointer to bind and the shortcut
            // stays unbound.
            if (dynamic_cast<AbstractDynamicParameterValue<T>*>(current) != nullptr)
            {
                KXO_PRECONDITION(false && "a dynamic value has no raw storage");
                break;
            }
            // Only a concrete value supplies the pointer; any other kind of value ends the walk
            // without storage.
            if (auto* concrete = dynamic_cast<ConcreteValue*>(current))
            {
                record(current);
                m_pRawValue = concrete->getRawValuePtr();
            }
            break;
        }
        KXO_PRECONDITION(m_pRawValue != nullptr);
        // The last recorded value is the one whose parameter gets informed and whose choice index
        // gets refreshed; normally that is the storing value.
        if (!m_values.isEmpty())
            m_pParameter = m_values.getLast()->getParameter();
        m_bHasChoices = m_pParameter != nullptr && m_pParameter->getChoices()->getSize() > 0;
        // Cached so that get and set can skip the modifier loop when no link on the chain has a
        // modifier.
        for (auto* modifier : m_modifiers)
            m_bHasModifier = m_bHasModifier || modifier != nullptr;
    }

    /** Real-time safe read. */
    T get()
    {
        if (m_pRawValue == nullptr)
            return T{};
        T value = loadRawValue(m_pRawValue);
        // Modifiers run from index 0, the value that was bound, towards the storing value, and
        // each one receives its own recorded value.
        if (m_bHasModifier)
            for (int i = 0; i < m_modifiers.size(); ++i)
                if (auto* modifier = m_modifiers.getUnchecked(i))
                    modifier->modifyOnGet(m_values.getUnchecked(i), value, &value);
        return value;
    }

    /** Real-time safe write (as safe as the parameter's synchronous listeners
        when @p inform is set). */
    void set(T value, bool inform)
    {
        if (m_pRawValue == nullptr)
            return;
        if (m_bHasModifier)
            for (int i = 0; i < m_modifiers.size(); ++i)
                if (auto* modifier = m_modifiers.getUnchecked(i))
                    modifier->modifyOnSet(m_values.getUnchecked(i), value, &value);
        // Comparing before the store means listeners hear only of real changes: writing the same
        // value twice informs only once.
        const bool changed = !(loadRawValue(m_pRawValue) == value);
        storeRawValue(m_pRawValue, value);
        // The choice index is refreshed after every store, even when the value did not change.
        if (m_bHasChoices && !m_values.isEmpty())
            m_values.getLast()->updateChoiceIndex();
        // asyncOnly is passed as false, so the parameter informs both its synchronous and its
        // asynchronous side.
        if (inform && changed && m_pParameter != nullptr)
            m_pParameter->informChangeListeners(true, false);
    }

    kxoControllableAPI::Parameter* getParameter() const { return m_pParameter; }

private:
    // The last branch covers every T that is neither double nor int, and treats it as bool.
    static bool hasOwnType(kxoControllableAPI::Parameter* parameter)
    {
        if (parameter == nullptr || parameter->getType() == nullptr)
            return false;
        auto* type = parameter->getType();
        if constexpr (std::is_same_v<T, double>)
            return type->isFloat();
        else if constexpr (std::is_same_v<T, int>)
            return type->isInt();
        else
            return type->isBool();
    }

    // Keeps the three arrays index-aligned: entry i of each array belongs to value i, with null
    // where no parameter or converter exists.
    void record(kxoControllableAPI::ParameterValue* value)
    {
        auto* parameter = value->getParameter();
        m_values.add(value);
        m_modifiers.add(parameter != nullptr ? parameter->getModifier() : nullptr);
        m_converters.add(value->getConverter());
    }

    // Points into the concrete value's own storage, so that value must outlive the binding.
    T* m_pRawValue = nullptr;
    bool m_bHasModifier = false;
    bool m_bHasChoices = false;
    kxoControllableAPI::Parameter* m_pParameter = nullptr;
    juce::Array<kxoControllableAPI::ParameterValue*> m_values;
    juce::Array<kxoControllableAPI::ValueModifier*> m_modifiers;
    juce::Array<kxoControllableAPI::ValueConverter*> m_converters;
};

// Float parameters store double.
class FloatShortcutValue : public GenericShortcutValue<double, FloatParameterValue>
{
};
class IntShortcutValue : public GenericShortcutValue<int, IntParameterValue>
{
};
class BoolShortcutValue : public GenericShortcutValue<bool, BoolParameterValue>
{
};
} // namespace kxoControllableLib
