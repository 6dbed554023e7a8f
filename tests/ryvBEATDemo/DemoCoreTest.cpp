// The demonstration's playback and analysis pieces without windows: extension
// rules, the analysis pass and chain on generated files, the timing provider,
// the beat clicker pulled offline, and the beat indicator's colours.
#include "DemoTestSupport.h"
#include "ryvBEATDemo/BeatBlinkie.h"
#include "ryvBEATDemo/CkxoFileExtensionCheck.h"
#include "ryvBEATDemo/CommandLineOptions.h"
#include "sonicCL/analysis/AudioAnalysisRun.h"
#include "sonicCL/analysis/RyvbeatAudioChain.h"
#include "sonicCL/playback/BeatClicker.h"
#include "sonicCL/text/ResultText.h"

namespace
{
// Registered during static initialisation, so it is in place before the tests run. gtest takes
// ownership of the environment object.
[[maybe_unused]] const auto* const kTimers =
    ::testing::AddGlobalTestEnvironment(new ryvtest::ParameterTimersEnvironment());

constexpr double kRate = 44100.0;

/** A chain of a streaming file source and a recording stage. */
struct RecordingChain
{
    // The file source is the chain's root and the recording stage is added after it, so the stage
    // sees each block the file source delivers.
    kxoControllableAudio::AudioSourceChainPtr chain{new kxoControllableAudio::AudioSourceChain(
        new kxoControllableLib::ForwardToFirstStrategy(), nullptr)};
    kxoControllableAudio::StreamingFileAudioSourcePtr file{
        new kxoControllableAudio::StreamingFileAudioSource()};
    ryvtest::RecordingStage stage;

    RecordingChain()
    {
        chain->setRootSource(file.get());
        chain->addSource(&stage, false);
    }

    // A file is opened only by setting the file source's name parameter to the full path.
    void open(const juce::File& f) { file->getFileName()->getValue()->setString(f.getFullPathName()); }

    // Every run copies the file's length, rate and channel count as they are when it is built. So
    // open must come before makeRun, and progress must outlive perform, because the callback
    // writes to it by reference.
    AudioAnalysisRun makeRun(std::vector<double>& progress)
    {
        AudioAnalysisRun run;
        run.pChain = chain.get();
        run.pAudioSource = chain->getAudioSource();
        run.iTotalLength = file->getTotalLength()->getValue()->getInt();
        run.dSampleRate = file->getSampleRate();
        run.iNumChannels = file->getNumChannels();
        run.iBlockSize = 512;
        run.onProgress = [&progress](double p) { progress.push_back(p); };
        return run;
    }
};

/** Pulls @p source in blocks of @p iBlock into a stereo buffer of @p iLength. */
juce::AudioBuffer<float> pullAll(juce::AudioSource& source, int iLength, int iBlock = 512)
{
    // The buffer is cleared first, so samples the source leaves untouched read as zero. The last
    // block is shortened to fit iLength.
    juce::AudioBuffer<float> out(2, iLength);
    out.clear();
    for (int iStart = 0; iStart < iLength; iStart += iBlock)
        source.getNextAudioBlock(
            juce::AudioSourceChannelInfo(&out, iStart, std::min(iBlock, iLength - iStart)));
    return out;
}

juce::Array<stBeatInfo> beatsAt(std::initializer_list<int> positions)
{
    juce::Array<stBeatInfo> beats;
    // Only the positions matter to these tests; each beat gets the same tempo and the same third
    // value.
    for (int p : positions)
        beats.add({p, 120.0f, 0.5f});
    return beats;
}

/** Samples where a click starts: a non-zero sample after at least 40 zeros. */
std::vector<int> clickStarts(const juce::AudioBuffer<float>& out, int iChannel)
{
    std::vector<int> starts;
    // Starting at -1000 lets a click at sample 0 count as a start. A non-zero sample counts only
    // when more than 40 samples have passed since the last non-zero one.
    int iLastNonZero = -1000;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        if (out.getSample(iChannel, i) != 0.0f)
        {
            if (i - iLastNonZero > 40)
                starts.push_back(i);
            iLastNonZero = i;
        }
    }
    return starts;
}
} // namespace

