#include "ClickRender.h"

#include "ControllableAudio/sources/PcmFileExtent.h"
#include "ControllableAudio/sources/StreamingAudioFileRecorder.h"
#include "sonicCL/playback/BeatClicker.h"

namespace ryvbeat
{
namespace
{
/** A root stage that plays an already opened reader. */
class ReaderRoot : public kxoControllableAudio::PositionableAudioSourceProvider
{
public:
    explicit ReaderRoot(std::unique_ptr<juce::AudioFormatReader> reader) : m_source(reader.release(), true) {}
    juce::PositionableAudioSource* getPositionableAudioSource() override { return &m_source; }
    bool isControllable() override { return false; }

private:
    juce::AudioFormatReaderSource m_source;
};

/** True when @p file is a WAV file of exactly the given shape. */
bool holdsWholeRender(const juce::File& file, juce::int64 iSamples, int iChannels, double dSampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(file), true));
    if (reader == nullptr)
        return false;
    return reader->lengthInSamples == iSamples && int(reader->numChannels) == iChannels &&
           reader->sampleRate == dSampleRate &&
           kxoControllableAudio::pcmFramesHeldByFile(file, iChannels, int(reader->bitsPerSample)) >= iSamples;
}
} // namespace

bool renderClicks(const AnalysisResult& analysis, std::unique_ptr<juce::AudioFormatReader> reader,
                  const juce::File& output, RenderReport& report, std::string& why)
{
    constexpr int kBlockSize = 512;
    constexpr int kBitsPerSample = 24;

    const int iChannels = static_cast<int>(reader->numChannels);
    const double dSampleRate = reader->sampleRate;
    const juce::int64 iTotal = reader->lengthInSamples;

    juce::Array<stBeatInfo> beats;
    for (const auto& mark : analysis.beats)
        beats.add({mark.position, mark.bpm, mark.probability});
    BeatClickerPtr clicker(new BeatClicker(&beats, analysis.timeSignatureIdx, analysis.firstDownbeat));
    // The clicker's own file source reads only what the application takes;
    // the reader the analysis used stands in for it.
    juce::ReferenceCountedObjectPtr<ReaderRoot> root(new ReaderRoot(std::move(reader)));
    clicker->setRootSource(root.get());
    // The first stage pulls from the root it was added behind; point it at the new one.
    if (clicker->getNumStages() > 0)
        clicker->getStage(0)->addedToChain(clicker.get(), root.get());

    juce::ReferenceCountedObjectPtr<kxoControllableAudio::StreamingAudioFileRecorder> recorder(
        new kxoControllableAudio::StreamingAudioFileRecorder(kBitsPerSample));
    recorder->setNumChannels(iChannels);
    recorder->getParameter("outputFileName")->getValue()->setString(output.getFullPathName());
    clicker->addSource(static_cast<kxoControllableAudio::ChainableAudioSourceProvider*>(recorder.get()));

    root->getPositionableAudioSource()->setNextReadPosition(0);
    clicker->prepareToPlay(kBlockSize, dSampleRate);
    if (!recorder->openOutputFile(dSampleRate))
    {
        clicker->releaseResources();
        why = "cannot write " + output.getFullPathName().toStdString();
        return false;
    }
    juce::AudioBuffer<float> block(iChannels, kBlockSize);
    for (juce::int64 iPos = 0; iPos < iTotal; iPos += kBlockSize)
    {
        const int iNum = static_cast<int>(juce::jmin<juce::int64>(kBlockSize, iTotal - iPos));
        block.clear();
        clicker->getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, iNum));
    }
    clicker->releaseResources();

    // The recorder does not report failed writes; what reached the disk does.
    if (!holdsWholeRender(output, iTotal, iChannels, dSampleRate))
    {
        why = "cannot write " + output.getFullPathName().toStdString() +
              ": the written file is incomplete (is the disk full?)";
        return false;
    }
    report.samples = iTotal;
    report.clicks = 0;
    for (const auto& mark : analysis.beats)
        report.clicks += (mark.position > 0 && mark.position < iTotal) ? 1 : 0;
    return true;
}
} // namespace ryvbeat
