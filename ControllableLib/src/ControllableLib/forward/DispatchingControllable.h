#pragma once
#include "ControllableLib/core/AbstractControllable.h"
#include "ControllableLib/forward/ForwardingStrategies.h"

namespace kxoControllableLib
{
/** Exposes the parameters of the controllables a target provider names,
    through a forwarding strategy. The decorators are built on the first
    getParameters call that finds any parameter and stay fixed from then on:
    controllables added to the provider later are not picked up. Message thread. */
class DispatchingControllable : public AbstractControllable
{
public:
    DispatchingControllable() = default;
    explicit DispatchingControllable(ForwardingStrategy* strategy);
    /** The provider is not owned. */
    DispatchingControllable(TargetProvider* provider, ForwardingStrategy* strategy);
    ~DispatchingControllable() override;

    juce::ReferenceCountedArray<kxoControllableAPI::Parameter>& getParameters() override;

    /** Only once; with @p ownsProvider the provider is deleted with this controllable. */
    void setTargetProvider(TargetProvider* provider, bool ownsProvider);
    void setForwardingStrategy(ForwardingStrategy* strategy);
    /** A parameter of this controllable's own, listed before the exposed ones. */
    kxoControllableAPI::ParameterDef* addParameter(kxoControllableAPI::ParameterDef* parameter,
                                                   bool isTransient);

private:
    ForwardingStrategyPtr m_strategy;
    TargetProvider* m_pTargetProvider = nullptr;
    bool m_bOwnsProvider = false;
    int m_iNumOwnParameters = 0;
};
} // namespace kxoControllableLib
