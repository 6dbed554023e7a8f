#pragma once
#include "ControllableLib/core/Precondition.h"
#include "ControllableLib/value/AbstractParameterValue.h"
#include "ControllableLib/value/RawValueAccess.h"

#include <type_traits>

namespace kxoControllableLib
{
/** A value whose raw storage is a T (double, int, bool or juce::String).
    Reading applies the parameter's modifier; setting validates (clamping per
    role and type), applies the modifier and stores, announcing a change only
    when the raw value really changed or the value was undefined before. */
template <typename T>
class GenericParameterValue : public AbstractParameterValue
{
public:
    GenericParameterValue(kxoControllableAPI::Parameter* parameter,
                          kxoControllableAPI::ParameterValueRole role)
        : AbstractParameterValue(parameter, role), m_rawValue()
    {
    }

    /** The value in its own type, modifier applied; returns the modifier's code. */
    virtual int getGeneric(T* out)
    {
        KXO_PRECONDITION(!isUndefined());
        return applyModifierOnGet(getRawValue(), out);
    }
    virtual int validateSetAndInform(const T& value) = 0;
    virtual int modifyAndValidate(const T& in, T* out) = 0;
    /** Stores and announces; returns the storage's code (nothing is announced
        when it refused). */
    virtual int setAndInform(const T& value) { return storeAndAnnounce(value); }
    virtual T getRawValue() { return loadRawValue(&m_rawValue); }
    virtual void setRawValue(const T& value) { storeAndAnnounce(value); }

    int applyModifierOnGet(const T& in, T* out)
    {
        auto* modifier = getModifier();
        if (modifier == nullptr || !modifier->isApplicableFor(this))
        {
            *out = in;
            return 0;
        }
        return modifier->modifyOnGet(this, in, out);
    }

    int applyModifierOnSet(const T& in, T* out)
    {
        auto* modifier = getModifier();
        if (modifier == nullptr || !modifier->isApplicableFor(this))
        {
            *out = in;
            return 0;
        }
        return modifier->modifyOnSet(this, in, out);
    }

protected:
    /** Where setRawValue puts the value; dynamic values store elsewhere, which
        may refuse. Returns 0 or the refusal's code. */
    virtual int storeRawValue(const T& value)
    {
        kxoControllableLib::storeRawValue(&m_rawValue, value);
        return 0;
    }

    /** Stores @p value and announces a change when the value was undefined or
        differs from before; a refused store changes and announces nothing. */
    int storeAndAnnounce(const T& value)
    {
        const bool wasUndefined = isUndefined();
        const T previous = getRawValue();
        if (const int code = storeRawValue(value))
            return code;
        m_bUndefined = false;
        updateChoiceIndex();
        if (wasUndefined || !(value == previous))
            announceChange();
        return 0;
    }

    T m_rawValue;
};
} // namespace kxoControllableLib
