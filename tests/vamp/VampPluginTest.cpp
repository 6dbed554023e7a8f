// ryvbeat-vamp.so as a Vamp host sees it: found on the Vamp path, described,
// fed in the host's blocks, and giving the analyser's beats.
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <vamp-hostsdk/PluginLoader.h>

#include "ClickTrack.h"
#include "ProgramRunner.h"

namespace
{
using Vamp::Plugin;
using Vamp::HostExt::PluginLoader;

// Keys in the Vamp form "library:plugin", as the loader lists them.
constexpr const char* kBeatsKey = "ryvbeat-vamp:beats";
constexpr const char* kOnsetsKey = "ryvbeat-vamp:onsets";

// The function-local static runs setenv only on the first call, before the loader's instance is
// first fetched, so every later call sees the same path.
PluginLoader& loader()
{
    // The folder of the built library is the whole Vamp path, so the test sees
    // this build and nothing installed.
    static const bool bPathSet = ::setenv("VAMP_PATH", RYV_VAMP_DIR, 1) == 0;
    EXPECT_TRUE(bPathSet);
    return *PluginLoader::getInstance();
}

std::unique_ptr<Plugin> load(const char* pcKey, float fRate)
{
    // Adapter flags 0 ask for no input-domain or channel adapters, so the test sees the plugin's
    // own behaviour. A missing key gives null, and the caller owns the plugin.
    return std::unique_ptr<Plugin>(loader().loadPlugin(pcKey, fRate, 0));
}

// Sample counts a host hands over: each process call gets block samples, and successive calls
// start step samples apart.
struct HostBlocks
{
    size_t block = 512;
    size_t step = 512;
};

// initialised stays false when loading or initialising fails. outputs is indexed by output number,
// with one feature list per output.
struct HostRun
{
    bool initialised = false;
    std::vector<Plugin::FeatureList> outputs;
};

/** What a host does: initialise, hand over blocks of @p blocks.block samples
    every @p blocks.step samples (the last ones padded with zeros) until the
    steps have covered the signal, then collect the remaining features. */
HostRun runPlugin(const char* pcKey, const juce::AudioBuffer<float>& audio, float fRate,
                  HostBlocks blocks = {}, const std::map<std::string, float>& params = {})
{
    HostRun run;
    auto plugin = load(pcKey, fRate);
    if (!plugin)
        return run;
    // Parameters are set before initialise, as a host sets them.
    for (const auto& [id, value] : params)
        plugin->setParameter(id, value);
    const size_t iChannels = size_t(audio.getNumChannels());
    run.initialised = plugin->initialise(iChannels, blocks.step, blocks.block);
    if (!run.initialised)
        return run;
    // Sized by the descriptor count so collect can index by output number. A plugin reporting an
    // output number beyond that would index past the end.
    run.outputs.resize(plugin->getOutputDescriptors().size());
    const auto collect = [&run](const Plugin::FeatureSet& set)
    {
        // A FeatureSet maps output numbers to lists. Features are appended in arrival order: each
        // block's first, then the remaining ones.
        for (const auto& [output, list] : set)
            run.outputs[size_t(output)].insert(run.outputs[size_t(output)].end(), list.begin(), list.end());
    };
    std::vector<std::vector<float>> buffers(iChannels, std::vector<float>(blocks.block));
    std::vector<const float*> pointers(iChannels);
    const int iLength = audio.getNumSamples();
    // Blocks start at 0, step, 2·step and so on while the start is inside the signal. For example,
    // with 1000 samples and 512/512, blocks start at 0 and 512, and the second copies 488 samples
    // followed by 24 zeros.
    for (int iStart = 0; iStart < iLength; iStart += int(blocks.step))
    {
        for (size_t c = 0; c < iChannels; ++c)
        {
            // Zeroing first makes the tail of the last block silence rather than samples left from
            // the previous block.
            std::fill(buffers[c].begin(), buffers[c].end(), 0.f);
            const int iCount = std::min(int(blocks.block), iLength - iStart);
            std::copy_n(audio.getReadPointer(int(c), iStart), iCount, buffers[c].begin());
            pointers[c] = buffers[c].data();
        }
        // The timestamp is the block's first frame at the integer sample rate.
        collect(plugin->process(pointers.data(), Vamp::RealTime::frame2RealTime(iStart, unsigned(fRate))));
    }
    // Features the plugin holds back until the signal ends arrive only here.
    collect(plugin->getRemainingFeatures());
    return run;
}

long frameOf(const Plugin::Feature& f, float fRate)
{
    // Turns a feature's timestamp back into a sample frame at the rounded rate, for comparison
    // with the analyser's sample positions.
    return Vamp::RealTime::realTime2Frame(f.timestamp, unsigned(std::lround(fRate)));
}

/** A click track written as the analyser reads it, and the samples it reads. */
struct TestFile
{
    juce::File file;
    juce::AudioBuffer<float> samples;
};

class VampPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh folder under the system temp directory for each test. TearDown removes it with
        // everything written there.
        m_dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                    .getNonexistentChildFile("ryvbeat-vamp-test", "");
        ASSERT_TRUE(m_dir.createDirectory());
    }
    void TearDown() override { m_dir.deleteRecursively(); }

    // Writes a click track and reads it back through JUCE's WAV reader. The plugin is then fed the
    // samples as stored in the file the analyser opens, not the buffer that was written.
    TestFile clickFile(double dRate, int iChannels, double dBpm = 120.0, double dSeconds = 24.0)
    {
        TestFile t;
        t.file = m_dir.getNonexistentChildFile("clicks", ".wav");
        EXPECT_TRUE(ryvtest::writeAudioFile(t.file, ryvtest::makeClickTrack(dRate, dBpm, dSeconds, iChannels),
                                            dRate));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(new juce::FileInputStream(t.file), true));
        EXPECT_NE(reader, nullptr);
        if (reader)
        {
            t.samples.setSize(int(reader->numChannels), int(reader->lengthInSamples));
            reader->read(&t.samples, 0, int(reader->lengthInSamples), 0, true, true);
        }
        return t;
    }

    juce::File m_dir;
};

