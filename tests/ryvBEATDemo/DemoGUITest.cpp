// The demonstration application in real windows (run under xvfb-run -a when
// there is no display): the main window and component, drops, the modal
// analysis behind "Analyzing file...", results, playback pulled by hand (there
// is no sound card) and the end of the stream. Saves a snapshot of the window
// after a successful analysis as ryvBEATDemo_window.png in the test's folder.
#include "DemoTestSupport.h"
#include "ryvBEATDemo/MainAppWindow.h"
#include "ryvBEATDemo/MainComponent.h"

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

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<MainAppWindow>();
        main = dynamic_cast<MainComponent*>(window->getContentComponent());
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override
    {
        window = nullptr;
        ryvtest::pumpFor(20);
    }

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

    ryvtest::TempAudioFolder files;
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
    EXPECT_TRUE(message().endsWith(" BPM")) << message();
    EXPECT_EQ(message(), MainComponent::formatTempo(main->getAnalysisChain().getOverallTempo()));
    EXPECT_NEAR(message().upToFirstOccurrenceOf(" ", false, false).getDoubleValue(), 120.0, 3.0);
    EXPECT_TRUE(main->getMessageLabel().getFont().isBold());
    EXPECT_EQ(main->getMessageLabel().getFont().getHeight(), 30.0f);
    EXPECT_EQ(signature(), "Time signature: " +
                               MainComponent::formatSignature(main->getAnalysisChain().getTimeSignature()));
    EXPECT_TRUE(main->getPlayButton().isEnabled());
    EXPECT_NE(main->getAnalysisTask(), nullptr);
    EXPECT_EQ(main->getAnalysisTask()->getLastProgress(), 1.0);

    // The window as the user sees it after a successful analysis.
    const auto snapshot = window->createComponentSnapshot(window->getLocalBounds());
    const auto png = juce::File::getCurrentWorkingDirectory().getChildFile("ryvBEATDemo_window.png");
    png.deleteFile();
    juce::FileOutputStream stream(png);
    ASSERT_TRUE(stream.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(snapshot, stream));
    std::cout << "window snapshot: " << png.getFullPathName() << std::endl;

    // An AIFF with a mixed-case extension is analysed just the same.
    drop(clickTrack("x.Aif", 21.0, 1, 100.0));
    EXPECT_TRUE(message().endsWith(" BPM")) << message();
    EXPECT_NEAR(message().getDoubleValue(), 100.0, 3.0);
}

TEST_F(MainWindowTest, TempoAndSignatureTexts)
{
    const std::vector<std::pair<float, const char*>> tempi = {
        {120.0f, "120.0 BPM"}, {99.96f, "100.0 BPM"}, {87.44f, "87.4 BPM"}, {0.0f, "0.0 BPM"}};
    for (const auto& [bpm, text] : tempi)
        EXPECT_EQ(MainComponent::formatTempo(bpm), text);
    const std::vector<std::pair<int, const char*>> signatures = {{8, "4/4"}, {7, "7/8"}, {3, "3/8"},
                                                                 {6, "3/4"}, {4, "2/4"}, {0, "0/4"}};
    for (const auto& [index, text] : signatures)
        EXPECT_EQ(MainComponent::formatSignature(index), text);
}

TEST_F(MainWindowTest, PlayPauseAndCaptionBackToPlayAtTheEnd)
{
    const auto song = clickTrack("song.wav", 20.0, 2);
    drop(song);
    ASSERT_TRUE(main->getPlayButton().isEnabled()) << message();

    // No sound card here: prepare the device callback as a device would.
    main->getSourcePlayer().prepareToPlay(kRate, kDeviceBlock);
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
    EXPECT_TRUE(main->getBeatIndicator().isBlinkTimerRunning());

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
    for (int p : beats)
        if (p >= kGainRampSamples && p < music.getNumSamples())
            expected.push_back(p);
    EXPECT_EQ(clickStarts, expected);
}

TEST_F(MainWindowTest, CancelledAnalysisRefusesPlayUntilTheNextSuccess)
{
    drop(clickTrack("first.wav", 20.0));
    ASSERT_TRUE(main->getPlayButton().isEnabled());
    const juce::String previous = message();

    // Long enough, and the press early enough, that the analysis is still running when it is
    // cancelled: a 90-second file can be analysed within the first press of a 150 ms timer.
    const auto longFile = clickTrack("long.wav", 180.0, 1, 90.0);
    CancelPresser cancel(20);
    drop(longFile);
    ASSERT_TRUE(cancel.pressed);
    EXPECT_EQ(cancel.windowTitle, "Analyzing file...");
    EXPECT_EQ(message(), previous); // labels keep the previous results
    EXPECT_FALSE(main->getPlayButton().isEnabled());
    click(main->getPlayButton());
    EXPECT_FALSE(main->getTransportSource().isPlaying());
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
