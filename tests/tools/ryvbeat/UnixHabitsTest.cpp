// ryvbeat as a command-line tool among others: honest exit codes, whole
// outputs, content over names, standard input, folders, documented options.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ProgramFixture.h"

namespace
{
using namespace ryvtest;

// Fixture over RyvbeatProgram that adds two helpers: one compares analyses by their marks alone,
// the other lists files in the work folder m_dir, which is where every run's relative paths point.
class RyvbeatUnixHabits : public RyvbeatProgram
{
protected:
    /** The marks of an analysis of @p name as JSON text, for comparing runs. */
    std::string marksOf(const std::string& name, const ProgramStreams& streams = {})
    {
        // Only the "marks" value is kept and turned back into JSON text, so two runs on copies
        // under different names compare equal even though their file and format fields differ.
        const auto result = run({"analyze", name, "--format", "jsonl", "--quiet"}, streams);
        EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err;
        return juce::JSON::toString(parseJson(result.out)["marks"]).toStdString();
    }

    /** Names of the files in the work folder that start with @p prefix. */
    std::vector<std::string> filesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> names;
        // Lists plain files at the top level only, so files inside "sub" or "music" are never
        // counted. Here it is used to look for dot-named temporaries.
        for (const auto& file : m_dir.findChildFiles(juce::File::findFiles, false, "*"))
            if (file.getFileName().startsWith(prefix))
                names.push_back(file.getFileName().toStdString());
        return names;
    }
};

// Each way a write can fail must end with exit status 1 and the system's reason on standard error.
// The cases cover a named output file, standard output in CSV, JSON lines and text, and even the
// help text.
TEST_F(RyvbeatUnixHabits, FailedWritesExitWithStatusOneAndSayWhy)
{
    const auto name = song("song.wav");
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        ProgramStreams streams;
        const char* reason;
    };
    ProgramStreams toFull;
    // Every write to /dev/full fails with "No space left on device", so the first flush of output
    // fails.
    toFull.stdoutPath = "/dev/full";
    ProgramStreams toClosedPipe;
    // The reading end of standard output is closed, so the expected reason is "Broken pipe".
    toClosedPipe.bStdoutClosedPipe = true;
    const std::vector<Case> cases = {
        {"-o /dev/full", {"analyze", name, "--format", "json", "-o", "/dev/full"}, {}, "No space left"},
        {"standard output full", {"analyze", name, "--format", "csv"}, toFull, "No space left"},
        {"closed pipe", {"analyze", name, "--format", "jsonl"}, toClosedPipe, "Broken pipe"},
        {"text to a closed pipe", {"analyze", name}, toClosedPipe, "Broken pipe"},
        {"help to a full disk", {"--help"}, toFull, "No space left"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto result = run(c.args, c.streams);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        // Only the reason's words are matched, not the whole message, so the wording around the
        // system's text may change freely.
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    }
}

TEST_F(RyvbeatUnixHabits, UsageMistakesAreFoundBeforeAnyAnalysis)
{
    // Longer than a meter segment: an analysis with --verbose prints the engine's lines.
    const auto name = song("long.wav", 40.0);
    // This precondition proves that a verbose analysis does print " bpm) (". Without it, the
    // absence checked in the loop below would pass even if no run had analysed anything.
    ASSERT_NE(run({"analyze", name, "-e", "v3", "-v"}).err.find(" bpm) ("), std::string::npos);
    // A directory named like a WAV file, so an output path can exist yet never be writable as a
    // file.
    ASSERT_TRUE(m_dir.getChildFile("folder.wav").createDirectory().wasOk());
    // Each entry is an output render or analyze must refuse: an unsupported extension, a
    // directory, or a missing parent folder. All run with -v, so any analysis that starts would
    // leave engine lines on standard error.
    const std::vector<std::vector<std::string>> mistakes = {
        {"render", name, "out.flac", "-v"},
        {"render", name, "folder.wav", "-v"},
        {"render", name, "no-such-folder/out.wav", "-v"},
        {"analyze", name, "-o", "folder.wav", "-v"},
        {"analyze", name, "-o", "no-such-folder/out.json", "-v"},
    };
    for (const auto& args : mistakes)
    {
        // The third argument labels the case: the output path for render, and "-o" for analyze.
        SCOPED_TRACE(args[2]);
        const auto result = run(args);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(result.err.find(" bpm) ("), std::string::npos) << "analysed first:\n" << result.err;
    }
    // The refused runs must neither remove nor replace the directory they were pointed at.
    EXPECT_TRUE(m_dir.getChildFile("folder.wav").isDirectory());
}

