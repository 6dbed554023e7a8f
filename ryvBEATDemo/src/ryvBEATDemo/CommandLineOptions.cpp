/*
 * Turns argv into a CommandLineOptions in one left-to-right pass, and builds the help, version and
 * ignored-files texts that are printed from it. Options are recognised only before "--"; every
 * other argument becomes a file, kept both as given and as an absolute path.
 */
#include "ryvBEATDemo/CommandLineOptions.h"

#include "ryvBEAT/ryvBEAT_If.h"

namespace
{
const char* const kApplicationName = "ryvBEAT Demo";
const char* const kApplicationVersion = "1.0.0";

juce::String engineVersion()
{
    juce::String version;
    // Joins each version part from kMajor to kBuild, with a dot before every part whose index is
    // above 0.
    for (int i = CryvBEAT_If::kMajor; i <= CryvBEAT_If::kBuild; ++i)
        version << (i > 0 ? "." : "") << CryvBEAT_If::GetVersion(static_cast<CryvBEAT_If::Version_t>(i));
    return version;
}
} // namespace

CommandLineOptions CommandLineOptions::parse(int argc, const char* const* argv)
{
    CommandLineOptions options;
    bool bOptionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument = juce::CharPointer_UTF8(argv[i]);
        if (!bOptionsEnded && argument == "--")
        {
            bOptionsEnded = true;
            continue;
        }
        // A lone "-" is taken as a file name, not an option.
        if (!bOptionsEnded && argument.startsWith("-") && argument != "-")
        {
            // When both --help and --version appear, the later one decides; for example,
            // "--version --help" prints the usage.
            if (argument == "--help" || argument == "-h")
                options.action = Action::help;
            else if (argument == "--version")
                options.action = Action::version;
            else
            {
                // The first unknown option stops parsing at once, so files after it are not
                // collected.
                options.action = Action::usageError;
                options.error = "unknown option '" + argument + "'";
                return options;
            }
            continue;
        }
        options.givenFiles.add(argument);
        options.files.add(juce::File::getCurrentWorkingDirectory().getChildFile(argument).getFullPathName());
    }
    return options;
}

juce::String CommandLineOptions::usage()
{
    return "Usage: ryvBEATDemo [FILE]\n"
           "Opens the ryvBEAT Demo window; a WAV or AIFF FILE is analysed at start, as if it had been "
           "dropped.\n"
           "Options: --help shows this text; --version shows the application and engine versions.\n";
}

juce::String CommandLineOptions::versionText()
{
    return juce::String(kApplicationName) + " " + kApplicationVersion + ", ryvBEAT engine " +
           engineVersion() + " (" + CryvBEAT_If::GetBuildDate() + ")\n";
}

juce::String CommandLineOptions::ignoredFilesNote() const
{
    // For given {a.wav, b.wav, c.wav} the sentence names a.wav as analysed and b.wav, c.wav as not
    // opened.
    if (givenFiles.size() < 2)
        return {};
    juce::StringArray others(givenFiles);
    others.remove(0);
    return "ryvBEAT Demo opens one file at a time: " + givenFiles[0] +
           " is analysed, not opened: " + others.joinIntoString(", ") + ".";
}
