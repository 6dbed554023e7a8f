// The bad-input catalogue of the formats read through FFmpeg: each file goes through the
// analyser as `ryvbeat analyze` takes it, and must give a clear sentence or an analysis that
// says how much of the audio it covers, never a crash or a silent zero.
#include <gtest/gtest.h>

#include <algorithm>

#include "ClickTrack.h"
#include "FileAnalyser.h"
#include "decode/EncodedFiles.h"
#include "sonicCL/text/ResultText.h"

namespace
{
constexpr double kRate = 44100.0;
constexpr double kBpm = 120.0;
constexpr double kSongSeconds = 24.0;
constexpr float kTempoTolerance = 1.F; // BPM: a cut or damaged copy still has the click track's tempo

// Builds its inputs once per suite: SetUpTestSuite writes a 24 s click track at 120 BPM as
// song.wav and encodes it to MP3, M4A and Opus in one shared folder. Each test then reads those
// files or writes its own copies there under distinct names, so the tests do not overwrite each
// other's inputs.
class DecodedCatalogue : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // createTempFile only picks an unused path, which is then made a directory; the folder
        // lives until TearDownTestSuite, so every test in the suite sees the same encoded files.
        s_folder = new juce::File(juce::File::createTempFile("ryvDecodeCatalogue"));
        ASSERT_TRUE(s_folder->createDirectory());
        const auto wav = s_folder->getChildFile("song.wav");
        ASSERT_TRUE(ryvtest::writeWav16(wav, ryvtest::makeClickTrack(kRate, kBpm, kSongSeconds), kRate));
        // All three encodings come from the same WAV, so every format carries the same tempo and
        // length that the tests compare against.
        for (const char* pcKind : {"mp3", "m4a", "opus"})
        {
            const auto out = s_folder->getChildFile(juce::String("song.") + pcKind);
            // The format name is streamed into the failure so a missing encoder shows which kind
            // could not be made.
            ASSERT_TRUE(ryvtest::encode(ryvtest::encoderCommand(pcKind, wav, out), out)) << pcKind;
        }
    }
    static void TearDownTestSuite()
    {
        s_folder->deleteRecursively();
        delete s_folder;
        s_folder = nullptr;
    }

    // Resolves a name inside the shared folder, whether or not the file exists yet; tests also use
    // it as the target for files they create.
    static juce::File file(const char* pcName) { return s_folder->getChildFile(pcName); }

    /** A copy of @p source's bytes named @p pcName, changed by @p edit. */
    static juce::File copyOf(const char* pcSource, const char* pcName,
                             const std::function<void(juce::MemoryBlock&)>& edit = {})
    {
        // EXPECT rather than ASSERT because ASSERT can only be used in functions returning void,
        // and this one returns the copy.
        juce::MemoryBlock bytes;
        EXPECT_TRUE(file(pcSource).loadFileAsData(bytes));
        // An empty edit gives a byte-identical copy under a new name, which
        // TheContentDecidesNotTheName uses to change only the extension.
        if (edit)
            edit(bytes);
        const auto copy = file(pcName);
        EXPECT_TRUE(copy.replaceWithData(bytes.getData(), bytes.getSize()));
        return copy;
    }

    static ryvbeat::AnalysisResult analyse(const juce::File& input)
    {
        // A fresh analyser with default options for each file, so nothing carries over from one
        // input to the next.
        ryvbeat::FileAnalyser analyser{ryvbeat::AnalysisOptions{}};
        return analyser.analyse(input.getFullPathName().toStdString());
    }

    static bool warnsOf(const ryvbeat::AnalysisResult& result, const std::string& text)
    {
        // Matches a phrase anywhere in any warning, so the tests pin only the key words and not
        // the full sentence.
        return std::any_of(result.warnings.begin(), result.warnings.end(),
                           [&](const std::string& warning)
                           { return warning.find(text) != std::string::npos; });
    }

    static juce::File* s_folder;
};

juce::File* DecodedCatalogue::s_folder = nullptr;

TEST_F(DecodedCatalogue, ATruncatedMp3IsAnalysedAsFarAsItGoesAndSaysSo)
{
    // Keeps the first 60 % of the bytes, multiplying before dividing in integers; for a
    // 400000-byte file, 240000 bytes remain.
    const auto cut = copyOf("song.mp3", "cut.mp3",
                            [](juce::MemoryBlock& bytes) { bytes.setSize(bytes.getSize() * 6 / 10); });
    const auto result = analyse(cut);
    ASSERT_EQ(result.error, "");
    EXPECT_TRUE(warnsOf(result, "cut short")) << ::testing::PrintToString(result.warnings);
    // 0.6 × 24 s = 14.4 s of audio is expected, within one second.
    EXPECT_NEAR(result.durationInSeconds(), 0.6 * kSongSeconds, 1.0);
    EXPECT_NEAR(result.tempo, kBpm, kTempoTolerance);
}

TEST_F(DecodedCatalogue, DamagedMp3FramesAreSkippedAndCounted)
{
    const auto damaged = copyOf("song.mp3", "damaged.mp3",
                                [](juce::MemoryBlock& bytes)
                                {
                                    // A fixed seed damages the same bytes on every run, so a
                                    // failure can be reproduced.
                                    juce::Random random(7);
                                    // Overwrites 4000 bytes starting at the middle of the file
                                    // with random values.
                                    for (size_t i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 4000; ++i)
                                        bytes[i] = static_cast<char>(random.nextInt(256));
                                });
    const auto result = analyse(damaged);
    ASSERT_EQ(result.error, "");
    // Either a count of what was decoded or a cut-short notice is accepted, since the damage may
    // end decoding early or be skipped.
    EXPECT_TRUE(warnsOf(result, "decoded and analysed") || warnsOf(result, "cut short"))
        << ::testing::PrintToString(result.warnings);
    EXPECT_NEAR(result.tempo, kBpm, kTempoTolerance);
}

