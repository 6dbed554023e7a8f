// ryvbeat's analysis gives what the application's analysis source gives for
// the same samples in the same 512-sample blocks: the same beats on clean
// input, and the same refusal or error text on the ways an analysis fails.
#include <gtest/gtest.h>

#include "ClickTrack.h"
#include "FileAnalyser.h"
#include "ScriptedEngine.h"
#include "sonicCL/audio/SonicRyvbeatSource.h"
#include "sonicCL/text/ResultText.h"

namespace
{
// Sample rate used to synthesise and write the click tracks; both analyses read the rate back from
// the written file.
constexpr double kRate = 44100.0;

/** The application's analysis source, fed the file's samples block by block. */
void analyseLikeTheApplication(const juce::File& file, CkxoJSonicRyvbeatSource& app)
{
    // The same reader the application would get: a JUCE format manager with the basic formats. A
    // failed ASSERT here returns only from this helper, because gtest assertions return from the
    // enclosing void function.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    ASSERT_NE(reader, nullptr);
    // The source gets the file's channel count and is prepared for 512-sample blocks, the same
    // block size the tool uses, so both paths see identical block boundaries.
    app.setNumChannels(static_cast<int>(reader->numChannels));
    app.prepareToPlay(512, reader->sampleRate);
    juce::AudioBuffer<float> block(static_cast<int>(reader->numChannels), 512);
    // Steps through the file 512 samples at a time, and the last block may be shorter. For
    // example, a 1300-sample file gives blocks of 512, 512 and 276.
    for (juce::int64 iPos = 0; iPos < reader->lengthInSamples; iPos += 512)
    {
        const int iNum = static_cast<int>(juce::jmin<juce::int64>(512, reader->lengthInSamples - iPos));
        // Fills the block from its first sample with iNum samples read at iPos; the two trailing
        // flags ask for the reader's left and right channels.
        reader->read(&block, 0, iNum, iPos, true, true);
        // The channel info covers only iNum samples, so a short final block does not pass on the
        // tail left in the buffer by the previous block.
        app.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, iNum));
    }
    app.releaseResources();
}

// Every field is compared with exact equality, floats included: identical blocks must give
// bit-identical results. A difference in error text is reported as a string diff.
void expectSameResults(const CkxoJSonicRyvbeatSource& app, const ryvbeat::AnalysisResult& tool)
{
    EXPECT_EQ(app.getErrorMessage().toStdString(), tool.error);
    EXPECT_EQ(app.getOverallTempo(), tool.tempo);
    EXPECT_EQ(app.getOverallTempoStraight(), tool.tempoStraight);
    EXPECT_EQ(app.getInitialBPMEstimate(), tool.initialTempo);
    EXPECT_EQ(app.getTimeSignature(), tool.timeSignatureIdx);
    EXPECT_EQ(app.getFirstDownBeatEstimate(), tool.firstDownbeat);
    const auto& beats = app.getBeatInfos();
    // Sizes are asserted before the loop so that a count mismatch stops the check before
    // tool.beats is indexed out of range; the index streamed after each check names the differing
    // beat.
    ASSERT_EQ(static_cast<size_t>(beats.size()), tool.beats.size());
    for (int i = 0; i < beats.size(); ++i)
    {
        EXPECT_EQ(beats[i].position, tool.beats[size_t(i)].position) << i;
        EXPECT_EQ(beats[i].bpm, tool.beats[size_t(i)].bpm) << i;
        EXPECT_EQ(beats[i].probability, tool.beats[size_t(i)].probability) << i;
    }
}

// Writes a 132 BPM click track of dSeconds to the temporary file. The returned File is usable only
// while temp lives, since TemporaryFile deletes its file on destruction.
juce::File writeClickTrack(juce::TemporaryFile& temp, double dSeconds)
{
    const auto song = ryvtest::makeClickTrack(kRate, 132.0, dSeconds, 2);
    EXPECT_TRUE(ryvtest::writeAudioFile(temp.getFile(), song, kRate));
    return temp.getFile();
}

// 35 s is well over the 20 s length rule, so no warning is involved. At 132 BPM it spans about 77
// beat periods, so more than 20 entries is a loose floor.
TEST(AppParity, SameBeatsTempiAndMeterAsTheAnalysisSource)
{
    juce::TemporaryFile temp(".wav");
    const auto file = writeClickTrack(temp, 35.0);

    ryvbeat::FileAnalyser analyser({});
    const auto tool = analyser.analyse(file.getFullPathName().toStdString());
    // Asserted first so that a tool failure prints its error text instead of a cascade of field
    // mismatches.
    ASSERT_FALSE(tool.failed()) << tool.error;
    CkxoJSonicRyvbeatSource app;
    analyseLikeTheApplication(file, app);

    expectSameResults(app, tool);
    EXPECT_GT(tool.beats.size(), 20u);
}

// 12 s is under the 20 s rule: both paths still analyse and must agree, and the tool must carry
// exactly one warning, the application's own text.
TEST(AppParity, TooShortFileIsAnalysedAndCarriesTheApplicationsWarning)
{
    juce::TemporaryFile temp(".wav");
    const auto file = writeClickTrack(temp, 12.0);

    ryvbeat::FileAnalyser analyser({});
    const auto tool = analyser.analyse(file.getFullPathName().toStdString());
    CkxoJSonicRyvbeatSource app;
    analyseLikeTheApplication(file, app);

    expectSameResults(app, tool);
    ASSERT_EQ(tool.warnings.size(), 1u);
    // The window shows this text for the same file (its length rule: under 20 s).
    EXPECT_EQ(tool.warnings.front(), ResultText::kTooShort);
}

