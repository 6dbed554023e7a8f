#pragma once
// What both plug-ins share: the host's blocks, whatever their size, step and
// channel count, go to the engine driver in the analyser's 512-sample blocks,
// so a plug-in finds the same marks as `ryvbeat analyze` on the same samples.
// Parameters: the engine version, the beat list and the tempo range hint,
// clamped to their range.
#include <memory>
#include <string>
#include <vector>

#include <vamp-sdk/Plugin.h>

#include "EngineDriver/EngineDriver.h"

class CEnginePlugin : public Vamp::Plugin
{
public:
    explicit CEnginePlugin(float fInputSampleRate);

    InputDomain getInputDomain() const override { return TimeDomain; }
    size_t getPreferredBlockSize() const override { return kEngineBlock; }
    size_t getPreferredStepSize() const override { return kEngineBlock; }
    size_t getMinChannelCount() const override { return 1; }
    size_t getMaxChannelCount() const override { return kMaxChannels; }

    std::string getMaker() const override { return "ryvBEAT"; }
    int getPluginVersion() const override { return 1; }
    std::string getCopyright() const override { return "ryvBEAT"; }

    ParameterList getParameterDescriptors() const override;
    float getParameter(std::string identifier) const override;
    void setParameter(std::string identifier, float fValue) override;

    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override;
    void reset() override;
    FeatureSet process(const float* const* inputBuffers, Vamp::RealTime timestamp) override;

    /** The analyser's block: the engine sees the same block boundaries. */
    static constexpr int kEngineBlock = 512;
    static constexpr size_t kMaxChannels = 64;

protected:
    /** Engine and beat list: what every plug-in offers. */
    static ParameterList choiceParameters();
    /** Minimum and maximum tempo: the tracker's range hint (no effect on onsets). */
    static ParameterList tempoRangeParameters();
    /** Feeds what is still buffered; the driver then holds the whole first pass. */
    void feedRest() noexcept;
    stEngineSettings settings() const;
    /** Mark position (samples at the engine's rate) as a host time stamp. */
    Vamp::RealTime timeOf(int iPosition) const;

    CEngineDriver m_driver;
    bool m_bStarted = false;

private:
    bool start();
    void feedBuffered() noexcept;

    int m_iEngine = 0;   // 0: version 3, 1: version 0, 2: version 4
    int m_iBeatList = 0; // 0: tracked, 1: straight
    // The whole 30-300 range (the defaults) means no hint.
    float m_fMinBpm = CEngineDriver::kMinHintBpm;
    float m_fMaxBpm = CEngineDriver::kMaxHintBpm;
    int m_iEngineRate = 0;
    size_t m_iChannels = 0;
    size_t m_iStep = 0;
    // One engine block per channel, filled from the host's blocks.
    std::vector<std::vector<float>> m_buffers;
    std::vector<float*> m_channelPointers;
    int m_iBuffered = 0;
};
