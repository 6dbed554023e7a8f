// Gain ramps across blocks, the clip watch, balance and mute.
#include "AudioTestSupport.h"

#include "ControllableAudio/sources/BalanceAudioSource.h"
#include "ControllableAudio/sources/GainAudioSource.h"
#include "ControllableAudio/sources/MuteAudioSource.h"

using namespace kxoControllableAudio;

namespace
{
// applyGainRamp adds (end - start) / n per sample in float arithmetic: up to a
// few dozen rounding steps of 6e-8 each.
constexpr float kRampTolerance = 1.0e-5f;

// Each stage is run by hand on constant blocks, so every output sample is the input times the gain
// the stage applied at that sample.
class GainBalanceMuteTest : public audiotest::ChainTest
{
protected:
    /** A block of @p numChannels x @p numSamples filled with @p value. */
    static juce::AudioBuffer<float> constantBlock(int numChannels, int numSamples, float value)
    {
        juce::AudioBuffer<float> block(numChannels, numSamples);
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill(block.getWritePointer(c), value, numSamples);
        return block;
    }

    static void process(juce::AudioSource& stage, juce::AudioBuffer<float>& block)
    {
        stage.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, block.getNumSamples()));
    }

    /** The gain a ramp from @p from to @p to over @p n samples gives sample i. */
    static float rampAt(float from, float to, int n, int i)
    {
        // Linear interpolation like the stage's own ramp: rampAt(1, 0.5, 50, 25) is 0.75.
        return from + (to - from) / (float)n * (float)i;
    }
};

TEST_F(GainBalanceMuteTest, GainRampsOverFiftySamplesAcrossBlocksOf32)
{
    juce::ReferenceCountedObjectPtr<GainAudioSource> gain(new GainAudioSource());
    ASSERT_EQ(gain->getParameter("gainRamp")->getValue()->getInt(), 50);
    gain->getGain()->getValue()->setFloat(0.5);

    auto first = constantBlock(2, 32, 1.0f);
    // The default ramp is 50 samples, so the first 32 go from 1.0 to 1.0 - 0.5 * 32 / 50 = 0.68, a
    // step of -0.01 per sample.
    process(*gain, first);
    auto second = constantBlock(2, 32, 1.0f);
    // The ramp carries over: its last 18 samples go from 0.68 to 0.5, then the gain holds at 0.5
    // for the rest of the block.
    process(*gain, second);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 32; ++i)
            ASSERT_NEAR(first.getSample(c, i), rampAt(1.0f, 0.68f, 32, i), kRampTolerance) << i;
        for (int i = 0; i < 18; ++i)
            ASSERT_NEAR(second.getSample(c, i), rampAt(0.68f, 0.5f, 18, i), kRampTolerance) << i;
        for (int i = 18; i < 32; ++i)
            ASSERT_EQ(second.getSample(c, i), 0.5f) << i;
    }
}

TEST_F(GainBalanceMuteTest, GainRampZeroAppliesAtOnceAndLaterRampsStartFromThere)
{
    juce::ReferenceCountedObjectPtr<GainAudioSource> gain(new GainAudioSource());
    // A ramp of 0 applies the new gain to the whole block at once.
    gain->getParameter("gainRamp")->getValue()->setInt(0);
    gain->getGain()->getValue()->setFloat(0.25);
    auto block = constantBlock(1, 16, 1.0f);
    process(*gain, block);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(block.getSample(0, i), 0.25f);

    gain->getParameter("gainRamp")->getValue()->setInt(16);
    // The next 16-sample ramp starts from the current 0.25, so sample 15 reaches 0.25 + 0.5 * 15 /
    // 16 = 0.71875.
    gain->getGain()->getValue()->setFloat(0.75);
    block = constantBlock(1, 16, 1.0f);
    process(*gain, block);
    EXPECT_EQ(block.getSample(0, 0), 0.25f); // no jump back to the initial 1.0
    EXPECT_NEAR(block.getSample(0, 15), rampAt(0.25f, 0.75f, 16, 15), kRampTolerance);
}

TEST_F(GainBalanceMuteTest, GainIsClampedAndHasADecibelView)
{
    juce::ReferenceCountedObjectPtr<GainAudioSource> gain(new GainAudioSource());
    auto* gainDb = gain->getParameter("gainDb");
    ASSERT_NE(gainDb, nullptr);
    EXPECT_TRUE(gainDb->isTransient());
    // -6 dB on the decibel view sets the linear gain to 10^(-6/20), about 0.501.
    gainDb->getValue()->setFloat(-6.0);
    EXPECT_NEAR(gain->getGain()->getValue()->getFloat(), std::pow(10.0, -6.0 / 20.0), 1.0e-9);
    gain->getGain()->getValue()->setFloat(1.0);
    EXPECT_EQ(gainDb->getValue()->getString(), "0.0dB");
    gain->getGain()->getValue()->setFloat(3.0);
    // 3.0 is clamped to at most 2.0, whose decibel value 20 log10 2 is about 6.02, hence the 0.03
    // tolerance.
    EXPECT_LE(gain->getGain()->getValue()->getFloat(), 2.0);
    EXPECT_NEAR(gainDb->getValue()->getFloat(), 6.0, 0.03);
}

