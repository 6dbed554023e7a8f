#pragma once
// What the demonstration was asked to do on its command line, decided before
// any window or display is touched.
#include <juce_core/juce_core.h>

/** ryvBEATDemo [--help | --version] [--] [FILE...]

    Files are taken against the current working directory. Only the first file
    is opened (the window holds one file at a time); the others are named in
    ignoredFilesNote so that the user learns they were not opened. "--" ends
    the options, so that a file whose name starts with "-" can be given. */
struct CommandLineOptions
{
    enum class Action
    {
        run,       // open the window (and the first file, if any)
        help,      // print usage, exit 0
        version,   // print versions, exit 0
        usageError // print the error and usage on standard error, exit 2
    };
    static constexpr int kUsageErrorExitCode = 2;

    Action action = Action::run;
    /** The files as given (for messages). */
    juce::StringArray givenFiles;
    /** The same files as absolute paths. */
    juce::StringArray files;
    /** Why the command line was refused (usage errors only). */
    juce::String error;

    static CommandLineOptions parse(int argc, const char* const* argv);

    /** Three lines, each ending in a newline. */
    static juce::String usage();
    /** One line: the application's and the engine's versions. */
    static juce::String versionText();

    /** One sentence naming the files after the first, or empty when at most
        one file was given. */
    juce::String ignoredFilesNote() const;
};
