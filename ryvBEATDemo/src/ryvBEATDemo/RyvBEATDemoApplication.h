#pragma once
// The application object: starts the parameter timers and opens the window.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ryvBEATDemo/MainAppWindow.h"

class ryvBEATDemoApplication : public juce::JUCEApplication
{
public:
    ryvBEATDemoApplication() = default;
    ~ryvBEATDemoApplication() override;

    const juce::String getApplicationName() override { return MainAppWindow::getAppNameVersion(); }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<MainAppWindow> m_pMainWindow;
};
