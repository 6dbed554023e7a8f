// The formats read through FFmpeg give what the WAV they were encoded from gives: the same
// length, the same sample 0 (encoder delay and padding removed), the same tempo and beats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioInput.h"
#include "ClickTrack.h"
#include "EncodedFiles.h"
#include "FfmpegAudioFormat.h"
#include "FfmpegAudioReader.h"
#include "FileAnalyser.h"

namespace
{
constexpr double kBpm = 120.0;
constexpr double kSongSeconds = 22.0; // just over the analyser's 20 s minimum
// The tracker rounds the tempo to its grid; a lossy copy must land on the same grid point.
constexpr float kTempoTolerance = 0.2F;
// A beat mark sits on the onset the tracker finds near it. The encoders smear each click's attack
// a little, which moves single marks by up to 4 ms either way (measured: 3.8 ms for MP3 at
// 22.05 kHz, 3.0 ms at 44.1 kHz), but on average the marks stay within 2 ms of the WAV's: a
// delay left in would shift them all alike by the encoder's 1000 to 2500 samples (20 to 50 ms).
constexpr double kWorstBeat = 0.0045;
constexpr double kMeanBeat = 0.002;
constexpr int kSearchedLag = 3000; // samples either way, more than any encoder's delay

struct stCase
{
    const char* pcKind; // encoder, see encoderCommand
    double dRate;
    int iChannels;
    const char* pcFormatName;
    double dDecodedRate; // Opus always decodes at 48 kHz
};

const stCase kCases[] = {
    {"mp3", 44100.0, 2, "MP3 in MPEG audio file", 44100.0},
    {"mp3", 22050.0, 1, "MP3 in MPEG audio file", 22050.0},
    {"mp3", 48000.0, 2, "MP3 in MPEG audio file", 48000.0},
    {"m4a", 44100.0, 2, "AAC in MP4/M4A file", 44100.0},
    {"m4a", 22050.0, 1, "AAC in MP4/M4A file", 22050.0},
    {"m4a", 48000.0, 6, "AAC in MP4/M4A file", 48000.0},
    {"opus", 48000.0, 2, "Opus in Ogg file", 48000.0},
    {"opus", 48000.0, 6, "Opus in Ogg file", 48000.0},
};

std::string caseName(const stCase& c)
{
    return std::string(c.pcKind) + ", " + std::to_string(c.iChannels) + " ch, " +
           std::to_string(int(c.dRate)) + " Hz";
}

std::vector<float> firstChannel(juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> buffer(int(reader.numChannels), int(reader.lengthInSamples));
    EXPECT_TRUE(reader.read(&buffer, 0, buffer.getNumSamples(), 0, true, true));
    return std::vector<float>(buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples());
}

/** The shift of @p decoded against @p original (positive: decoded is late) that matches best. */
int bestLag(const std::vector<float>& original, const std::vector<float>& decoded, double dRate)
{
    // One second of clicks holds two sharp attacks: enough for a single clear peak.
    const int iFrom = int(dRate), iTo = int(2 * dRate);
    int iBest = 0;
    double dBest = -1e30;
    for (int iLag = -kSearchedLag; iLag <= kSearchedLag; ++iLag)
    {
        double dSum = 0.0;
        for (int i = iFrom; i < iTo; ++i)
            dSum += double(original[size_t(i)]) * double(decoded[size_t(i + iLag)]);
        if (dSum > dBest)
        {
            dBest = dSum;
            iBest = iLag;
        }
    }
    return iBest;
}

/** Each mark of @p a with the mark of @p b nearest to it, when that is within a tenth of a beat
    and no nearer to another mark of @p a. */
std::vector<std::pair<double, double>> pairBeats(const std::vector<double>& a, const std::vector<double>& b)
{
    constexpr double kSamePlace = 0.05; // seconds: a tenth of a beat at 120 BPM
    std::vector<std::pair<double, double>> pairs;
    for (const double dA : a)
    {
        const auto it = std::min_element(
            b.begin(), b.end(), [&](double x, double y) { return std::abs(x - dA) < std::abs(y - dA); });
        if (it != b.end() && std::abs(*it - dA) < kSamePlace)
            pairs.emplace_back(dA, *it);
    }
    return pairs;
}

class EncodedPiece : public ::testing::TestWithParam<stCase>
{
protected:
    juce::TemporaryFile m_wav{".wav"};
    juce::TemporaryFile m_encoded{juce::String(".") + GetParam().pcKind};
};

TEST_P(EncodedPiece, DecodesToTheSameSamplesBeatsAndTempoAsItsWav)
{
    const auto& c = GetParam();
    SCOPED_TRACE(caseName(c));
    ASSERT_TRUE(ryvtest::writeWav16(
        m_wav.getFile(), ryvtest::makeClickTrack(c.dRate, kBpm, kSongSeconds, c.iChannels), c.dRate));
    ASSERT_TRUE(ryvtest::encode(ryvtest::encoderCommand(c.pcKind, m_wav.getFile(), m_encoded.getFile()),
                                m_encoded.getFile()))
        << "is " << c.pcKind << " installed (scripts/install-deps.sh)?";

    ryvbeat::OpenedAudio wav, encoded;
    std::string error;
    ASSERT_TRUE(ryvbeat::openAudioInput(m_wav.getFile().getFullPathName().toStdString(), wav, error))
        << error;
    ASSERT_TRUE(ryvbeat::openAudioInput(m_encoded.getFile().getFullPathName().toStdString(), encoded, error))
        << error;
    EXPECT_EQ(encoded.reader->getFormatName().toStdString(), c.pcFormatName);
    EXPECT_EQ(encoded.reader->sampleRate, c.dDecodedRate);
    EXPECT_EQ(int(encoded.reader->numChannels), c.iChannels);
    EXPECT_TRUE(encoded.warnings.empty());
    if (c.dDecodedRate == c.dRate)
    {
        EXPECT_EQ(encoded.reader->lengthInSamples, wav.reader->lengthInSamples);
        EXPECT_EQ(bestLag(firstChannel(*wav.reader), firstChannel(*encoded.reader), c.dRate), 0);
    }

    ryvbeat::FileAnalyser analyser{ryvbeat::AnalysisOptions{}};
    const auto fromWav = analyser.analyse(m_wav.getFile().getFullPathName().toStdString());
    const auto fromEncoded = analyser.analyse(m_encoded.getFile().getFullPathName().toStdString());
    ASSERT_EQ(fromEncoded.error, "");
    EXPECT_NEAR(fromEncoded.tempo, fromWav.tempo, kTempoTolerance);
    EXPECT_NEAR(fromEncoded.tempo, kBpm, 1.0);
    const auto wavTimes = fromWav.beatTimes();
    const auto encodedTimes = fromEncoded.beatTimes();
    ASSERT_FALSE(wavTimes.empty());
    const auto pairs = pairBeats(wavTimes, encodedTimes);
    // The tracker may add or drop one mark where the music starts or stops.
    EXPECT_LE(wavTimes.size() - pairs.size(), 1U);
    EXPECT_LE(encodedTimes.size() - pairs.size(), 1U);
    double dSum = 0.0, dWorst = 0.0;
    for (const auto& [dWav, dEncoded] : pairs)
    {
        dSum += std::abs(dEncoded - dWav);
        dWorst = std::max(dWorst, std::abs(dEncoded - dWav));
    }
    const double dMean = dSum / double(pairs.size());
    EXPECT_LE(dWorst, kWorstBeat);
    EXPECT_LE(dMean, kMeanBeat);
    std::printf("[ beats    ] %-22s %zu of %zu/%zu marks paired, mean |offset| %.2f ms, worst %.2f ms\n",
                caseName(c).c_str(), pairs.size(), wavTimes.size(), encodedTimes.size(), dMean * 1000.0,
                dWorst * 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodedPiece, ::testing::ValuesIn(kCases));

class ShortMp3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            ryvtest::writeWav16(m_wav.getFile(), ryvtest::makeClickTrack(44100.0, kBpm, 4.0), 44100.0));
        ASSERT_TRUE(ryvtest::encode(ryvtest::encoderCommand("mp3", m_wav.getFile(), m_mp3.getFile()),
                                    m_mp3.getFile()));
        std::string why;
        m_reader = ryvdecode::openWithFfmpeg(m_mp3.getFile(), why);
        ASSERT_NE(m_reader, nullptr) << why;
    }

    std::vector<float> read(juce::int64 iStart, int iLength)
    {
        juce::AudioBuffer<float> buffer(2, iLength);
        EXPECT_TRUE(m_reader->read(&buffer, 0, iLength, iStart, true, true));
        return std::vector<float>(buffer.getReadPointer(1), buffer.getReadPointer(1) + iLength);
    }

    juce::TemporaryFile m_wav{".wav"};
    juce::TemporaryFile m_mp3{".mp3"};
    std::unique_ptr<juce::AudioFormatReader> m_reader;
};