TEST(AppParity, UnreadableFileReachesNoEngineOnEitherPath)
{
    juce::TemporaryFile temp(".wav");
    ASSERT_TRUE(temp.getFile().replaceWithText("this is not audio"));
    ryvtest::EngineLog log;
    // The scripted factory counts engine creations in log, so created staying 0 shows that the
    // tool refused the file before building an engine.
    const auto factory = ryvtest::makeScriptedFactory(std::make_shared<ryvtest::EngineScript>(), log);

    ryvbeat::AnalysisOptions options;
    options.engineFactory = factory;
    const auto tool = ryvbeat::FileAnalyser(options).analyse(temp.getFile().getFullPathName().toStdString());
    EXPECT_EQ(tool.error, ResultText::kUnsupportedFormat);

    // The application asks the format manager the same question before it analyses.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The application's side is this check alone: a null reader for the text file is where it
    // stops.
    EXPECT_EQ(std::unique_ptr<juce::AudioFormatReader>(formats.createReaderFor(temp.getFile())), nullptr);
    EXPECT_EQ(log.created, 0);
}

// One scripted return code per engine stage (creation, per-block pre-analysis, finishing the
// pre-analysis, the final process step), the exact error text both paths must produce, and whether
// beats survive. name becomes the instance's test name.
struct EngineFailure
{
    const char* name;
    int iCreate, iBlock, iFinish, iProcess;
    const char* expectedError;
    bool bResults;
};

class AppParityOnEngineFailure : public testing::TestWithParam<EngineFailure>
{
};

TEST_P(AppParityOnEngineFailure, SameErrorTextAndResults)
{
    const auto& failure = GetParam();
    juce::TemporaryFile temp(".wav");
    const auto file = writeClickTrack(temp, 25.0);

    auto script = std::make_shared<ryvtest::EngineScript>();
    script->iCreateResult = failure.iCreate;
    script->iPreAnalysisResult = failure.iBlock;
    script->iFinishResult = failure.iFinish;
    script->iProcessResult = failure.iProcess;
    script->beats = ryvtest::EngineScript::beatsEvery(1000, 10000, 1000000);
    ryvtest::EngineLog appLog, toolLog;

    ryvbeat::AnalysisOptions options;
    options.engineFactory = ryvtest::makeScriptedFactory(script, toolLog);
    const auto tool = ryvbeat::FileAnalyser(options).analyse(file.getFullPathName().toStdString());
    // Both paths share one script but have separate logs. The source is held in a unique_ptr so
    // that it can be destroyed before the logs are compared.
    auto app = std::make_unique<CkxoJSonicRyvbeatSource>(ryvtest::makeScriptedFactory(script, appLog));
    analyseLikeTheApplication(file, *app);

    expectSameResults(*app, tool);
    EXPECT_EQ(tool.error, failure.expectedError);
    EXPECT_EQ(tool.beats.empty(), !failure.bResults);
    // The source keeps its engine until the next analysis; the analyser releases it at once.
    app.reset();
    // Both paths must make the same engine calls in the same order and feed the same number of
    // blocks.
    EXPECT_EQ(appLog.calls, toolLog.calls);
    EXPECT_EQ(appLog.blocks.load(), toolLog.blocks.load());
}

constexpr int kOk = CryvBEAT_If::kNoError;
// Each message ends in ". " and messages concatenate in stage order. A not-enough-data finish or a
// not-ready process ends quietly with no beats, and a failed creation leaves nothing. Names must
// be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Codes, AppParityOnEngineFailure,
    testing::Values(
        EngineFailure{"CreationFailed", CryvBEAT_If::kCreateFailed, kOk, kOk, kOk,
                      "CryvBEAT_If::CreateInstance() failed with error code 1000001. ", false},
        EngineFailure{"BlocksFailed", kOk, CryvBEAT_If::kInvalidParam, kOk, kOk,
                      "CryvBEAT_If::Process() failed with error code 5000003. ", true},
        EngineFailure{"TooFewOnsetsIsQuiet", kOk, kOk, CryvBEAT_If::kNotEnoughData, kOk, "", false},
        EngineFailure{"FinishFailedStillProcesses", kOk, kOk, CryvBEAT_If::kInvalidParam, kOk,
                      "CryvBEAT_If::FinishPreAnalysis() failed with error code 5000003. ", true},
        EngineFailure{"NotReadyAtProcessIsQuiet", kOk, kOk, kOk, CryvBEAT_If::kNotReady, "", false},
        EngineFailure{"ProcessFailedStillCollects", kOk, kOk, kOk, CryvBEAT_If::kInvalidParam,
                      "CryvBEAT_If::Process() failed with error code 5000003. ", true},
        EngineFailure{"FailuresAccumulateInOrder", kOk, CryvBEAT_If::kNotReady, CryvBEAT_If::kInvalidParam,
                      CryvBEAT_If::kInvalidParam,
                      "CryvBEAT_If::Process() failed with error code 5000002. "
                      "CryvBEAT_If::FinishPreAnalysis() failed with error code 5000003. "
                      "CryvBEAT_If::Process() failed with error code 5000003. ",
                      true}),
    [](const testing::TestParamInfo<EngineFailure>& info) { return std::string(info.param.name); });
} // namespace
