#pragma once
#include "ControllableLib/value/GenericParameterValue.h"

namespace kxoControllableLib
{
/** Implements the typed getters and setters: the value's own type goes through
    getGeneric / validateSetAndInform, the other three through the parameter's
    converter. A setter returns the first non-zero code of the conversion, the
    modifier or the storage, and then has stored nothing. */
template <typename T>
class ConvertingParameterValue : public GenericParameterValue<T>
{
public:
    using GenericParameterValue<T>::GenericParameterValue;

    juce::String getString() override
    {
        if (this->isUndefined())
            return this->getConverter()->getUndefinedString();
        return getAs<juce::String>();
    }
    double getFloat() override { return getAs<double>(); }
    int getInt() override { return getAs<int>(); }
    bool getBool() override { return getAs<bool>(); }

    int setString(const juce::String& value) override { return setAs(value); }
    int setFloat(const double& value) override { return setAs(value); }
    int setInt(const int& value) override { return setAs(value); }
    int setBool(const bool& value) override { return setAs(value); }

protected:
    template <typename U>
    U getAs()
    {
        T own{};
        this->getGeneric(&own);
        if constexpr (std::is_same_v<U, T>)
        {
            return own;
        }
        else
        {
            U out{};
            const int code = this->getConverter()->convert(own, &out);
            KXO_PRECONDITION(code == 0);
            return out;
        }
    }

    template <typename U>
    int setAs(const U& value)
    {
        if constexpr (std::is_same_v<U, T>)
        {
            return this->validateSetAndInform(value);
        }
        else
        {
            T converted{};
            const int code = this->getConverter()->convert(value, &converted);
            if (code != 0)
                return code;
            return this->validateSetAndInform(converted);
        }
    }
};
} // namespace kxoControllableLib
