// The audio thread and the message thread at once: parameter changes at full rate while the
// message thread drains their notifications, and the playback chain pulled while its parameters
// and its file position change. Run under ThreadSanitizer by scripts/tsan.sh.
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "ClickTrack.h"
#include "ControllableAudio/sources/GainAudioSource.h"
#include "ControllableLib/ControllableLib.h"
#include "MessageLoop.h"
#include "sonicCL/playback/BeatClicker.h"

using namespace kxoControllableAPI;

namespace
{
class TypeTimers : public ::testing::Test
{
protected:
    void SetUp() override { ParameterType::initTimersForAllTypes(); }
    void TearDown() override
    {
        ryvtest::pumpFor(30);
        ParameterType::stopTimersForAllTypes();
    }
};

class AsyncCounter : public ParameterChangeListener
{
public:
    void changeListenerCallback(ParameterPtr changed) override
    {
        ++calls;
        lastValue = changed->getValue()->getFloat();
    }
    int calls = 0; // message thread only
    double lastValue = 0;
};

int countOverrunLines(const std::string& sText)
{
    static const std::regex overrun("overrun in LockFreeParameterFifo, freespace is");
    return static_cast<int>(
        std::distance(std::sregex_iterator(sText.begin(), sText.end(), overrun), std::sregex_iterator()));
}
} // namespace

using ParameterRate = TypeTimers;

TEST_F(ParameterRate, AudioThreadChangesReachTheMessageThreadExceptDocumentedOverruns)
{
    constexpr int kNumOfParameters = 8;
    constexpr int kBlocks = 400;
    constexpr int kChangesPerBlock = 64; // every parameter changed eight times per block
    std::vector<juce::ReferenceCountedObjectPtr<ParameterDef>> vParameters;
    std::vector<std::unique_ptr<AsyncCounter>> vCounters;
    for (int p = 0; p < kNumOfParameters; ++p)
    {
        vParameters.push_back(ParameterType::FLOAT->createParameter("p" + juce::String(p)));
        vCounters.push_back(std::make_unique<AsyncCounter>());
        vParameters.back()->addChangeListener(vCounters.back().get(), false);
    }

    std::atomic<bool> bDone{false};
    testing::internal::CaptureStderr();
    std::thread audio(
        [&]
        {
            int iValue = 0;
            for (int b = 0; b < kBlocks; ++b)
            {
                for (int k = 0; k < kChangesPerBlock; ++k)
                    vParameters[static_cast<size_t>(k % kNumOfParameters)]->getValue()->setFloat(++iValue);
                std::this_thread::sleep_for(std::chrono::microseconds(250)); // a 512-sample block is 11 ms
            }
            bDone = true;
        });
    ryvtest::pumpUntil([&] { return bDone.load(); }, 30000);
    audio.join();
    const int iExpected = kBlocks * kChangesPerBlock;
    auto delivered = [&]
    {
        int iSum = 0;
        for (const auto& pCounter : vCounters)
            iSum += pCounter->calls;
        return iSum;
    };
    ryvtest::pumpUntil([&] { return delivered() >= iExpected; }, 3000);
    ryvtest::pumpFor(60);
    const int iOverruns = countOverrunLines(testing::internal::GetCapturedStderr());

    EXPECT_EQ(delivered() + iOverruns, iExpected) << "overruns: " << iOverruns;
    for (int p = 0; p < kNumOfParameters; ++p)
    {
        // The last change of each parameter carries the value the message thread ends with.
        EXPECT_EQ(vCounters[static_cast<size_t>(p)]->lastValue,
                  vParameters[static_cast<size_t>(p)]->getValue()->getFloat());
        vParameters[static_cast<size_t>(p)]->removeChangeListener(vCounters[static_cast<size_t>(p)].get(),
                                                                  false);
    }
}

using PlaybackThreads = TypeTimers;

TEST_F(PlaybackThreads, GainStagePulledWhileTheMessageThreadChangesTheGain)
{
    juce::ReferenceCountedObjectPtr<kxoControllableAudio::GainAudioSource> pGain(
        new kxoControllableAudio::GainAudioSource());
    pGain->prepareToPlay(512, 44100.0);
    std::atomic<bool> bStop{false};
    std::atomic<bool> bBadSample{false};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> block(2, 512);
            while (!bStop)
            {
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill(block.getWritePointer(c), 1.0f, 512);
                pGain->getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, 512));
                const auto range = block.findMinMax(0, 0, 512);
                if (!(range.getStart() >= 0.0f && range.getEnd() <= 4.0f))
                    bBadSample = true;
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        pGain->getGain()->getValue()->setFloat((i % 10) / 10.0);
        if (i % 100 == 0)
            ryvtest::pumpFor(1);
    }
    bStop = true;
    audio.join();
    pGain->releaseResources();
    EXPECT_FALSE(bBadSample);
}

TEST_F(PlaybackThreads, BeatClickerPulledWhileTheMessageThreadSeeksAndDrainsBeats)
{
    juce::TemporaryFile temp(".wav");
    constexpr double kRate = 44100.0;
    ASSERT_TRUE(ryvtest::writeAudioFile(temp.getFile(), ryvtest::makeClickTrack(kRate, 120.0, 3.0), kRate));
    juce::Array<stBeatInfo> beats;
    for (int b = 0; b < 12; ++b)
        beats.add(stBeatInfo{static_cast<int32_t>(b * kRate / 4), 120.f, 1.f});
    BeatClickerPtr pClicker(new BeatClicker(&beats, 8, 0));
    pClicker->getFileSource()->getFileName()->getValue()->setString(temp.getFile().getFullPathName());
    juce::PositionableAudioSource* pPlay = pClicker->getPositionableAudioSource();
    ASSERT_NE(pPlay, nullptr);
    pPlay->prepareToPlay(512, kRate);

    std::atomic<bool> bStop{false};
    std::atomic<int> iBlocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> block(2, 512);
            while (!bStop)
            {
                pPlay->getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, 512));
                ++iBlocks;
            }
        });
    for (int i = 0; i < 40; ++i)
    {
        // Seeks go through the parameter, as the transport does from the message thread.
        pClicker->getFileSource()->getNextReadPosition()->getValue()->setInt((i * 9973) % 100000);
        ryvtest::pumpFor(5);
    }
    bStop = true;
    audio.join();
    pPlay->releaseResources();
    ryvtest::pumpFor(30);
    EXPECT_GT(iBlocks.load(), 0);
    pClicker = nullptr;
}
