#pragma once
#include "ControllableLib/core/Precondition.h"
#include "ControllableLib/handle/ValueWrappers.h"
#include "ControllableLib/value/TypedParameterValues.h"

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

/** The four value wrappers of a definition handle. Assigning to defaultValue
    also sets the current value; a minimum or maximum assigned after the
    default does not re-clamp it. */
template <typename Wrapper>
class DefinedValues
{
public:
    explicit DefinedValues(kxoControllableAPI::ParameterDef* definition)
        : defaultValue(definition->getDefaultValue(), true), value(definition->getValue(), false),
          maxValue(definition->getMaxValue(), false), minValue(definition->getMinValue(), false)
    {
    }

    Wrapper defaultValue;
    Wrapper value;
    Wrapper maxValue;
    Wrapper minValue;
};

/** The address of the current value's raw storage, taken once at construction:
    for reads on the audio thread without locks or virtual calls. Null for a
    value-list type. The value object stays alive as long as the handle, so the
    pointer never dangles; once the current value was replaced (through a
    wrapper assignment, say) it reads that original, no longer the parameter's
    current value. */
template <typename Raw, typename Value>
class RawStorageAccess
{
public:
    RawStorageAccess(kxoControllableAPI::ParameterDef* definition,
                     bool (kxoControllableAPI::ParameterType::*isOwnType)() const)
    {
        KXO_PRECONDITION((definition->getType()->*isOwnType)());
        KXO_PRECONDITION(definition->getValue() != nullptr);
        if (definition->getType()->isValueList())
            return;
        if (auto* current = dynamic_cast<Value*>(definition->getValue()))
        {
            m_storageOwner = current;
            m_pRawValue = current->getRawValuePtr();
        }
    }

    const Raw* getRawValuePtr() const { return m_pRawValue; }
    /** The current raw value, read whole (see loadRawValue); needs a raw storage. */
    Raw loadRaw() const { return kxoControllableLib::loadRawValue(m_pRawValue); }

private:
    kxoControllableAPI::ParameterValuePtr m_storageOwner; // keeps m_pRawValue valid
    Raw* m_pRawValue = nullptr;
};

/** Defines and reads a float parameter:

        gain.description = "Gain";
        gain.defaultValue = 1.0;   // also sets the current value
        gain.minValue = 0.0;
        gain.maxValue = 2.0;
        gain.choices[0] = 0.5;     // or gain.choices.addChoiceValue (0.5)
        ... gain.loadRaw() on the audio thread */
class FloatParamDefHandle : public AbstractParamDefHandle,
                            public FloatParameterHandle,
                            public DefinedValues<FloatValueWrapper>,
                            public RawStorageAccess<double, kxoControllableLib::FloatParameterValue>
{
public:
    explicit FloatParamDefHandle(kxoControllableAPI::ParameterDef* definition)
        : AbstractParamDefHandle(definition), FloatParameterHandle(definition), DefinedValues(definition),
          RawStorageAccess(definition, &kxoControllableAPI::ParameterType::isFloat),
          choices(definition->getChoices())
    {
    }

    FloatChoicesWrapper choices;
};

class IntParamDefHandle : public AbstractParamDefHandle,
                          public IntParameterHandle,
                          public DefinedValues<IntValueWrapper>,
                          public RawStorageAccess<int, kxoControllableLib::IntParameterValue>
{
public:
    explicit IntParamDefHandle(kxoControllableAPI::ParameterDef* definition)
        : AbstractParamDefHandle(definition), IntParameterHandle(definition), DefinedValues(definition),
          RawStorageAccess(definition, &kxoControllableAPI::ParameterType::isInt),
          choices(definition->getChoices())
    {
    }

    IntChoicesWrapper choices;
};

class BoolParamDefHandle : public AbstractParamDefHandle,
                           public BoolParameterHandle,
                           public DefinedValues<BoolValueWrapper>,
                           public RawStorageAccess<bool, kxoControllableLib::BoolParameterValue>
{
public:
    explicit BoolParamDefHandle(kxoControllableAPI::ParameterDef* definition)
        : AbstractParamDefHandle(definition), BoolParameterHandle(definition), DefinedValues(definition),
          RawStorageAccess(definition, &kxoControllableAPI::ParameterType::isBool)
    {
    }
};

/** String parameters have no raw storage pointer. */
class StringParamDefHandle : public AbstractParamDefHandle,
                             public StringParameterHandle,
                             public DefinedValues<StringValueWrapper>
{
public:
    explicit StringParamDefHandle(kxoControllableAPI::ParameterDef* definition);

    StringChoicesWrapper choices;
};
} // namespace kxoControllableHandle
