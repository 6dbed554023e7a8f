#include "ryvBEATDemo/MainComponent.h"

#include "SharedGUIComps/CkxoJFerromelColoursAndFills.h"
#include "ryvBEATDemo/CkxoFileExtensionCheck.h"

namespace
{
const char* const kDropPrompt = "Drop an audio file to start analysis!";
const char* const kUnsupportedFormat = "Unsupported file format!";
const char* const kTooShort = "Audio file must be longer than 20 seconds!";
const char* const kTimeSignaturePrefix = "Time signature: ";
const char* const kCreditText = "Made with JUCE";
const char* const kCreditUrl = "https://juce.com";
constexpr float kMessageFontHeight = 15.0f;
constexpr float kTempoFontHeight = 30.0f;
constexpr int kMaxPlaybackChannels = 2;

void setUpLabel(juce::Label& label)
{
    label.setFont(juce::Font(kMessageFontHeight, juce::Font::plain));
    label.setJustificationType(juce::Justification::centred);
    label.setEditable(false, false, false);
}
} // namespace

MainComponent::MainComponent()
{
    m_pAnalysisChain = new RyvbeatAudioChain();

    m_pTransportSource = std::make_unique<juce::AudioTransportSource>();
    m_pTransportSource->addChangeListener(this);

    m_pSourcePlayer = std::make_unique<juce::AudioSourcePlayer>();
    m_pSourcePlayer->setSource(m_pTransportSource.get());

    // Without a usable device the error text is ignored and playback is silent.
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

    m_pMessageLabel = std::make_unique<juce::Label>("new label", kDropPrompt);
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
    // The audio thread must be gone before the chains and sources it pulls.
    m_pTransportSource->stop();
    detachTransportSource();
    m_pSourcePlayer->setSource(nullptr);
    m_pDeviceManager->removeAudioCallback(m_pSourcePlayer.get());
    m_pDeviceManager->closeAudioDevice();

    m_pTransportSource->removeChangeListener(this);
    if (m_pBeatClicker != nullptr)
        m_pBeatClicker->removeChangeListener(this);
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
    m_pPlayButton->setBounds(w - 80, 16, 64, 24);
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
        m_sFileName = chooser.getResult().getFullPathName();
        m_bAnalysisValid = false;
        m_pAnalysisChain->setFilename(m_sFileName);
    }
    // Also after a cancelled chooser: the current file, if any, is analysed again.
    process();
}

bool MainComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    return !files.isEmpty() && CkxoFileExtensionCheck::IsFileValid(juce::File(files[0]));
}

void MainComponent::filesDropped(const juce::StringArray& files, int, int)
{
    if (files.isEmpty() || !CkxoFileExtensionCheck::IsFileValid(juce::File(files[0])))
    {
        m_pMessageLabel->setText(kUnsupportedFormat, juce::dontSendNotification);
        return;
    }
    m_sFileName = juce::File(files[0]).getFullPathName();
    m_bAnalysisValid = false;
    m_pAnalysisChain->setFilename(m_sFileName);
    process();
}

