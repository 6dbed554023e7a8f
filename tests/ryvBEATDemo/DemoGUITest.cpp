// The demonstration application in real windows (run under xvfb-run -a when
// there is no display): the main window and component, drops, the modal
// analysis behind "Analyzing file...", results and every way a file can fail,
// playback pulled by hand (there is no sound card), the beat indicator, and
// the end of the stream. An engine that answers from a script stands in where
// a case needs an engine failure or a chosen result.
//
// The tests leave a small gallery of window snapshots (one PNG per state) in
// the folder named by RYV_GALLERY_DIR, or in "gallery" under the test's
// working folder.
#include "DemoTestSupport.h"
#include "ScriptedEngine.h"
#include "ryvBEATDemo/CommandLineOptions.h"
#include "ryvBEATDemo/MainAppWindow.h"
#include "ryvBEATDemo/MainComponent.h"
#include "sonicCL/text/ResultText.h"

namespace
{
[[maybe_unused]] const auto* const kTimers =
    ::testing::AddGlobalTestEnvironment(new ryvtest::ParameterTimersEnvironment());

constexpr double kRate = 44100.0;
constexpr int kDeviceBlock = 512;

/** Presses "Cancel" of the modal progress window once it shows, after a delay. */
struct CancelPresser : juce::Timer
{
    juce::String windowTitle;
    bool pressed = false;

    explicit CancelPresser(int iDelayMs) { startTimer(iDelayMs); }
    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        if (modal == nullptr)
            return;
        for (auto* child : modal->getChildren())
        {
            auto* button = dynamic_cast<juce::TextButton*>(child);
            if (button != nullptr && button->getButtonText() == "Cancel")
            {
                windowTitle = modal->getName();
                button->triggerClick();
                pressed = true;
                stopTimer();
            }
        }
    }
};

juce::File galleryFolder()
{
    const juce::String named = juce::SystemStats::getEnvironmentVariable("RYV_GALLERY_DIR", {});
    static const juce::File fallback = juce::File::getCurrentWorkingDirectory().getChildFile("gallery");
    return named.isNotEmpty() ? juce::File(named) : fallback;
}

