// The built ryvBEATDemo program as a user starts it from a terminal: without a
// display, with --help, --version or an unknown option, and with files on
// the command line; and its desktop entry, as file managers read it.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
const std::string kProgram = RYV_DEMO_PROGRAM;
const std::string kDesktopEntry = RYV_DEMO_DESKTOP_ENTRY;
const std::string kNoDisplay =
    "ryvBEAT Demo needs a graphical display (DISPLAY is not set or cannot be opened); "
    "on a server, run it under xvfb-run.\n";
const std::string kUsage =
    "Usage: ryvBEATDemo [FILE]\n"
    "Opens the ryvBEAT Demo window; a WAV or AIFF FILE is analysed at start, as if it had been dropped.\n"
    "Options: --help shows this text; --version shows the application and engine versions.\n";

struct Outcome
{
    int iExitCode = -1;
    std::string out, err;
};

std::string readFile(const std::string& path)
{
    std::ifstream stream(path);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

/** Runs @p command through the shell and returns its exit code (a crash of
    the program shows as 128 + the signal number) and what it printed. */
Outcome run(const std::string& command)
{
    const std::string base = ::testing::TempDir() + "ryvBEATDemoProgramTest";
    const std::string outFile = base + ".out", errFile = base + ".err";
    // No core files: a crash must show in the exit code, not litter the folder.
    const int iStatus = std::system(("ulimit -c 0; " + command + " >" + outFile + " 2>" + errFile).c_str());
    Outcome outcome;
    outcome.iExitCode = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    outcome.out = readFile(outFile);
    outcome.err = readFile(errFile);
    std::remove(outFile.c_str());
    std::remove(errFile.c_str());
    return outcome;
}

/** A mono 16-bit WAV file at 44100 Hz: a decaying noise burst every half
    second (louder on every fourth) over a quiet 55 Hz hum, enough for the
    engine to estimate a meter. */
void writeClickTrack(const std::string& path, double dSeconds)
{
    constexpr uint32_t kRate = 44100;
    const auto iFrames = static_cast<uint32_t>(dSeconds * kRate);
    std::vector<double> signal(iFrames, 0.0);
    uint32_t uNoise = 12345;
    for (uint32_t iStart = 0, b = 0; iStart < iFrames; iStart += kRate / 2, ++b)
        for (uint32_t i = 0; i < kRate / 25 && iStart + i < iFrames; ++i)
        {
            uNoise = uNoise * 1664525u + 1013904223u; // a fixed linear congruential sequence
            const double dWhite =
                static_cast<double>(uNoise >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
            signal[iStart + i] +=
                (b % 4 == 0 ? 0.9 : 0.5) * std::exp(-static_cast<double>(i) / (0.005 * kRate)) * dWhite;
        }
    std::vector<int16_t> samples(iFrames);
    for (uint32_t i = 0; i < iFrames; ++i)
    {
        const double d = signal[i] + 0.02 * std::sin(2.0 * 3.141592653589793 * 55.0 * i / kRate);
        samples[i] = static_cast<int16_t>(std::lround(std::clamp(d, -1.0, 1.0) * 32767.0));
    }

    std::ofstream file(path, std::ios::binary);
    auto put32 = [&file](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&file](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t uDataBytes = iFrames * 2;
    file.write("RIFF", 4);
    put32(36 + uDataBytes);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    file.write("data", 4);
    put32(uDataBytes);
    file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(uDataBytes));
}

bool hasDisplay()
{
    const char* pcDisplay = std::getenv("DISPLAY");
    return pcDisplay != nullptr && *pcDisplay != '\0';
}
} // namespace

TEST(DemoProgram, WithoutADisplayItSaysSoAndExitsWithOne)
{
    for (const char* environment : {"env -u DISPLAY", "env DISPLAY=", "env DISPLAY=:9876"})
    {
        SCOPED_TRACE(environment);
        for (const char* arguments : {"", " song.wav"})
        {
            const auto outcome = run(std::string(environment) + " " + kProgram + arguments);
            EXPECT_EQ(outcome.iExitCode, 1);
            EXPECT_EQ(outcome.err, kNoDisplay);
            EXPECT_EQ(outcome.out, "");
        }
    }
}

TEST(DemoProgram, HelpVersionAndUsageErrorsNeedNoDisplay)
{
    struct Case
    {
        const char* arguments;
        int iExitCode;
        std::string out, errStart;
    };
    const std::vector<Case> cases = {
        {"--help", 0, kUsage, ""},
        {"-h", 0, kUsage, ""},
        {"song.wav --help", 0, kUsage, ""},
        {"--frobnicate", 2, "", "ryvBEATDemo: unknown option '--frobnicate'\n" + kUsage},
        {"song.wav -x", 2, "", "ryvBEATDemo: unknown option '-x'\n" + kUsage},
    };
    for (const auto& c : cases)
    {
        const auto outcome = run("env -u DISPLAY " + kProgram + " " + c.arguments);
        EXPECT_EQ(outcome.iExitCode, c.iExitCode) << c.arguments;
        EXPECT_EQ(outcome.out, c.out) << c.arguments;
        EXPECT_EQ(outcome.err, c.errStart) << c.arguments;
    }

    const auto version = run("env -u DISPLAY " + kProgram + " --version");
    EXPECT_EQ(version.iExitCode, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out.rfind("ryvBEAT Demo 1.0.0, ryvBEAT engine 3.", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
}

TEST(DemoProgram, AnalysesTheFirstFileOnTheCommandLineAndNamesTheOthers)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (test.sh runs the tests under xvfb-run)";
    const std::string folder = ::testing::TempDir();
    writeClickTrack(folder + "clicks.wav", 22.0);

    // The window stays open until the user closes it, so the program is stopped
    // from outside once the engine's diagnostic line (line-buffered, so that it
    // is not lost when the program is stopped) shows that the file, named
    // relative to the working folder, was analysed. Exit code 124 says that it
    // was still running then: it neither crashed nor gave up on the way. The
    // wait is bounded generously because a loaded machine analyses slowly.
    const auto outcome = run("cd " + folder + " && { stdbuf -oL " + kProgram +
                             " clicks.wav other.wav notes.txt >out.txt 2>err.txt & pid=$!;"
                             " for i in $(seq 1200); do grep -q ' bpm) (' out.txt && break;"
                             " kill -0 $pid 2>/dev/null || break; sleep 0.1; done;"
                             " if kill -0 $pid 2>/dev/null; then sleep 1; kill $pid; wait $pid; code=124;"
                             " else wait $pid; code=$?; fi;"
                             " cat out.txt; cat err.txt >&2; rm -f out.txt err.txt; exit $code; }");
    EXPECT_EQ(outcome.iExitCode, 124) << outcome.err;
    EXPECT_NE(outcome.err.find("ryvBEAT Demo opens one file at a time: clicks.wav is analysed, not opened: "
                               "other.wav, notes.txt."),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.out.find(" bpm) ("), std::string::npos) << outcome.out;
    std::remove((folder + "clicks.wav").c_str());
}

TEST(DemoProgram, DesktopEntryIsValidAndOpensWavAndAiff)
{
    const auto outcome = run("desktop-file-validate " + kDesktopEntry);
    EXPECT_EQ(outcome.iExitCode, 0) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.out + outcome.err, ""); // not even a hint

    const std::string entry = readFile(kDesktopEntry);
    EXPECT_NE(entry.find("\nName=ryvBEAT Demo\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=ryvBEATDemo %f\n"), std::string::npos);
    for (const char* pcType : {"audio/x-wav;", "audio/x-aiff;"})
        EXPECT_NE(entry.find(pcType), std::string::npos) << pcType;
}

TEST(DemoProgram, InstallPutsTheProgramAndItsDesktopEntryInPlace)
{
    const std::string prefix = ::testing::TempDir() + "ryvBEATDemoInstall";
    const auto outcome = run("rm -rf " + prefix + " && cmake --install " RYV_BUILD_DIR " --prefix " + prefix +
                             " --component Unspecified");
    ASSERT_EQ(outcome.iExitCode, 0) << outcome.err;
    EXPECT_EQ(run("test -x " + prefix + "/bin/ryvBEATDemo").iExitCode, 0);
    EXPECT_EQ(
        run("cmp " + kDesktopEntry + " " + prefix + "/share/applications/ryvBEATDemo.desktop").iExitCode, 0);
    run("rm -rf " + prefix);
}