/** One mark of `ryvbeat analyze --format json`. */
struct JsonMark
{
    long position = 0;
    bool onBeat = false;
    std::string beatInBar;
};

std::vector<JsonMark> analyserMarks(const std::vector<std::string>& args, const juce::File& dir)
{
    const auto run = ryvtest::runRyvbeat(args, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<JsonMark> marks;
    // The pattern depends on the order position, then on_beat, then beat_in_bar within a mark, and
    // on the ": " spacing. A null beat_in_bar becomes an empty text.
    const std::regex mark("\"position\": (\\d+)[^}]*\"on_beat\": (true|false), \"beat_in_bar\": (null|\\d+)");
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), mark), end; it != end; ++it)
        marks.push_back({std::stol((*it)[1]), (*it)[2] == "true", (*it)[3] == "null" ? "" : (*it)[3].str()});
    return marks;
}

TEST_F(VampPlugin, ListsBothPluginsWithTheirOutputsAndParameters)
{
    const auto keys = loader().listPlugins();
    EXPECT_NE(std::find(keys.begin(), keys.end(), kBeatsKey), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), kOnsetsKey), keys.end());

    auto beats = load(kBeatsKey, 44100.f);
    ASSERT_NE(beats, nullptr);
    EXPECT_EQ(beats->getIdentifier(), "beats");
    EXPECT_EQ(beats->getInputDomain(), Plugin::TimeDomain);
    EXPECT_EQ(beats->getMinChannelCount(), 1u);
    // At least six channels, so 5.1 input is taken without an adapter.
    EXPECT_GE(beats->getMaxChannelCount(), 6u);
    const std::vector<std::string> expected = {"beats",      "bars",  "marks",
                                               "localtempo", "tempo", "timesignature"};
    const auto outputs = beats->getOutputDescriptors();
    ASSERT_EQ(outputs.size(), expected.size());
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        EXPECT_EQ(outputs[i].identifier, expected[i]);
        // VariableSampleRate means each feature carries its own timestamp, which is what frameOf
        // reads.
        EXPECT_EQ(outputs[i].sampleType, Plugin::OutputDescriptor::VariableSampleRate);
    }
    const auto params = beats->getParameterDescriptors();
    ASSERT_EQ(params.size(), 4u);
    // Parameters 2 and 3 are the tempo range: 30 to 300 BPM, with defaults at the two ends.
    for (size_t i : {2u, 3u})
    {
        EXPECT_EQ(params[i].identifier, i == 2 ? "minbpm" : "maxbpm");
        EXPECT_EQ(params[i].name, i == 2 ? "Minimum tempo" : "Maximum tempo");
        EXPECT_EQ(params[i].minValue, 30.f);
        EXPECT_EQ(params[i].maxValue, 300.f);
        EXPECT_EQ(params[i].defaultValue, i == 2 ? 30.f : 300.f);
    }
    EXPECT_EQ(params[0].identifier, "engine");
    // The engine is a choice whose index picks the name: 0 is v3, 1 is v0, 2 is v4. The Case
    // values below follow this order.
    EXPECT_EQ(params[0].valueNames, (std::vector<std::string>{"v3", "v0", "v4"}));
    EXPECT_EQ(params[1].identifier, "beatlist");
    EXPECT_EQ(params[1].valueNames, (std::vector<std::string>{"tracked", "straight"}));

    auto onsets = load(kOnsetsKey, 44100.f);
    ASSERT_NE(onsets, nullptr);
    // The onset plugin has two parameters. A tempo range does not apply to onsets.
    EXPECT_EQ(onsets->getParameterDescriptors().size(), 2u); // a tempo range leaves the onsets alone
    ASSERT_EQ(onsets->getOutputDescriptors().size(), 1u);
    EXPECT_EQ(onsets->getOutputDescriptors()[0].identifier, "onsets");
}