/** The main window with a main component whose engine and audio output a
    test may replace. By default the engine is the real one and an output
    device counts as open (the tests pull the device callback themselves). */
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { makeWindow(withOutput()); }
    void TearDown() override
    {
        window = nullptr;
        ryvtest::pumpFor(20);
    }

    static MainComponent::Dependencies withOutput()
    {
        MainComponent::Dependencies dependencies;
        dependencies.openAudioOutput = [](juce::AudioDeviceManager&) { return true; };
        return dependencies;
    }
    /** Scripted engines (script may change between analyses) and an output. */
    MainComponent::Dependencies scripted()
    {
        auto dependencies = withOutput();
        dependencies.engineFactory = ryvtest::makeScriptedFactory(script, engineLog);
        return dependencies;
    }
    void makeWindow(MainComponent::Dependencies dependencies)
    {
        window = nullptr;
        window = std::make_unique<MainAppWindow>(std::make_unique<MainComponent>(std::move(dependencies)));
        main = window->getMainComponent();
        ASSERT_NE(main, nullptr);
    }

    /** Saves the window as the user sees it to the gallery as @p name.png. */
    void snapshot(const juce::String& name)
    {
        const auto folder = galleryFolder();
        ASSERT_TRUE(folder.createDirectory());
        const auto png = folder.getChildFile(name + ".png");
        png.deleteFile();
        const auto image = window->createComponentSnapshot(window->getLocalBounds());
        juce::FileOutputStream stream(png);
        ASSERT_TRUE(stream.openedOk()) << png.getFullPathName();
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
    }

    /** The shown state after a failure: the sentence in the prompt's font, no
        figures of an earlier file, "Play" off. */
    void expectFailureShown(const juce::String& sentence)
    {
        EXPECT_EQ(message(), sentence);
        const auto font = main->getMessageLabel().getFont();
        EXPECT_EQ(font.getHeight(), MainComponent::kMessageFontHeight);
        EXPECT_FALSE(font.isBold());
        EXPECT_EQ(signature(), "");
        EXPECT_FALSE(main->getPlayButton().isEnabled());
        EXPECT_TRUE(main->getBeatInfos().isEmpty());
        click(main->getPlayButton());
        EXPECT_FALSE(main->getTransportSource().isPlaying());
    }

    /** The shown state after a successful analysis. */
    void expectResultShown()
    {
        EXPECT_TRUE(message().endsWith(" BPM")) << message();
        EXPECT_TRUE(main->getMessageLabel().getFont().isBold());
        EXPECT_EQ(main->getMessageLabel().getFont().getHeight(), MainComponent::kTempoFontHeight);
        EXPECT_TRUE(main->getPlayButton().isEnabled());
        EXPECT_FALSE(main->getBeatInfos().isEmpty());
        // The tempo keeps its centred place (a sentence gets more room).
        EXPECT_EQ(main->getMessageLabel().getBounds(), juce::Rectangle<int>(62, 45, 125, 75));
    }

    /** Lets playback run by hand: prepares the device callback as a device would. */
    void prepareDevice() { main->getSourcePlayer().prepareToPlay(kRate, kDeviceBlock); }

    juce::File clickTrack(const juce::String& name, double dSeconds, int iChannels = 1, double dBpm = 120.0)
    {
        return files.write(name, ryvtest::makeClickTrack(kRate, dBpm, dSeconds, iChannels), kRate);
    }
    void drop(const juce::StringArray& names) { main->filesDropped(names, 10, 10); }
    void drop(const juce::File& file) { drop(juce::StringArray(file.getFullPathName())); }
    juce::String message() const { return main->getMessageLabel().getText(); }
    juce::String signature() const { return main->getTimeSignatureLabel().getText(); }
    juce::String playCaption() const { return main->getPlayButton().getButtonText(); }

    /** Clicks a button the way the user does (through the message loop). */
    void click(juce::Button& button)
    {
        button.triggerClick();
        ryvtest::pumpFor(30);
    }

    /** Pulls the device callback once, as the audio device would. */
    void pullDevice(juce::AudioBuffer<float>& out)
    {
        out.clear();
        main->getSourcePlayer().audioDeviceIOCallbackWithContext(nullptr, 0, out.getArrayOfWritePointers(), 2,
                                                                 out.getNumSamples(), {});
    }

    /** The indicator's inner colour as painted now. */
    juce::Colour indicatorColour()
    {
        auto& indicator = main->getBeatIndicator();
        return indicator.createComponentSnapshot(indicator.getLocalBounds(), false).getPixelAt(15, 15);
    }

    ryvtest::TempAudioFolder files;
    std::shared_ptr<ryvtest::EngineScript> script = std::make_shared<ryvtest::EngineScript>();
    ryvtest::EngineLog engineLog;
    std::unique_ptr<MainAppWindow> window;
    MainComponent* main = nullptr;
};
} // namespace

TEST_F(MainWindowTest, WindowAndInitialState)
{
    EXPECT_EQ(window->getName(), "ryvBEAT Demo");
    EXPECT_EQ(window->getWidth(), 250);
    EXPECT_EQ(window->getHeight(), 150);
    EXPECT_FALSE(window->isResizable());
    EXPECT_EQ(main->getBounds(), window->getLocalBounds());
    EXPECT_EQ(message(), "Drop an audio file to start analysis!");
    EXPECT_EQ(signature(), "");
    EXPECT_EQ(playCaption(), "Play");
    EXPECT_FALSE(main->getPlayButton().isEnabled());
    EXPECT_EQ(main->getLoadButton().getButtonText(), "Load");
    EXPECT_EQ(main->getPlayButton().getBounds(), juce::Rectangle<int>(250 - 80, 16, 64, 24));

    // "Play" before any analysis does nothing.
    click(main->getPlayButton());
    EXPECT_FALSE(main->getTransportSource().isPlaying());
    EXPECT_EQ(main->getBeatClicker(), nullptr);
}

