/*
 * Exposes another controllable's parameters as its own, or the inherited array while no target is
 * set; setTarget can swap the target at any time.
 */
#pragma once
#include "ControllableLib/core/AbstractControllable.h"

namespace kxoControllableLib
{
/** Shows the parameters of another controllable (none while it has no target). */
class ForwardingControllable : public AbstractControllable
{
public:
    explicit ForwardingControllable(kxoControllableAPI::Controllable* target = nullptr) : m_target(target) {}

    juce::ReferenceCountedArray<kxoControllableAPI::Parameter>& getParameters() override
    {
        // The reference returned is the target's own array, so it reflects later changes to the
        // target's parameters.
        return m_target != nullptr ? m_target->getParameters() : m_parameters;
    }
    void setTarget(kxoControllableAPI::Controllable* target) { m_target = target; }
    kxoControllableAPI::Controllable* getTarget() const { return m_target.get(); }

private:
    kxoControllableAPI::ControllablePtr m_target;
};
} // namespace kxoControllableLib