TEST_F(VampPlugin, BeatsAreTheAnalysersMarksExactly)
{
    struct Case
    {
        int iChannels;
        float fEngine;
        float fList;
        const char* pcEngine;
        const char* pcList;
    };
    // fEngine and fList are choice indices matching pcEngine and pcList by the valueNames order
    // checked above.
    for (const Case c :
         {Case{2, 0, 0, "v3", "tracked"}, Case{1, 0, 1, "v3", "straight"}, Case{6, 0, 0, "v3", "tracked"},
          Case{2, 1, 0, "v0", "tracked"}, Case{2, 2, 0, "v4", "tracked"}})
    {
        SCOPED_TRACE(std::string(c.pcEngine) + " " + c.pcList + " " + std::to_string(c.iChannels) + " ch");
        const auto t = clickFile(44100.0, c.iChannels);
        const auto expected = analyserMarks({"analyze", "--format", "json", "--engine", c.pcEngine, "--list",
                                             c.pcList, t.file.getFullPathName().toStdString()},
                                            m_dir);
        ASSERT_GT(expected.size(), 20u);
        const auto run =
            runPlugin(kBeatsKey, t.samples, 44100.f, {}, {{"engine", c.fEngine}, {"beatlist", c.fList}});
        ASSERT_TRUE(run.initialised);
        // Output 2 carries every mark, and its frames must equal the analyser's positions exactly.
        const auto& marks = run.outputs[2];
        ASSERT_EQ(marks.size(), expected.size());
        std::vector<const JsonMark*> beats;
        for (size_t i = 0; i < marks.size(); ++i)
        {
            EXPECT_EQ(frameOf(marks[i], 44100.f), expected[i].position) << "mark " << i;
            if (expected[i].onBeat)
                beats.push_back(&expected[i]);
        }
        // Output 0 carries only the on-beat marks, each labelled with its beat_in_bar from the
        // JSON.
        const auto& beatOut = run.outputs[0];
        ASSERT_EQ(beatOut.size(), beats.size());
        for (size_t i = 0; i < beats.size(); ++i)
        {
            EXPECT_EQ(frameOf(beatOut[i], 44100.f), beats[i]->position) << "beat " << i;
            EXPECT_EQ(beatOut[i].label, beats[i]->beatInBar) << "beat " << i;
        }
    }
}

TEST_F(VampPlugin, DownbeatsCountBarsAndTempoAndSignatureAreLabelled)
{
    const auto t = clickFile(44100.0, 2);
    const auto run = runPlugin(kBeatsKey, t.samples, 44100.f);
    ASSERT_TRUE(run.initialised);
    // Bars are labelled 1, 2, 3 in order, and every beat labelled "1" must share its timestamp
    // with a bar.
    const auto& bars = run.outputs[1];
    ASSERT_GT(bars.size(), 5u);
    for (size_t i = 0; i < bars.size(); ++i)
        EXPECT_EQ(bars[i].label, std::to_string(i + 1));
    for (const auto& beat : run.outputs[0])
    {
        if (beat.label == "1")
        {
            EXPECT_NE(std::find_if(bars.begin(), bars.end(),
                                   [&](const auto& bar) { return bar.timestamp == beat.timestamp; }),
                      bars.end());
        }
    }
    ASSERT_EQ(run.outputs[4].size(), 1u);
    ASSERT_EQ(run.outputs[4][0].values.size(), 1u);
    EXPECT_NEAR(run.outputs[4][0].values[0], 120.f, 2.f);
    ASSERT_EQ(run.outputs[5].size(), 1u);
    // The texts are the analyser's.
    const auto analysed = ryvtest::runRyvbeat(
        {"analyze", "--engine", "v3", "--format", "json", t.file.getFullPathName().toStdString()}, m_dir);
    // The tempo and time-signature labels must appear verbatim as the analyser's tempo_text and
    // time_signature.
    EXPECT_NE(analysed.out.find("\"tempo_text\": \"" + run.outputs[4][0].label + "\""), std::string::npos)
        << run.outputs[4][0].label;
    EXPECT_NE(run.outputs[4][0].label.find(" BPM"), std::string::npos);
    EXPECT_NE(analysed.out.find("\"time_signature\": \"" + run.outputs[5][0].label + "\""), std::string::npos)
        << run.outputs[5][0].label;
    // Local tempo (output 3) gives one feature per mark.
    EXPECT_EQ(run.outputs[3].size(), run.outputs[2].size());
}

