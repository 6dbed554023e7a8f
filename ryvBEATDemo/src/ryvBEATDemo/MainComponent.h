#pragma once
// The main window's content: load or drop one audio file, analyse it, show its
// tempo and time signature, and play it with a click on every analysed beat.
#include <functional>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ryvBEATDemo/AudioAnalysisTask.h"
#include "ryvBEATDemo/BeatBlinkie.h"
#include "sonicCL/analysis/RyvbeatAudioChain.h"
#include "sonicCL/playback/BeatClicker.h"
#include "sonicCL/text/ResultText.h"

/** Screen states: idle (prompt, "Play" disabled) -> analysed (tempo and time
    signature, "Play" enabled) -> playing ("Pause") -> analysed again after a
    stop or at the end of the stream. An analysis may start in any state; a
    running playback keeps its own copy of the beat list.

    Every way a file can fail says so in the message label, in the prompt's
    font and across the window's width so that the sentence wraps inside the
    label instead of being cut off, and leaves no figures of
    an earlier file beside it: an unreadable file (the file source's reason),
    no beats, a cancelled analysis of a new file, an engine error, a too-short
    file, a file that has gone before "Play". "Play" is enabled only while the
    shown result belongs to the current file; a cancelled re-analysis of an
    unchanged file keeps the result it had. Without an audio output device
    "Play" says so and asks JUCE for a device again on every press.

    The beat indicator lights for the click that has just sounded: the
    playback chain publishes each sounded beat through an atomic, which a
    message-thread timer polls while the transport plays.

    Threads: everything here runs on the message thread; the analysis runs on
    its worker (inside process, behind a modal window) and playback on the
    audio device thread. */
class MainComponent : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ChangeListener,
                      public juce::FileDragAndDropTarget,
                      private juce::Timer
{
public:
    /** What the component builds on that tests may replace. Empty members
        mean the real thing. */
    struct Dependencies
    {
        /** Makes and releases the analysis engines. */
        CkxoJSonicRyvbeatSource::EngineFactory engineFactory;
        /** Makes sure an output device is open before playback; false when
            there is none. */
        std::function<bool(juce::AudioDeviceManager&)> openAudioOutput;
    };

    static constexpr int kBlockSize = 512;
    /** How often the indicator looks for a newly sounded beat while playing. */
    static constexpr int kIndicatorPollMs = 10;
    static constexpr float kMessageFontHeight = 15.0f;
    static constexpr float kTempoFontHeight = 30.0f;

    MainComponent();
    explicit MainComponent(Dependencies dependencies);
    ~MainComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* pButton) override;
    void changeListenerCallback(juce::ChangeBroadcaster* pSource) override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    /** Takes @p path as if it had been dropped: the extension check, then
        open and analyse. The command line comes in here too. */
    void openFile(const juce::String& path);

    /** The file given on the command line: openFile, then, when other files
        were given too, a message box with @p notOpenedNote naming them. */
    void openFromCommandLine(const juce::String& path, const juce::String& notOpenedNote);

    /** Analyses the current file behind the progress window and shows the
        results or what went wrong. Returns at once when no file was given. */
    void process();

    /** Display text of a time-signature index: odd n reads n/8, even n reads
        (n/2)/4, and an index of 0 or below (no bar period) reads nothing. */
    static juce::String formatSignature(int iTimeSignature)
    {
        return ResultText::formatSignature(iTimeSignature);
    }

    /** The default of Dependencies::openAudioOutput: the open device, or else
        a new try to open one (a device may have appeared since start-up). */
    static bool openDefaultAudioOutput(juce::AudioDeviceManager& deviceManager);

    // Views for tests and automation.
    juce::TextButton& getPlayButton() noexcept { return *m_pPlayButton; }
    juce::TextButton& getLoadButton() noexcept { return *m_pLoadButton; }
    juce::Label& getMessageLabel() noexcept { return *m_pMessageLabel; }
    juce::Label& getTimeSignatureLabel() noexcept { return *m_pTimeSignatureLabel; }
    BeatBlinkie& getBeatIndicator() noexcept { return *m_pBeatIndicator; }
    RyvbeatAudioChain& getAnalysisChain() noexcept { return *m_pAnalysisChain; }
    /** The device callback; pulling it by hand plays without a device. */
    juce::AudioSourcePlayer& getSourcePlayer() noexcept { return *m_pSourcePlayer; }
    juce::AudioTransportSource& getTransportSource() noexcept { return *m_pTransportSource; }
    BeatClicker* getBeatClicker() noexcept { return m_pBeatClicker.get(); }
    AudioAnalysisTask* getAnalysisTask() noexcept { return m_pAnalysisTask.get(); }
    const juce::String& getFileName() const noexcept { return m_sFileName; }
    const juce::Array<stBeatInfo>& getBeatInfos() const noexcept { return m_aBeatInfos; }

private:
    /** Identifies the file a result belongs to: the same path with the same
        size and modification time counts as unchanged. */
    struct FileIdentity
    {
        juce::String path;
        juce::int64 iSize = -1;
        juce::Time modified;

        static FileIdentity of(const juce::String& path);
        bool operator==(const FileIdentity& other) const;
    };

    void timerCallback() override;
    void loadWithChooser();
    void startOrStopPlayback();
    bool startPlayback();
    void stopPlayback();
    void detachTransportSource();
    juce::String whyCurrentFileIsUnreadable();
    /** Runs the analysis behind the progress window; false after "Cancel". */
    bool runAnalysisTask();
    void showAnalysisOutcome();
    void takeResult();
    void showResult();
    void showMessage(const juce::String& message);
    void showFailure(const juce::String& message);
    void clearResult();
    void updatePlayButton();

    std::unique_ptr<juce::LookAndFeel> m_pLookAndFeel;
    RyvbeatAudioChainPtr m_pAnalysisChain;
    std::unique_ptr<AudioAnalysisTask> m_pAnalysisTask;
    std::unique_ptr<juce::AudioDeviceManager> m_pDeviceManager;
    std::unique_ptr<juce::AudioSourcePlayer> m_pSourcePlayer;
    std::unique_ptr<juce::AudioTransportSource> m_pTransportSource;
    juce::String m_sFileName;
    BeatClickerPtr m_pBeatClicker;
    std::unique_ptr<juce::TextButton> m_pPlayButton;
    std::unique_ptr<juce::TextButton> m_pLoadButton;
    std::unique_ptr<juce::Label> m_pMessageLabel;
    std::unique_ptr<juce::Label> m_pTimeSignatureLabel;
    std::unique_ptr<juce::HyperlinkButton> m_pCreditLink;
    std::unique_ptr<BeatBlinkie> m_pBeatIndicator;
    float m_fBpm = 0.0f;
    int m_iTimeSignature = 0;
    int m_iFirstDownBeat = 0;
    int m_iNumberOfBeatMarks = 0;
    juce::Array<stBeatInfo> m_aBeatInfos;
    juce::int64 m_iTotalLength = 0;
    double m_dSampleRate = 0.0;
    int m_iNumChannels = 0;
    int m_iBlockSize = kBlockSize;
    bool m_bMessageIsSentence = false; // the message label shows a sentence, not the tempo or prompt
    bool m_bAnalysisValid = false;     // the figures above describe m_analysedFile
    FileIdentity m_analysedFile;       // the file the shown result belongs to
    juce::uint32 m_uLastShownBeat = 0; // sounded-beat count the indicator showed last
    std::function<bool(juce::AudioDeviceManager&)> m_openAudioOutput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
