#pragma once
// The sentences and figures the programs show for an analysis, kept in one
// place so that the window (drop, chooser, command line, playback) and the
// command-line analyser say the same.
#include <string>

#include <juce_core/juce_core.h>

namespace ResultText
{
inline constexpr const char* kDropPrompt = "Drop an audio file to start analysis!";
inline constexpr const char* kUnsupportedFormat = "Unsupported file format!";
inline constexpr const char* kTooShort = "Audio file must be longer than 20 seconds!";
inline constexpr const char* kNoBeats = "No beats found in this file.";
inline constexpr const char* kCancelled = "Analysis cancelled.";
inline constexpr const char* kNoAudioDevice = "No audio output device.";
inline constexpr const char* kTimeSignaturePrefix = "Time signature: ";

/** Shorter files get kTooShort: the meter estimate needs most of a 30-second segment. */
inline constexpr double kMinimumLengthInSeconds = 20.0;
inline bool isTooShort(double dLengthInSeconds)
{
    return dLengthInSeconds < kMinimumLengthInSeconds;
}

/** "120.0 BPM": the tempo with one decimal. */
std::string formatTempo(float fBpm);

/** Display text of a time-signature index (eighth notes per bar): odd n reads
    n/8, even n reads (n/2)/4. An index of 0 or below means no bar period was
    found and gives an empty text (never "0/4"). */
std::string formatSignature(int iTimeSignature);

/** The whole time-signature line ("Time signature: 4/4"), or empty when the
    index names no signature. */
std::string signatureLine(int iTimeSignature);

/** Why @p file cannot be analysed or played, for the window: a folder, a
    missing file, or the file source's own reason (@p sourceError). The full
    path is shortened to the file name, which is what fits the small window.
    Empty when nothing says it is unreadable. */
juce::String describeUnreadableFile(const juce::File& file, const juce::String& sourceError);
} // namespace ResultText
