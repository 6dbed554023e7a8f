// The analysis source against the real engine: a wrapper forwards every call to
// a real CryvBEAT_If instance and records what it was asked (and may force a
// result code where a failure is needed that real audio cannot provoke).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClickTrack.h"
#include "sonicCL/audio/SonicRyvbeatSource.h"

namespace
{
using ryvtest::makeClickTrack;

// Wraps a real engine and forwards every call to it. It records the names of the calls that go
// through record, plus GetInitialBPMEstimate, GetNumBeatMarks and GetOverallTempo. Only Reset,
// PreAnalysis, FinishPreAnalysis and Process pass through record, so only their results can be
// replaced from forcedResults.
class RecordingEngine final : public CryvBEAT_If
{
public:
    explicit RecordingEngine(CryvBEAT_If* pReal) : m_pReal(pReal) {}
    // The wrapper owns the real instance. Deleting the wrapper, as the factory's destroy function
    // does, releases both.
    ~RecordingEngine() { CryvBEAT_If::DestroyInstance(m_pReal); }

    // Names in call order, one per block for PreAnalysis. GetOverallTempo is stored with its mode
    // number appended.
    std::vector<std::string> calls;
    std::vector<int> blockSizes;
    std::vector<std::vector<float*>> blockPointers;
    // Keyed by the names given to record. The factory copies it into the engine when the engine is
    // made, so a later change does not reach an existing engine.
    std::map<std::string, int> forcedResults;

    int Reset() override { return record("Reset", m_pReal->Reset()); }
    int PreAnalysis(float** ppf, int n) override
    {
        blockSizes.push_back(n);
        // Copies one pointer per channel so a test can compare them with the buffer's own write
        // pointers. This relies on m_iNumChannels having been set by the factory before the first
        // block.
        blockPointers.emplace_back(ppf, ppf + m_iNumChannels);
        // The real engine is always called first, so forcing a result changes only what the source
        // sees, not how far the real analysis gets.
        return record("PreAnalysis", m_pReal->PreAnalysis(ppf, n));
    }
    int FinishPreAnalysis(bool b) override
    {
        return record("FinishPreAnalysis", m_pReal->FinishPreAnalysis(b));
    }
    bool IsBPMEstimateReady() override { return m_pReal->IsBPMEstimateReady(); }
    float CalculateInitialBPMEstimate() override { return m_pReal->CalculateInitialBPMEstimate(); }
    int GetPreAnalysisResult(stBeatInfoEntry*& a, int* b, stBeatGrid*& c, int* d, float* e, int* f,
                             int* g) override
    {
        return m_pReal->GetPreAnalysisResult(a, b, c, d, e, f, g);
    }
    int SetPreAnalysisResult(stBeatInfoEntry* a, int b, stBeatGrid* c, int d, float e, int f, int g) override
    {
        return m_pReal->SetPreAnalysisResult(a, b, c, d, e, f, g);
    }
    float GetInitialBPMEstimate() override
    {
        calls.push_back("GetInitialBPMEstimate");
        return m_pReal->GetInitialBPMEstimate();
    }
    int SetInitialBPMEstimate(float f) override { return m_pReal->SetInitialBPMEstimate(f); }
    int Process(float a, int b, bool c, bool d) override
    {
        // Stores all four arguments as floats, with the bools as 1 or 0. A call Process(0.0f, 0,
        // false, false) leaves {0, 0, 0, 0}.
        processArgs = {a, static_cast<float>(b), c ? 1.0f : 0.0f, d ? 1.0f : 0.0f};
        return record("Process", m_pReal->Process(a, b, c, d));
    }
    int GetNumBeatMarks(eTempoModes_t e) override
    {
        calls.push_back("GetNumBeatMarks");
        return m_pReal->GetNumBeatMarks(e);
    }
    float GetOverallTempo(eTempoModes_t e) override
    {
        // With the mode appended, a test can tell which tempo mode was asked for. For example,
        // mode 1 is stored as "GetOverallTempo1".
        calls.push_back("GetOverallTempo" + std::to_string(e));
        return m_pReal->GetOverallTempo(e);
    }
    int GetTimeSignatureIdx(eTempoModes_t e) override { return m_pReal->GetTimeSignatureIdx(e); }
    int GetFirstDownBeatEstimate(int i, eTempoModes_t e) override
    {
        // Stays -100 until the source asks, so a test can see both that the query happened and
        // which index it used.
        downbeatQueryIndex = i;
        return m_pReal->GetFirstDownBeatEstimate(i, e);
    }
    int GetBeatMark(stBeatInfo* p, int i, eTempoModes_t e) override { return m_pReal->GetBeatMark(p, i, e); }
    void SetBeatMusicOpt(bool b) override { m_pReal->SetBeatMusicOpt(b); }

