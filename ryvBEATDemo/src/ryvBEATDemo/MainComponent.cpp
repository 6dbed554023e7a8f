/*
 * Drives one audio file from choice through analysis to playback. A file from Load, a drop or
 * openFile is checked for readability; process then runs the analysis chain and either copies its
 * figures in (takeResult) or shows a sentence and clears them (showFailure). Playback plugs a
 * BeatClicker over the copied beats into the transport that feeds the device's source player, and
 * a timer polls it for the indicator. m_bAnalysisValid and m_analysedFile gate Play and decide
 * whether a cancelled re-analysis keeps the shown result.
 */
#include "ryvBEATDemo/MainComponent.h"

#include "SharedGUIComps/CkxoJFerromelColoursAndFills.h"
#include "ryvBEATDemo/CkxoFileExtensionCheck.h"
#include "sonicCL/text/ResultText.h"

namespace
{
const char* const kCreditText = "Made with JUCE";
const char* const kCreditUrl = "https://juce.com";
constexpr int kMaxPlaybackChannels = 2;

void setUpLabel(juce::Label& label)
{
    label.setFont(juce::Font(MainComponent::kMessageFontHeight, juce::Font::plain));
    label.setJustificationType(juce::Justification::centred);
    label.setEditable(false, false, false);
}

// An engine factory is used only when both its create and destroy are set; otherwise the chain is
// built with its default engine.
RyvbeatAudioChain* makeAnalysisChain(const CkxoJSonicRyvbeatSource::EngineFactory& factory)
{
    if (factory.create && factory.destroy)
        return new RyvbeatAudioChain(factory);
    return new RyvbeatAudioChain();
}
} // namespace

// Reads the file's size and modification time now, so a later call on the same path differs once
// the file has been rewritten.
MainComponent::FileIdentity MainComponent::FileIdentity::of(const juce::String& path)
{
    const juce::File file(path);
    return {path, file.getSize(), file.getLastModificationTime()};
}

bool MainComponent::FileIdentity::operator==(const FileIdentity& other) const
{
    return path == other.path && iSize == other.iSize && modified == other.modified;
}

bool MainComponent::openDefaultAudioOutput(juce::AudioDeviceManager& deviceManager)
{
    // An already open device is kept; otherwise the default output is opened again with 0 inputs
    // and 2 outputs, and success is judged only by whether a device is now current.
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return true;
    deviceManager.initialise(0, 2, nullptr, true, {}, nullptr);
    return deviceManager.getCurrentAudioDevice() != nullptr;
}

MainComponent::MainComponent() : MainComponent(Dependencies{}) {}

MainComponent::MainComponent(Dependencies dependencies)
    : m_openAudioOutput(dependencies.openAudioOutput ? std::move(dependencies.openAudioOutput)
                                                     : &MainComponent::openDefaultAudioOutput)
{
    m_pAnalysisChain = makeAnalysisChain(dependencies.engineFactory);

    m_pTransportSource = std::make_unique<juce::AudioTransportSource>();
    // The transport's change messages reach changeListenerCallback, which resets the Play button
    // at the end of the stream.
    m_pTransportSource->addChangeListener(this);

    m_pSourcePlayer = std::make_unique<juce::AudioSourcePlayer>();
    // Signal path: device callback, then source player, then transport, then the beat clicker set
    // in startPlayback.
    m_pSourcePlayer->setSource(m_pTransportSource.get());

    // Without a usable device the window still works; "Play" says why it is
    // silent and tries again then.
    m_pDeviceManager = std::make_unique<juce::AudioDeviceManager>();
    m_pDeviceManager->initialise(0, 2, nullptr, true, {}, nullptr);
    m_pDeviceManager->addAudioCallback(m_pSourcePlayer.get());

    m_pLookAndFeel = std::make_unique<juce::LookAndFeel_V1>();
    setLookAndFeel(m_pLookAndFeel.get());

    m_pLoadButton = std::make_unique<juce::TextButton>("new button");
    m_pLoadButton->setButtonText("Load");
    addAndMakeVisible(*m_pLoadButton);
    m_pLoadButton->addListener(this);

    m_pPlayButton = std::make_unique<juce::TextButton>("new button");
    m_pPlayButton->setButtonText("Play");
    addAndMakeVisible(*m_pPlayButton);
    m_pPlayButton->addListener(this);
    m_pPlayButton->setEnabled(false);

    m_pMessageLabel = std::make_unique<juce::Label>("new label", ResultText::kDropPrompt);
    setUpLabel(*m_pMessageLabel);
    addAndMakeVisible(*m_pMessageLabel);
    m_pTimeSignatureLabel = std::make_unique<juce::Label>("time signature label", juce::String());
    setUpLabel(*m_pTimeSignatureLabel);
    addAndMakeVisible(*m_pTimeSignatureLabel);

    m_pCreditLink = std::make_unique<juce::HyperlinkButton>(kCreditText, juce::URL(kCreditUrl));
    addAndMakeVisible(*m_pCreditLink);
    m_pBeatIndicator = std::make_unique<BeatBlinkie>();
    addAndMakeVisible(*m_pBeatIndicator);

    setSize(300, 200);
}

