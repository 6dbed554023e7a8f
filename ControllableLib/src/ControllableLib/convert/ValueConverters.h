#pragma once
#include "ControllableLib/value/DefaultValueConverter.h"

namespace kxoControllableLib
{
/** Seconds shown as "%3d:%02d.%03d" (minutes, seconds, milliseconds); reads
    "m:ss.fff", "ss.fff" or "ss", using at most three fraction digits. */
class SecondsToTimeStringConverter : public DefaultValueConverter
{
public:
    using DefaultValueConverter::convert;
    int convert(const double& in, juce::String* out) override;
    int convert(const juce::String& in, double* out) override;
};
} // namespace kxoControllableLib

namespace kxoControllableAudio
{
/** Decibels shown as "+6.0dB", "+12dB", "-80dB", "0.0dB": one decimal place
    below 10 dB in magnitude, whole decibels from there; reads the number
    before the last "dB". */
class GainDbValueConverter : public kxoControllableLib::DefaultValueConverter
{
public:
    using DefaultValueConverter::convert;
    int convert(const double& in, juce::String* out) override;
    int convert(const juce::String& in, double* out) override;
};

/** Seconds shown as minutes padded to three characters, ":", seconds padded
    to two digits, ".", hundredths padded to two digits ("  1:15.50"). */
class DefaultTimeConverter : public kxoControllableLib::DefaultValueConverter
{
public:
    using DefaultValueConverter::convert;
    int convert(const double& in, juce::String* out) override;
};
} // namespace kxoControllableAudio