TEST_F(MainWindowTest, DropsAreCheckedByTheFirstFilesExtension)
{
    const std::vector<std::pair<juce::StringArray, bool>> cases = {
        {juce::StringArray("/music/SONG.WAV"), true},
        {juce::StringArray("/music/x.Aif"), true},
        {juce::StringArray("/music/x.aiff"), true},
        {juce::StringArray("/music/x.mp3"), false},
        {juce::StringArray("/music/noextension"), false},
        {juce::StringArray("/music/x.txt", "/music/y.wav"), false},
    };
    for (const auto& [names, accepted] : cases)
        EXPECT_EQ(main->isInterestedInFileDrag(names), accepted) << names.joinIntoString(",");

    const auto good = clickTrack("good.wav", 1.0);
    for (const auto& names : {juce::StringArray("/music/x.mp3"), juce::StringArray("/music/noextension"),
                              juce::StringArray("/music/x.txt", good.getFullPathName())})
    {
        main->getMessageLabel().setText("", juce::dontSendNotification);
        drop(names);
        EXPECT_EQ(message(), "Unsupported file format!");
        EXPECT_EQ(main->getFileName(), ""); // nothing else changed
        EXPECT_EQ(main->getAnalysisTask(), nullptr);
    }
}

TEST_F(MainWindowTest, ShortFilesAreRefusedAndTwentySecondsPass)
{
    drop(clickTrack("short.wav", 19.9));
    EXPECT_EQ(message(), "Audio file must be longer than 20 seconds!");
    EXPECT_EQ(signature(), "");
    EXPECT_FALSE(main->getPlayButton().isEnabled());

    drop(clickTrack("SONG.WAV", 20.0, 2));
    expectResultShown();
    EXPECT_EQ(message(), juce::String(ResultText::formatTempo(main->getAnalysisChain().getOverallTempo())));
    EXPECT_NEAR(message().upToFirstOccurrenceOf(" ", false, false).getDoubleValue(), 120.0, 3.0);
    EXPECT_EQ(signature(), "Time signature: " +
                               MainComponent::formatSignature(main->getAnalysisChain().getTimeSignature()));
    EXPECT_TRUE(signature().startsWith("Time signature: ")) << signature();
    EXPECT_NE(main->getAnalysisTask(), nullptr);
    EXPECT_EQ(main->getAnalysisTask()->getLastProgress(), 1.0);
    snapshot("result");

    // An AIFF with a mixed-case extension is analysed just the same.
    drop(clickTrack("x.Aif", 21.0, 1, 100.0));
    EXPECT_TRUE(message().endsWith(" BPM")) << message();
    EXPECT_NEAR(message().getDoubleValue(), 100.0, 3.0);
}

