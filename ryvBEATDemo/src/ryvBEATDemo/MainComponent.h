#pragma once
// The main window's content: load or drop one audio file, analyse it, show its
// tempo and time signature, and play it with a click on every analysed beat.
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ryvBEATDemo/AudioAnalysisTask.h"
#include "ryvBEATDemo/BeatBlinkie.h"
#include "ryvBEATDemo/BeatClicker.h"
#include "ryvBEATDemo/RyvbeatAudioChain.h"

/** Screen states: idle (prompt, "Play" disabled) -> analysed (tempo and time
    signature, "Play" enabled) -> playing ("Pause") -> analysed again after a
    stop or at the end of the stream. An analysis may start in any state; a
    running playback keeps its own copy of the beat list.

    "Play" starts only after a successful analysis of the current file: a new
    file, a cancelled analysis, an engine error or a too-short file refuse it
    until the next successful analysis. While the transport plays, the button
    stays enabled so that "Pause" can always stop it.

    Threads: everything here runs on the message thread; the analysis runs on
    its worker (inside process, behind a modal window) and playback on the
    audio device thread. */
class MainComponent : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ChangeListener,
                      public juce::FileDragAndDropTarget
{
public:
    static constexpr int kBlockSize = 512;
    static constexpr double kMinimumSeconds = 20.0;

    MainComponent();
    ~MainComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* pButton) override;
    void changeListenerCallback(juce::ChangeBroadcaster* pSource) override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    /** Analyses the current file behind the progress window and shows the
        results (or the error). Returns at once when no readable file is open. */
    void process();

    /** Display text of a time-signature index (eighth notes per bar): odd n
        reads n/8, even n reads (n/2)/4. */
    static juce::String formatSignature(int iTimeSignature);
    /** "120.0 BPM": the tempo with one decimal. */
    static juce::String formatTempo(float fBpm);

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

private:
    void loadWithChooser();
    void startOrStopPlayback();
    void detachTransportSource();
    void showFailure(const juce::String& message);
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
    int m_iNumberOfBeatMarks = 0;
    juce::Array<stBeatInfo> m_aBeatInfos;
    juce::int64 m_iTotalLength = 0;
    double m_dSampleRate = 0.0;
    int m_iNumChannels = 0;
    int m_iBlockSize = kBlockSize;
    bool m_bAnalysisValid = false; // the beat list belongs to the current file

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainComponent)
};
