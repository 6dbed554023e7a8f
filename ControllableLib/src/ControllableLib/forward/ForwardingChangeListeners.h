#pragma once
#include "ControllableLib/ControllableAPI.h"

namespace kxoControllableLib
{
/** Carries a change of a source parameter to a destination parameter (message
    thread). Stays registered with the source until detach is called. */
class ForwardingChangeListener : public kxoControllableAPI::ParameterChangeListener
{
public:
    ForwardingChangeListener(kxoControllableAPI::Parameter* source,
                             kxoControllableAPI::Parameter* destination, bool updateChoices);
    ~ForwardingChangeListener() override;

    void changeListenerCallback(kxoControllableAPI::ParameterPtr changedParameter) override;
    virtual void detach();

protected:
    kxoControllableAPI::ParameterPtr m_source;
    kxoControllableAPI::Parameter* m_pDestination;
    bool m_bUpdateChoices;
};

class DynamicDelegatingParameter;

/** Makes a dynamic delegating parameter look up its target again before
    re-announcing. */
class DynamicForwardingChangeListener : public ForwardingChangeListener
{
public:
    DynamicForwardingChangeListener(kxoControllableAPI::Parameter* trigger,
                                    DynamicDelegatingParameter* parameter);
    void changeListenerCallback(kxoControllableAPI::ParameterPtr changedParameter) override;

private:
    DynamicDelegatingParameter* m_pParameter;
};
} // namespace kxoControllableLib