TEST_F(ShortMp3, ReadsTheSameSamplesInAnyOrderAndBlockSize)
{
    const int iLength = int(m_reader->lengthInSamples);
    const auto whole = read(0, iLength);
    for (const int iBlock : {1, 441, 4096, 65536})
    {
        std::vector<float> pieces;
        for (int iPos = 0; iPos < iLength; iPos += iBlock)
        {
            const auto piece = read(iPos, std::min(iBlock, iLength - iPos));
            pieces.insert(pieces.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(pieces, whole) << "blocks of " << iBlock;
    }
    // Backward, then forward past a gap.
    const auto late = read(100000, 5000);
    const auto early = read(3000, 5000);
    const auto later = read(150000, 5000);
    EXPECT_TRUE(std::equal(late.begin(), late.end(), whole.begin() + 100000));
    EXPECT_TRUE(std::equal(early.begin(), early.end(), whole.begin() + 3000));
    EXPECT_TRUE(std::equal(later.begin(), later.end(), whole.begin() + 150000));
}

TEST_F(ShortMp3, ReadsSilenceOutsideTheAudio)
{
    const auto before = read(-100, 100);
    const auto after = read(m_reader->lengthInSamples, 1000);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](float f) { return f == 0.F; }));
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float f) { return f == 0.F; }));
    const auto* pDecoded = dynamic_cast<const ryvdecode::FfmpegAudioReader*>(m_reader.get());
    ASSERT_NE(pDecoded, nullptr);
    EXPECT_FALSE(pDecoded->decodeWarning().has_value());
}

TEST_F(ShortMp3, LeavesTheCheckedFormatsToTheirReaders)
{
    std::string why = "unchanged";
    EXPECT_EQ(ryvdecode::openWithFfmpeg(m_wav.getFile(), why), nullptr);
    EXPECT_EQ(why, "");
}

TEST(FfmpegAudioFormat, RefusesBytesThatAreNoAudio)
{
    for (const char* pcBytes : {"", "hello, this is text and no audio at all\n", "ID3"})
    {
        std::string why = "unchanged";
        auto reader = ryvdecode::FfmpegAudioReader::open(
            new juce::MemoryInputStream(pcBytes, std::strlen(pcBytes), false), true, why);
        EXPECT_EQ(reader, nullptr) << pcBytes;
        EXPECT_EQ(why, "") << pcBytes;
    }
    ryvdecode::FfmpegAudioFormat format;
    juce::MemoryInputStream stream("not audio", 9, false);
    EXPECT_EQ(format.createReaderFor(&stream, false), nullptr);
}
} // namespace