TEST_F(GainBalanceMuteTest, ClippingTurnsOnAndOffAfterTheReleaseCount)
{
    juce::ReferenceCountedObjectPtr<GainAudioSource> gain(new GainAudioSource());
    gain->getParameter("detectClipping")->getValue()->setBool(true);
    gain->getParameter("clipReleaseSamples")->getValue()->setInt(1000);
    auto* clipping = gain->getParameter("clipping");

    struct Counter : kxoControllableAPI::ParameterChangeListener
    {
        void changeListenerCallback(kxoControllableAPI::ParameterPtr) override { ++calls; }
        int calls = 0;
    } listener;
    clipping->addChangeListener(&listener, true);

    // A 1.5 sample exceeds full scale, so clipping turns on in the first block and notifies once.
    auto loud = constantBlock(2, 512, 1.5f);
    process(*gain, loud);
    EXPECT_TRUE(clipping->getValue()->getBool());
    EXPECT_EQ(listener.calls, 1);
    loud = constantBlock(2, 512, 1.5f);
    process(*gain, loud); // still clipping: the hold is not extended
    EXPECT_TRUE(clipping->getValue()->getBool());
    auto quiet = constantBlock(2, 512, 0.1f);
    // The hold starts with the first loud block and is not renewed, so the 1000 release samples
    // have passed by the end of this third block, 1536 samples in; had the second block renewed
    // it, clipping would still be on.
    process(*gain, quiet);
    EXPECT_FALSE(clipping->getValue()->getBool());
    EXPECT_EQ(listener.calls, 2);
    // The listener lives on the stack, so it is removed before the test ends.
    clipping->removeChangeListener(&listener, true);
}

TEST_F(GainBalanceMuteTest, BalanceHalvesOnlyTheAttenuatedSide)
{
    struct Case
    {
        double balance;
        float left, right;
    };
    // A positive balance lowers the left channel by its amount (0.5 gives 0.5), a negative one
    // lowers the right (-0.25 gives 0.75); the other side stays at 1.0.
    for (const auto& c : {Case{0.5, 0.5f, 1.0f}, Case{-0.25, 1.0f, 0.75f}, Case{0.0, 1.0f, 1.0f}})
    {
        SCOPED_TRACE(c.balance);
        juce::ReferenceCountedObjectPtr<BalanceAudioSource> balance(new BalanceAudioSource());
        // A zero ramp makes the balance gains apply from the first sample, so the block can be
        // compared exactly.
        balance->getParameter("balanceRamp")->getValue()->setInt(0);
        balance->getParameter("balance")->getValue()->setFloat(c.balance);
        auto block = constantBlock(2, 64, 1.0f);
        process(*balance, block);
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_EQ(block.getSample(0, i), c.left);
            ASSERT_EQ(block.getSample(1, i), c.right);
        }
    }
}

TEST_F(GainBalanceMuteTest, BalanceRampsTowardsTheNewGain)
{
    juce::ReferenceCountedObjectPtr<BalanceAudioSource> balance(new BalanceAudioSource());
    ASSERT_EQ(balance->getParameter("balanceRamp")->getValue()->getInt(), 50);
    balance->getParameter("balance")->getValue()->setFloat(0.5);
    auto block = constantBlock(2, 100, 1.0f);
    process(*balance, block);
    // With the default 50-sample ramp the left gain moves from 1.0 to 0.5, passing 0.75 at sample
    // 25 and holding 0.5 after sample 50; the right side never changes.
    EXPECT_EQ(block.getSample(0, 0), 1.0f);
    EXPECT_NEAR(block.getSample(0, 25), rampAt(1.0f, 0.5f, 50, 25), kRampTolerance);
    EXPECT_EQ(block.getSample(0, 99), 0.5f);
    EXPECT_EQ(block.getSample(1, 25), 1.0f);
}

TEST_F(GainBalanceMuteTest, MuteSilencesRegardlessOfTheInput)
{
    juce::ReferenceCountedObjectPtr<MuteAudioSource> mute(new MuteAudioSource());
    auto block = constantBlock(2, 64, 0.9f);
    process(*mute, block);
    // Unmuted by default, the block passes through untouched.
    EXPECT_EQ(block.getSample(1, 10), 0.9f);
    mute->getParameter("mute")->getValue()->setBool(true);
    // Muting zeroes the same block in place.
    process(*mute, block);
    EXPECT_EQ(block.getMagnitude(0, 64), 0.0f);
}
} // namespace
