#pragma once
// Renders a file with the application's playback chain (music at gain 0.5, a
// click at gain 0.4 on every analysed beat mark) into a WAV file, offline.
#include <string>

#include <juce_core/juce_core.h>

#include "AnalysisResult.h"

namespace ryvbeat
{
struct RenderReport
{
    juce::int64 samples = 0; // samples written per channel
    int clicks = 0;          // beat marks inside the file after its first sample
};

/** Builds the application's BeatClicker from @p analysis (its beat list,
    time-signature index and first downbeat), appends a recorder stage writing
    24-bit WAV to @p output, and pulls the whole input through it in blocks
    of 512 samples as fast as the machine allows. The output has the input's
    sample rate and channel count.

    Call on the message thread (a juce::MessageManager must exist). Returns
    false with a reason when the input cannot be opened or the output cannot
    be written. */
bool renderClicks(const AnalysisResult& analysis, const juce::File& input, const juce::File& output,
                  RenderReport& report, std::string& why);
} // namespace ryvbeat
