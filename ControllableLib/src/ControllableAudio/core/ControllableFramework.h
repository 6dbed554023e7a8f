#pragma once
// The parts of the parameter framework that the audio source chain and its
// stages build on: controllables, typed handles, raw-value shortcuts, the
// samples/seconds and decibel modifiers and converters, and the dispatching
// controllable that exposes a chain's stages.
#include <juce_audio_basics/juce_audio_basics.h>

#include "ControllableLib/ControllableAPI.h"
#include "ControllableLib/convert/DynamicValueProvider.h"
#include "ControllableLib/convert/ShortcutValues.h"
#include "ControllableLib/convert/ValueConverters.h"
#include "ControllableLib/convert/ValueModifiers.h"
#include "ControllableLib/core/AbstractControllable.h"
#include "ControllableLib/forward/DispatchingControllable.h"
#include "ControllableLib/forward/ForwardingControllable.h"
#include "ControllableLib/forward/ForwardingStrategies.h"
#include "ControllableLib/handle/ParameterHandles.h"
