// GoogleTest entry point of the toolbox tests, which open real windows (the
// state dialog, editors lifted onto the desktop): makes the window-manager
// atoms a bare X server lacks, then starts JUCE's message manager on this
// thread (see MessageLoop.h for pumping it).
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "ryvBEATDemo/BareXServerSupport.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ensureWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
