/*
 * Connects one parameter to one host parameter index. Values set through the handle are normalized
 * and passed to the installed HostAutomation, and values from the host are denormalized and
 * written back into the parameter. The constructor captures the host calls, binds a shortcut of
 * the matching type to the parameter's current value, and chooses a normalizer when none is given.
 * Each host call is skipped while the processor or the host calls are missing.
 */
#include "ControllableLib/convert/BasicAutomationHandle.h"

#include "ControllableLib/convert/AutomationNormalizers.h"
#include "ControllableLib/convert/HostAutomation.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

BasicAutomationHandle::BasicAutomationHandle(juce::AudioProcessor* processor, int parameterIndex,
                                             juce::String displayName, Parameter* parameter,
                                             AutomationNormalizer* normalizer)
    : m_parameter(parameter), m_pNormalizer(normalizer), m_iParameterIndex(parameterIndex),
      m_sDisplayName(displayName), m_pProcessor(processor), m_pHostAutomation(getHostAutomation())
{
    KXO_PRECONDITION(processor != nullptr && parameter != nullptr);
    // Without installed host calls the host would never hear of a change.
    KXO_PRECONDITION(m_pHostAutomation != nullptr && "host automation needs useJuceHostAutomation()");
    // With a null parameter the handle stays unbound, with no shortcut and no normalizer.
    // normalize and getNormalizedValue then return 0, and setNormalizedValue does nothing.
    if (parameter == nullptr)
        return;
    auto* type = parameter->getType();
    KXO_PRECONDITION(!type->isValueList());
    // Range-based normalizers read min and max on every call, so float and int parameters need
    // both defined.
    if (type->isFloat() || type->isInt())
        KXO_PRECONDITION(!parameter->getMinValue()->isUndefined() &&
                         !parameter->getMaxValue()->isUndefined());
    if (m_sDisplayName.isEmpty())
        m_sDisplayName = parameter->getName();

    if (type->isFloat())
        m_floatShortcut.updateTarget(parameter->getValue());
    else if (type->isInt())
        m_intShortcut.updateTarget(parameter->getValue());
    else if (type->isBool())
        m_boolShortcut.updateTarget(parameter->getValue());
    else
        KXO_PRECONDITION(false && "automation needs a float, int or bool parameter");

    // The default is chosen by type. A bool maps 0/1 directly, a float or int without choices maps
    // linearly with no snapping, and one with choices maps by choice index. Only this default is
    // owned and freed with the handle; a supplied normalizer stays with its creator.
    if (m_pNormalizer == nullptr)
    {
        if (type->isBool())
            m_ownedNormalizer = std::make_unique<BoolAutomationNormalizer>(parameter);
        else if (parameter->getChoices()->getSize() == 0)
            m_ownedNormalizer = std::make_unique<LinearAutomationNormalizer>(parameter, 0.0f);
        else
            m_ownedNormalizer = std::make_unique<ChoiceAutomationNormalizer>(parameter);
        m_pNormalizer = m_ownedNormalizer.get();
    }
}

BasicAutomationHandle::~BasicAutomationHandle() = default;

bool BasicAutomationHandle::hasHost() const
{
    return m_pProcessor != nullptr && m_pHostAutomation != nullptr;
}

void BasicAutomationHandle::beginParameterChangeGesture()
{
    if (hasHost())
        m_pHostAutomation->beginChangeGesture(*m_pProcessor, m_iParameterIndex);
}

void BasicAutomationHandle::endParameterChangeGesture()
{
    if (hasHost())
        m_pHostAutomation->endChangeGesture(*m_pProcessor, m_iParameterIndex);
}

float BasicAutomationHandle::normalize(double value)
{
    // Min and max are read afresh on each call, so a changed range takes effect on the next
    // normalization.
    if (m_pNormalizer == nullptr || m_parameter == nullptr)
        return 0.0f;
    return m_pNormalizer->normalizeValue(value, m_parameter->getMinValue()->getFloat(),
                                         m_parameter->getMaxValue()->getFloat());
}

void BasicAutomationHandle::notifyHost(float normalizedValue)
{
    if (hasHost())
        m_pHostAutomation->setValueNotifyingHost(*m_pProcessor, m_iParameterIndex, normalizedValue);
}

void BasicAutomationHandle::setValueNotifyingHost(const double& value)
{
    notifyHost(normalize(value));
}

void BasicAutomationHandle::setValueNotifyingHost(const int& value)
{
    notifyHost(normalize((double)value));
}

void BasicAutomationHandle::setValueNotifyingHost(bool value)
{
    // Bool values are sent as 1.0 or 0.0 through the normalizer, and the default bool normalizer
    // passes them on unchanged.
    notifyHost(normalize(value ? 1.0 : 0.0));
}

float BasicAutomationHandle::getNormalizedValue()
{
    if (m_parameter == nullptr)
        return 0.0f;
    // Reads the current value as a float whatever the type, so int and bool values go through the
    // parameter's converter.
    return normalize(m_parameter->getValue()->getFloat());
}

void BasicAutomationHandle::setNormalizedValue(const float& normalizedValue)
{
    if (m_parameter == nullptr || m_pNormalizer == nullptr)
        return;
    auto* type = m_parameter->getType();
    if (type->isBool())
    {
        // Bool skips the normalizer: anything above 0.5 counts as true, so exactly 0.5 is false.
        m_boolShortcut.set(normalizedValue > 0.5f, true);
        return;
    }
    const double value = m_pNormalizer->denormalizeValue(
        normalizedValue, m_parameter->getMinValue()->getFloat(), m_parameter->getMaxValue()->getFloat());
    // Int values are rounded to the nearest whole number. Example: linear, min 0, max 10 and 0.34
    // give 3.4, which writes 3.
    if (type->isFloat())
        m_floatShortcut.set(value, true);
    else if (type->isInt())
        m_intShortcut.set(juce::roundToInt(value), true);
}
} // namespace kxoControllableLib
