// The bad-input catalogue of the file path: each input goes through the application's analysis
// chain (streaming file source into the analysis source and the engine) exactly as a dropped
// file does, and must give a clear message or a documented result, never a crash.
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "ChainAnalysis.h"
#include "ClickTrack.h"

namespace
{
using reltest::analyse;
using reltest::stOutcome;
using reltest::TempFolder;
const auto* const gpTimers = ::testing::AddGlobalTestEnvironment(new reltest::ParameterTimers);

constexpr double kRate = 44100.0;
constexpr double kSongSeconds = 22.0;  // just over the application's 20 s minimum
constexpr float kTempoTolerance = 3.F; // BPM; the click track is exact, the tracker rounds to its grid

// Writes @p buffer with JUCE's own writer in the given format and bit depth (32 means float).
bool writeWith(juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
               double dRate, int iBits)
{
    file.deleteFile();
    auto pStream = std::make_unique<juce::FileOutputStream>(file);
    if (!pStream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> pWriter(format.createWriterFor(
        pStream.get(), dRate, static_cast<unsigned>(buffer.getNumChannels()), iBits, {}, 0));
    if (pWriter == nullptr)
        return false;
    pStream.release();
    return pWriter->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

juce::File writeWav(const TempFolder& tmp, const juce::String& sName, const juce::AudioBuffer<float>& buffer,
                    double dRate = kRate, int iBits = 16)
{
    juce::WavAudioFormat wav;
    const juce::File file = tmp.folder.getChildFile(sName);
    EXPECT_TRUE(writeWith(wav, file, buffer, dRate, iBits)) << sName;
    return file;
}

// A canonical 16-bit PCM WAV header with the given fields, for headers JUCE's writer never makes.
juce::MemoryBlock rawWavHeader(int iChannels, int iRate, juce::uint32 uDataBytes, juce::uint32 uRiffBytes,
                               int iBits = 16)
{
    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    out.writeInt(static_cast<int>(uRiffBytes));
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1); // PCM
    out.writeShort(static_cast<short>(iChannels));
    out.writeInt(iRate);
    out.writeInt(static_cast<int>(static_cast<juce::int64>(iRate) * iChannels * ((iBits + 7) / 8)));
    out.writeShort(static_cast<short>(iChannels * ((iBits + 7) / 8)));
    out.writeShort(static_cast<short>(iBits));
    out.write("data", 4);
    out.writeInt(static_cast<int>(uDataBytes));
    return out.getMemoryBlock();
}

void expectAnalysed(const stOutcome& sOut, float fBpm, const juce::String& sWhat)
{
    SCOPED_TRACE(sWhat.toStdString());
    ASSERT_TRUE(sOut.bOpened) << sOut.sOpenError;
    EXPECT_EQ(sOut.sEngineText, "");
    EXPECT_NEAR(sOut.fTempo, fBpm, kTempoTolerance);
    EXPECT_GT(sOut.iTimeSignature, 0);
    EXPECT_GT(sOut.iNumOfBeats, 0);
}

void expectRefusedWithReason(const stOutcome& sOut, const juce::String& sWhat)
{
    SCOPED_TRACE(sWhat.toStdString());
    EXPECT_FALSE(sOut.bOpened);
    EXPECT_TRUE(sOut.sOpenError.startsWith("Cannot read audio file: ")) << sOut.sOpenError;
}
} // namespace

TEST(FileCatalogue, EmptyAndTruncatedFilesAreRefusedWithAReason)
{
    TempFolder tmp;
    const juce::File empty = tmp.folder.getChildFile("empty.wav");
    ASSERT_TRUE(empty.create());
    expectRefusedWithReason(analyse(empty.getFullPathName()), "empty file");

    const juce::File good = writeWav(tmp, "good.wav", ryvtest::makeClickTrack(kRate, 120.0, 1.0));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(good.loadFileAsData(bytes));
    for (size_t iKeep : {4, 12, 20, 36})
    {
        const juce::File cut =
            tmp.folder.getChildFile("cut" + juce::String(static_cast<int>(iKeep)) + ".wav");
        ASSERT_TRUE(cut.replaceWithData(bytes.getData(), iKeep));
        expectRefusedWithReason(analyse(cut.getFullPathName()), "header cut after " + juce::String(iKeep));
    }
    const juce::File aiff = tmp.folder.getChildFile("cut.aiff");
    ASSERT_TRUE(aiff.replaceWithText("FORM\0\0"));
    expectRefusedWithReason(analyse(aiff.getFullPathName()), "truncated AIFF");
}

// Found by this catalogue: JUCE's WAV reader takes the data chunk's size from the header, so a
// file whose header claims 2 GB of samples opens with a length of 1073739776 samples (6.8 hours)
// although it holds 22 s; the analysis then pulls hours of silence past the end of the file
// (about 50 s of work here) and the window would report the claimed length. The file source now
// limits the length to the frames the file's bytes can hold.
TEST(FileCatalogue, DataChunkLargerThanTheFileReadsWhatIsThere)
{
    TempFolder tmp;
    const int iFrames = static_cast<int>(kRate * kSongSeconds);
    const auto buffer = ryvtest::makeClickTrack(kRate, 120.0, kSongSeconds, 1);
    juce::MemoryOutputStream file;
    file << rawWavHeader(1, static_cast<int>(kRate), 0x7ffff000U, 0x7ffff024U);
    for (int i = 0; i < iFrames; ++i)
        file.writeShort(
            static_cast<short>(juce::jlimit(-32767.F, 32767.F, buffer.getSample(0, i) * 32767.F)));
    const juce::File wav = tmp.folder.getChildFile("long-header.wav");
    ASSERT_TRUE(wav.replaceWithData(file.getData(), file.getDataSize()));
    const stOutcome sOut = analyse(wav.getFullPathName());
    // Only the samples the file holds are analysed.
    EXPECT_EQ(sOut.iLength, iFrames);
    expectAnalysed(sOut, 120.F, "data chunk larger than the file");
}

// Found by fuzzing: JUCE's WAV and AIFF readers decode through a 5760-byte block, so a frame wider
// than that (thousands of channels) makes them advance by zero frames and the first read never
// returns; an AIFF of 0-bit samples divides by its zero-byte frame; depths other than 8, 16, 24
// and 32 bits decode to nothing. The file sources refuse such files. The AIFFs are the fuzzer's
// inputs: a COMM chunk of size 0 whose fields still say 5121 channels of 16 bits, and a COMM
// chunk of 0-bit samples with no sound chunk.
TEST(FileCatalogue, SampleLayoutsTheReadersCannotDecodeAreRefused)
{
    TempFolder tmp;
    struct stCase
    {
        int iChannels;
        int iBits;
    };
    for (const stCase& sCase : {stCase{2881, 16}, stCase{32767, 16}, stCase{1921, 24}, stCase{2, 12}})
    {
        const juce::uint32 uBytes = 4U * static_cast<juce::uint32>(sCase.iChannels);
        juce::MemoryBlock bytes = rawWavHeader(sCase.iChannels, 44100, uBytes, uBytes + 36U, sCase.iBits);
        bytes.setSize(bytes.getSize() + uBytes, true);
        const juce::String sName =
            juce::String(sCase.iChannels) + " channels of " + juce::String(sCase.iBits);
        const juce::File wav = tmp.folder.getChildFile(sName + ".wav");
        ASSERT_TRUE(wav.replaceWithData(bytes.getData(), bytes.getSize()));
        expectRefusedWithReason(analyse(wav.getFullPathName()), sName);
    }
    for (const char* pcFile : {"aiff-5121-channels-comm-size-zero.aiff", "aiff-0-bits-no-sound-chunk.aiff"})
    {
        const juce::File aiff = juce::File(RYV_RELIABILITY_DATA_DIR).getChildFile(pcFile);
        ASSERT_TRUE(aiff.existsAsFile());
        expectRefusedWithReason(analyse(aiff.getFullPathName()), pcFile);
    }

    // The widest frame that still decodes: 2880 channels of 16 bits.
    constexpr int kFrames = 100;
    juce::MemoryBlock bytes = rawWavHeader(2880, 44100, kFrames * 5760U, kFrames * 5760U + 36U);
    bytes.setSize(bytes.getSize() + kFrames * 5760U, true);
    const juce::File widest = tmp.folder.getChildFile("2880.wav");
    ASSERT_TRUE(widest.replaceWithData(bytes.getData(), bytes.getSize()));
    const stOutcome sOut = analyse(widest.getFullPathName());
    EXPECT_TRUE(sOut.bOpened) << sOut.sOpenError;
    EXPECT_EQ(sOut.iLength, kFrames);
}

// Found by fuzzing: a FLAC file with a second STREAMINFO block claiming two channels over mono
// frames made JUCE's FLAC reader read a channel pointer libFLAC never set. FLAC files are read by
// our checked reader, which refuses a file whose metadata libFLAC cannot read (as here) and reads
// frames that disagree with the header as silence.
TEST(FileCatalogue, FlacWithDamagedMetadataIsRefused)
{
    const juce::File flac =
        juce::File(RYV_RELIABILITY_DATA_DIR).getChildFile("flac-second-streaminfo-block.flac");
    ASSERT_TRUE(flac.existsAsFile());
    expectRefusedWithReason(analyse(flac.getFullPathName()), "second STREAMINFO block");
}

TEST(FileCatalogue, ZeroChannelsAreRefused)
{
    TempFolder tmp;
    juce::MemoryBlock bytes = rawWavHeader(0, 44100, 4000, 4036);
    bytes.setSize(bytes.getSize() + 4000, true);
    const juce::File wav = tmp.folder.getChildFile("zero-channels.wav");
    ASSERT_TRUE(wav.replaceWithData(bytes.getData(), bytes.getSize()));
    expectRefusedWithReason(analyse(wav.getFullPathName()), "zero channels");
}

TEST(FileCatalogue, SampleFormatsAndChannelCountsGiveTheSameTempo)
{
    TempFolder tmp;
    struct stCase
    {
        const char* pcName;
        int iChannels;
        int iBits;
    };
    const stCase asCases[] = {
        {"8-bit.wav", 2, 8}, {"24-bit.wav", 2, 24}, {"float.wav", 2, 32}, {"32ch.wav", 32, 16}};
    for (const stCase& sCase : asCases)
    {
        const auto buffer = ryvtest::makeClickTrack(kRate, 120.0, kSongSeconds, sCase.iChannels);
        const juce::File file = writeWav(tmp, sCase.pcName, buffer, kRate, sCase.iBits);
        const stOutcome sOut = analyse(file.getFullPathName());
        EXPECT_EQ(sOut.iNumOfChannels, sCase.iChannels);
        expectAnalysed(sOut, 120.F, sCase.pcName);
    }
}

TEST(FileCatalogue, SampleRatesAtTheEdges)
{
    TempFolder tmp;
    // 8000 Hz is below what the engine accepts (above 11024 Hz): the engine's creation failure
    // is the message.
    const juce::File low =
        writeWav(tmp, "8k.wav", ryvtest::makeClickTrack(8000.0, 120.0, kSongSeconds, 1), 8000.0);
    const stOutcome sLow = analyse(low.getFullPathName());
    ASSERT_TRUE(sLow.bOpened);
    EXPECT_TRUE(sLow.sEngineText.contains("1000001")) << sLow.sEngineText;
    EXPECT_EQ(sLow.iNumOfBeats, 0);

    const juce::File high =
        writeWav(tmp, "384k.wav", ryvtest::makeClickTrack(384000.0, 120.0, kSongSeconds, 1), 384000.0);
    const stOutcome sHigh = analyse(high.getFullPathName());
    EXPECT_EQ(sHigh.dSampleRate, 384000.0);
    expectAnalysed(sHigh, 120.F, "384 kHz");
}

TEST(FileCatalogue, NonFiniteSamplesDoNotBreakTheAnalysis)
{
    TempFolder tmp;
    struct stCase
    {
        const char* pcName;
        float fValue;
    };
    const stCase asCases[] = {{"nan.wav", std::numeric_limits<float>::quiet_NaN()},
                              {"inf.wav", std::numeric_limits<float>::infinity()},
                              {"minus-inf.wav", -std::numeric_limits<float>::infinity()}};
    for (const stCase& sCase : asCases)
    {
        auto buffer = ryvtest::makeClickTrack(kRate, 120.0, kSongSeconds, 2);
        // A short run of bad samples every few seconds, in one channel.
        for (int i = 0; i < buffer.getNumSamples(); i += static_cast<int>(kRate * 3))
            for (int k = 0; k < 100 && i + k < buffer.getNumSamples(); ++k)
                buffer.setSample(0, i + k, sCase.fValue);
        const juce::File file = writeWav(tmp, sCase.pcName, buffer, kRate, 32);
        const stOutcome sOut = analyse(file.getFullPathName());
        SCOPED_TRACE(sCase.pcName);
        ASSERT_TRUE(sOut.bOpened);
        // Either a result with a finite tempo or the engine's message; never a non-number shown.
        EXPECT_TRUE(std::isfinite(sOut.fTempo));
        if (sOut.sEngineText.isEmpty())
        {
            EXPECT_GE(sOut.fTempo, 0.F);
        }
    }
}

TEST(FileCatalogue, ADirectoryNamedLikeAnAudioFileIsNotOpened)
{
    TempFolder tmp;
    const juce::File dir = tmp.folder.getChildFile("x.wav");
    ASSERT_TRUE(dir.createDirectory());
    const stOutcome sOut = analyse(dir.getFullPathName());
    // Not a file: nothing is opened (the source documents silence for a name of no existing file).
    EXPECT_FALSE(sOut.bOpened);
}

TEST(FileCatalogue, AnUnreadableFileIsRefusedWithAReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "read permissions do not apply to root";
    TempFolder tmp;
    const juce::File file = writeWav(tmp, "locked.wav", ryvtest::makeClickTrack(kRate, 120.0, 2.0));
    ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0), 0);
    expectRefusedWithReason(analyse(file.getFullPathName()), "no read permission");
}

TEST(FileCatalogue, NamesWithSpacesAndNonAsciiCharacters)
{
    TempFolder tmp;
    const auto buffer = ryvtest::makeClickTrack(kRate, 120.0, kSongSeconds, 1);
    for (const char* pcName : {"with spaces in name.wav",
                               "B\xc3\xa4r \xe2\x99\xab \xe6\x97\xa5\xe6\x9c\xac.wav", "  leading.aiff"})
    {
        const juce::String sName = juce::CharPointer_UTF8(pcName);
        juce::File file = tmp.folder.getChildFile(sName);
        if (sName.endsWithIgnoreCase(".aiff"))
        {
            juce::AiffAudioFormat aiff;
            ASSERT_TRUE(writeWith(aiff, file, buffer, kRate, 16));
        }
        else
            file = writeWav(tmp, sName, buffer);
        expectAnalysed(analyse(file.getFullPathName()), 120.F, sName);
    }
}
