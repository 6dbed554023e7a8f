#pragma once
// Renders a file with the application's playback chain (music at gain 0.5, a
// click at gain 0.4 on every analysed beat mark) into a WAV file, offline.
#include <memory>
#include <string>

#include <juce_audio_formats/juce_audio_formats.h>

#include "AnalysisResult.h"

namespace ryvbeat
{
struct RenderReport
{
    juce::int64 samples = 0; // samples written per channel
    int clicks = 0;          // beat marks inside the file after its first sample
};

/** Builds the application's BeatClicker from @p analysis (its beat list,
    time-signature index and first downbeat) with @p reader as its root in
    place of the application's file source, so that whatever the analysis read
    is what plays (MP3 too), appends a recorder stage writing 24-bit WAV to
    @p output, and pulls the whole input through it in blocks of 512 samples
    as fast as the machine allows. The output has the input's sample rate and
    channel count; it is read back and must hold every sample, else the render
    failed (a full disk, for example).

    Call on the message thread (a juce::MessageManager must exist). Returns
    false with a reason when the output cannot be written. */
bool renderClicks(const AnalysisResult& analysis, std::unique_ptr<juce::AudioFormatReader> reader,
                  const juce::File& output, RenderReport& report, std::string& why);
} // namespace ryvbeat