TEST(FileExtensionCheck, AcceptsWavAndAiffInAnyCase)
{
    EXPECT_EQ(CkxoFileExtensionCheck::GetWildcardList(), juce::StringArray({".wav", ".aiff", ".aif"}));
    EXPECT_EQ(CkxoFileExtensionCheck::GetChooserPattern(), "*.wav;*.aiff;*.aif");
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/tmp/SONG.WAV", true},     {"/tmp/x.Aif", true},  {"/tmp/a.b/x.aiff", true}, {"/tmp/x.mp3", false},
        {"/tmp/noextension", false}, {"/tmp/x.txt", false}, {"/tmp/x.wav.txt", false}, {"/tmp/wav", false},
    };
    // The extension is matched without regard to case. A dot in a folder name does not count, only
    // the last extension decides, and a bare name "wav" with no dot is refused.
    for (const auto& [name, accepted] : cases)
        EXPECT_EQ(CkxoFileExtensionCheck::IsFileValid(juce::File(name)), accepted) << name;
}

TEST(ResultText, TempoAndSignatureTexts)
{
    // One decimal, rounded: 99.96 becomes 100.0 and 87.44 becomes 87.4.
    const std::vector<std::pair<float, const char*>> tempi = {
        {120.0f, "120.0 BPM"}, {99.96f, "100.0 BPM"}, {87.44f, "87.4 BPM"}, {0.0f, "0.0 BPM"}};
    for (const auto& [bpm, text] : tempi)
        EXPECT_EQ(ResultText::formatTempo(bpm), text);
    // Index 0 (no bar period) and -1 (engine not ready) name no signature.
    const std::vector<std::tuple<int, const char*, const char*>> signatures = {
        {8, "4/4", "Time signature: 4/4"},
        {7, "7/8", "Time signature: 7/8"},
        {3, "3/8", "Time signature: 3/8"},
        {6, "3/4", "Time signature: 3/4"},
        {4, "2/4", "Time signature: 2/4"},
        {0, "", ""},
        {-1, "", ""}};
    for (const auto& [index, text, line] : signatures)
    {
        EXPECT_EQ(ResultText::formatSignature(index), text) << index;
        EXPECT_EQ(ResultText::signatureLine(index), line) << index;
    }
}

TEST(ResultText, UnreadableFilesAreDescribedByName)
{
    ryvtest::TempAudioFolder files;
    const auto folder = files.folder.getChildFile("folder.wav");
    folder.createDirectory();
    const auto missing = files.folder.getChildFile("missing.wav");
    const auto damaged = files.folder.getChildFile("damaged.wav");
    damaged.replaceWithText("not audio");
    const auto good = files.write("good.wav", ryvtest::makeRamp(100), kRate);

    // A folder and a missing file get their own messages. A damaged file's source error, which
    // holds the full path, is reworded to name only the file. A readable file gives empty text.
    const std::vector<std::tuple<juce::File, juce::String, juce::String>> cases = {
        {folder, "", "Cannot read audio file: folder.wav is a folder."},
        {missing, "", "Audio file not found: missing.wav"},
        {damaged, "Cannot read audio file: " + damaged.getFullPathName(),
         "Cannot read audio file: damaged.wav"},
        {good, "", ""},
    };
    for (const auto& [file, sourceError, expected] : cases)
        EXPECT_EQ(ResultText::describeUnreadableFile(file, sourceError), expected) << file.getFullPathName();
}