TEST_F(DecodedCatalogue, AnM4aCutBeforeItsIndexIsRefusedWithAReason)
{
    // FFmpeg writes the MP4 index after the audio; without it nothing says where the frames are.
    const auto cut =
        copyOf("song.m4a", "cut.m4a", [](juce::MemoryBlock& bytes) { bytes.setSize(bytes.getSize() / 2); });
    const auto result = analyse(cut);
    // rfind with position 0 is 0 only when the error starts with this prefix; the reason after the
    // colon is not checked.
    EXPECT_EQ(result.error.rfind("The MP4/M4A file cannot be read: ", 0), 0U) << result.error;
}

TEST_F(DecodedCatalogue, ContainersWithoutAnAudioTrackAreRefusedWithAReason)
{
    const auto subtitles = file("subtitles.srt");
    ASSERT_TRUE(subtitles.replaceWithText("1\n00:00:00,000 --> 00:00:01,000\nno music here\n"));
    struct stCase
    {
        const char* pcName;
        std::string command;
        const char* pcError;
    };
    // -nostdin keeps ffmpeg from reading the terminal, -y overwrites an existing output and -v
    // error limits its messages to errors.
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y ";
    const stCase asCases[] = {
        {"text-only.m4a", ffmpeg + "-i " + ryvtest::quoted(subtitles) + " -c:s mov_text ",
         "The MP4/M4A file holds no audio track."},
        {"video-only.mp4", ffmpeg + "-f lavfi -i testsrc=size=64x48:rate=5 -t 2 -c:v mpeg4 ",
         "The MP4/M4A file holds video but no audio track."},
        {"video-only.mkv", ffmpeg + "-f lavfi -i testsrc=size=64x48:rate=5 -t 2 -c:v mpeg4 ",
         "The Matroska/WebM file holds video but no audio track."},
    };
    for (const auto& c : asCases)
    {
        const auto out = file(c.pcName);
        // The quoted output path is appended to each command, and its extension is what picks the
        // container.
        ASSERT_TRUE(ryvtest::encode(c.command + ryvtest::quoted(out), out)) << c.pcName;
        EXPECT_EQ(analyse(out).error, c.pcError) << c.pcName;
    }
}

TEST_F(DecodedCatalogue, TheAudioOfAVideoIsAnalysed)
{
    const auto video = file("with-music.mp4");
    // The lavfi test source never ends, so -shortest stops at the end of the song and the length
    // of the video follows the audio.
    ASSERT_TRUE(ryvtest::encode("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=5 -i " +
                                    ryvtest::quoted(file("song.wav")) + " -shortest -c:v mpeg4 -c:a aac " +
                                    ryvtest::quoted(video),
                                video));
    const auto result = analyse(video);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.formatName, "AAC in MP4/M4A file");
    EXPECT_NEAR(result.tempo, kBpm, kTempoTolerance);
}

TEST_F(DecodedCatalogue, TheContentDecidesNotTheName)
{
    struct stCase
    {
        const char* pcSource;
        const char* pcName;
        const char* pcFormat;
    };
    // Each encoded song is copied under another format's extension, and the expected format name
    // is the one of its real content.
    const stCase asCases[] = {{"song.mp3", "mp3-named.wav", "MP3 in MPEG audio file"},
                              {"song.m4a", "m4a-named.mp3", "AAC in MP4/M4A file"},
                              {"song.opus", "opus-named.flac", "Opus in Ogg file"},
                              {"song.wav", "wav-named.m4a", "WAV file"}};
    for (const auto& c : asCases)
    {
        const auto result = analyse(copyOf(c.pcSource, c.pcName));
        EXPECT_EQ(result.error, "") << c.pcName;
        EXPECT_EQ(result.formatName, c.pcFormat) << c.pcName;
        EXPECT_NEAR(result.tempo, kBpm, kTempoTolerance) << c.pcName;
    }
}

TEST_F(DecodedCatalogue, BytesThatAreNoAudioAreRefusedWhateverTheirName)
{
    // 50000 random bytes from a fixed seed, which no format should accept.
    juce::MemoryBlock noise(50000);
    juce::Random random(3);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>(random.nextInt(256));
    ASSERT_TRUE(file("noise.m4a").replaceWithData(noise.getData(), noise.getSize()));
    ASSERT_TRUE(file("text.mp3").replaceWithText("These are the words of a song, but not its sound.\n"));
    // A zero-byte file, so an empty input is covered too.
    ASSERT_TRUE(file("empty.opus").create());
    // Only the first frame's header of an MP3: a format, but no audio in it.
    copyOf("song.mp3", "header-only.mp3", [](juce::MemoryBlock& bytes) { bytes.setSize(300); });
    // The three inputs with no format at all must give the exact unsupported-format sentence. The
    // header-only MP3 is checked apart below: it has a format, so it only has to fail with some
    // error and no beats.
    for (const char* pcName : {"noise.m4a", "text.mp3", "empty.opus"})
        EXPECT_EQ(analyse(file(pcName)).error, ResultText::kUnsupportedFormat) << pcName;
    const auto headerOnly = analyse(file("header-only.mp3"));
    EXPECT_NE(headerOnly.error, "");
    EXPECT_EQ(headerOnly.beats.size(), 0U);
}
} // namespace
