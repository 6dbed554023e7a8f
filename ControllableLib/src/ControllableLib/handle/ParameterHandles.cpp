/*
 * Implements the out-of-line parts of the parameter handles: routing description text to the
 * definition, and wiring a definition into the handle's bases.
 */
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
        // Kind 0 sets the short description; any other kind, not only 1, sets the long
        // description.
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
    // The wrappers are created with only their kind, so the definition must be attached here
    // before any assignment reaches them.
    description.setParameterDef(definition);
    longDescription.setParameterDef(definition);
}

StringParamDefHandle::StringParamDefHandle(ParameterDef* definition)
    : AbstractParamDefHandle(definition), StringParameterHandle(definition), DefinedValues(definition),
      choices(definition->getChoices())
{
    KXO_PRECONDITION(definition->getType()->isString());
}
} // namespace kxoControllableHandle