TEST_F(MainWindowTest, PlayPauseAndCaptionBackToPlayAtTheEnd)
{
    const auto song = clickTrack("song.wav", 20.0, 2);
    drop(song);
    ASSERT_TRUE(main->getPlayButton().isEnabled()) << message();

    // No sound card here: prepare the device callback as a device would.
    prepareDevice();
    juce::AudioBuffer<float> out(2, kDeviceBlock);

    click(main->getPlayButton());
    EXPECT_EQ(playCaption(), "Pause");
    EXPECT_TRUE(main->getTransportSource().isPlaying());
    auto* firstClicker = main->getBeatClicker();
    ASSERT_NE(firstClicker, nullptr);
    for (int i = 0; i < 20; ++i)
        pullDevice(out);
    EXPECT_GT(main->getTransportSource().getNextReadPosition(), 0);

    click(main->getPlayButton()); // "Pause" stops
    EXPECT_EQ(playCaption(), "Play");
    EXPECT_FALSE(main->getTransportSource().isPlaying());

    click(main->getPlayButton()); // and "Play" starts again from the start with a new clicker
    EXPECT_EQ(playCaption(), "Pause");
    EXPECT_NE(main->getBeatClicker(), firstClicker);
    EXPECT_EQ(main->getTransportSource().getNextReadPosition(), 0);

    const auto beats = main->getAnalysisChain().getBeatPositions();
    ASSERT_GT(beats.size(), 2);

    // Play to the end: the indicator blinks and the caption returns to "Play"
    // by itself.
    std::vector<float> left;
    for (int i = 0; i < 4000 && !main->getTransportSource().hasStreamFinished(); ++i)
    {
        pullDevice(out);
        left.insert(left.end(), out.getReadPointer(0), out.getReadPointer(0) + kDeviceBlock);
    }
    EXPECT_TRUE(main->getTransportSource().hasStreamFinished());
    EXPECT_TRUE(ryvtest::pumpUntil([this] { return playCaption() == "Play"; }));
    EXPECT_FALSE(main->getTransportSource().isPlaying());

    // What is left after taking away the music at half level is the clicks,
    // each starting exactly at a beat of the analysis (a beat at 0 never clicks).
    const auto music = ryvtest::makeClickTrack(kRate, 120.0, 20.0, 2);
    constexpr int kGainRampSamples = 64;    // the gain stage ramps from 1.0 to 0.5 first
    constexpr float kClickThreshold = 0.2f; // clicks are 0.4; 24-bit rounding is far below
    std::vector<int> clickStarts;
    int iLastClick = -1000;
    for (int i = kGainRampSamples; i < music.getNumSamples() && i < static_cast<int>(left.size()); ++i)
    {
        if (std::abs(left[static_cast<size_t>(i)] - 0.5f * music.getSample(0, i)) > kClickThreshold)
        {
            if (i - iLastClick >= 40)
                clickStarts.push_back(i);
            iLastClick = i;
        }
    }
    std::vector<int> expected;
    uint32_t uClicks = 0;
    for (int p : beats)
    {
        if (p >= kGainRampSamples && p < music.getNumSamples())
            expected.push_back(p);
        if (p > 0 && p < music.getNumSamples())
            ++uClicks;
    }
    EXPECT_EQ(clickStarts, expected);
    // Every click was published to the indicator as it sounded.
    EXPECT_EQ(main->getBeatClicker()->getLastSoundedBeat().uCount, uClicks);
}

TEST_F(MainWindowTest, CancelledAnalysisOfANewFileSaysSoAndRefusesPlay)
{
    drop(clickTrack("first.wav", 20.0));
    expectResultShown();

    // The real engine: a long file, cancelled while it is read. Long enough, and the first press
    // early enough, that the analysis is still running: a 90-second file can be analysed before a
    // 150 ms timer fires.
    CancelPresser cancel(20);
    drop(clickTrack("long.wav", 180.0, 1, 90.0));
    ASSERT_TRUE(cancel.pressed);
    EXPECT_EQ(cancel.windowTitle, "Analyzing file...");
    expectFailureShown("Analysis cancelled.");
    snapshot("cancelled");

    // The next success enables "Play" again.
    drop(clickTrack("second.wav", 20.0));
    expectResultShown();
}