MainComponent::~MainComponent()
{
    // The timer stops first, so that no poll reads the beat clicker while playback is torn down.
    stopTimer();
    // The audio thread must be gone before the chains and sources it pulls.
    m_pTransportSource->stop();
    detachTransportSource();
    m_pSourcePlayer->setSource(nullptr);
    m_pDeviceManager->removeAudioCallback(m_pSourcePlayer.get());
    m_pDeviceManager->closeAudioDevice();

    m_pTransportSource->removeChangeListener(this);
    setLookAndFeel(nullptr);
}

void MainComponent::paint(juce::Graphics& g)
{
    g.setFillType(CkxoJFerromelColoursAndFills::getAccordionBackground());
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 2.0f);
}

void MainComponent::resized()
{
    const int w = getWidth();
    m_pLoadButton->setBounds(16, 16, 64, 24);
    // For a width of 300, Play sits at x = 220, which mirrors Load's 16-pixel margin on the right.
    m_pPlayButton->setBounds(w - 80, 16, 64, 24);
    // A sentence (an error, a notice) gets the whole width between the left
    // edge and the indicator and the height down to the credit line, so that
    // it wraps instead of being cut off; the tempo keeps its centred place.
    if (m_bMessageIsSentence)
        m_pMessageLabel->setBoundsRelative(0.06f, 0.3f, 0.76f, 0.55f);
    else
        m_pMessageLabel->setBoundsRelative(0.25f, 0.3f, 0.5f, 0.5f);
    m_pTimeSignatureLabel->setBoundsRelative(0.25f, 0.5f, 0.5f, 0.5f);
    m_pCreditLink->setBoundsRelative(0.48f, 0.85f, 0.5f, 0.1f);
    m_pBeatIndicator->setBoundsRelative(0.84f, 0.435f, 0.2f, 0.2f);
}

void MainComponent::buttonClicked(juce::Button* pButton)
{
    if (pButton == m_pLoadButton.get())
        loadWithChooser();
    else if (pButton == m_pPlayButton.get())
        startOrStopPlayback();
}

void MainComponent::loadWithChooser()
{
    juce::FileChooser chooser("Please select an audio file...",
                              juce::File::getSpecialLocation(juce::File::userHomeDirectory),
                              CkxoFileExtensionCheck::GetChooserPattern(), true);
    if (chooser.browseForFileToOpen())
    {
        // The chooser's pattern stands for the extension check.
        m_sFileName = chooser.getResult().getFullPathName();
        m_pAnalysisChain->setFilename(m_sFileName);
    }
    // Also after a cancelled chooser: the current file, if any, is analysed again.
    process();
}

bool MainComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    // Only the first dragged file is checked, so a drop of a WAV followed by any other file is
    // accepted.
    return !files.isEmpty() && CkxoFileExtensionCheck::IsFileValid(juce::File(files[0]));
}

void MainComponent::filesDropped(const juce::StringArray& files, int, int)
{
    // Only the first file of a drop is looked at.
    openFile(files.isEmpty() ? juce::String() : files[0]);
}

void MainComponent::openFile(const juce::String& path)
{
    const juce::File file(path);
    // A refused path leaves m_sFileName and any shown result as they were, since showMessage
    // clears nothing.
    if (path.isEmpty() || !CkxoFileExtensionCheck::IsFileValid(file))
    {
        showMessage(ResultText::kUnsupportedFormat);
        return;
    }
    m_sFileName = file.getFullPathName();
    m_pAnalysisChain->setFilename(m_sFileName);
    process();
}

void MainComponent::openFromCommandLine(const juce::String& path, const juce::String& notOpenedNote)
{
    openFile(path);
    if (notOpenedNote.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon,
                                               getTopLevelComponent()->getName(), notOpenedNote, {}, this);
}

// Returns an empty string when the current file can be read, otherwise the sentence to show.
juce::String MainComponent::whyCurrentFileIsUnreadable()
{
    const juce::File file(m_sFileName);
    // The file source keeps the previous file's format when a name names no
    // file, so a missing file or a folder is caught here, before its channels.
    if (!file.existsAsFile())
        return ResultText::describeUnreadableFile(file, {});
    if (m_pAnalysisChain->getNumChannels() >= 1)
        return {};
    const juce::String reason =
        ResultText::describeUnreadableFile(file, m_pAnalysisChain->getFileSource().getLastError());
    // When the file source gives no usable reason, a general sentence with the file name is shown.
    return reason.isNotEmpty() ? reason : "Cannot read audio file: " + file.getFileName();
}

