// Entry point of the demonstration application. The command line and the
// display are checked before JUCE starts, so that --help, --version, a usage
// error or a missing display end with a sentence and an exit code instead of
// a window or a crash.
#include <exception>
#include <iostream>

#include "SharedGUIComps/BareXServerSupport.h"
#include "ryvBEATDemo/CommandLineOptions.h"
#include "ryvBEATDemo/DisplayCheck.h"
#include "ryvBEATDemo/RyvBEATDemoApplication.h"

JUCE_CREATE_APPLICATION_DEFINE(ryvBEATDemoApplication)

namespace
{
int runApplication(int argc, char* argv[])
{
    try
    {
        juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
        return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    }
    catch (const std::exception& e)
    {
        std::cerr << "ryvBEAT Demo stopped after an unexpected error: " << e.what() << "." << std::endl;
    }
    catch (...)
    {
        std::cerr << "ryvBEAT Demo stopped after an unexpected error." << std::endl;
    }
    return ryvBEATDemoApplication::kStartupFailureExitCode;
}
} // namespace

int main(int argc, char* argv[])
{
    const auto options = CommandLineOptions::parse(argc, argv);
    switch (options.action)
    {
    case CommandLineOptions::Action::help:
        std::cout << CommandLineOptions::usage();
        return 0;
    case CommandLineOptions::Action::version:
        std::cout << CommandLineOptions::versionText();
        return 0;
    case CommandLineOptions::Action::usageError:
        std::cerr << "ryvBEATDemo: " << options.error << "\n" << CommandLineOptions::usage();
        return CommandLineOptions::kUsageErrorExitCode;
    case CommandLineOptions::Action::run:
        break;
    }

    if (!canOpenDisplay())
    {
        std::cerr << kNoDisplaySentence << std::endl;
        return ryvBEATDemoApplication::kStartupFailureExitCode;
    }
    const juce::String note = options.ignoredFilesNote();
    if (note.isNotEmpty())
        std::cerr << note << std::endl;
    if (!options.files.isEmpty())
        ryvBEATDemoApplication::setFileToOpen(options.files[0], note);

    ensureWindowManagerAtoms();
    return runApplication(argc, argv);
}
