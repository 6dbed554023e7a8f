// The window tests' harness: a test that replaces its window can leave JUCE
// asking the X server about the old one, and the answer (BadWindow) must not
// end the run, as it does not end the application.
#include "MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if defined(__linux__)
#include <X11/Xlib.h>

TEST(WindowTestHarness, RequestsAboutAWindowAlreadyGoneDoNotEndTheRun)
{
    juce::Component gone;
    gone.setBounds(0, 0, 40, 40);
    gone.addToDesktop(0);
    const auto window = reinterpret_cast<::Window>(gone.getWindowHandle());
    ASSERT_NE(window, 0u);
    gone.removeFromDesktop();
    ryvtest::pumpFor(30);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    EXPECT_EQ(XQueryTree(display, window, &root, &parent, &children, &count), 0);
    XSync(display, False);
    if (children != nullptr)
        XFree(children);
    XCloseDisplay(display);
}
#endif
