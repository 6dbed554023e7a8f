/*
 * Holds a value's owning parameter and role, refuses to be built or destroyed on the audio thread,
 * and forwards converter, modifier and replacement requests to the parameter. copyFrom picks the
 * setter matching the parameter's type, so a copy runs through the derived class's own validation
 * and announcement.
 */
#include "ControllableLib/value/AbstractParameterValue.h"

#include "ControllableLib/core/MultiThreadingContext.h"
#include "ControllableLib/core/Precondition.h"
#include "ControllableLib/notify/StrategyRetirement.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

AbstractParameterValue::AbstractParameterValue(Parameter* parameter, ParameterValueRole role)
    : m_pParameter(parameter), m_eRole(role)
{
    MultiThreadingContext::checkNotAudioThread("AbstractParameterValue::AbstractParameterValue");
    KXO_PRECONDITION(parameter != nullptr);
}

AbstractParameterValue::~AbstractParameterValue()
{
    MultiThreadingContext::checkNotAudioThread("AbstractParameterValue::~AbstractParameterValue");
}

void AbstractParameterValue::announceChange()
{
    // Another thread may replace the strategy meanwhile; the scope keeps the one read here alive.
    const StrategyRetirement::AnnouncementScope announcing;
    // Without an update strategy the change simply goes unannounced.
    if (auto* strategy = m_pParameter->getUpdateStrategy())
        strategy->onValueChanged();
}

int AbstractParameterValue::setUndefined()
{
    // Always announces, even if the value was already undefined, and cannot refuse, so it returns
    // 0.
    m_bUndefined = true;
    announceChange();
    return 0;
}

int AbstractParameterValue::copyFrom(ParameterValue* other)
{
    KXO_PRECONDITION(other != nullptr);
    if (other == nullptr)
        return 0;
    // The choice index is copied only when the parameter has choices, and before the undefined
    // check, so an undefined source still passes on its index.
    auto* choices = m_pParameter->getChoices();
    if (choices != nullptr && choices->getSize() > 0)
        m_iChoiceIndex = other->getChoiceIndex();
    if (other->isUndefined())
        return setUndefined();

    auto* type = m_pParameter->getType();
    // Chosen by this parameter's type, not the source's: an int source copied into a float
    // parameter is read through its getFloat.
    if (type->isFloat())
        return setFloat(other->getFloat());
    if (type->isString())
        return setString(other->getString());
    if (type->isInt())
        return setInt(other->getInt());
    if (type->isBool())
        return setBool(other->getBool());
    KXO_PRECONDITION(false && "parameter type is none of float, string, int, bool");
    return 0;
}

int AbstractParameterValue::replaceWith(ParameterValue* other)
{
    m_pParameter->replaceValue(this, other);
    return 0;
}

ValueConverter* AbstractParameterValue::getConverter() const
{
    return m_pParameter->getConverter();
}

ValueModifier* AbstractParameterValue::getModifier() const
{
    return m_pParameter->getModifier();
}
} // namespace kxoControllableLib