bool sameFeatures(const HostRun& a, const HostRun& b)
{
    // Runs compare equal only when every output has the same features in the same order, with
    // equal timestamp, values and label.
    if (a.outputs.size() != b.outputs.size())
        return false;
    for (size_t o = 0; o < a.outputs.size(); ++o)
    {
        if (a.outputs[o].size() != b.outputs[o].size())
            return false;
        for (size_t i = 0; i < a.outputs[o].size(); ++i)
            if (a.outputs[o][i].timestamp != b.outputs[o][i].timestamp ||
                a.outputs[o][i].values != b.outputs[o][i].values ||
                a.outputs[o][i].label != b.outputs[o][i].label)
                return false;
    }
    return true;
}

TEST_F(VampPlugin, BlockSizeAndStepDoNotChangeTheFeatures)
{
    const auto t = clickFile(44100.0, 2);
    for (const char* pcKey : {kBeatsKey, kOnsetsKey})
    {
        const auto reference = runPlugin(pcKey, t.samples, 44100.f);
        ASSERT_TRUE(reference.initialised);
        ASSERT_FALSE(reference.outputs[0].empty());
        // The cases vary size and step, including overlapping blocks (step 256 under 1024) and a
        // step of 1000 that does not divide the block. All must match the 512/512 reference
        // exactly.
        for (const HostBlocks blocks :
             {HostBlocks{1024, 1024}, HostBlocks{4096, 4096}, HostBlocks{1024, 256}, HostBlocks{4096, 1000}})
        {
            SCOPED_TRACE(std::string(pcKey) + " block " + std::to_string(blocks.block) + " step " +
                         std::to_string(blocks.step));
            const auto run = runPlugin(pcKey, t.samples, 44100.f, blocks);
            ASSERT_TRUE(run.initialised);
            EXPECT_TRUE(sameFeatures(run, reference));
        }
    }
}

TEST_F(VampPlugin, FindsTheTempoAtEverySampleRateAndChannelCount)
{
    struct Case
    {
        double dRate;
        int iChannels;
    };
    for (const Case c : {Case{22050, 1}, Case{44100, 6}, Case{48000, 2}, Case{96000, 1}})
    {
        SCOPED_TRACE(std::to_string(c.dRate) + " Hz, " + std::to_string(c.iChannels) + " ch");
        const auto audio = ryvtest::makeClickTrack(c.dRate, 120.0, 24.0, c.iChannels);
        const auto run = runPlugin(kBeatsKey, audio, float(c.dRate));
        ASSERT_TRUE(run.initialised);
        ASSERT_EQ(run.outputs[4].size(), 1u);
        EXPECT_NEAR(run.outputs[4][0].values[0], 120.f, 2.f);
        const auto& beats = run.outputs[0];
        ASSERT_GT(beats.size(), 30u);
        // Mean beat interval in seconds: the frame span from first to last beat, divided by the
        // rate and by the number of gaps. At 120 BPM that is 0.5 s.
        const double dSpacing =
            (frameOf(beats.back(), float(c.dRate)) - frameOf(beats.front(), float(c.dRate))) / c.dRate /
            double(beats.size() - 1);
        EXPECT_NEAR(dSpacing, 0.5, 0.02);
    }
}

TEST_F(VampPlugin, SilenceGivesNoBeatsAndNoError)
{
    // 24 s of silence in two channels. Both plugins must initialise and give empty outputs, not
    // fail.
    juce::AudioBuffer<float> silence(2, 44100 * 24);
    silence.clear();
    for (const char* pcKey : {kBeatsKey, kOnsetsKey})
    {
        const auto run = runPlugin(pcKey, silence, 44100.f);
        ASSERT_TRUE(run.initialised) << pcKey;
        for (const auto& output : run.outputs)
            EXPECT_TRUE(output.empty()) << pcKey;
    }
}

