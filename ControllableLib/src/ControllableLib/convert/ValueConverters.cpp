/*
 * Implements text conversions for seconds and for decibels. Each convert turns a double into
 * display text or parses text back into a double, and always returns 0. DefaultTimeConverter only
 * formats.
 */
#include "ControllableLib/convert/ValueConverters.h"

#include <cmath>

namespace kxoControllableLib
{
int SecondsToTimeStringConverter::convert(const double& in, juce::String* out)
{
    // Each part is truncated, not rounded. For example, 75.5 gives minutes 1, seconds 15 and
    // milliseconds 500, shown as "  1:15.500".
    const int minutes = (int)(in / 60.0);
    const int seconds = (int)std::fmod(in, 60.0);
    const int milliseconds = (int)((in - minutes * 60.0 - seconds) * 1000.0);
    *out = juce::String::formatted("%3d:%02d.%03d", minutes, seconds, milliseconds);
    return 0;
}

int SecondsToTimeStringConverter::convert(const juce::String& in, double* out)
{
    juce::String rest = in.trim();
    int minutes = 0;
    if (rest.contains(":"))
    {
        minutes = rest.upToFirstOccurrenceOf(":", false, false).getIntValue();
        rest = rest.fromFirstOccurrenceOf(":", false, false);
    }
    double fraction = 0.0;
    if (rest.contains("."))
    {
        // Only the first three fraction digits count, each scaled by its position. For example,
        // "1:05.25" gives 25 * 10^-2 = 0.25, then 60 + 5 + 0.25 = 65.25.
        const juce::String digits = rest.fromFirstOccurrenceOf(".", false, false).substring(0, 3);
        fraction = digits.getIntValue() * std::pow(10.0, -digits.length());
        rest = rest.upToFirstOccurrenceOf(".", false, false);
    }
    *out = minutes * 60.0 + rest.getIntValue() + fraction;
    return 0;
}
} // namespace kxoControllableLib

namespace kxoControllableAudio
{
int GainDbValueConverter::convert(const double& in, juce::String* out)
{
    // Positive values get an explicit "+"; zero does not, so it shows as "0.0dB".
    juce::String text = in > 0.0 ? "+" : "";
    // For example, 12.4 shows as "+12dB" and -6.04 as "-6.0dB".
    if (in >= 10.0 || in <= -10.0)
        text << juce::roundToInt(in);
    else
        text << juce::String(in, 1);
    *out = text + "dB";
    return 0;
}

int GainDbValueConverter::convert(const juce::String& in, double* out)
{
    *out = in.upToLastOccurrenceOf("dB", false, false).getDoubleValue();
    return 0;
}

int DefaultTimeConverter::convert(const double& in, juce::String* out)
{
    const int minutes = (int)(in / 60.0);
    const double rest = in - minutes * 60.0;
    // Hundredths are truncated. For example, 75.5 gives rest 15.5, so 15 whole seconds and 50
    // hundredths, shown as "  1:15.50".
    const int wholeSeconds = (int)rest;
    const int hundredths = (int)((rest - wholeSeconds) * 100.0);
    *out = juce::String(minutes).paddedLeft(' ', 3) + ":" + juce::String(wholeSeconds).paddedLeft('0', 2) +
           "." + juce::String(hundredths).paddedLeft('0', 2);
    return 0;
}
} // namespace kxoControllableAudio
