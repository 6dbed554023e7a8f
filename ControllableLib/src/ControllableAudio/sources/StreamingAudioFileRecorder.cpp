/*
 * Records the blocks that pass through this stage into a WAV file. prepareToPlay reopens the file
 * from the name parameter using the current channel count. Each block is first pulled from the
 * input and then appended to the writer, and releasing or destroying the stage drops the writer,
 * which owns the file stream. Without a writer, blocks pass through unrecorded.
 */
#include "ControllableAudio/sources/StreamingAudioFileRecorder.h"

namespace kxoControllableAudio
{
namespace
{
constexpr int kOutputBufferBytes = 16384;
}

StreamingAudioFileRecorder::StreamingAudioFileRecorder(int bitsPerSample)
    : m_outputFileName(kxoControllableAPI::ParameterType::STRING->createParameter("outputFileName")),
      m_iBitsPerSample(bitsPerSample)
{
    m_outputFileName.description = "The local file to write the audio output to.";
    m_outputFileName.longDescription =
        "This path can be either absolute, or relative to the current working directory.";
    addParameter(m_outputFileName.getParameterDef(), false);
}

StreamingAudioFileRecorder::~StreamingAudioFileRecorder()
{
    m_pWriter.reset();
}

juce::File StreamingAudioFileRecorder::resolveOutputFile(const juce::String& name)
{
    // Example: "take" becomes "take.wav", while "Mix.WAV" keeps its name.
    auto path = name;
    if (!path.toLowerCase().endsWith(".wav"))
        path += ".wav";
    if (juce::File::isAbsolutePath(path))
        return juce::File(path);
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

bool StreamingAudioFileRecorder::openOutputFile(double sampleRate)
{
    // Dropped first, so the previous file is closed even when the new one cannot be opened.
    m_pWriter.reset();
    const auto name = m_outputFileName.getValue();
    if (name.isEmpty())
        return false;
    const auto file = resolveOutputFile(name);
    // JUCE's FileOutputStream appends to an existing file, so an old recording is removed to start
    // the file anew.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file, kOutputBufferBytes);
    if (stream->failedToOpen())
        return false;
    // The channel count is fixed here, so setNumChannels must come before prepareToPlay to take
    // effect. If creation fails, the stream is still owned by the local pointer and is deleted
    // with it.
    m_pWriter.reset(juce::WavAudioFormat().createWriterFor(
        stream.get(), sampleRate, (unsigned int)m_iNumChannels, m_iBitsPerSample, {}, 0));
    jassert(m_pWriter != nullptr);
    if (m_pWriter == nullptr)
        return false;
    stream.release(); // now owned by the writer
    return true;
}

void StreamingAudioFileRecorder::prepareToPlay(int, double sampleRate)
{
    openOutputFile(sampleRate);
}

void StreamingAudioFileRecorder::releaseResources()
{
    m_pWriter.reset();
}

void StreamingAudioFileRecorder::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    pullChainedInput(block);
    if (m_pWriter == nullptr || block.buffer->getNumChannels() == 0)
        return;
    // The writer's channels take the block's in turn when the block has fewer.
    constexpr int kMaxChannels = 64;
    // The extra slot stays null after the last channel. Example: a two-channel writer fed a mono
    // block gets channel 0 twice, and a three-channel writer fed a stereo block gets channels 0,
    // 1, 0.
    const float* channels[kMaxChannels + 1] = {};
    const int numChannels = juce::jmin(m_iNumChannels, kMaxChannels);
    for (int c = 0; c < numChannels; ++c)
        channels[c] = block.buffer->getReadPointer(c % block.buffer->getNumChannels(), block.startSample);
    m_pWriter->writeFromFloatArrays(channels, numChannels, block.numSamples);
}
} // namespace kxoControllableAudio
