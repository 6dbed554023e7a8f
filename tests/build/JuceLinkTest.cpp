/*
 * Checks that the event loop and the audio format registry link and work: a timer must fire at
 * least twice while the test pumps the message loop, and the basic formats must cover four file
 * extensions.
 */
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "MessageLoop.h"

TEST (JuceLink, TimerFiresOnMessageLoop)
{
    struct CountingTimer : juce::Timer
    {
        int count = 0;
        void timerCallback() override { ++count; }
    } timer;
    timer.startTimer (5);
    EXPECT_TRUE (ryvtest::pumpUntil ([&] { return timer.count >= 2; }));
    timer.stopTimer();
}

TEST (JuceLink, FormatManagerKnowsWavAiffFlacOgg)
{
    juce::AudioFormatManager fm;
    fm.registerBasicFormats();
    for (auto ext : { ".wav", ".aiff", ".flac", ".ogg" })
        EXPECT_NE (fm.findFormatForFileExtension (ext), nullptr) << ext;
}