TEST(CommandLineOptions, ActionsFilesAndUsageErrors)
{
    struct Case
    {
        std::vector<const char*> args;
        CommandLineOptions::Action action;
        juce::StringArray givenFiles;
        const char* error;
    };
    using A = CommandLineOptions::Action;
    // "--" ends option parsing, so "--version" after it is a file. An unknown option is a usage
    // error but keeps the files before it.
    const std::vector<Case> cases = {
        {{}, A::run, {}, ""},
        {{"song.wav"}, A::run, {"song.wav"}, ""},
        {{"a.wav", "b.aif", "c.txt"}, A::run, {"a.wav", "b.aif", "c.txt"}, ""},
        {{"--help"}, A::help, {}, ""},
        {{"-h"}, A::help, {}, ""},
        {{"--version"}, A::version, {}, ""},
        {{"--", "--version"}, A::run, {"--version"}, ""},
        {{"--frobnicate", "song.wav"}, A::usageError, {}, "unknown option '--frobnicate'"},
        {{"song.wav", "-x"}, A::usageError, {"song.wav"}, "unknown option '-x'"},
    };
    for (const auto& c : cases)
    {
        std::vector<const char*> argv{"ryvBEATDemo"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto options = CommandLineOptions::parse(static_cast<int>(argv.size()), argv.data());
        const juce::String line =
            juce::StringArray(argv.data(), static_cast<int>(argv.size())).joinIntoString(" ");
        EXPECT_EQ(options.action, c.action) << line;
        EXPECT_EQ(options.givenFiles, c.givenFiles) << line;
        EXPECT_EQ(options.error, c.error) << line;
        // Every given file must be resolved against the current working directory, in the same
        // order.
        ASSERT_EQ(options.files.size(), options.givenFiles.size()) << line;
        for (int i = 0; i < options.files.size(); ++i)
            EXPECT_EQ(juce::File(options.files[i]),
                      juce::File::getCurrentWorkingDirectory().getChildFile(options.givenFiles[i]));
    }
}

TEST(CommandLineOptions, TextsForHelpVersionAndExtraFiles)
{
    // Three lines once the trailing newline is trimmed.
    EXPECT_EQ(juce::StringArray::fromLines(CommandLineOptions::usage().trimEnd()).size(), 3);
    EXPECT_TRUE(CommandLineOptions::usage().startsWith("Usage: ryvBEATDemo [FILE]\n"));
    const juce::String version = CommandLineOptions::versionText();
    EXPECT_TRUE(version.startsWith("ryvBEAT Demo 1.0.0, ryvBEAT engine " +
                                   juce::String(CryvBEAT_If::GetVersion(CryvBEAT_If::kMajor)) + "."))
        << version;

    const char* argv[] = {"ryvBEATDemo", "a.wav", "b.wav", "c.aif"};
    // The first file is the one analysed. Each later file is named as not opened, and a single
    // file gives no note.
    EXPECT_EQ(CommandLineOptions::parse(4, argv).ignoredFilesNote(),
              "ryvBEAT Demo opens one file at a time: a.wav is analysed, not opened: b.wav, c.aif.");
    EXPECT_EQ(CommandLineOptions::parse(2, argv).ignoredFilesNote(), "");
}

TEST(AudioAnalysisRun, ReadsWholeFileInBlocksAndEndsAtFullProgress)
{
    ryvtest::TempAudioFolder files;
    RecordingChain rc;
    rc.open(files.write("thousand.wav", ryvtest::makeRamp(1000), kRate));
    ASSERT_EQ(rc.file->getNumChannels(), 1);

    std::vector<double> progress;
    EXPECT_TRUE(rc.makeRun(progress).perform());

    // 1000 samples in blocks of 512 give one block of 512 and one of 488. Progress is the fraction
    // read after each block: 0.512, then 1.0.
    EXPECT_EQ(rc.stage.blockSizes, (std::vector<int>{512, 488}));
    EXPECT_EQ(progress, (std::vector<double>{512.0 / 1000.0, 1.0}));
    EXPECT_EQ(rc.stage.prepareCount, 1);
    EXPECT_EQ(rc.stage.releaseCount, 1);
    // The ramp holds (n + 1) steps at sample n, so block 0 starts at one step and block 1,
    // starting at sample 512, at 513 steps.
    EXPECT_NEAR(rc.stage.firstSamples[0], ryvtest::kRampStep, ryvtest::kRampTolerance);
    EXPECT_NEAR(rc.stage.firstSamples[1], 513 * ryvtest::kRampStep, ryvtest::kRampTolerance);
}

TEST(AudioAnalysisRun, StopRequestEndsTheLoopButStillReleases)
{
    ryvtest::TempAudioFolder files;
    RecordingChain rc;
    rc.open(files.write("long.wav", ryvtest::makeRamp(5000), kRate));
    std::vector<double> progress;
    auto run = rc.makeRun(progress);
    // Stops once two blocks have arrived. perform then returns false, yet the chain is still
    // released exactly once.
    run.shouldStop = [&rc] { return rc.stage.blockCount >= 2; };
    EXPECT_FALSE(run.perform());
    EXPECT_EQ(rc.stage.blockSizes.size(), 2u);
    EXPECT_EQ(rc.stage.releaseCount, 1);
}

TEST(AudioAnalysisRun, OnStoppedRunsBeforeTheReleaseOnlyAfterAStop)
{
    ryvtest::TempAudioFolder files;
    RecordingChain rc;
    rc.open(files.write("ramp.wav", ryvtest::makeRamp(4096), kRate));
    // When stopped, onStopped sees the release count from before the release. When not stopped it
    // is never called. Either way there is exactly one release.
    for (const bool bStop : {true, false})
    {
        std::vector<double> progress;
        auto run = rc.makeRun(progress);
        run.shouldStop = [bStop] { return bStop; };
        std::vector<int> releasesSeen;
        run.onStopped = [&] { releasesSeen.push_back(rc.stage.releaseCount.load()); };
        const int iReleasesBefore = rc.stage.releaseCount.load();
        EXPECT_EQ(run.perform(), !bStop);
        EXPECT_EQ(rc.stage.releaseCount.load(), iReleasesBefore + 1);
        EXPECT_EQ(releasesSeen, bStop ? std::vector<int>{iReleasesBefore} : std::vector<int>{});
    }
}

TEST(AudioAnalysisRun, EmptyFileStillPreparesAndReleases)
{
    RecordingChain rc;
    std::vector<double> progress;
    auto run = rc.makeRun(progress);
    // A zero length reads no blocks and reports no progress, yet it still prepares and releases
    // once and counts as success.
    run.iTotalLength = 0;
    run.iNumChannels = 1;
    EXPECT_TRUE(run.perform());
    EXPECT_TRUE(rc.stage.blockSizes.empty());
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(rc.stage.prepareCount, 1);
    EXPECT_EQ(rc.stage.releaseCount, 1);
}

TEST(AudioAnalysisRun, NewFileIsReadFromItsFirstSample)
{
    ryvtest::TempAudioFolder files;
    RecordingChain rc;
    rc.open(files.write("a.wav", ryvtest::makeRamp(1500), kRate));
    std::vector<double> progress;
    rc.makeRun(progress).perform(); // leaves the read position at the end of a.wav

    // Although the previous run left the read position at the end of a.wav, b.wav is read from
    // sample 0: 1200 = 512 + 512 + 176, and its first sample is the ramp offset plus one step.
    rc.open(files.write("b.wav", ryvtest::makeRamp(1200, 0.5f), kRate));
    EXPECT_TRUE(rc.makeRun(progress).perform());
    EXPECT_EQ(rc.stage.blockSizes, (std::vector<int>{512, 512, 176}));
    EXPECT_NEAR(rc.stage.firstSamples[0], 0.5f + ryvtest::kRampStep, ryvtest::kRampTolerance);
}

TEST(RyvbeatAudioChain, AnalysesAFileAndReanalysesANewOneFromTheStart)
{
    ryvtest::TempAudioFolder files;
    const auto first = files.write("first.wav", ryvtest::makeClickTrack(kRate, 120.0, 24.0), kRate);
    const auto second = files.write("second.aif", ryvtest::makeClickTrack(kRate, 100.0, 22.0, 1), kRate);

    auto analyse = [](RyvbeatAudioChain& chain, const juce::File& file)
    {
        chain.setFilename(file.getFullPathName());
        chain.setNumChannels(chain.getNumChannels());
        AudioAnalysisRun run;
        run.pChain = &chain;
        run.pAudioSource = chain.getAudioSource();
        run.iTotalLength = chain.getTotalLength();
        run.dSampleRate = chain.getSampleRate();
        run.iNumChannels = chain.getNumChannels();
        return run.perform();
    };

    // One chain analyses both files. Its results for the second file must equal a fresh chain's,
    // so nothing from the first analysis carries over.
    RyvbeatAudioChainPtr reused(new RyvbeatAudioChain());
    ASSERT_TRUE(analyse(*reused, first));
    // 24 s at 44100 Hz is 1058400 samples.
    EXPECT_EQ(reused->getTotalLength(), static_cast<juce::int64>(24 * kRate));
    EXPECT_EQ(reused->getSampleRate(), kRate);
    EXPECT_EQ(reused->getNumChannels(), 2);
    EXPECT_EQ(reused->getErrorMessage(), "");
    EXPECT_NEAR(reused->getOverallTempo(), 120.0f, 3.0f);
    EXPECT_EQ(reused->getBeatInfos().size(), reused->getNumberOfBeatMarks());
    EXPECT_EQ(reused->getBeatPositions().size(), reused->getNumberOfBeatMarks());

    ASSERT_TRUE(analyse(*reused, second));
    EXPECT_EQ(reused->getNumChannels(), 1);
    RyvbeatAudioChainPtr fresh(new RyvbeatAudioChain());
    ASSERT_TRUE(analyse(*fresh, second));
    EXPECT_GT(fresh->getNumberOfBeatMarks(), 0);
    EXPECT_EQ(reused->getBeatPositions(), fresh->getBeatPositions());
    EXPECT_EQ(reused->getOverallTempo(), fresh->getOverallTempo());
    EXPECT_EQ(reused->getTimeSignature(), fresh->getTimeSignature());
    EXPECT_EQ(reused->getFirstDownBeatEstimate(), fresh->getFirstDownBeatEstimate());
}

TEST(RyvbeatAudioChain, UnreadableFileReportsNoChannels)
{
    ryvtest::TempAudioFolder files;
    const auto text = files.folder.getChildFile("not-audio.wav");
    text.replaceWithText("this is not audio");
    RyvbeatAudioChainPtr chain(new RyvbeatAudioChain());
    chain->setFilename(text.getFullPathName());
    // A file that is not audio reports zero channels rather than failing to be set.
    EXPECT_EQ(chain->getNumChannels(), 0);
}

TEST(BeatTimingProvider, FlagsEveryFourthBeatFromTheFirstDownbeat)
{
    const auto beats = beatsAt({100, 200, 300, 400, 500, 600, 700, 800, 900});
    // Each call returns the first beat strictly after the given time. Feeding each answer back in
    // therefore walks the list one beat at a time.
    BeatTimingProvider provider(&beats, 4, 1);
    std::vector<bool> flags;
    double t = 0.0;
    for (int i = 0; i < beats.size(); ++i)
    {
        t = provider.getTimeOfNextEvent(t);
        EXPECT_EQ(t, beats[i].position);
        flags.push_back(provider.isDownBeat());
    }
    // (i + 1) mod 4 == 1 for i = 0, 4, 8.
    EXPECT_EQ(flags, (std::vector<bool>{true, false, false, false, true, false, false, false, true}));

    // No later beat: the last time comes back, not later than the asked time.
    EXPECT_EQ(provider.getTimeOfNextEvent(900.0), 900.0);
    // Going back in time starts from the first beat again.
    EXPECT_EQ(provider.getTimeOfNextEvent(0.0), 100.0);
    EXPECT_TRUE(provider.isDownBeat());
}

TEST(BeatTimingProvider, EdgeCasesOfTheList)
{
    const auto beats = beatsAt({0, 1000, 2000});
    // A signature of 0 never flags a downbeat, and a beat at time 0 is skipped when asked from
    // time 0.
    BeatTimingProvider provider(&beats, 0, 0);
    EXPECT_EQ(provider.getTimeOfNextEvent(0.0), 1000.0); // a beat at 0 is never ahead of time 0
    EXPECT_FALSE(provider.isDownBeat());                 // signature 0: no downbeats at all
    EXPECT_EQ(provider.getTimeOfNextEvent(1500.0), 2000.0);
    EXPECT_FALSE(provider.isDownBeat());

    // With no beat list the provider answers -1.
    BeatTimingProvider empty(nullptr, 4, 1);
    EXPECT_EQ(empty.getTimeOfNextEvent(0.0), -1.0);
}

TEST(BeatTimingProvider, PublishesABeatWhenItSoundsNotWhenItIsScheduled)
{
    const auto beats = beatsAt({100, 200, 300, 400, 500});
    BeatTimingProvider provider(&beats, 4, 1);
    // uCount counts the beats published as sounded, starting at 0.
    EXPECT_EQ(provider.getLastSoundedBeat().uCount, 0u);

    // Scheduling the first beat (at preparation) sounds nothing yet.
    EXPECT_EQ(provider.getTimeOfNextEvent(0.0), 100.0);
    EXPECT_EQ(provider.getLastSoundedBeat().uCount, 0u);

    // The metronome asks again when each click sounds, with that click's time:
    // that beat is published with its own kind (index 0 is a downbeat, 1 is not).
    const std::vector<std::pair<double, bool>> sounded = {{100.0, true}, {200.0, false}, {300.0, false}};
    uint32_t uExpected = 0;
    for (const auto& [time, downbeat] : sounded)
    {
        // Asking with exactly a beat's time publishes that beat and schedules the next one.
        provider.getTimeOfNextEvent(time);
        const auto beat = provider.getLastSoundedBeat();
        EXPECT_EQ(beat.uCount, ++uExpected) << time;
        EXPECT_EQ(beat.bDownBeat, downbeat) << time;
    }

    // After the last beat has sounded, later questions publish nothing more.
    provider.getTimeOfNextEvent(400.0);
    provider.getTimeOfNextEvent(500.0);
    EXPECT_EQ(provider.getLastSoundedBeat().uCount, 5u);
    EXPECT_TRUE(provider.getLastSoundedBeat().bDownBeat); // index 4
    provider.getTimeOfNextEvent(500.0);
    provider.getTimeOfNextEvent(900.0);
    EXPECT_EQ(provider.getLastSoundedBeat().uCount, 5u);

    // Going back schedules again without sounding anything.
    EXPECT_EQ(provider.getTimeOfNextEvent(0.0), 100.0);
    EXPECT_EQ(provider.getLastSoundedBeat().uCount, 5u);
}

TEST(BeatClicker, ClicksOnBeatsAfterTheStartOnly)
{
    ryvtest::TempAudioFolder files;
    juce::AudioBuffer<float> silence(2, 3000);
    silence.clear();
    const auto file = files.write("silence.wav", silence, kRate);

    // Each run builds a new clicker on a new list, and both runs must click at the same samples.
    for (int run = 0; run < 2; ++run) // a second clicker starts from the first beat again
    {
        const auto beats = beatsAt({0, 1000, 2000});
        // The click starting at sample 0 is not heard, because a beat at the start time is never
        // ahead of it; only the clicks at 1000 and 2000 sound.
        BeatClickerPtr clicker(new BeatClicker(&beats, 4, 1));
        clicker->getFileSource()->getFileName()->getValue()->setString(file.getFullPathName());
        auto* source = clicker->getPositionableAudioSource();
        source->prepareToPlay(512, kRate);
        const auto out = pullAll(*source, 3000);
        source->releaseResources();

        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ(clickStarts(out, c), (std::vector<int>{1000, 2000})) << "run " << run;
            // Ten samples at -0.4, ten at +0.4, twice, scaled by the click gain.
            for (int i = 0; i < 40; ++i)
                EXPECT_FLOAT_EQ(out.getSample(c, 1000 + i), ((i / 10) % 2 == 1 ? 0.4f : -0.4f)) << i;
        }

        // Both clicks were published as sounded; the last one was beat 2
        // (index 2, (2 + 1) mod 4 = 3: not a downbeat).
        EXPECT_EQ(clicker->getLastSoundedBeat().uCount, 2u);
        EXPECT_FALSE(clicker->isDownBeat());
    }
}

