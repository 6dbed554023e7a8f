// GoogleTest entry point for tests with real windows: makes the window-manager
// atoms a bare X server lacks, then starts JUCE's message manager on this
// thread before the tests run.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "SharedGUIComps/BareXServerSupport.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ensureWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