    int m_iNumChannels = 0;
    std::vector<float> processArgs;
    int downbeatQueryIndex = -100;

private:
    // Returns the forced code for this name if one is set, otherwise the real engine's code.
    int record(const std::string& name, int iRealResult)
    {
        calls.push_back(name);
        const auto it = forcedResults.find(name);
        return it == forcedResults.end() ? iRealResult : it->second;
    }

    CryvBEAT_If* m_pReal;
};

/** Makes recording engines around real version-3 engines and remembers the
    last one (and the creation arguments), so a test can look at its calls. */
struct RecordingFactory
{
    // The most recent wrapper, still owned by whoever holds the engine pointer. It is cleared only
    // when that same wrapper is destroyed, so it stays readable after releaseResources as long as
    // the source has not destroyed the engine.
    RecordingEngine* last = nullptr;
    int createCount = 0;
    int sampleRate = 0, channels = 0;
    CryvBEAT_If::eryvBEATVersion_t version = CryvBEAT_If::kEngineV0;
    float segment = 0.0f;
    std::map<std::string, int> forcedResults;

    // Both functions capture this, so the factory must outlive the source that uses them.
    CkxoJSonicRyvbeatSource::EngineFactory make()
    {
        return {[this](CryvBEAT_If*& pEngine, int sr, int ch, CryvBEAT_If::eryvBEATVersion_t v, float seg)
                {
                    ++createCount;
                    // Keeps the arguments of the latest creation for the tests to check.
                    sampleRate = sr, channels = ch, version = v, segment = seg;
                    CryvBEAT_If* pReal = nullptr;
                    const int r = CryvBEAT_If::CreateInstance(pReal, sr, ch, v, seg);
                    // Both outputs are cleared before the result is checked, so a failed creation
                    // leaves pEngine and last null. The creation-failure test relies on this.
                    pEngine = nullptr;
                    last = nullptr;
                    if (r != 0 || pReal == nullptr)
                        return r;
                    last = new RecordingEngine(pReal);
                    last->m_iNumChannels = ch;
                    // Each engine gets its own copy of the forced results, taken at creation.
                    last->forcedResults = forcedResults;
                    pEngine = last;
                    return 0;
                },
                [this](CryvBEAT_If*& pEngine)
                {
                    // Another wrapper may have been made since this one, in which case last must
                    // keep pointing at the newer one.
                    if (pEngine == last)
                        last = nullptr;
                    delete static_cast<RecordingEngine*>(pEngine);
                    pEngine = nullptr;
                    return 0;
                }};
    }
};

/** Prepares, pulls the whole buffer in blocks of @p iBlock and releases. */
void analyse(CkxoJSonicRyvbeatSource& source, juce::AudioBuffer<float>& audio, double dSampleRate,
             int iBlock = 512)
{
    // The channel count is given before prepareToPlay, in the same order the block test uses.
    source.setNumChannels(audio.getNumChannels());
    source.prepareToPlay(iBlock, dSampleRate);
    // The last block is shorter when the length is not a multiple of iBlock. For example, 32 s at
    // 44100 Hz is 1411200 samples, which makes 2756 blocks of 512 and one of 128.
    for (int iStart = 0; iStart < audio.getNumSamples(); iStart += iBlock)
    {
        // The block refers to the caller's buffer at iStart; nothing is copied.
        juce::AudioSourceChannelInfo block(&audio, iStart, std::min(iBlock, audio.getNumSamples() - iStart));
        source.getNextAudioBlock(block);
    }
    // Every test reads results only after this call.
    source.releaseResources();
}

// The state every getter must report when an analysis produced nothing: zero counts, zero tempi
// and an empty beat list.
void expectEmptyResults(const CkxoJSonicRyvbeatSource& source)
{
    EXPECT_EQ(source.getNumberOfBeatMarks(), 0);
    EXPECT_TRUE(source.getBeatInfos().isEmpty());
    EXPECT_EQ(source.getTimeSignature(), 0);
    EXPECT_EQ(source.getFirstDownBeatEstimate(), 0);
    EXPECT_EQ(source.getInitialBPMEstimate(), 0.0f);
    EXPECT_EQ(source.getOverallTempo(), 0.0f);
    EXPECT_EQ(source.getOverallTempoStraight(), 0.0f);
}

constexpr double kRate = 44100.0;
} // namespace

