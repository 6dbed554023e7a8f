#pragma once
// A folder of generated audio files and helpers to run the built ryvbeat in it.
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "ClickTrack.h"
#include "ControllableAudio/sources/CheckedFlacAudioFormat.h"
#include "ProgramRunner.h"

namespace ryvtest
{
inline constexpr double kRate = 22050.0;
inline constexpr double kBpm = 120.0;
inline constexpr double kSongSeconds = 22.0;

/** A folder of generated files for one test, deleted afterwards. */
class RyvbeatProgram : public ::testing::Test
{
protected:
    juce::TemporaryFile m_temp{"ryvbeatTest"};
    juce::File m_dir = m_temp.getFile();

    void SetUp() override { ASSERT_TRUE(m_dir.createDirectory().wasOk()); }
    void TearDown() override { m_dir.deleteRecursively(); }

    ryvtest::ProgramRun run(const std::vector<std::string>& args, const ryvtest::ProgramStreams& streams = {})
    {
        return ryvtest::runRyvbeat(args, m_dir, streams);
    }

    /** A click-track song written in the format that the name's extension says. */
    std::string song(const std::string& name, double dSeconds = kSongSeconds, double dBpm = kBpm)
    {
        const auto buffer = ryvtest::makeClickTrack(kRate, dBpm, dSeconds, 1);
        const auto file = m_dir.getChildFile(name);
        const auto ext = file.getFileExtension().toLowerCase();
        if (ext == ".flac" || ext == ".ogg")
        {
            std::unique_ptr<juce::AudioFormat> format;
            if (ext == ".flac")
                format = std::make_unique<juce::FlacAudioFormat>();
            else
                format = std::make_unique<juce::OggVorbisAudioFormat>();
            auto stream = std::make_unique<juce::FileOutputStream>(file);
            std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
                stream.get(), kRate, 1, ext == ".flac" ? 24 : 16, {}, ext == ".ogg" ? 8 : 0));
            EXPECT_NE(writer, nullptr);
            if (writer == nullptr)
                return name;
            stream.release();
            EXPECT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()));
        }
        else
        {
            EXPECT_TRUE(ryvtest::writeAudioFile(file, buffer, kRate));
        }
        return name;
    }

    /** A 16-bit PCM WAV of one silent frame: enough for the reader to take the header. */
    static void writeWavHeaderOnly(const juce::File& file, int iChannels)
    {
        juce::MemoryOutputStream out;
        out.write("RIFF", 4);
        out.writeInt(36 + 2 * iChannels);
        out.write("WAVEfmt ", 8);
        out.writeInt(16);
        out.writeShort(1);
        out.writeShort(static_cast<short>(iChannels));
        out.writeInt(static_cast<int>(kRate));
        out.writeInt(static_cast<int>(kRate) * 2 * iChannels);
        out.writeShort(static_cast<short>(2 * iChannels));
        out.writeShort(16);
        out.write("data", 4);
        out.writeInt(2 * iChannels);
        out.writeRepeatedByte(0, static_cast<size_t>(2 * iChannels));
        EXPECT_TRUE(file.replaceWithData(out.getData(), out.getDataSize()));
    }

    static juce::var parseJson(const std::string& text)
    {
        juce::var parsed;
        const auto result = juce::JSON::parse(juce::String::fromUTF8(text.c_str()), parsed);
        EXPECT_TRUE(result.wasOk()) << result.getErrorMessage() << "\n" << text.substr(0, 400);
        return parsed;
    }

    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        juce::StringArray split;
        split.addLines(juce::String::fromUTF8(text.c_str()));
        split.removeEmptyStrings();
        for (const auto& line : split)
            out.push_back(line.toStdString());
        return out;
    }

    /** The file object without the field that legitimately differs between runs. */
    static juce::String withoutCacheField(const juce::var& file)
    {
        juce::var copy = file.clone();
        if (auto* object = copy.getDynamicObject())
            object->removeProperty("cache");
        return juce::JSON::toString(copy, true);
    }

    /** @p output is @p input at half gain with a 40-sample click of gain 0.4
        at every one of @p marks after the first sample, and nothing else. */
    static void expectClicksOnMarks(const juce::File& input, const juce::File& output,
                                    const juce::Array<juce::var>& marks)
    {
        juce::AudioFormatManager formats;
        kxoControllableAudio::registerAudioFileFormats(formats, true);
        std::unique_ptr<juce::AudioFormatReader> in(formats.createReaderFor(input));
        std::unique_ptr<juce::AudioFormatReader> out(formats.createReaderFor(output));
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        // JUCE's own MP3 length of MPEG-2 files is twice too long (ryvbeat mends it).
        if (in->getFormatName() == "MP3 file")
            ASSERT_LE(out->lengthInSamples, in->lengthInSamples);
        else
            ASSERT_EQ(out->lengthInSamples, in->lengthInSamples);
        ASSERT_EQ(out->sampleRate, in->sampleRate);
        const int iLength = static_cast<int>(out->lengthInSamples);
        juce::AudioBuffer<float> music(1, iLength), rendered(1, iLength);
        in->read(&music, 0, iLength, 0, true, false);
        out->read(&rendered, 0, iLength, 0, true, false);

        // What the render added to the music at half gain: the clicks alone.
        std::vector<float> click(static_cast<size_t>(iLength));
        for (int i = 0; i < iLength; ++i)
            click[size_t(i)] = rendered.getSample(0, i) - 0.5f * music.getSample(0, i);
        // 24-bit output: the residual away from clicks is rounding only.
        constexpr float kQuantisation = 1e-5f;
        constexpr int kClickLength = 40;
        // The gain stage ramps from 1 to 0.5 over its first 50 samples (its
        // default "gainRamp"), as it does when the application starts playing.
        constexpr int kGainRampSamples = 50;
        std::vector<bool> inClick(static_cast<size_t>(iLength), false);
        for (const auto& beat : marks)
        {
            const int iPos = beat["position"];
            if (iPos <= 0)
                continue; // a mark at the very first sample never clicks
            float fPeak = 0.f;
            for (int i = iPos; i < juce::jmin(iLength, iPos + kClickLength); ++i)
            {
                fPeak = juce::jmax(fPeak, std::abs(click[size_t(i)]));
                inClick[size_t(i)] = true;
            }
            // Under the ramp the music is not yet at half gain, so the residual there is no click.
            if (iPos >= kGainRampSamples)
            {
                EXPECT_NEAR(fPeak, 0.4f, 1e-3f) << "mark at " << iPos;
            }
        }
        for (int i = kGainRampSamples; i < iLength; ++i)
        {
            if (!inClick[size_t(i)])
            {
                ASSERT_LT(std::abs(click[size_t(i)]), kQuantisation) << "sample " << i;
            }
        }
    }
};

} // namespace ryvtest
