/*
 * Runs the application's lifecycle. initialise starts the parameter timers, checks that a screen
 * exists, creates the main window and queues the command-line file for analysis once the message
 * loop runs. shutdown stops the timers and destroys the window. The path and note live in a
 * function-local static that the entry point fills through setFileToOpen before the framework
 * starts. Start-up failures and unhandled exceptions write a message to standard error, set exit
 * code 1 and quit.
 */
#include "ryvBEATDemo/RyvBEATDemoApplication.h"

#include <iostream>

#include "ControllableLib/api/ParameterType.h"
#include "ryvBEATDemo/MainComponent.h"

namespace
{
struct FileToOpen
{
    juce::String path;
    juce::String notOpenedNote;
};

FileToOpen& fileToOpen()
{
    // A function-local static is created on first use, so a value set before the application
    // object exists is kept until initialise reads it.
    static FileToOpen file;
    return file;
}
} // namespace

ryvBEATDemoApplication::~ryvBEATDemoApplication()
{
    jassert(m_pMainWindow == nullptr); // shutdown deletes the window
}

void ryvBEATDemoApplication::setFileToOpen(const juce::String& path, const juce::String& notOpenedNote)
{
    fileToOpen() = {path, notOpenedNote};
}

void ryvBEATDemoApplication::initialise(const juce::String&)
{
    // Parameters may only be created once their types' timers run.
    kxoControllableAPI::ParameterType::initTimersForAllTypes();
    // Returning before the window is created keeps m_pMainWindow null, which the destructor
    // asserts.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        failStartup("ryvBEAT Demo cannot start: the display reports no screen.");
        return;
    }
    m_pMainWindow = std::make_unique<MainAppWindow>();

    // Analysed once the message loop runs, as a drop would be: the progress
    // window needs a running loop and a visible main window.
    if (fileToOpen().path.isNotEmpty())
        juce::MessageManager::callAsync(
            [window = juce::Component::SafePointer<MainAppWindow>(m_pMainWindow.get()), file = fileToOpen()]
            {
                if (auto* pMain = window != nullptr ? window->getMainComponent() : nullptr)
                    pMain->openFromCommandLine(file.path, file.notOpenedNote);
            });
}

void ryvBEATDemoApplication::shutdown()
{
    kxoControllableAPI::ParameterType::stopTimersForAllTypes();
    // Resetting the window here leaves the pointer null, as the destructor's assertion requires.
    m_pMainWindow = nullptr;
}

void ryvBEATDemoApplication::unhandledException(const std::exception* pException, const juce::String&, int)
{
    // The exception's what() text is appended only when an exception object is given; otherwise
    // the message ends right after "error".
    failStartup(juce::String("ryvBEAT Demo stopped after an unexpected error") +
                (pException != nullptr ? juce::String(": ") + pException->what() : juce::String()) + ".");
}

void ryvBEATDemoApplication::failStartup(const juce::String& why)
{
    std::cerr << why << std::endl;
    setApplicationReturnValue(kStartupFailureExitCode);
    quit();
}