TEST(SonicRyvbeatSource, AnalysesAClickTrackWithTheApplicationsProtocol)
{
    RecordingFactory factory;
    CkxoJSonicRyvbeatSource source(factory.make());
    auto audio = makeClickTrack(kRate, 120.0, 32.0);
    const auto original = audio;
    analyse(source, audio, kRate);

    EXPECT_EQ(factory.sampleRate, 44100);
    EXPECT_EQ(factory.channels, 2);
    EXPECT_EQ(factory.version, CryvBEAT_If::kEngineV3);
    // 30.0 is the segment length the source passes to the engine at creation.
    EXPECT_EQ(factory.segment, 30.0f);
    ASSERT_NE(factory.last, nullptr); // kept alive after release
    // The source must call Process with all arguments zero or false.
    EXPECT_EQ(factory.last->processArgs, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    // The downbeat query must use the time signature index the source itself reports.
    EXPECT_EQ(factory.last->downbeatQueryIndex, source.getTimeSignature());

    EXPECT_EQ(source.getErrorMessage(), "");
    EXPECT_GT(source.getNumberOfBeatMarks(), 0);
    EXPECT_EQ(source.getBeatInfos().size(), source.getNumberOfBeatMarks());
    EXPECT_NEAR(source.getOverallTempo(), 120.0f, 3.0f);
    EXPECT_GT(source.getOverallTempoStraight(), 0.0f);
    // The audio passes through untouched.
    for (int c = 0; c < 2; ++c)
        ASSERT_EQ(0, std::memcmp(audio.getReadPointer(c), original.getReadPointer(c),
                                 sizeof(float) * static_cast<size_t>(audio.getNumSamples())));

    // The query arrays follow the beat list, entry by entry.
    const auto positions = source.getBeatPositions();
    const auto probabilities = source.getBeatProbabilities();
    const auto tempi = source.getBPMS();
    const auto& beats = source.getBeatInfos();
    ASSERT_EQ(positions.size(), beats.size());
    ASSERT_EQ(probabilities.size(), beats.size());
    ASSERT_EQ(tempi.size(), beats.size());
    for (int i = 0; i < beats.size(); ++i)
    {
        // Each query array must match the beat list at the same index.
        EXPECT_EQ(positions[i], beats[i].position);
        EXPECT_EQ(probabilities[i], beats[i].probability);
        EXPECT_EQ(tempi[i], beats[i].bpm);
        if (i > 0)
        {
            // Beat positions must rise strictly from one beat to the next.
            EXPECT_GT(positions[i], positions[i - 1]);
        }
    }
}

TEST(SonicRyvbeatSource, SecondAnalysisKeepsOnlyItsOwnResults)
{
    auto first = makeClickTrack(kRate, 120.0, 32.0);
    auto second = makeClickTrack(kRate, 95.0, 28.0);
    auto secondAgain = second;

    CkxoJSonicRyvbeatSource reused;
    analyse(reused, first, kRate);
    const int iFirstCount = reused.getNumberOfBeatMarks();
    analyse(reused, second, kRate);

    CkxoJSonicRyvbeatSource fresh;
    analyse(fresh, secondAgain, kRate);

    // The two tracks must give different counts; otherwise the equal counts below could come from
    // results left over from the first track.
    EXPECT_NE(iFirstCount, fresh.getNumberOfBeatMarks());
    EXPECT_EQ(reused.getErrorMessage(), fresh.getErrorMessage());
    EXPECT_EQ(reused.getNumberOfBeatMarks(), fresh.getNumberOfBeatMarks());
    EXPECT_EQ(reused.getBeatPositions(), fresh.getBeatPositions());
    EXPECT_EQ(reused.getOverallTempo(), fresh.getOverallTempo());
    EXPECT_EQ(reused.getOverallTempoStraight(), fresh.getOverallTempoStraight());
    EXPECT_EQ(reused.getInitialBPMEstimate(), fresh.getInitialBPMEstimate());
    EXPECT_EQ(reused.getTimeSignature(), fresh.getTimeSignature());
    EXPECT_EQ(reused.getFirstDownBeatEstimate(), fresh.getFirstDownBeatEstimate());
}

TEST(SonicRyvbeatSource, CreationFailureGivesOneSentenceAndNoEngineCalls)
{
    RecordingFactory factory;
    CkxoJSonicRyvbeatSource source(factory.make());
    constexpr double kTooLowRate = 11024.0; // the engine needs more than 11024 Hz
    auto audio = makeClickTrack(kTooLowRate, 120.0, 4.0);
    analyse(source, audio, kTooLowRate);

    EXPECT_EQ(factory.createCount, 1);
    EXPECT_EQ(factory.last, nullptr); // no instance, so no engine call could be made
    // One sentence naming the call and its code, ending with a full stop and a space.
    EXPECT_EQ(source.getErrorMessage(), "CryvBEAT_If::CreateInstance() failed with error code 1000001. ");
    expectEmptyResults(source);

    // The next analysis starts from scratch: a working rate clears the text.
    auto good = makeClickTrack(kRate, 120.0, 2.0);
    analyse(source, good, kRate);
    // A new engine is created for every analysis, including after a failure.
    EXPECT_EQ(factory.createCount, 2);
    EXPECT_FALSE(source.getErrorMessage().contains("CreateInstance"));
}

TEST(SonicRyvbeatSource, TooLittleMaterialEndsSilentlyWithEmptyResults)
{
    RecordingFactory factory;
    CkxoJSonicRyvbeatSource source(factory.make());
    // 3 s of silence, 132300 samples per channel, gives the engine nothing to estimate from.
    juce::AudioBuffer<float> silence(2, 3 * static_cast<int>(kRate));
    silence.clear();
    analyse(source, silence, kRate);

    ASSERT_NE(factory.last, nullptr);
    const auto& calls = factory.last->calls;
    EXPECT_EQ(calls.back(), "FinishPreAnalysis"); // 5000001: nothing after it
    // This ending leaves the error text empty as well as the results.
    EXPECT_EQ(source.getErrorMessage(), "");
    expectEmptyResults(source);
}

TEST(SonicRyvbeatSource, BlocksArePassedInPlaceWithTheirOwnCounts)
{
    RecordingFactory factory;
    CkxoJSonicRyvbeatSource source(factory.make());
    juce::AudioBuffer<float> audio(2, 1100);
    audio.clear();
    source.setNumChannels(2);
    source.prepareToPlay(512, kRate);
    // 1000 samples from sample 100 of the buffer: a full block, then the shorter rest.
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(&audio, 100, 512));
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(&audio, 612, 488));

    ASSERT_NE(factory.last, nullptr);
    // Each block is passed with its own count, not the 512 given to prepareToPlay.
    EXPECT_EQ(factory.last->blockSizes, (std::vector<int>{512, 488}));
    for (int c = 0; c < 2; ++c)
    {
        // The pointers equal the buffer's own, offset by the block's start sample, so the engine
        // works on the audio in place.
        EXPECT_EQ(factory.last->blockPointers[0][static_cast<size_t>(c)], audio.getWritePointer(c, 100));
        EXPECT_EQ(factory.last->blockPointers[1][static_cast<size_t>(c)], audio.getWritePointer(c, 612));
    }
    source.releaseResources();
}

