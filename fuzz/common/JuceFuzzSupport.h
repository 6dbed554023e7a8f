// JUCE set-up shared by the fuzz targets that go through the frameworks: the message manager and
// the parameter types' timers exist once for the whole fuzzing process, as in the application.
#pragma once

#include <juce_events/juce_events.h>

#include "ControllableLib/api/ParameterType.h"

namespace ryvfuzz
{
inline void initialiseJuceOnce()
{
    static juce::ScopedJuceInitialiser_GUI* pJuce = nullptr;
    if (pJuce == nullptr)
    {
        pJuce = new juce::ScopedJuceInitialiser_GUI(); // lives until the process ends
        kxoControllableAPI::ParameterType::initTimersForAllTypes();
    }
}
} // namespace ryvfuzz