TEST(BeatClicker, AttenuatesTheMusicToHalf)
{
    ryvtest::TempAudioFolder files;
    juce::AudioBuffer<float> dc(1, 2048);
    for (int i = 0; i < dc.getNumSamples(); ++i)
        dc.setSample(0, i, 0.25f);
    const auto file = files.write("dc.wav", dc, kRate);
    // With no beats, the output is only the attenuated music.
    const juce::Array<stBeatInfo> noBeats;
    BeatClickerPtr clicker(new BeatClicker(&noBeats, 4, 1));
    clicker->getFileSource()->getFileName()->getValue()->setString(file.getFullPathName());
    auto* source = clicker->getPositionableAudioSource();
    source->prepareToPlay(512, kRate);
    juce::AudioBuffer<float> out(1, 2048);
    for (int iStart = 0; iStart < 2048; iStart += 512)
        source->getNextAudioBlock(juce::AudioSourceChannelInfo(&out, iStart, 512));
    // After the gain stage's 50-sample ramp from 1.0, the music sits at 0.5 of
    // its level, and with no beats no click is added.
    constexpr float kQuantisation = 1.0e-6f; // 24-bit file round trip
    // 0.25 halved is 0.125. Starting at sample 64 skips the 50-sample gain ramp.
    for (int i = 64; i < 2048; ++i)
        ASSERT_NEAR(out.getSample(0, i), 0.125f, kQuantisation) << i;
}

