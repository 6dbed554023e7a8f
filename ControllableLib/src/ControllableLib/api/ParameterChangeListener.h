#pragma once
#include "ControllableLib/api/Parameter.h"

namespace kxoControllableAPI
{
/** Hears of parameter changes. Registered synchronously it is called on the
    thread that made the change (possibly the audio thread); registered
    asynchronously it is called on the message thread. A listener may remove
    itself or others during its callback. Not reference counted. */
class ParameterChangeListener
{
public:
    virtual ~ParameterChangeListener() = default;

    virtual void changeListenerCallback(ParameterPtr changedParameter) = 0;
};
} // namespace kxoControllableAPI