TEST_F(RyvbeatUnixHabits, AnOutputThatIsTheInputByAnotherNameIsRefused)
{
    const auto name = song("song.wav");
    const auto input = m_dir.getChildFile(name);
    // The input's bytes are kept so the end can show that no refused run touched them.
    const auto before = input.loadFileAsString();
    // The relative target "song.wav" resolves inside m_dir, so link.json names the input even
    // though its extension says JSON.
    ASSERT_EQ(::symlink("song.wav", m_dir.getChildFile("link.json").getFullPathName().toRawUTF8()), 0);
    // A hard link shares the input's file itself under another name and extension, so only a check
    // of file identity, not of path text, can catch it.
    ASSERT_EQ(::link(input.getFullPathName().toRawUTF8(),
                     m_dir.getChildFile("hard.csv").getFullPathName().toRawUTF8()),
              0);
    ASSERT_TRUE(m_dir.getChildFile("sub").createDirectory().wasOk());
    for (const std::string output : {"link.json", "hard.csv", "./sub/../song.wav"})
    {
        SCOPED_TRACE(output);
        const auto analyse = run({"analyze", name, "-o", output});
        EXPECT_EQ(analyse.exitCode, 2);
        EXPECT_NE(analyse.err.find("would be overwritten"), std::string::npos) << analyse.err;
    }
    // Render refuses the same alias, with usage status 2.
    EXPECT_EQ(run({"render", name, "./sub/../song.wav"}).exitCode, 2);
    EXPECT_EQ(input.loadFileAsString(), before);
}

