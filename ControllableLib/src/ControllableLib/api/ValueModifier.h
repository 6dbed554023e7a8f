#pragma once
#include "ControllableLib/api/ForwardDeclarations.h"

namespace kxoControllableAPI
{
/** Maps a stored value to the presented one (on get) and back (on set), for
    example linear gain to decibels. Stateless: callable from any thread,
    including the audio thread. Every operation returns 0 or an error code. */
class ValueModifier : public virtual juce::ReferenceCountedObject
{
public:
    virtual int modifyOnGet(ParameterValue* value, const double& in, double* out) = 0;
    virtual int modifyOnSet(ParameterValue* value, const double& in, double* out) = 0;
    virtual int modifyOnGet(ParameterValue* value, const juce::String& in, juce::String* out) = 0;
    virtual int modifyOnSet(ParameterValue* value, const juce::String& in, juce::String* out) = 0;
    virtual int modifyOnGet(ParameterValue* value, const int& in, int* out) = 0;
    virtual int modifyOnSet(ParameterValue* value, const int& in, int* out) = 0;
    virtual int modifyOnGet(ParameterValue* value, const bool& in, bool* out) = 0;
    virtual int modifyOnSet(ParameterValue* value, const bool& in, bool* out) = 0;
    virtual bool isApplicableFor(ParameterValue* value) = 0;
    virtual bool isApplicableForMinAndMaxValue() = 0;

    virtual ~ValueModifier() = default;
};
} // namespace kxoControllableAPI
