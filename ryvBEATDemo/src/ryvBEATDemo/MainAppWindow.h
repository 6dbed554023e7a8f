#pragma once
// The application's one window, 250 x 150, holding the main component.
#include <juce_gui_basics/juce_gui_basics.h>

class MainAppWindow : public juce::DocumentWindow
{
public:
    MainAppWindow();
    ~MainAppWindow() override = default;

    /** Asks the application to quit (when there is one). */
    void closeButtonPressed() override;

    /** The application's name; needs no window object. */
    static juce::String getAppNameVersion();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainAppWindow)
};
