#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"

namespace kxoControllableAPI
{
/** Decides whether and when a parameter informs its listeners after one of its
    values changed. onValueChanged runs on the changing thread, also the audio
    thread: implementations must not allocate or block there. */
class ChangeListenerStrategy : public virtual juce::ReferenceCountedObject
{
public:
    virtual ~ChangeListenerStrategy() = default;

    virtual void onValueChanged() = 0;
};
} // namespace kxoControllableAPI