TEST_F(VampPlugin, ParameterValuesAreClampedToTheirRange)
{
    auto plugin = load(kBeatsKey, 44100.f);
    ASSERT_NE(plugin, nullptr);
    struct Case
    {
        float fSet;
        float fRead;
    };
    // The last choice: engine v4 (2), beat list straight (1).
    for (const auto& [pcParam, fLast] : {std::pair<const char*, float>{"engine", 2.f}, {"beatlist", 1.f}})
        for (const Case c : {Case{7.f, fLast}, Case{-3.f, 0.f}, Case{0.6f, 1.f}, Case{0.4f, 0.f},
                             Case{1.f, 1.f}, Case{std::nanf(""), 0.f}})
        {
            plugin->setParameter(pcParam, c.fSet);
            EXPECT_EQ(plugin->getParameter(pcParam), c.fRead) << pcParam << " set to " << c.fSet;
        }
    for (const char* pcParam : {"minbpm", "maxbpm"})
        for (const Case c : {Case{500.f, 300.f}, Case{10.f, 30.f}, Case{123.5f, 123.5f}})
        {
            plugin->setParameter(pcParam, c.fSet);
            EXPECT_EQ(plugin->getParameter(pcParam), c.fRead) << pcParam << " set to " << c.fSet;
        }
    plugin->setParameter("minbpm", std::nanf(""));
    EXPECT_EQ(plugin->getParameter("minbpm"), 30.f);
    plugin->setParameter("maxbpm", std::nanf(""));
    EXPECT_EQ(plugin->getParameter("maxbpm"), 300.f);
    // Clamped values still analyse: an engine number past the last is the last engine.
    const auto t = clickFile(44100.0, 1);
    // Engine 5 clamps to 2, so it must analyse exactly as v4 does.
    const auto clamped = runPlugin(kBeatsKey, t.samples, 44100.f, {}, {{"engine", 5.f}});
    const auto v4 = runPlugin(kBeatsKey, t.samples, 44100.f, {}, {{"engine", 2.f}});
    EXPECT_TRUE(sameFeatures(clamped, v4));
}

TEST_F(VampPlugin, TempoRangeMovesAHalvedTempoIntoIt)
{
    // 176 BPM over 35 s, a tempo the v3 engine alone hears at half speed.
    const auto t = clickFile(44100.0, 1, 176.0, 35.0);
    const auto tempoOf = [&t](const std::map<std::string, float>& params)
    {
        const auto run = runPlugin(kBeatsKey, t.samples, 44100.f, {}, params);
        EXPECT_TRUE(run.initialised);
        // Yields 0 when there is not exactly one tempo feature, so the checks fail instead of
        // indexing out of range.
        return run.outputs.size() > 4 && run.outputs[4].size() == 1 ? run.outputs[4][0].values.at(0) : 0.f;
    };
    const float fPlain = tempoOf({});
    EXPECT_NEAR(fPlain, 88.f, 2.f); // version 3 alone hears half the tempo
    EXPECT_NEAR(tempoOf({{"minbpm", 100.f}, {"maxbpm", 200.f}}), 176.f, 3.f);
    // The defaults and a turned-round range are no hint.
    EXPECT_EQ(tempoOf({{"minbpm", 30.f}, {"maxbpm", 300.f}}), fPlain);
    EXPECT_EQ(tempoOf({{"minbpm", 200.f}, {"maxbpm", 100.f}}), fPlain);
}

TEST_F(VampPlugin, OnsetsLieOnTheClicks)
{
    const auto t = clickFile(44100.0, 2);
    const auto run = runPlugin(kOnsetsKey, t.samples, 44100.f);
    ASSERT_TRUE(run.initialised);
    const auto& onsets = run.outputs[0];
    ASSERT_GT(onsets.size(), 30u);
    int iNearClick = 0;
    for (const auto& onset : onsets)
    {
        ASSERT_EQ(onset.values.size(), 1u);
        const double dSeconds = frameOf(onset, 44100.f) / 44100.0;
        // Distance to the nearest multiple of 0.5 s. For example, 10.52 s rounds to 21 halves,
        // 10.5 s, giving 0.02 s, which is under 0.03 and so counted.
        const double dFromClick = std::abs(dSeconds - 0.5 * std::round(dSeconds / 0.5));
        iNearClick += dFromClick < 0.03 ? 1 : 0;
    }
    // At least nine tenths, with integer division: 45 onsets need 40 near a click.
    EXPECT_GE(iNearClick, int(onsets.size() * 9 / 10));
}
} // namespace
