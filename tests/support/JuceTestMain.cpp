// GoogleTest entry point for tests that need JUCE's message manager: the
// message thread is the test's main thread, and timers, async updaters and
// posted messages run whenever a test pumps the loop (see MessageLoop.h).
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
