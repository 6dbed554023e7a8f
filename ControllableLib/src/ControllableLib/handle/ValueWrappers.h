#pragma once
#include "ControllableLib/ControllableAPI.h"

#include <type_traits>

namespace kxoControllableHandle
{
/** Anything that wraps one parameter value. */
class ValueWrapper
{
public:
    virtual ~ValueWrapper() = default;
    virtual kxoControllableAPI::ParameterValue* getParameterValue() const = 0;
};

/** Wraps one value of a parameter (its default, current value, minimum or maximum). */
template <typename T>
class AbstractValueWrapper : public ValueWrapper
{
public:
    AbstractValueWrapper(kxoControllableAPI::ParameterValue* value, bool setsCurrentValue)
        : m_value(value), m_bSetsCurrentValue(setsCurrentValue)
    {
    }
    AbstractValueWrapper(const AbstractValueWrapper&) = delete;

    kxoControllableAPI::ParameterValue* getParameterValue() const override { return m_value.get(); }
    kxoControllableAPI::Parameter* getParameter() const
    {
        return m_value != nullptr ? m_value->getParameter() : nullptr;
    }
    virtual T getPrimitiveValue() const = 0;

protected:
    /** Sets the wrapped value and, for a default's wrapper, the current value too. */
    void setPrimitive(const T& newValue)
    {
        write(m_value.get(), newValue);
        if (m_bSetsCurrentValue)
            if (auto* parameter = getParameter())
                write(parameter->getValue(), newValue);
    }

    static void write(kxoControllableAPI::ParameterValue* target, const T& newValue)
    {
        if constexpr (std::is_same_v<T, double>)
            target->setFloat(newValue);
        else if constexpr (std::is_same_v<T, int>)
            target->setInt(newValue);
        else if constexpr (std::is_same_v<T, bool>)
            target->setBool(newValue);
        else
            target->setString(newValue);
    }

    /** Makes the parameter use @p replacement in place of the wrapped value,
        and wraps the replacement from now on. */
    void replaceWrappedValue(kxoControllableAPI::ParameterValue* replacement)
    {
        if (m_value == nullptr || replacement == nullptr)
            return;
        kxoControllableAPI::ParameterValuePtr keep(replacement);
        m_value->replaceWith(replacement);
        m_value = replacement;
    }

    kxoControllableAPI::ParameterValuePtr m_value;
    bool m_bSetsCurrentValue;
};

class IntValueWrapper;

/** A float value of a parameter. Assigning a number sets it (and, for the
    default's wrapper, the current value too); assigning another wrapper makes
    this value follow that wrapper's value from then on. */
class FloatValueWrapper : public AbstractValueWrapper<double>
{
public:
    using AbstractValueWrapper::AbstractValueWrapper;

    double getPrimitiveValue() const override;
    FloatValueWrapper& operator=(double value);
    /** Whole numbers too, so that "= 0" is not ambiguous with the pointer form. */
    FloatValueWrapper& operator=(int value) { return *this = (double)value; }
    FloatValueWrapper& operator=(kxoControllableAPI::ParameterValue* value);
    FloatValueWrapper& operator=(const FloatValueWrapper& other);
    FloatValueWrapper& operator=(const IntValueWrapper& other);
};

class IntValueWrapper : public AbstractValueWrapper<int>
{
public:
    using AbstractValueWrapper::AbstractValueWrapper;

    int getPrimitiveValue() const override;
    IntValueWrapper& operator=(int value);
    IntValueWrapper& operator=(kxoControllableAPI::ParameterValue* value);
    IntValueWrapper& operator=(const IntValueWrapper& other);
};

class BoolValueWrapper : public AbstractValueWrapper<bool>
{
public:
    using AbstractValueWrapper::AbstractValueWrapper;

    bool getPrimitiveValue() const override;
    BoolValueWrapper& operator=(bool value);
};

class StringValueWrapper : public AbstractValueWrapper<juce::String>
{
public:
    using AbstractValueWrapper::AbstractValueWrapper;

    juce::String getPrimitiveValue() const override;
    StringValueWrapper& operator=(const juce::String& value);
    StringValueWrapper& operator=(const char* value) { return *this = juce::String(value); }
};

/** One entry of a value list (a choice or a multi-value entry). */
template <typename T>
class AbstractListValueWrapper : public ValueWrapper
{
public:
    AbstractListValueWrapper(kxoControllableAPI::ParameterValueList* list, int index)
        : m_list(list), m_iIndex(index)
    {
    }

    kxoControllableAPI::ParameterValue* getParameterValue() const override
    {
        return m_list != nullptr ? m_list->getValue(m_iIndex).get() : nullptr;
    }
    virtual T getPrimitiveValue() const = 0;

protected:
    kxoControllableAPI::ParameterValueListPtr m_list;
    int m_iIndex;
};

class FloatListValueWrapper : public AbstractListValueWrapper<double>
{
public:
    using AbstractListValueWrapper::AbstractListValueWrapper;
    double getPrimitiveValue() const override;
    FloatListValueWrapper& operator=(double value);
};

class IntListValueWrapper : public AbstractListValueWrapper<int>
{
public:
    using AbstractListValueWrapper::AbstractListValueWrapper;
    int getPrimitiveValue() const override;
};

class BoolListValueWrapper : public AbstractListValueWrapper<bool>
{
public:
    using AbstractListValueWrapper::AbstractListValueWrapper;
    bool getPrimitiveValue() const override;
};

class StringListValueWrapper : public AbstractListValueWrapper<juce::String>
{
public:
    using AbstractListValueWrapper::AbstractListValueWrapper;
    juce::String getPrimitiveValue() const override;
};

/** The choices of a parameter. Indexing beyond the end appends copies of the
    default until the index exists. */
template <typename T, typename ListWrapper>
class AbstractChoicesWrapper
{
public:
    explicit AbstractChoicesWrapper(kxoControllableAPI::ParameterValueList* choices) : m_choices(choices) {}
    virtual ~AbstractChoicesWrapper() = default;

    ListWrapper getListValue(int index) const { return ListWrapper(m_choices.get(), index); }

    ListWrapper operator[](int index)
    {
        if (m_choices != nullptr)
            while (index >= m_choices->getSize())
                m_choices->addValue();
        return ListWrapper(m_choices.get(), index);
    }

    virtual int addChoiceValue(const T& value) = 0;

protected:
    kxoControllableAPI::ParameterValueListPtr m_choices;
};

class FloatChoicesWrapper : public AbstractChoicesWrapper<double, FloatListValueWrapper>
{
public:
    using AbstractChoicesWrapper::AbstractChoicesWrapper;
    int addChoiceValue(const double& value) override { return m_choices->addFloat(value); }
};

class IntChoicesWrapper : public AbstractChoicesWrapper<int, IntListValueWrapper>
{
public:
    using AbstractChoicesWrapper::AbstractChoicesWrapper;
    int addChoiceValue(const int& value) override { return m_choices->addInt(value); }
};

class StringChoicesWrapper : public AbstractChoicesWrapper<juce::String, StringListValueWrapper>
{
public:
    using AbstractChoicesWrapper::AbstractChoicesWrapper;
    int addChoiceValue(const juce::String& value) override { return m_choices->addString(value); }
};
} // namespace kxoControllableHandle
