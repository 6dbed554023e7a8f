#include "ControllableLib/handle/ParameterHandles.h"

#include "ControllableLib/core/Precondition.h"
#include "ControllableLib/value/TypedParameterValues.h"

namespace kxoControllableHandle
{
using namespace kxoControllableAPI;

DescriptionStringWrapper& DescriptionStringWrapper::operator=(const char* text)
{
    return *this = juce::String(text);
}

DescriptionStringWrapper& DescriptionStringWrapper::operator=(const juce::String& text)
{
    KXO_PRECONDITION(m_definition != nullptr);
    if (m_definition != nullptr)
    {
        if (m_iKind == 0)
            m_definition->setDescription(text);
        else
            m_definition->setLongDescription(text);
    }
    return *this;
}

AbstractParamDefHandle::AbstractParamDefHandle(ParameterDef* definition) : m_pDefinition(definition)
{
    KXO_PRECONDITION(definition != nullptr);
    description.setParameterDef(definition);
    longDescription.setParameterDef(definition);
}

namespace
{
/** The raw storage of the current value, when the type stores one value. */
template <typename Value, typename Raw>
Raw* rawStorageOf(ParameterDef* definition, bool (ParameterType::*isOwnType)() const)
{
    KXO_PRECONDITION((definition->getType()->*isOwnType)());
    KXO_PRECONDITION(definition->getValue() != nullptr);
    if (definition->getType()->isValueList())
        return nullptr;
    auto* value = dynamic_cast<Value*>(definition->getValue());
    return value != nullptr ? value->getRawValuePtr() : nullptr;
}
} // namespace

FloatParamDefHandle::FloatParamDefHandle(ParameterDef* definition)
    : AbstractParamDefHandle(definition), FloatParameterHandle(definition),
      defaultValue(definition->getDefaultValue(), true), value(definition->getValue(), false),
      maxValue(definition->getMaxValue(), false), minValue(definition->getMinValue(), false),
      choices(definition->getChoices()),
      m_pRawValue(
          rawStorageOf<kxoControllableLib::FloatParameterValue, double>(definition, &ParameterType::isFloat))
{
}

IntParamDefHandle::IntParamDefHandle(ParameterDef* definition)
    : AbstractParamDefHandle(definition), IntParameterHandle(definition),
      defaultValue(definition->getDefaultValue(), true), value(definition->getValue(), false),
      maxValue(definition->getMaxValue(), false), minValue(definition->getMinValue(), false),
      choices(definition->getChoices()),
      m_pRawValue(rawStorageOf<kxoControllableLib::IntParameterValue, int>(definition, &ParameterType::isInt))
{
}

BoolParamDefHandle::BoolParamDefHandle(ParameterDef* definition)
    : AbstractParamDefHandle(definition), BoolParameterHandle(definition),
      defaultValue(definition->getDefaultValue(), true), value(definition->getValue(), false),
      maxValue(definition->getMaxValue(), false), minValue(definition->getMinValue(), false),
      m_pRawValue(
          rawStorageOf<kxoControllableLib::BoolParameterValue, bool>(definition, &ParameterType::isBool))
{
}

StringParamDefHandle::StringParamDefHandle(ParameterDef* definition)
    : AbstractParamDefHandle(definition), StringParameterHandle(definition),
      defaultValue(definition->getDefaultValue(), true), value(definition->getValue(), false),
      maxValue(definition->getMaxValue(), false), minValue(definition->getMinValue(), false),
      choices(definition->getChoices())
{
    KXO_PRECONDITION(definition->getType()->isString());
}
} // namespace kxoControllableHandle
