// ryvbeat's analysis gives what the application's analysis source gives for
// the same samples in the same 512-sample blocks.
#include <gtest/gtest.h>

#include "ClickTrack.h"
#include "FileAnalyser.h"
#include "sonicCL/audio/SonicRyvbeatSource.h"

namespace
{
TEST(AppParity, SameBeatsTempiAndMeterAsTheAnalysisSource)
{
    constexpr double kRate = 44100.0;
    juce::TemporaryFile temp(".wav");
    const auto song = ryvtest::makeClickTrack(kRate, 132.0, 35.0, 2);
    ASSERT_TRUE(ryvtest::writeAudioFile(temp.getFile(), song, kRate));

    ryvbeat::FileAnalyser analyser({});
    const auto tool = analyser.analyse(temp.getFile().getFullPathName().toStdString());
    ASSERT_FALSE(tool.failed()) << tool.error;

    // The application's analysis source, fed the file's samples block by block.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(temp.getFile()));
    ASSERT_NE(reader, nullptr);
    CkxoJSonicRyvbeatSource app;
    app.setNumChannels(2);
    app.prepareToPlay(512, reader->sampleRate);
    juce::AudioBuffer<float> block(2, 512);
    for (juce::int64 iPos = 0; iPos < reader->lengthInSamples; iPos += 512)
    {
        const int iNum = static_cast<int>(juce::jmin<juce::int64>(512, reader->lengthInSamples - iPos));
        reader->read(&block, 0, iNum, iPos, true, true);
        app.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, iNum));
    }
    app.releaseResources();

    EXPECT_EQ(app.getErrorMessage().toStdString(), tool.error);
    EXPECT_EQ(app.getOverallTempo(), tool.tempo);
    EXPECT_EQ(app.getOverallTempoStraight(), tool.tempoStraight);
    EXPECT_EQ(app.getInitialBPMEstimate(), tool.initialTempo);
    EXPECT_EQ(app.getTimeSignature(), tool.timeSignatureIdx);
    EXPECT_EQ(app.getFirstDownBeatEstimate(), tool.firstDownbeat);
    const auto& beats = app.getBeatInfos();
    ASSERT_EQ(static_cast<size_t>(beats.size()), tool.beats.size());
    ASSERT_GT(beats.size(), 20);
    for (int i = 0; i < beats.size(); ++i)
    {
        EXPECT_EQ(beats[i].position, tool.beats[size_t(i)].position) << i;
        EXPECT_EQ(beats[i].bpm, tool.beats[size_t(i)].bpm) << i;
        EXPECT_EQ(beats[i].probability, tool.beats[size_t(i)].probability) << i;
    }
}
} // namespace