TEST(BeatBlinkie, ShowsTheBeatColourAtOnceAndGreyAfterOnePeriod)
{
    BeatBlinkie blinkie;
    blinkie.setBounds(0, 0, 40, 40);
    // In a 40 by 40 component, pixel (15, 15) is taken as the lit centre and (9, 15) as the rim.
    auto centre = [&blinkie]
    { return blinkie.createComponentSnapshot(blinkie.getLocalBounds(), false).getPixelAt(15, 15); };
    auto rim = [&blinkie]
    { return blinkie.createComponentSnapshot(blinkie.getLocalBounds(), false).getPixelAt(9, 15); };

    EXPECT_FALSE(blinkie.isBlinkTimerRunning());
    EXPECT_EQ(centre(), BeatBlinkie::kNoBeatColour); // grey before any beat
    EXPECT_EQ(rim(), BeatBlinkie::kRimColour);

    const std::vector<std::pair<beat_types_t, juce::Colour>> cases = {
        {kDownBeat, juce::Colour(0xffff0000)},
        {kOrdinaryBeat, juce::Colour(0xff32cd32)},
    };
    for (const auto& [state, colour] : cases)
    {
        blinkie.setBeatState(state);
        // Lit at once, without waiting for the timer, and for as long as it runs.
        EXPECT_EQ(centre(), colour);
        EXPECT_EQ(centre(), colour);
        EXPECT_TRUE(blinkie.isBlinkTimerRunning());
        // The blink timer must stop by itself within the bound. The state then returns to kNoBeat
        // and the centre to grey, before the next state is tried.
        EXPECT_TRUE(ryvtest::pumpUntil([&] { return !blinkie.isBlinkTimerRunning(); }, 1000));
        EXPECT_EQ(blinkie.getBeatState(), kNoBeat);
        EXPECT_EQ(centre(), BeatBlinkie::kNoBeatColour);
    }
}
