#pragma once
// The application's one window, 250 x 150, holding the main component.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

class MainAppWindow : public juce::DocumentWindow
{
public:
    /** With a main component of the real engine and audio device. */
    MainAppWindow();
    /** With @p pContent as its content (tests give one with stand-ins). */
    explicit MainAppWindow(std::unique_ptr<MainComponent> pContent);
    ~MainAppWindow() override = default;

    /** Asks the application to quit (when there is one). */
    void closeButtonPressed() override;

    MainComponent* getMainComponent() const;

    /** The application's name; needs no window object. */
    static juce::String getAppNameVersion();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainAppWindow)
};