void MainComponent::process()
{
    // With no file yet (for example after a first Load was cancelled) there is nothing to analyse
    // and nothing to show.
    if (m_sFileName.isEmpty())
        return;
    const juce::String unreadable = whyCurrentFileIsUnreadable();
    if (unreadable.isNotEmpty())
    {
        showFailure(unreadable);
        return;
    }

    // Taken before the run: if the same path was analysed and its size and modification time still
    // match, a cancel keeps that result; a rewritten file gets the cancel message instead.
    const bool bShownResultIsThisFile = m_bAnalysisValid && m_analysedFile == FileIdentity::of(m_sFileName);
    if (runAnalysisTask())
        showAnalysisOutcome();
    else if (bShownResultIsThisFile)
        updatePlayButton(); // the file did not change: its result still holds
    else
        showFailure(ResultText::kCancelled);
}

bool MainComponent::runAnalysisTask()
{
    // The task gets the length, rate and channel count the chain reports now; these fields also
    // feed showAnalysisOutcome and playback.
    m_iTotalLength = m_pAnalysisChain->getTotalLength();
    m_dSampleRate = m_pAnalysisChain->getSampleRate();
    m_iNumChannels = m_pAnalysisChain->getNumChannels();
    m_iBlockSize = kBlockSize;
    m_pAnalysisChain->setNumChannels(m_iNumChannels);

    m_pAnalysisTask = std::make_unique<AudioAnalysisTask>(m_pAnalysisChain.get(), m_iTotalLength,
                                                          m_dSampleRate, m_iNumChannels, m_iBlockSize);
    m_pAnalysisTask->setAudioSource(m_pAnalysisChain->getAudioSource());
    // The partial data of a cancelled run is of no use: drop the engine rather
    // than let it run its final passes while the window waits.
    RyvbeatAudioChainPtr pChain = m_pAnalysisChain;
    // The lambda captures a copy of the chain pointer, not this.
    m_pAnalysisTask->setOnCancelled([pChain] { pChain->abandonAnalysis(); });
    return m_pAnalysisTask->runThread(AudioAnalysisTask::kPriority);
}

void MainComponent::showAnalysisOutcome()
{
    // Checks run in order: an engine error, then an unknown sample rate or too short a length,
    // then no beats or no tempo; only a file that passes all three takes its result.
    const juce::String error = m_pAnalysisChain->getErrorMessage();
    if (error.isNotEmpty())
        showFailure(error.trimEnd());
    else if (m_dSampleRate <= 0.0 ||
             ResultText::isTooShort(static_cast<double>(m_iTotalLength) / m_dSampleRate))
        showFailure(ResultText::kTooShort);
    else if (m_pAnalysisChain->getNumberOfBeatMarks() <= 0 || m_pAnalysisChain->getOverallTempo() <= 0.0f)
        showFailure(ResultText::kNoBeats);
    else
    {
        takeResult();
        showResult();
    }
}

void MainComponent::takeResult()
{
    m_fBpm = m_pAnalysisChain->getOverallTempo();
    m_iTimeSignature = m_pAnalysisChain->getTimeSignature();
    m_iFirstDownBeat = m_pAnalysisChain->getFirstDownBeatEstimate();
    m_iNumberOfBeatMarks = m_pAnalysisChain->getNumberOfBeatMarks();
    m_aBeatInfos.clearQuick();
    m_aBeatInfos.addArray(m_pAnalysisChain->getBeatInfos());
    // The identity is taken after the run, so that process can later tell whether the file
    // changed.
    m_analysedFile = FileIdentity::of(m_sFileName);
    m_bAnalysisValid = true;
}

void MainComponent::showResult()
{
    m_bMessageIsSentence = false;
    m_pMessageLabel->setFont(juce::Font(kTempoFontHeight, juce::Font::bold));
    m_pMessageLabel->setText(ResultText::formatTempo(m_fBpm), juce::dontSendNotification);
    // resized moves the label back to the narrow, centred tempo bounds now that
    // m_bMessageIsSentence is false.
    resized();
    m_pTimeSignatureLabel->setText(ResultText::signatureLine(m_iTimeSignature), juce::dontSendNotification);
    updatePlayButton();
}

void MainComponent::showMessage(const juce::String& message)
{
    // The tempo's large font would cut a sentence off; the prompt's font lets
    // it wrap inside the label.
    m_bMessageIsSentence = true;
    m_pMessageLabel->setFont(juce::Font(kMessageFontHeight, juce::Font::plain));
    m_pMessageLabel->setText(message, juce::dontSendNotification);
    resized();
}

