#pragma once
// The application object: starts the parameter timers, opens the window and
// the file given on the command line.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ryvBEATDemo/MainAppWindow.h"

class ryvBEATDemoApplication : public juce::JUCEApplication
{
public:
    /** Exit code of a start-up that JUCE could not complete. */
    static constexpr int kStartupFailureExitCode = 1;

    ryvBEATDemoApplication() = default;
    ~ryvBEATDemoApplication() override;

    /** The file to analyse once the window shows (empty for none) and a note
        about the files that were not opened (empty for none, else shown in
        a message box after the analysis); set by the entry point before the
        framework starts. */
    static void setFileToOpen(const juce::String& path, const juce::String& notOpenedNote = {});

    const juce::String getApplicationName() override { return MainAppWindow::getAppNameVersion(); }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }
    void unhandledException(const std::exception* pException, const juce::String& sourceFile,
                            int iLine) override;

private:
    void failStartup(const juce::String& why);

    std::unique_ptr<MainAppWindow> m_pMainWindow;
};
