/*
 * Implements a controllable that lists its own parameters first and then the decorators its
 * forwarding strategy builds for the targets of a provider. The build step is guarded by comparing
 * the list size with the count of own parameters, so it runs only until it first adds something.
 * The provider comes either from the constructor, unowned, or once through setTargetProvider,
 * which can also take a reference to it.
 */
#include "ControllableLib/forward/DispatchingControllable.h"

#include "ControllableLib/core/Precondition.h"

namespace kxoControllableLib
{
using namespace kxoControllableAPI;

DispatchingControllable::DispatchingControllable(ForwardingStrategy* strategy) : m_strategy(strategy)
{
    KXO_PRECONDITION(strategy != nullptr);
}

DispatchingControllable::DispatchingControllable(TargetProvider* provider, ForwardingStrategy* strategy)
    : m_strategy(strategy), m_pTargetProvider(provider)
{
    KXO_PRECONDITION(strategy != nullptr);
}

DispatchingControllable::~DispatchingControllable()
{
    // Releases only the reference taken in setTargetProvider; a provider passed to the constructor
    // is not released here.
    if (m_bOwnsProvider && m_pTargetProvider != nullptr)
    {
        // The provider is reference counted: release it rather than deleting it
        // under a holder's feet.
        m_pTargetProvider->decReferenceCount();
    }
}

juce::ReferenceCountedArray<Parameter>& DispatchingControllable::getParameters()
{
    KXO_PRECONDITION(m_strategy != nullptr && m_pTargetProvider != nullptr);
    // Builds only while the list holds nothing but own parameters, so a strategy that adds none is
    // asked again on the next call. Example: with 2 own parameters and a strategy that appends 3,
    // the first call leaves size 5 and later calls skip the build.
    if (m_strategy != nullptr && m_pTargetProvider != nullptr && m_parameters.size() == m_iNumOwnParameters)
        m_strategy->getParametersToForward(m_pTargetProvider->getTargets(), m_parameters);
    return m_parameters;
}

void DispatchingControllable::setTargetProvider(TargetProvider* provider, bool ownsProvider)
{
    // A second call is reported and ignored, including when the constructor already set a
    // provider.
    KXO_PRECONDITION(m_pTargetProvider == nullptr);
    if (m_pTargetProvider != nullptr)
        return;
    m_pTargetProvider = provider;
    m_bOwnsProvider = ownsProvider;
    if (m_bOwnsProvider && provider != nullptr)
        provider->incReferenceCount();
}

void DispatchingControllable::setForwardingStrategy(ForwardingStrategy* strategy)
{
    KXO_PRECONDITION(strategy != nullptr);
    if (strategy != nullptr)
        m_strategy = strategy;
}

ParameterDef* DispatchingControllable::addParameter(ParameterDef* parameter, bool isTransient)
{
    KXO_PRECONDITION(parameter != nullptr);
    if (parameter == nullptr)
        return nullptr;
    // An own parameter added after the build lands behind the exposed parameters, because it is
    // appended to the same list.
    parameter->setTransient(isTransient);
    m_parameters.add(parameter);
    ++m_iNumOwnParameters;
    return parameter;
}
} // namespace kxoControllableLib