TEST(AudioAnalysisTask, CancelReturnsFalseAfterReleasingOnce)
{
    ryvtest::TempAudioFolder files;
    const auto file = files.write("ramp.wav", ryvtest::makeRamp(200 * 512), kRate);
    kxoControllableAudio::AudioSourceChainPtr chain(new kxoControllableAudio::AudioSourceChain(
        new kxoControllableLib::ForwardToFirstStrategy(), nullptr));
    kxoControllableAudio::StreamingFileAudioSourcePtr source(
        new kxoControllableAudio::StreamingFileAudioSource());
    ryvtest::RecordingStage stage;
    stage.sleepMsPerBlock = 10;
    chain->setRootSource(source.get());
    chain->addSource(&stage, false);
    source->getFileName()->getValue()->setString(file.getFullPathName());

    {
        AudioAnalysisTask task(chain.get(), 200 * 512, kRate, 1, 512);
        task.setAudioSource(chain->getAudioSource());
        CancelPresser cancel(250);
        EXPECT_FALSE(task.runThread(AudioAnalysisTask::kPriority));
        EXPECT_TRUE(cancel.pressed);
        EXPECT_LT(stage.blockCount.load(), 200);
        EXPECT_EQ(stage.releaseCount.load(), 1);
        EXPECT_LT(task.getLastProgress(), 1.0);
    }
    {
        stage.sleepMsPerBlock = 0;
        AudioAnalysisTask task(chain.get(), 1000, kRate, 1, 512);
        task.setAudioSource(chain->getAudioSource());
        EXPECT_TRUE(task.runThread(AudioAnalysisTask::kPriority));
        EXPECT_EQ(stage.blockSizes, (std::vector<int>{512, 488}));
        EXPECT_EQ(task.getLastProgress(), 1.0);
        EXPECT_EQ(stage.releaseCount.load(), 2);
    }
    chain->releaseResources();
}

TEST_F(MainWindowTest, UnreadableFilesClearTheResultAndSayWhy)
{
    const auto damaged = files.folder.getChildFile("damaged.wav");
    damaged.replaceWithText("this is not audio");
    const auto damagedAiff = files.folder.getChildFile("damaged.aif");
    damagedAiff.replaceWithText("FORM but not really");
    const auto folder = files.folder.getChildFile("folder.wav");
    folder.createDirectory();
    const auto song = clickTrack("song.wav", 20.0);

    const std::vector<std::tuple<juce::File, juce::String, const char*>> cases = {
        {damaged, "Cannot read audio file: damaged.wav", "unreadable-file"},
        {damagedAiff, "Cannot read audio file: damaged.aif", nullptr},
        {folder, "Cannot read audio file: folder.wav is a folder.", nullptr},
        {files.folder.getChildFile("missing.wav"), "Audio file not found: missing.wav", nullptr},
    };
    for (const auto& [file, sentence, gallery] : cases)
    {
        SCOPED_TRACE(file.getFileName());
        drop(song); // a valid result first: none of it may stay on screen
        expectResultShown();
        drop(file);
        expectFailureShown(sentence);
        if (gallery != nullptr)
            snapshot(gallery);
    }
}

TEST_F(MainWindowTest, SilenceHasNoBeats)
{
    drop(clickTrack("song.wav", 20.0));
    expectResultShown();

    juce::AudioBuffer<float> silence(1, static_cast<int>(25 * kRate));
    silence.clear();
    drop(files.write("silence.wav", silence, kRate));
    expectFailureShown("No beats found in this file.");
    snapshot("no-beats");
}

