#pragma once
#include "ControllableLib/ControllableAPI.h"

#include <atomic>

namespace kxoControllableLib
{
/** Owning parameter, role, undefined flag and choice index of a value.
    Created and destroyed outside the audio thread. */
class AbstractParameterValue : public kxoControllableAPI::ParameterValue
{
public:
    AbstractParameterValue(kxoControllableAPI::Parameter* parameter,
                           kxoControllableAPI::ParameterValueRole role);
    ~AbstractParameterValue() override;

    bool isUndefined() const override { return m_bUndefined; }
    int getChoiceIndex() const override { return m_iChoiceIndex; }
    int setUndefined() override;
    int copyFrom(kxoControllableAPI::ParameterValue* other) override;
    int replaceWith(kxoControllableAPI::ParameterValue* other) override;
    kxoControllableAPI::Parameter* getParameter() const override { return m_pParameter; }
    kxoControllableAPI::ParameterValueRole getRole() const override { return m_eRole; }
    kxoControllableAPI::ValueConverter* getConverter() const override;
    kxoControllableAPI::ValueModifier* getModifier() const;

protected:
    /** Tells the parameter's update strategy that this value changed. */
    void announceChange();

    kxoControllableAPI::Parameter* m_pParameter; // owns this value
    kxoControllableAPI::ParameterValueRole m_eRole;
    // Set on whichever thread sets the value, read on any other.
    std::atomic<bool> m_bUndefined{true};
    std::atomic<int> m_iChoiceIndex{0};

    JUCE_DECLARE_NON_COPYABLE(AbstractParameterValue)
};
} // namespace kxoControllableLib
