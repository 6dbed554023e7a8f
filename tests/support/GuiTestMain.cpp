// GoogleTest entry point for tests with real windows: makes the window-manager
// atoms a bare X server lacks, lets X errors about windows that are already gone
// pass as the application does, then starts JUCE's message manager on this
// thread before the tests run.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "SharedGUIComps/BareXServerSupport.h"

#if defined(__linux__)
#include <X11/Xlib.h>

namespace
{
XErrorHandler previousXErrorHandler = nullptr;

// JUCE installs a handler that ignores X errors in an application, but not in
// a test executable, where Xlib's default handler ends the process. When a test
// replaces its window, JUCE can still ask the server about the old one (the
// window that had the focus) after it was destroyed, and the answer is
// BadWindow: harmless in the application, a lost test run here. Any other
// error still ends the run.
int ignoreErrorsOnVanishedWindows(Display* display, XErrorEvent* event)
{
    if (event->error_code == BadWindow || event->error_code == BadDrawable)
        return 0;
    return previousXErrorHandler != nullptr ? previousXErrorHandler(display, event) : 0;
}
} // namespace
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ensureWindowManagerAtoms();
#if defined(__linux__)
    previousXErrorHandler = XSetErrorHandler(ignoreErrorsOnVanishedWindows);
#endif
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