TEST_F(MainWindowTest, EngineResultsAndFailuresAsShown)
{
    makeWindow(scripted());
    const auto song = clickTrack("song.wav", 20.0);
    const auto other = clickTrack("other.wav", 20.0);
    const auto beats = ryvtest::EngineScript::beatsEvery(11025, 11025, static_cast<int>(20 * kRate));

    struct Case
    {
        const char* name;
        std::function<void(ryvtest::EngineScript&)> change;
        juce::String message; // empty: the tempo is shown
        juce::String signature;
        const char* gallery;
    };
    using S = ryvtest::EngineScript;
    const std::vector<Case> cases = {
        {"signature index 0 beside a tempo", [](S& s) { s.iTimeSignature = 0; }, "", "", nullptr},
        {"seven eighths", [](S& s) { s.iTimeSignature = 7; }, "", "Time signature: 7/8", nullptr},
        {"no beats", [](S& s) { s.beats.clear(); }, "No beats found in this file.", "", nullptr},
        {"no tempo", [](S& s) { s.fTempo = 0.0f; }, "No beats found in this file.", "", nullptr},
        {"too little material", [](S& s) { s.iFinishResult = CryvBEAT_If::kNotEnoughData; },
         "No beats found in this file.", "", nullptr},
        {"creation fails", [](S& s) { s.iCreateResult = CryvBEAT_If::kCreateFailed; },
         "CryvBEAT_If::CreateInstance() failed with error code 1000001.", "", "error-text"},
        {"blocks and processing fail",
         [](S& s)
         {
             s.iPreAnalysisResult = CryvBEAT_If::kInvalidParam;
             s.iProcessResult = CryvBEAT_If::kInvalidSampleRate;
         },
         "CryvBEAT_If::Process() failed with error code 5000003. "
         "CryvBEAT_If::Process() failed with error code 5000004.",
         "", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A successful analysis first, so that stale figures would show.
        *script = {};
        script->beats = beats;
        drop(song);
        expectResultShown();
        EXPECT_EQ(message(), "120.0 BPM");
        EXPECT_EQ(signature(), "Time signature: 4/4");

        c.change(*script);
        drop(other);
        if (c.message.isEmpty())
        {
            expectResultShown();
            EXPECT_EQ(signature(), c.signature);
        }
        else
        {
            expectFailureShown(c.message);
            // The sentence wraps inside the label rather than being cut off:
            // the lines it needs at the prompt's font fit the label's height.
            const auto& label = main->getMessageLabel();
            const auto font = label.getFont();
            const float fLines = std::ceil(font.getStringWidthFloat(c.message) / (label.getWidth() - 10.0f));
            EXPECT_LE(fLines * font.getHeight(), static_cast<float>(label.getHeight())) << c.message;
        }
        if (c.gallery != nullptr)
            snapshot(c.gallery);
    }
}

TEST_F(MainWindowTest, CancelDropsTheEngineWithoutItsFinalPasses)
{
    makeWindow(scripted());
    script->beats = ryvtest::EngineScript::beatsEvery(11025, 11025, static_cast<int>(20 * kRate));
    script->iSleepMsPerBlock = 2; // about 3.5 s for the whole file unless cancelled
    const auto song = clickTrack("song.wav", 20.0);

    CancelPresser cancel(150);
    drop(song);
    ASSERT_TRUE(cancel.pressed);
    expectFailureShown("Analysis cancelled.");
    EXPECT_LT(engineLog.blocks.load(), static_cast<int>(20 * kRate / 512));
    EXPECT_FALSE(engineLog.called("FinishPreAnalysis"));
    EXPECT_FALSE(engineLog.called("Process"));
    EXPECT_EQ(engineLog.created.load(), 1);
    EXPECT_EQ(engineLog.destroyed.load(), 1);
}

TEST_F(MainWindowTest, CancelledReanalysisOfTheSameFileKeepsItsResult)
{
    makeWindow(scripted());
    script->beats = ryvtest::EngineScript::beatsEvery(11025, 11025, static_cast<int>(20 * kRate));
    const auto song = clickTrack("song.wav", 20.0);
    drop(song);
    expectResultShown();
    const juce::String tempo = message(), signatureText = signature();
    const int iBeats = main->getBeatInfos().size();

    script->iSleepMsPerBlock = 2;
    CancelPresser cancel(150);
    drop(song);
    ASSERT_TRUE(cancel.pressed);
    expectResultShown();
    EXPECT_EQ(message(), tempo);
    EXPECT_EQ(signature(), signatureText);
    EXPECT_EQ(main->getBeatInfos().size(), iBeats);

    // The kept beat list still plays, with its downbeats.
    prepareDevice();
    click(main->getPlayButton());
    EXPECT_EQ(playCaption(), "Pause");
    EXPECT_TRUE(main->getTransportSource().isPlaying());
}

TEST_F(MainWindowTest, IndicatorLightsWithTheClickThatJustSounded)
{
    makeWindow(scripted());
    constexpr int kFirstBeat = 11025; // inside the 22nd device block of 512
    script->beats = ryvtest::EngineScript::beatsEvery(kFirstBeat, 11025, static_cast<int>(20 * kRate));
    script->iTimeSignature = 4;
    script->iFirstDownBeat = 1; // beat 0 is a downbeat, beat 1 is not
    drop(clickTrack("song.wav", 20.0));
    expectResultShown();
    prepareDevice();
    click(main->getPlayButton());
    ASSERT_TRUE(main->getTransportSource().isPlaying());

    juce::AudioBuffer<float> out(2, kDeviceBlock);
    auto pullUntilPast = [&](int iPosition)
    {
        while (main->getTransportSource().getNextReadPosition() <= iPosition)
            pullDevice(out);
    };

    // Up to just before the first click nothing is lit, however long we wait
    // (a beat announced when it is scheduled would already show here).
    pullUntilPast(kFirstBeat - kDeviceBlock - 1);
    ryvtest::pumpFor(2 * BeatBlinkie::kBlinkIntervalMs);
    EXPECT_EQ(main->getBeatIndicator().getBeatState(), kNoBeat);
    EXPECT_EQ(indicatorColour(), BeatBlinkie::kNoBeatColour);

    // The block with the downbeat's click: red as soon as the message thread
    // polls, while the blink period (which only returns to grey) has just begun.
    pullUntilPast(kFirstBeat);
    EXPECT_TRUE(ryvtest::pumpUntil([&] { return main->getBeatIndicator().getBeatState() != kNoBeat; }));
    EXPECT_EQ(main->getBeatIndicator().getBeatState(), kDownBeat);
    EXPECT_TRUE(main->getBeatIndicator().isBlinkTimerRunning());
    EXPECT_EQ(indicatorColour(), BeatBlinkie::kDownBeatColour);
    EXPECT_TRUE(ryvtest::pumpUntil([&] { return main->getBeatIndicator().getBeatState() == kNoBeat; }));
    EXPECT_EQ(indicatorColour(), BeatBlinkie::kNoBeatColour);

    // The next click is an ordinary beat: green.
    pullUntilPast(2 * kFirstBeat);
    EXPECT_TRUE(ryvtest::pumpUntil([&] { return main->getBeatIndicator().getBeatState() != kNoBeat; }));
    EXPECT_EQ(main->getBeatIndicator().getBeatState(), kOrdinaryBeat);
    EXPECT_EQ(indicatorColour(), BeatBlinkie::kOrdinaryBeatColour);
}

TEST_F(MainWindowTest, PlayRefusesAFileThatCanNoLongerBeOpened)
{
    makeWindow(scripted());
    script->beats = ryvtest::EngineScript::beatsEvery(11025, 11025, static_cast<int>(20 * kRate));
    const std::vector<std::tuple<const char*, std::function<void(const juce::File&)>, juce::String>> cases = {
        {"moved", [](const juce::File& f) { f.moveFileTo(f.getSiblingFile("elsewhere.wav")); },
         "Audio file not found: song.wav"},
        {"damaged", [](const juce::File& f) { f.replaceWithText("no longer audio"); },
         "Cannot read audio file: song.wav"},
    };
    for (const auto& [name, spoil, sentence] : cases)
    {
        SCOPED_TRACE(name);
        const auto song = clickTrack("song.wav", 20.0);
        drop(song);
        expectResultShown();
        spoil(song);
        prepareDevice();
        click(main->getPlayButton());
        EXPECT_EQ(playCaption(), "Play");
        expectFailureShown(sentence);
        if (juce::String(name) == "moved")
            snapshot("moved-file");
    }
}

TEST_F(MainWindowTest, WithoutAnAudioDeviceSaysSoAndUsesOneThatAppearsLater)
{
    int iAsked = 0;
    auto dependencies = scripted();
    dependencies.openAudioOutput = [&iAsked](juce::AudioDeviceManager&) { return ++iAsked > 1; };
    makeWindow(std::move(dependencies));
    script->beats = ryvtest::EngineScript::beatsEvery(11025, 11025, static_cast<int>(20 * kRate));
    drop(clickTrack("song.wav", 20.0));
    expectResultShown();

    click(main->getPlayButton());
    EXPECT_EQ(iAsked, 1);
    EXPECT_EQ(message(), "No audio output device.");
    EXPECT_FALSE(main->getMessageLabel().getFont().isBold());
    EXPECT_EQ(playCaption(), "Play");
    EXPECT_FALSE(main->getTransportSource().isPlaying());
    // The rest keeps working: the analysis stays, "Play" stays on to try again.
    EXPECT_EQ(signature(), "Time signature: 4/4");
    EXPECT_TRUE(main->getPlayButton().isEnabled());
    snapshot("no-audio-device");

    // A device has appeared: the next press asks again and plays.
    prepareDevice();
    click(main->getPlayButton());
    EXPECT_EQ(iAsked, 2);
    EXPECT_EQ(playCaption(), "Pause");
    EXPECT_TRUE(main->getTransportSource().isPlaying());
    EXPECT_EQ(message(), "120.0 BPM");
}

TEST_F(MainWindowTest, TheRealAudioOutputEitherPlaysOrSaysWhyNot)
{
    makeWindow(MainComponent::Dependencies{});
    drop(clickTrack("song.wav", 20.0));
    expectResultShown();
    click(main->getPlayButton());
    juce::AudioDeviceManager probe;
    probe.initialise(0, 2, nullptr, true, {}, nullptr);
    if (probe.getCurrentAudioDevice() == nullptr)
    {
        EXPECT_EQ(message(), "No audio output device.");
        EXPECT_EQ(playCaption(), "Play");
        EXPECT_TRUE(main->getPlayButton().isEnabled());
    }
    else
    {
        EXPECT_EQ(playCaption(), "Pause");
    }
    probe.closeAudioDevice();
}

TEST_F(MainWindowTest, AFileOnTheCommandLineIsAnalysedAsIfDropped)
{
    makeWindow(scripted());
    script->beats = ryvtest::EngineScript::beatsEvery(11025, 11025, static_cast<int>(20 * kRate));
    clickTrack("song.wav", 20.0);
    const auto previous = juce::File::getCurrentWorkingDirectory();
    files.folder.setAsCurrentWorkingDirectory();
    const char* argv[] = {"ryvBEATDemo", "song.wav", "other.wav", "notes.txt"};
    const auto options = CommandLineOptions::parse(4, argv);
    const char* argvBad[] = {"ryvBEATDemo", "song.mp3"};
    const auto badOptions = CommandLineOptions::parse(2, argvBad);
    previous.setAsCurrentWorkingDirectory();
    ASSERT_EQ(options.action, CommandLineOptions::Action::run);
    EXPECT_TRUE(options.ignoredFilesNote().contains("other.wav, notes.txt"));

    // What the application does with the first file once its window shows.
    main->openFromCommandLine(options.files[0], options.ignoredFilesNote());
    expectResultShown();
    EXPECT_EQ(main->getFileName(), files.folder.getChildFile("song.wav").getFullPathName());
    EXPECT_EQ(message(), "120.0 BPM");
    EXPECT_EQ(signature(), "Time signature: 4/4");

    // The files not opened are named in a message box beside the result.
    juce::Component* pBox = nullptr;
    EXPECT_TRUE(ryvtest::pumpUntil(
        [&pBox]
        {
            pBox = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            return pBox != nullptr;
        }));
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(pBox->getName(), "ryvBEAT Demo");
    snapshot("command-line-file");
    {
        const auto folder = galleryFolder();
        juce::FileOutputStream stream(folder.getChildFile("command-line-files-not-opened.png"));
        stream.setPosition(0);
        stream.truncate();
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(
            pBox->createComponentSnapshot(pBox->getLocalBounds()), stream));
    }
    pBox->exitModalState(0);
    ryvtest::pumpFor(30);

    // One file alone brings no message box; the extension check and its
    // message are those of a drop.
    main->openFromCommandLine(badOptions.files[0], {});
    EXPECT_EQ(message(), "Unsupported file format!");
    ryvtest::pumpFor(30);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}
