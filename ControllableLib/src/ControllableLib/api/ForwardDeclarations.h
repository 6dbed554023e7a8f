/*
 * Pulls in juce_core because the counted-pointer aliases and the ReferenceCountedObject base of
 * every counted interface come from there. Each alias below needs only the forward declaration
 * above it, not the full class.
 */
#pragma once
// Forward declarations and counted-pointer aliases of the parameter framework's
// interfaces, so that headers can name each other without include cycles.
#include <juce_core/juce_core.h>

namespace kxoControllableAPI
{
class Controllable;
class Parameter;
class ParameterDef;
class ParameterType;
class ParameterValue;
class ParameterValueList;
class ValueConverter;
class ValueModifier;
class AutomationHandle;
// AutomationNormalizer and ParameterChangeListener get no alias below: neither is reference
// counted, and whoever created them keeps them alive.
class AutomationNormalizer;
class ChangeListenerStrategy;
class ParameterChangeListener;
class ParameterChangeMessage;

using ControllablePtr = juce::ReferenceCountedObjectPtr<Controllable>;
using ParameterPtr = juce::ReferenceCountedObjectPtr<Parameter>;
using ParameterDefPtr = juce::ReferenceCountedObjectPtr<ParameterDef>;
using ParameterTypePtr = juce::ReferenceCountedObjectPtr<ParameterType>;
using ParameterValuePtr = juce::ReferenceCountedObjectPtr<ParameterValue>;
using ParameterValueListPtr = juce::ReferenceCountedObjectPtr<ParameterValueList>;
using ValueConverterPtr = juce::ReferenceCountedObjectPtr<ValueConverter>;
using ValueModifierPtr = juce::ReferenceCountedObjectPtr<ValueModifier>;
using AutomationHandlePtr = juce::ReferenceCountedObjectPtr<AutomationHandle>;
using ChangeListenerStrategyPtr = juce::ReferenceCountedObjectPtr<ChangeListenerStrategy>;
} // namespace kxoControllableAPI
