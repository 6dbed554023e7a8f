#pragma once
#include "ControllableLib/handle/ValueWrappers.h"

namespace kxoControllableHandle
{
/** Typed access to one parameter's current value and value list. Holds the
    parameter. */
template <typename T, typename ListWrapper>
class AbstractParameterHandle
{
public:
    explicit AbstractParameterHandle(kxoControllableAPI::Parameter* parameter) : m_parameter(parameter)
    {
        jassert(parameter != nullptr);
    }
    virtual ~AbstractParameterHandle() = default;

    virtual T getValue() const = 0;
    virtual ListWrapper getListValue(int index) const
    {
        return ListWrapper(m_parameter->getValueList(), index);
    }
    virtual int setValue(const T& value) = 0;

    kxoControllableAPI::Parameter* getParameter() const { return m_parameter.get(); }

protected:
    kxoControllableAPI::ParameterPtr m_parameter;
};

class FloatParameterHandle : public AbstractParameterHandle<double, FloatListValueWrapper>
{
public:
    using AbstractParameterHandle::AbstractParameterHandle;
    double getValue() const override { return m_parameter->getValue()->getFloat(); }
    int setValue(const double& value) override { return m_parameter->getValue()->setFloat(value); }
};

class IntParameterHandle : public AbstractParameterHandle<int, IntListValueWrapper>
{
public:
    using AbstractParameterHandle::AbstractParameterHandle;
    int getValue() const override { return m_parameter->getValue()->getInt(); }
    int setValue(const int& value) override { return m_parameter->getValue()->setInt(value); }
};

class BoolParameterHandle : public AbstractParameterHandle<bool, BoolListValueWrapper>
{
public:
    using AbstractParameterHandle::AbstractParameterHandle;
    bool getValue() const override { return m_parameter->getValue()->getBool(); }
    int setValue(const bool& value) override { return m_parameter->getValue()->setBool(value); }
};

class StringParameterHandle : public AbstractParameterHandle<juce::String, StringListValueWrapper>
{
public:
    using AbstractParameterHandle::AbstractParameterHandle;
    juce::String getValue() const override { return m_parameter->getValue()->getString(); }
    int setValue(const juce::String& value) override { return m_parameter->getValue()->setString(value); }
};

/** Assigning a C string sets the description (kind 0) or long description (kind 1). */
class DescriptionStringWrapper
{
public:
    explicit DescriptionStringWrapper(int kind) : m_iKind(kind) {}
    DescriptionStringWrapper(const DescriptionStringWrapper&) = delete;

    void setParameterDef(kxoControllableAPI::ParameterDef* definition) { m_definition = definition; }
    DescriptionStringWrapper& operator=(const char* text);
    DescriptionStringWrapper& operator=(const juce::String& text);

private:
    kxoControllableAPI::ParameterDefPtr m_definition;
    int m_iKind;
};

/** The definition side of a handle: the definition and its two description wrappers. */
class AbstractParamDefHandle
{
public:
    explicit AbstractParamDefHandle(kxoControllableAPI::ParameterDef* definition);
    virtual ~AbstractParamDefHandle() = default;

    kxoControllableAPI::ParameterDef* getParameterDef() const { return m_pDefinition; }

protected:
    kxoControllableAPI::ParameterDef* m_pDefinition;

public:
    DescriptionStringWrapper description{0};
    DescriptionStringWrapper longDescription{1};
};

/** Defines and reads a float parameter:

        gain.description = "Gain";
        gain.defaultValue = 1.0;   // also sets the current value
        gain.minValue = 0.0;
        gain.maxValue = 2.0;

    getRawValuePtr() points at the current value's storage, for reads on the
    audio thread without locks or virtual calls (null for a value-list type,
    stale once the current value was replaced through a wrapper assignment). */
class FloatParamDefHandle : public AbstractParamDefHandle, public FloatParameterHandle
{
public:
    explicit FloatParamDefHandle(kxoControllableAPI::ParameterDef* definition);

    FloatValueWrapper defaultValue;
    FloatValueWrapper value;
    FloatValueWrapper maxValue;
    FloatValueWrapper minValue;
    FloatChoicesWrapper choices;

    const double* getRawValuePtr() const { return m_pRawValue; }

private:
    double* m_pRawValue = nullptr;
};

class IntParamDefHandle : public AbstractParamDefHandle, public IntParameterHandle
{
public:
    explicit IntParamDefHandle(kxoControllableAPI::ParameterDef* definition);

    IntValueWrapper defaultValue;
    IntValueWrapper value;
    IntValueWrapper maxValue;
    IntValueWrapper minValue;
    IntChoicesWrapper choices;

    const int* getRawValuePtr() const { return m_pRawValue; }

private:
    int* m_pRawValue = nullptr;
};

class BoolParamDefHandle : public AbstractParamDefHandle, public BoolParameterHandle
{
public:
    explicit BoolParamDefHandle(kxoControllableAPI::ParameterDef* definition);

    BoolValueWrapper defaultValue;
    BoolValueWrapper value;
    BoolValueWrapper maxValue;
    BoolValueWrapper minValue;

    const bool* getRawValuePtr() const { return m_pRawValue; }

private:
    bool* m_pRawValue = nullptr;
};

/** String parameters have no raw storage pointer. */
class StringParamDefHandle : public AbstractParamDefHandle, public StringParameterHandle
{
public:
    explicit StringParamDefHandle(kxoControllableAPI::ParameterDef* definition);

    StringValueWrapper defaultValue;
    StringValueWrapper value;
    StringValueWrapper maxValue;
    StringValueWrapper minValue;
    StringChoicesWrapper choices;
};
} // namespace kxoControllableHandle