TEST(SonicRyvbeatSource, FailuresAccumulateInOrderAndOnlyTheFirstBlockFailureCounts)
{
    RecordingFactory factory;
    // Every PreAnalysis call fails, while FinishPreAnalysis and Process each fail once.
    factory.forcedResults = {{"PreAnalysis", 5000003}, {"FinishPreAnalysis", 5000002}, {"Process", 1000001}};
    CkxoJSonicRyvbeatSource source(factory.make());
    auto audio = makeClickTrack(kRate, 120.0, 32.0);
    analyse(source, audio, kRate);

    // Although every block failed, only one sentence carries the block code. The sentences follow
    // the order of the calls, each ending with a space.
    EXPECT_EQ(source.getErrorMessage(), "CryvBEAT_If::Process() failed with error code 5000003. "
                                        "CryvBEAT_If::FinishPreAnalysis() failed with error code 5000002. "
                                        "CryvBEAT_If::Process() failed with error code 1000001. ");
    // Results are still collected after the reported failures.
    ASSERT_NE(factory.last, nullptr);
    const auto& calls = factory.last->calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "GetNumBeatMarks"), calls.end());
    // The last query is the tempo in mode 1, so collecting results ran to the end.
    EXPECT_EQ(calls.back(), "GetOverallTempo1");
    EXPECT_GT(source.getNumberOfBeatMarks(), 0);
}

TEST(SonicRyvbeatSource, ProcessNotReadyEndsSilently)
{
    RecordingFactory factory;
    // With this code from Process, the source stops right after Process, reports nothing and
    // queries no result.
    factory.forcedResults = {{"Process", 5000002}};
    CkxoJSonicRyvbeatSource source(factory.make());
    auto audio = makeClickTrack(kRate, 120.0, 32.0);
    analyse(source, audio, kRate);

    EXPECT_EQ(source.getErrorMessage(), "");
    EXPECT_EQ(factory.last->calls.back(), "Process");
    expectEmptyResults(source);
}
