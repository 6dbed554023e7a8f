#include "ClickRender.h"

#include "ControllableAudio/sources/StreamingAudioFileRecorder.h"
#include "ryvBEATDemo/BeatClicker.h"

namespace ryvbeat
{
bool renderClicks(const AnalysisResult& analysis, const juce::File& input, const juce::File& output,
                  RenderReport& report, std::string& why)
{
    constexpr int kBlockSize = 512;
    constexpr int kBitsPerSample = 24;

    if (!output.getFileExtension().equalsIgnoreCase(".wav"))
    {
        why = "the output file name must end in .wav";
        return false;
    }
    if (output == input)
    {
        why = "the output file must not be the input file";
        return false;
    }
    if (!output.getParentDirectory().isDirectory())
    {
        why = "no such folder: " + output.getParentDirectory().getFullPathName().toStdString();
        return false;
    }

    juce::Array<stBeatInfo> beats;
    for (const auto& beat : analysis.beats)
        beats.add({beat.position, beat.bpm, beat.probability});
    BeatClickerPtr clicker(new BeatClicker(&beats, analysis.timeSignatureIdx, analysis.firstDownbeat));
    auto fileSource = clicker->getFileSource();
    fileSource->getFileName()->getValue()->setString(input.getFullPathName());
    const int iChannels = fileSource->getNumChannels();
    if (iChannels < 1)
    {
        why = "cannot play " + input.getFullPathName().toStdString() + ": " +
              fileSource->getLastError().toStdString();
        return false;
    }
    const double dSampleRate = fileSource->getSampleRate();
    const juce::int64 iTotal = fileSource->getTotalLength()->getValue()->getInt();

    juce::ReferenceCountedObjectPtr<kxoControllableAudio::StreamingAudioFileRecorder> recorder(
        new kxoControllableAudio::StreamingAudioFileRecorder(kBitsPerSample));
    recorder->setNumChannels(iChannels);
    recorder->getParameter("outputFileName")->getValue()->setString(output.getFullPathName());
    clicker->addSource(static_cast<kxoControllableAudio::ChainableAudioSourceProvider*>(recorder.get()));

    auto* pSource = clicker->getPositionableAudioSource();
    pSource->setNextReadPosition(0);
    pSource->prepareToPlay(kBlockSize, dSampleRate);
    if (!recorder->openOutputFile(dSampleRate))
    {
        pSource->releaseResources();
        why = "cannot write " + output.getFullPathName().toStdString();
        return false;
    }
    juce::AudioBuffer<float> block(iChannels, kBlockSize);
    for (juce::int64 iPos = 0; iPos < iTotal; iPos += kBlockSize)
    {
        const int iNum = static_cast<int>(juce::jmin<juce::int64>(kBlockSize, iTotal - iPos));
        block.clear();
        pSource->getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, iNum));
    }
    pSource->releaseResources();

    report.samples = iTotal;
    report.clicks = 0;
    for (const auto& beat : analysis.beats)
        report.clicks += (beat.position > 0 && beat.position < iTotal) ? 1 : 0;
    return true;
}
} // namespace ryvbeat
