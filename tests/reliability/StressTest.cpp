// Long-running stress cases, kept out of the regular suite (label "stress", built only with
// RYV_STRESS_TESTS=ON): a two-hour file analysed with bounded memory, and a batch of 500 short
// files analysed one after the other without failures or growing memory.
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "ChainAnalysis.h"
#include "ClickTrack.h"

namespace
{
const auto* const gpTimers = ::testing::AddGlobalTestEnvironment(new reltest::ParameterTimers);

// Mono at 22.05 kHz keeps the two-hour file at 318 MB on disk.
constexpr double kRate = 22050.0;

long peakResidentKiB()
{
    struct rusage sUsage
    {
    };
    getrusage(RUSAGE_SELF, &sUsage);
    return sUsage.ru_maxrss;
}

// Writes iSeconds of a looped 30 s click track as 16-bit mono WAV without holding it in memory.
juce::File writeLongWav(const reltest::TempFolder& tmp, const juce::String& sName, int iSeconds)
{
    const auto loop = ryvtest::makeClickTrack(kRate, 120.0, 30.0, 1);
    const juce::File file = tmp.folder.getChildFile(sName);
    juce::WavAudioFormat wav;
    auto pStream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> pWriter(wav.createWriterFor(pStream.get(), kRate, 1, 16, {}, 0));
    EXPECT_NE(pWriter, nullptr);
    pStream.release();
    for (int iDone = 0; iDone < iSeconds; iDone += 30)
        EXPECT_TRUE(pWriter->writeFromAudioSampleBuffer(
            loop, 0, static_cast<int>(kRate * std::min(30, iSeconds - iDone))));
    return file;
}
} // namespace

TEST(Stress, TwoHourFileIsAnalysedWithBoundedMemory)
{
    reltest::TempFolder tmp;
    const juce::File shortFile = writeLongWav(tmp, "ten-minutes.wav", 10 * 60);
    const reltest::stOutcome sShort = reltest::analyse(shortFile.getFullPathName());
    const long iPeakAfterShort = peakResidentKiB();

    const juce::File longFile = writeLongWav(tmp, "two-hours.wav", 2 * 60 * 60);
    const double dStart = juce::Time::getMillisecondCounterHiRes();
    const reltest::stOutcome sLong = reltest::analyse(longFile.getFullPathName());
    const double dSeconds = (juce::Time::getMillisecondCounterHiRes() - dStart) / 1000.0;
    const long iPeakAfterLong = peakResidentKiB();

    std::printf("10 min: peak %ld KiB; 2 h: peak %ld KiB, %.1f s, %d beats, %.1f BPM\n", iPeakAfterShort,
                iPeakAfterLong, dSeconds, sLong.iNumOfBeats, static_cast<double>(sLong.fTempo));
    EXPECT_EQ(sShort.sEngineText, "");
    EXPECT_EQ(sLong.sEngineText, "");
    EXPECT_NEAR(sLong.fTempo, 120.F, 3.F);
    // Beats all the way through: two marks per beat at 120 BPM would be 28800; at least most.
    EXPECT_GT(sLong.iNumOfBeats, 2 * 60 * 60);
    // Twelve times the audio must not need more than a little more memory (marks: 16 bytes each,
    // some 60000 of them); the two-hour file itself is 318 MB.
    constexpr long kAllowanceKiB = 64 * 1024;
    EXPECT_LT(iPeakAfterLong, iPeakAfterShort + kAllowanceKiB);
}

TEST(Stress, BatchOfFiveHundredShortFiles)
{
    reltest::TempFolder tmp;
    constexpr int kFiles = 500;
    std::vector<juce::File> vFiles;
    for (int i = 0; i < 10; ++i) // ten different tempi, fifty copies each under distinct names
    {
        const auto buffer = ryvtest::makeClickTrack(kRate, 90.0 + 6.0 * i, 21.0, 1);
        const juce::File first = tmp.folder.getChildFile("song" + juce::String(i) + "-0.wav");
        EXPECT_TRUE(ryvtest::writeAudioFile(first, buffer, kRate));
        vFiles.push_back(first);
        for (int k = 1; k < kFiles / 10; ++k)
        {
            const juce::File copy =
                tmp.folder.getChildFile("song" + juce::String(i) + "-" + juce::String(k) + ".wav");
            EXPECT_TRUE(first.copyFileTo(copy));
            vFiles.push_back(copy);
        }
    }
    std::vector<reltest::stOutcome> vFirst(10);
    int iFailures = 0;
    long iPeakAfterFirstHundred = 0;
    const double dStart = juce::Time::getMillisecondCounterHiRes();
    for (size_t n = 0; n < vFiles.size(); ++n)
    {
        const reltest::stOutcome sOut = reltest::analyse(vFiles[n].getFullPathName());
        const size_t iSong = n / (kFiles / 10);
        if (n % (kFiles / 10) == 0)
            vFirst[iSong] = sOut;
        // The same content always gives the same beats.
        if (!sOut.sEngineText.isEmpty() || sOut.iNumOfBeats == 0 ||
            sOut.aiBeatPositions != vFirst[iSong].aiBeatPositions)
            ++iFailures;
        if (n == 99)
            iPeakAfterFirstHundred = peakResidentKiB();
    }
    const double dSeconds = (juce::Time::getMillisecondCounterHiRes() - dStart) / 1000.0;
    std::printf("500 files in %.1f s; peak after 100: %ld KiB, after 500: %ld KiB\n", dSeconds,
                iPeakAfterFirstHundred, peakResidentKiB());
    EXPECT_EQ(iFailures, 0);
    constexpr long kLeakAllowanceKiB = 16 * 1024; // allocator slack, not a per-file leak
    EXPECT_LT(peakResidentKiB(), iPeakAfterFirstHundred + kLeakAllowanceKiB);
}