void MainComponent::process()
{
    m_iTotalLength = m_pAnalysisChain->getTotalLength();
    m_dSampleRate = m_pAnalysisChain->getSampleRate();
    m_iNumChannels = m_pAnalysisChain->getNumChannels();
    m_iBlockSize = kBlockSize;
    if (m_iNumChannels < 1)
        return;

    m_pAnalysisChain->setNumChannels(m_iNumChannels);
    // Until this analysis succeeds, the beat list no longer describes the file.
    m_bAnalysisValid = false;

    m_pAnalysisTask = std::make_unique<AudioAnalysisTask>(m_pAnalysisChain.get(), m_iTotalLength,
                                                          m_dSampleRate, m_iNumChannels, m_iBlockSize);
    m_pAnalysisTask->setAudioSource(m_pAnalysisChain->getAudioSource());
    if (!m_pAnalysisTask->runThread(AudioAnalysisTask::kPriority))
    {
        updatePlayButton();
        return;
    }

    const juce::String error = m_pAnalysisChain->getErrorMessage();
    if (error.isNotEmpty())
    {
        showFailure(error);
        return;
    }
    if (m_dSampleRate <= 0.0 || static_cast<double>(m_iTotalLength) / m_dSampleRate < kMinimumSeconds)
    {
        m_pMessageLabel->setFont(juce::Font(kMessageFontHeight, juce::Font::plain));
        showFailure(kTooShort);
        return;
    }

    m_fBpm = m_pAnalysisChain->getOverallTempo();
    m_pMessageLabel->setFont(juce::Font(kTempoFontHeight, juce::Font::bold));
    m_pMessageLabel->setText(formatTempo(m_fBpm), juce::dontSendNotification);
    m_iTimeSignature = m_pAnalysisChain->getTimeSignature();
    m_pTimeSignatureLabel->setText(kTimeSignaturePrefix + formatSignature(m_iTimeSignature),
                                   juce::dontSendNotification);
    m_iNumberOfBeatMarks = m_pAnalysisChain->getNumberOfBeatMarks();
    m_aBeatInfos.clearQuick();
    m_aBeatInfos.addArray(m_pAnalysisChain->getBeatInfos());
    m_bAnalysisValid = true;
    updatePlayButton();
}

void MainComponent::showFailure(const juce::String& message)
{
    m_pMessageLabel->setText(message, juce::dontSendNotification);
    m_pTimeSignatureLabel->setText(juce::String(), juce::dontSendNotification);
    updatePlayButton();
}

void MainComponent::updatePlayButton()
{
    m_pPlayButton->setEnabled(m_bAnalysisValid || m_pTransportSource->isPlaying());
}

juce::String MainComponent::formatSignature(int iTimeSignature)
{
    if (iTimeSignature % 2 != 0)
        return juce::String(iTimeSignature) + "/8";
    return juce::String(iTimeSignature / 2) + "/4";
}

juce::String MainComponent::formatTempo(float fBpm)
{
    return juce::String::formatted("%.1f", static_cast<double>(fBpm)) + " BPM";
}

void MainComponent::detachTransportSource()
{
    m_pTransportSource->setSource(nullptr, 0, nullptr, 0.0, kMaxPlaybackChannels);
}

void MainComponent::startOrStopPlayback()
{
    const bool bMayStart = !m_pTransportSource->isPlaying() && m_sFileName.isNotEmpty() &&
                           m_iNumChannels >= 1 && m_bAnalysisValid;
    if (!bMayStart)
    {
        m_pTransportSource->stop();
        m_pPlayButton->setButtonText("Play");
        updatePlayButton();
        return;
    }

    detachTransportSource();
    const int iTimeSignature = m_pAnalysisChain->getTimeSignature();
    const int iFirstDownBeat = m_pAnalysisChain->getFirstDownBeatEstimate();
    if (m_pBeatClicker != nullptr)
        m_pBeatClicker->removeChangeListener(this);
    m_pBeatClicker = new BeatClicker(&m_aBeatInfos, iTimeSignature, iFirstDownBeat);
    m_pBeatClicker->addChangeListener(this);

    if (auto pFileName = m_pBeatClicker->getFileSource()->getFileName())
        pFileName->getValue()->setString(m_sFileName);

    m_pTransportSource->setSource(m_pBeatClicker->getPositionableAudioSource(), 0, nullptr, m_dSampleRate,
                                  kMaxPlaybackChannels);
    m_pTransportSource->start();
    m_pPlayButton->setButtonText("Pause");
    updatePlayButton();
}

void MainComponent::changeListenerCallback(juce::ChangeBroadcaster* pSource)
{
    if (m_pTransportSource->hasStreamFinished())
    {
        m_pPlayButton->setButtonText("Play");
        updatePlayButton();
    }

    if (m_pBeatClicker != nullptr && pSource == static_cast<juce::ChangeBroadcaster*>(m_pBeatClicker.get()))
        m_pBeatIndicator->setBeatState(m_pBeatClicker->isDownBeat() ? kDownBeat : kOrdinaryBeat);
}