void MainComponent::showFailure(const juce::String& message)
{
    clearResult();
    showMessage(message);
}

void MainComponent::clearResult()
{
    m_bAnalysisValid = false;
    // An empty identity (empty path, size -1) matches no real file, so a later cancel cannot keep
    // a cleared result.
    m_analysedFile = {};
    m_fBpm = 0.0f;
    m_iTimeSignature = 0;
    m_iFirstDownBeat = 0;
    m_iNumberOfBeatMarks = 0;
    m_aBeatInfos.clearQuick();
    m_pTimeSignatureLabel->setText(juce::String(), juce::dontSendNotification);
    updatePlayButton();
}

void MainComponent::updatePlayButton()
{
    // Play stays enabled during playback even after a failure cleared the result, so a press can
    // still stop it.
    m_pPlayButton->setEnabled(m_bAnalysisValid || m_pTransportSource->isPlaying());
}

void MainComponent::detachTransportSource()
{
    // A null source at rate 0 makes the transport stop pulling the previous clicker before that
    // clicker is replaced or destroyed.
    m_pTransportSource->setSource(nullptr, 0, nullptr, 0.0, kMaxPlaybackChannels);
}

void MainComponent::startOrStopPlayback()
{
    // While playing, a press stops; otherwise a failed start also runs stopPlayback, which
    // restores the Play text and enablement.
    if (m_pTransportSource->isPlaying() || !startPlayback())
        stopPlayback();
}

void MainComponent::stopPlayback()
{
    m_pTransportSource->stop();
    m_pPlayButton->setButtonText("Play");
    updatePlayButton();
}

bool MainComponent::startPlayback()
{
    if (!m_bAnalysisValid || m_sFileName.isEmpty() || m_iNumChannels < 1)
        return false;
    // The file may have moved or changed since it was analysed.
    const juce::File file(m_sFileName);
    if (!file.existsAsFile())
    {
        // A vanished file also clears the result, which disables Play.
        showFailure(ResultText::describeUnreadableFile(file, {}));
        return false;
    }
    if (!m_openAudioOutput(*m_pDeviceManager))
    {
        // A missing device keeps the result, so Play stays enabled and the next press asks for a
        // device again.
        showMessage(ResultText::kNoAudioDevice);
        return false;
    }

    // Detaching comes before the assignment below replaces the previous clicker, so the transport
    // never pulls a released one.
    detachTransportSource();
    m_pBeatClicker = new BeatClicker(&m_aBeatInfos, m_iTimeSignature, m_iFirstDownBeat);
    auto pFileSource = m_pBeatClicker->getFileSource();
    // The clicker's own file source is pointed at the current file through its file-name
    // parameter.
    if (auto pFileName = pFileSource->getFileName())
        pFileName->getValue()->setString(m_sFileName);
    if (pFileSource->getNumChannels() < 1)
    {
        const juce::String reason = ResultText::describeUnreadableFile(file, pFileSource->getLastError());
        m_pBeatClicker = nullptr;
        showFailure(reason.isNotEmpty() ? reason : "Cannot read audio file: " + file.getFileName());
        return false;
    }

    // Plays at the analysed sample rate, with no read-ahead thread, on up to two channels.
    m_pTransportSource->setSource(m_pBeatClicker->getPositionableAudioSource(), 0, nullptr, m_dSampleRate,
                                  kMaxPlaybackChannels);
    m_pTransportSource->start();
    m_pPlayButton->setButtonText("Pause");
    showResult(); // replaces a notice such as the missing device
    m_uLastShownBeat = 0;
    startTimer(kIndicatorPollMs);
    return true;
}

void MainComponent::timerCallback()
{
    if (m_pBeatClicker != nullptr)
    {
        const auto beat = m_pBeatClicker->getLastSoundedBeat();
        // Only a new count lights the indicator, so a 10 ms poll that falls between two clicks
        // changes nothing.
        if (beat.uCount != m_uLastShownBeat)
        {
            m_uLastShownBeat = beat.uCount;
            m_pBeatIndicator->setBeatState(beat.bDownBeat ? kDownBeat : kOrdinaryBeat);
        }
    }
    // The timer stops itself once the transport is no longer playing, whether paused or finished.
    if (!m_pTransportSource->isPlaying())
        stopTimer();
}

void MainComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The transport also broadcasts on start and stop; only the end of the stream needs the button
    // reset here, because a pause has already done it in stopPlayback.
    if (m_pTransportSource->hasStreamFinished())
    {
        m_pPlayButton->setButtonText("Play");
        updatePlayButton();
    }
}