TEST_F(RyvbeatUnixHabits, OutputIsWrittenWholeThroughALinkAndLeavesNoTemporaryFile)
{
    const auto name = song("song.wav");
    const auto target = m_dir.getChildFile("real.json");
    // The target already exists with mode 0640. This lets the check below show that the
    // replacement keeps those permissions.
    ASSERT_TRUE(target.replaceWithText("old"));
    ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_EQ(::symlink("real.json", m_dir.getChildFile("link.json").getFullPathName().toRawUTF8()), 0);
    const auto result = run({"analyze", name, "--format", "json", "-o", "link.json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The link is still a link, so the new content went to real.json rather than replacing
    // link.json with a plain file.
    EXPECT_TRUE(m_dir.getChildFile("link.json").isSymbolicLink());
    EXPECT_EQ(parseJson(target.loadFileAsString().toStdString())["files"].size(), 1);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
    // No dot-named temporary from writing may be left behind once the run succeeds.
    EXPECT_TRUE(filesStartingWith(".").empty());
}

TEST_F(RyvbeatUnixHabits, InterruptingABatchLeavesThePreviousOutputAndNoPartialFile)
{
    const auto first = song("song.wav");
    // One job analyses the files one after another, so the output is only written after the first
    // file is done.
    std::vector<std::string> args = {"analyze", "--jobs", "1", "--format", "json", "-o", "out.json"};
    // Forty copies of the song make the batch long enough to interrupt it while the output is
    // still being written.
    constexpr int kCopies = 40;
    for (int i = 0; i < kCopies; ++i)
    {
        const auto copy = "copy" + std::to_string(i) + ".wav";
        ASSERT_TRUE(m_dir.getChildFile(first).copyFileTo(m_dir.getChildFile(copy)));
        args.push_back(copy);
    }
    const auto output = m_dir.getChildFile("out.json");
    ASSERT_TRUE(output.replaceWithText("previous results\n", false, false, "\n"));

    RunningProgram program(args, m_dir);
    // Wait until the results are being written (the first file is done), then press Ctrl-C.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool bWriting = false;
    // Polls every 20 ms, for up to 60 s, until a ".out.ryvbeat-" temporary holds at least one
    // byte. That is the moment the output is being written.
    while (!bWriting && std::chrono::steady_clock::now() < deadline)
    {
        for (const auto& name : filesStartingWith(".out.ryvbeat-"))
            bWriting = bWriting || m_dir.getChildFile(name).getSize() > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // If writing never started, the test stops here instead of sending the signal at the wrong
    // moment.
    ASSERT_TRUE(bWriting);
    program.signal(SIGINT);
    const auto result = program.finish();
    // By shell convention, death by a signal is 128 plus its number: 130 for SIGINT, whose value
    // is 2.
    EXPECT_EQ(result.exitCode, 128 + SIGINT);
    // The old output stays byte for byte, and no ".out." temporary is left, so the interrupted
    // write left nothing partial.
    EXPECT_EQ(output.loadFileAsString().toStdString(), "previous results\n");
    EXPECT_TRUE(filesStartingWith(".out.").empty());
}

TEST_F(RyvbeatUnixHabits, FormatIsFoundByContentAndStandardInputIsRead)
{
    const auto name = song("song.wav");
    // These reference marks come from the real WAV. Every read below, whatever its name or source,
    // must give them exactly.
    const auto expected = marksOf(name);
    const auto wav = m_dir.getChildFile(name);
    // The same WAV bytes are saved under a misleading extension and under none, so only the
    // content can reveal the format.
    ASSERT_TRUE(wav.copyFileTo(m_dir.getChildFile("looks-like.flac")));
    ASSERT_TRUE(wav.copyFileTo(m_dir.getChildFile("no-extension")));
    EXPECT_EQ(marksOf("looks-like.flac"), expected);
    EXPECT_EQ(marksOf("no-extension"), expected);
    ProgramStreams fromFile;
    // Standard input is fed from the WAV, and both "-" and "/dev/stdin" must read it.
    fromFile.stdinPath = wav.getFullPathName().toStdString();
    EXPECT_EQ(marksOf("-", fromFile), expected);
    EXPECT_EQ(marksOf("/dev/stdin", fromFile), expected);

    // FLAC from standard input, and standard input named twice reads the same bytes.
    const auto flac = song("song.flac");
    fromFile.stdinPath = m_dir.getChildFile(flac).getFullPathName().toStdString();
    // Naming standard input twice must analyse the same FLAC bytes twice, giving two rows.
    const auto twice = run({"analyze", "-", "-", "--format", "jsonl"}, fromFile);
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    const auto rows = lines(twice.out);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows)
    {
        const auto file = parseJson(row);
        // Each row reports the file as "-" and the format found in the bytes. Its marks must equal
        // those of the WAV of the same song.
        EXPECT_EQ(file["file"].toString(), "-");
        EXPECT_EQ(file["format"].toString(), "FLAC file");
        EXPECT_EQ(juce::JSON::toString(file["marks"]).toStdString(), expected);
    }

    // What no reader takes still gets the clear sentence.
    m_dir.getChildFile("notes").replaceWithText("these are not samples\n");
    // A text file has no reader, so it exits 1 with the fixed sentence in the "error" field.
    const auto text = run({"analyze", "notes", "--format", "jsonl"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(parseJson(text.out)["error"].toString(), "Unsupported file format!");
    // This run has no standard input file, and it must report empty input rather than an
    // unsupported format.
    const auto empty = run({"analyze", "-", "--format", "jsonl"});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(parseJson(empty.out)["error"].toString(), "Standard input is empty.");
}

TEST_F(RyvbeatUnixHabits, FoldersAreAnalysedRecursivelyOnRequest)
{
    const auto music = m_dir.getChildFile("music");
    ASSERT_TRUE(music.getChildFile("sub").createDirectory().wasOk());
    const auto source = m_dir.getChildFile(song("song.wav"));
    ASSERT_TRUE(source.copyFileTo(music.getChildFile("b.wav")));
    ASSERT_TRUE(source.copyFileTo(music.getChildFile("sub/a.WAV")));
    ASSERT_TRUE(m_dir.getChildFile(song("song.flac")).copyFileTo(music.getChildFile("a.flac")));
    // cover.txt is not audio. The recursive run below lists only the three audio files, so it is
    // skipped without an error.
    ASSERT_TRUE(music.getChildFile("cover.txt").replaceWithText("not audio"));

    // Without -r, a folder argument fails with status 1, and the error names the option that would
    // allow it.
    const auto plain = run({"analyze", "music", "--format", "jsonl"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_NE(parseJson(plain.out)["error"].toString().indexOf("--recursive"), -1);

    // Even with two jobs, the rows come out sorted by path. The uppercase ".WAV" in the subfolder
    // is read as well.
    const auto recursive = run({"analyze", "-r", "music", "--format", "jsonl", "--jobs", "2"});
    ASSERT_EQ(recursive.exitCode, 0) << recursive.err;
    std::vector<std::string> reported;
    for (const auto& row : lines(recursive.out))
        reported.push_back(parseJson(row)["file"].toString().toStdString());
    EXPECT_EQ(reported, (std::vector<std::string>{"music/a.flac", "music/b.wav", "music/sub/a.WAV"}));
}

TEST_F(RyvbeatUnixHabits, BeatsFormatListsTheBeatsWithTheirPlaceInTheBar)
{
    const auto name = song("song.wav");
    // The JSON lines output is the reference. Beats output must equal its on-beat marks.
    const auto json = parseJson(run({"analyze", name, "--format", "jsonl"}).out);
    const auto one = run({"analyze", name, "--format", "beats"});
    ASSERT_EQ(one.exitCode, 0);
    std::vector<std::string> expected;
    // Each expected line is the time in seconds with six decimals, a tab, and beat_in_bar. Marks
    // that are not on a beat are left out.
    for (const auto& mark : *json["marks"].getArray())
        if (static_cast<bool>(mark["on_beat"]))
            expected.push_back(juce::String(static_cast<double>(mark["time_s"]), 6).toStdString() + "\t" +
                               mark["beat_in_bar"].toString().toStdString());
    // More than ten beats keeps the comparison from passing on a near-empty list.
    ASSERT_GT(expected.size(), 10u);
    EXPECT_EQ(lines(one.out), expected);

    const auto two = run({"analyze", name, name, "--format", "beats"});
    ASSERT_EQ(two.exitCode, 0);
    const auto rows = lines(two.out);
    // With two files, each block of n lines gets a "# name" header line. For example, 40 beats
    // give 82 rows, with headers at rows 0 and 41.
    ASSERT_EQ(rows.size(), 2 * expected.size() + 2);
    EXPECT_EQ(rows[0], "# " + name);
    EXPECT_EQ(rows[expected.size() + 1], "# " + name);
}

TEST_F(RyvbeatUnixHabits, TruncatedWavSaysHowMuchIsThere)
{
    const auto name = song("cut.wav");
    const auto file = m_dir.getChildFile(name);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    // The sample width is read from the file's own header, so the cut below lands on a whole
    // sample.
    size_t iBytesPerSample = 0;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(new juce::FileInputStream(file), true));
        ASSERT_NE(reader, nullptr);
        iBytesPerSample = reader->bitsPerSample / 8;
    }
    // Cut the samples to a quarter; the header still declares all 22 s.
    const size_t iSamples = size_t(kRate * kSongSeconds);
    // The header size is the file size minus the sample data. Keeping the header plus a quarter of
    // the samples leaves 5.5 s of the declared 22 s.
    const size_t iHeader = bytes.getSize() - iSamples * iBytesPerSample;
    bytes.setSize(iHeader + iSamples / 4 * iBytesPerSample);
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    const auto result = run({"analyze", name, "--format", "jsonl"});
    // A cut file still succeeds with status 0. It is marked "warning", and its duration is what is
    // actually present.
    EXPECT_EQ(result.exitCode, 0);
    const auto parsed = parseJson(result.out);
    EXPECT_EQ(parsed["status"].toString(), "warning");
    EXPECT_NEAR(static_cast<double>(parsed["duration_s"]), kSongSeconds / 4, 1e-3);
    const auto warnings = juce::JSON::toString(parsed["warnings"]);
    EXPECT_TRUE(warnings.contains("holds 5.5 s of the 22.0 s its header declares (25.0%)")) << warnings;
    EXPECT_NE(result.err.find("cut short"), std::string::npos) << result.err;
}

TEST_F(RyvbeatUnixHabits, RenderPlaysWhatAnalyzeReadsFromMp3)
{
    // Without the lame encoder there is no MP3 to read, so the test is skipped.
    if (::access("/usr/bin/lame", X_OK) != 0)
        GTEST_SKIP() << "lame (scripts/install-deps.sh) makes the MP3";
    // MPEG-2 frames at 22.05 kHz, MPEG-1 frames at 44.1 kHz.
    for (const double dRate : {22050.0, 44100.0})
    {
        SCOPED_TRACE(dRate);
        const auto wav = m_dir.getChildFile("song.wav");
        ASSERT_TRUE(
            ryvtest::writeAudioFile(wav, ryvtest::makeClickTrack(dRate, kBpm, kSongSeconds, 1), dRate));
        const auto mp3 = m_dir.getChildFile("song.mp3");
        // Single quotes keep paths with spaces together as one word for the shell.
        const std::string command = "lame --quiet -b 64 '" + wav.getFullPathName().toStdString() + "' '" +
                                    mp3.getFullPathName().toStdString() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const auto analysis = run({"analyze", "song.mp3", "--format", "jsonl"});
        ASSERT_EQ(analysis.exitCode, 0) << analysis.err;
        const auto parsed = parseJson(analysis.out);
        EXPECT_EQ(parsed["format"].toString(), "MP3 in MPEG audio file");
        EXPECT_EQ(static_cast<int>(parsed["sample_rate"]), static_cast<int>(dRate));
        // The encoder's delay and padding are removed: the WAV's length to the sample.
        EXPECT_EQ(static_cast<int>(parsed["length_samples"]), static_cast<int>(kSongSeconds * dRate));
        EXPECT_GT(static_cast<int>(parsed["beat_count"]), 20);
        const auto render = run({"render", "song.mp3", "out.wav"});
        ASSERT_EQ(render.exitCode, 0) << render.err;
        // Render must report the same sample count that analyze read from the MP3.
        EXPECT_NE(render.err.find("wrote out.wav: " + parsed["length_samples"].toString().toStdString() +
                                  " samples"),
                  std::string::npos)
            << render.err;
        expectClicksOnMarks(mp3, m_dir.getChildFile("out.wav"), *parsed["marks"].getArray());
    }
}

// The help text must list every option in the form "  -x, --long", and show --with-clicks without
// a short form.
TEST_F(RyvbeatUnixHabits, HelpListsEveryOptionWithItsShortForm)
{
    const auto help = run({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    const std::vector<std::pair<std::string, std::string>> options = {
        {"-e", "--engine"}, {"-f", "--format"},  {"-o", "--output"}, {"-t", "--to"},
        {"-l", "--list"},   {"-j", "--jobs"},    {"-c", "--cache"},  {"-r", "--recursive"},
        {"-q", "--quiet"},  {"-v", "--verbose"}, {"-h", "--help"},   {"-V", "--version"}};
    for (const auto& [shortForm, longForm] : options)
        EXPECT_NE(help.out.find("  " + shortForm + ", " + longForm), std::string::npos) << longForm;
    // Six spaces put --with-clicks in the column of the long forms, since it has no short form.
    EXPECT_NE(help.out.find("      --with-clicks"), std::string::npos);
    // The formats it reads, compressed ones included.
    for (const char* pcFormat : {"WAV", "AIFF", "FLAC", "Ogg", "MP3", "AAC/M4A", "Opus", "WMA"})
        EXPECT_NE(help.out.find(pcFormat), std::string::npos) << pcFormat;
    // Both spellings of the version option print the same text.
    EXPECT_EQ(run({"-V"}).out, run({"--version"}).out);

    // The short forms are the long ones.
    const auto name = song("song.wav");
    // Short forms, and "--option=value" beside "--option value", must give output identical to the
    // long spellings.
    EXPECT_EQ(run({"analyze", name, "-f", "jsonl", "-e", "v0", "-l", "straight", "-j", "1", "-q"}).out,
              run({"analyze", name, "--format=jsonl", "--engine", "v0", "--list", "straight", "--jobs=1",
                   "--quiet"})
                  .out);
}

TEST_F(RyvbeatUnixHabits, CacheSaysNotStoredWhenNothingWasStored)
{
    const auto name = song("song.wav");
    // The first run stores exactly one .ryvcache entry, which the steps below replace.
    ASSERT_EQ(run({"analyze", name, "--cache", "cache", "-q"}).exitCode, 0);
    const auto entries =
        m_dir.getChildFile("cache").findChildFiles(juce::File::findFiles, false, "*.ryvcache");
    ASSERT_EQ(entries.size(), 1);
    // A folder where the entry belongs: it can be neither read nor replaced.
    const auto entry = entries[0];
    ASSERT_TRUE(entry.deleteFile());
    // The entry's path becomes a folder holding a file, so the entry can be neither read nor
    // replaced.
    ASSERT_TRUE(entry.getChildFile("blocker").create().wasOk());
    const auto result = run({"analyze", name, "--cache", "cache", "--format", "jsonl"});
    EXPECT_EQ(result.exitCode, 0);
    // A cache that fails to store is no analysis failure. Status stays 0, the field says "not
    // stored", and standard error says why.
    EXPECT_EQ(parseJson(result.out)["cache"].toString(), "not stored");
    EXPECT_NE(result.err.find("could not store cache entry"), std::string::npos) << result.err;

    // When analysis itself fails, nothing is cached, and the field says so too.
    const auto failed = run({"analyze", "missing.wav", "--cache", "cache", "--format", "jsonl"});
    EXPECT_EQ(parseJson(failed.out)["cache"].toString(), "not stored");
}
} // namespace
