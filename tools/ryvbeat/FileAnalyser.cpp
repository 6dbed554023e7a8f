#include "FileAnalyser.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <juce_audio_formats/juce_audio_formats.h>

#include "AudioInput.h"
#include "DisplayText.h"
#include "PcmWavReader.h"

namespace ryvbeat
{
namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string engineVersionText()
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text +=
            (i ? "." : "") + std::to_string(CryvBEAT_If::GetVersion(static_cast<CryvBEAT_If::Version_t>(i)));
    return text;
}

/** Releases the engine on every way out. */
struct EngineHolder
{
    CryvBEAT_If* pEngine = nullptr;
    ~EngineHolder()
    {
        if (pEngine != nullptr)
            CryvBEAT_If::DestroyInstance(pEngine);
    }
};

void appendError(std::string& error, const char* pcOperation, int iCode)
{
    error += std::string("CryvBEAT_If::") + pcOperation + "() failed with error code " +
             std::to_string(iCode) + ". ";
}

CryvBEAT_If::eTempoModes_t tempoMode(BeatListChoice list)
{
    return list == BeatListChoice::straight ? CryvBEAT_If::kTempoStraight : CryvBEAT_If::kTempoVariable;
}

/** Feeds the whole file to the engine in blocks of @p iBlockSize samples.
    Decodes in larger chunks, but the engine sees exactly the application's
    block sequence. Returns false when the file could not be decoded. */
bool preAnalyse(juce::AudioFormatReader& reader, PcmWavReader* pFastReader, CryvBEAT_If& engine,
                int iBlockSize, int iChannels, std::string& error,
                const std::function<void(double)>& onProgress)
{
    constexpr int kBlocksPerChunk = 128;
    const int iChunk = iBlockSize * kBlocksPerChunk;
    juce::AudioBuffer<float> chunk(iChannels, iChunk);
    std::vector<float*> apfChannels(size_t(iChannels), nullptr);
    const juce::int64 iTotal = reader.lengthInSamples;
    bool bFailed = false;
    for (juce::int64 iPos = 0; iPos < iTotal; iPos += iChunk)
    {
        const int iNum = static_cast<int>(juce::jmin<juce::int64>(iChunk, iTotal - iPos));
        bool bRead = false;
        if (pFastReader != nullptr)
        {
            // No clearing first: this reader writes all iNum samples of every channel.
            bRead = pFastReader->read(chunk.getArrayOfWritePointers(), iPos, iNum);
        }
        else
        {
            chunk.clear();
            // JUCE's MP3 length is an estimate that can run a frame or two past
            // the last decodable one; the reader gives silence for those and says
            // so. Only there is that the end of the stream, not damage.
            const bool bLastChunk = iPos + iNum >= iTotal;
            bRead = reader.read(&chunk, 0, iNum, iPos, true, true) ||
                    (bLastChunk && reader.getFormatName() == "MP3 file");
        }
        if (!bRead)
            return false;
        for (int iOffset = 0; iOffset < iNum; iOffset += iBlockSize)
        {
            for (int c = 0; c < iChannels; ++c)
                apfChannels[size_t(c)] = chunk.getWritePointer(c, iOffset);
            const int iResult =
                engine.PreAnalysis(apfChannels.data(), juce::jmin(iBlockSize, iNum - iOffset));
            // The first failing block explains the problem; later ones only repeat it.
            if (iResult != CryvBEAT_If::kNoError && !bFailed)
            {
                appendError(error, "Process", iResult);
                bFailed = true;
            }
        }
        if (onProgress)
            onProgress(double(iPos + iNum) / double(iTotal));
    }
    return true;
}

void collectResults(CryvBEAT_If& engine, AnalysisResult& result)
{
    const auto eMode = tempoMode(result.list);
    const int iNum = engine.GetNumBeatMarks(eMode);
    result.timeSignatureIdx = engine.GetTimeSignatureIdx(eMode);
    result.firstDownbeat = engine.GetFirstDownBeatEstimate(result.timeSignatureIdx, eMode);
    result.beats.reserve(size_t(juce::jmax(0, iNum)));
    for (int i = 0; i < iNum; ++i)
    {
        stBeatInfo sBeat{};
        if (engine.GetBeatMark(&sBeat, i, eMode) != CryvBEAT_If::kNoError)
            continue;
        BeatRecord beat;
        beat.position = sBeat.position;
        beat.bpm = sBeat.bpm;
        beat.probability = sBeat.probability;
        beat.downbeat = isDownbeat(i, result.timeSignatureIdx, result.firstDownbeat);
        const auto place = placeInBar(i, result.timeSignatureIdx, result.firstDownbeat);
        beat.onBeat = place.onBeat;
        beat.beatInBar = place.beatInBar;
        result.beats.push_back(beat);
    }
    result.initialTempo = engine.GetInitialBPMEstimate();
    result.tempo = engine.GetOverallTempo(CryvBEAT_If::kTempoVariable);
    result.tempoStraight = engine.GetOverallTempo(CryvBEAT_If::kTempoStraight);
}

} // namespace

FileAnalyser::FileAnalyser(AnalysisOptions options) : m_options(options) {}

AnalysisResult FileAnalyser::analyse(const std::string& path)
{
    const auto start = Clock::now();
    AnalysisResult result;
    result.path = path;
    result.engine = m_options.engine;
    result.list = m_options.list;
    result.engineVersion = engineVersionText();
    // Until an entry is stored or used, nothing came from or went to the cache.
    result.cache = m_options.cache != nullptr ? CacheUse::notStored : CacheUse::off;

    OpenedAudio audio;
    if (!openAudioInput(path, audio, result.error))
        return result;
    const auto& file = audio.file;
    auto& reader = audio.reader;
    result.sampleRate = reader->sampleRate;
    result.channels = static_cast<int>(reader->numChannels);
    result.lengthInSamples = reader->lengthInSamples;
    result.formatName = reader->getFormatName().toStdString();

    CacheKey key;
    PreAnalysisRecord record;
    bool bFromCache = false;
    if (m_options.cache != nullptr)
    {
        if (const auto content = hashFileContent(file))
        {
            key.content = *content;
            key.engine = m_options.engine;
            key.sampleRate = result.sampleRate;
            key.channels = result.channels;
            key.lengthInSamples = result.lengthInSamples;
            key.blockSize = m_options.blockSize;
            key.segmentLengthInS = m_options.segmentLengthInS;
            std::string why;
            const auto status = m_options.cache->load(key, record, why);
            if (status == AnalysisCache::LoadStatus::loaded)
                bFromCache = true;
            else if (status == AnalysisCache::LoadStatus::rejected)
                result.cacheWarning = "ignored cache entry (" + why + "), analysing afresh";
        }
    }

    const auto eVersion =
        m_options.engine == EngineChoice::v0 ? CryvBEAT_If::kEngineV0 : CryvBEAT_If::kEngineV3;
    EngineHolder engine;
    const auto createEngine = [&]
    {
        return CryvBEAT_If::CreateInstance(engine.pEngine, juce::roundToInt(result.sampleRate),
                                           result.channels, eVersion, m_options.segmentLengthInS);
    };
    const int iCreate = createEngine();
    if (iCreate != CryvBEAT_If::kNoError || engine.pEngine == nullptr)
    {
        appendError(result.error, "CreateInstance", iCreate);
        result.analysisSeconds = secondsSince(start);
        return result;
    }

    int iFinish = CryvBEAT_If::kNoError;
    if (bFromCache && record.finishResult == CryvBEAT_If::kNoError)
    {
        const int iInstall = engine.pEngine->SetPreAnalysisResult(
            record.onsets.data(), static_cast<int>(record.onsets.size()), record.grids.data(),
            static_cast<int>(record.grids.size()), record.state, record.downbeatPos, record.meterPeriod);
        if (iInstall == CryvBEAT_If::kNoError)
            engine.pEngine->SetInitialBPMEstimate(record.initialTempo);
        else
        {
            // Refused by the engine: start again from a fresh instance and the audio.
            result.cacheWarning = "cache entry refused by the engine (error code " +
                                  std::to_string(iInstall) + "), analysing afresh";
            bFromCache = false;
            CryvBEAT_If::DestroyInstance(engine.pEngine);
            if (createEngine() != CryvBEAT_If::kNoError || engine.pEngine == nullptr)
            {
                appendError(result.error, "CreateInstance", CryvBEAT_If::kCreateFailed);
                return result;
            }
        }
    }
    if (bFromCache)
    {
        result.cache = CacheUse::hit;
        result.computeSeconds = record.computeSeconds;
        iFinish = record.finishResult;
        if (onProgress)
            onProgress(1.0);
    }
    else
    {
        const auto fastReader = PcmWavReader::open(file, *reader);
        if (!preAnalyse(*reader, fastReader.get(), *engine.pEngine, m_options.blockSize, result.channels,
                        result.error, onProgress))
        {
            result.error = "The audio data could not be decoded.";
            return result;
        }
        iFinish = engine.pEngine->FinishPreAnalysis(true);
        if (iFinish != CryvBEAT_If::kNoError && iFinish != CryvBEAT_If::kNotEnoughData)
            appendError(result.error, "FinishPreAnalysis", iFinish);
    }

    const bool bStore =
        m_options.cache != nullptr && !bFromCache && result.error.empty() && key.content.size > 0;
    if (bStore && iFinish == CryvBEAT_If::kNoError)
    {
        stBeatInfoEntry* psOnsets = nullptr;
        stBeatGrid* psGrids = nullptr;
        int iNumOnsets = 0, iNumGrids = 0;
        if (engine.pEngine->GetPreAnalysisResult(psOnsets, &iNumOnsets, psGrids, &iNumGrids, &record.state,
                                                 &record.downbeatPos,
                                                 &record.meterPeriod) == CryvBEAT_If::kNoError &&
            psGrids != nullptr && iNumGrids == 7 && (psOnsets != nullptr || iNumOnsets == 0))
        {
            record.finishResult = iFinish;
            record.onsets.assign(psOnsets, psOnsets + iNumOnsets);
            std::copy(psGrids, psGrids + 7, record.grids.begin());
            record.initialTempo = engine.pEngine->GetInitialBPMEstimate();
        }
        else
        {
            record.finishResult = -1; // nothing storable
        }
    }
    else if (bStore)
    {
        record.finishResult = iFinish;
    }

    if (iFinish != CryvBEAT_If::kNotEnoughData)
    {
        const int iProcess = engine.pEngine->Process(0.f, 0, false, false);
        if (iProcess != CryvBEAT_If::kNotReady)
        {
            if (iProcess != CryvBEAT_If::kNoError)
                appendError(result.error, "Process", iProcess);
            collectResults(*engine.pEngine, result);
        }
    }

    result.analysisSeconds = secondsSince(start);
    if (!bFromCache)
        result.computeSeconds = result.analysisSeconds;
    if (bStore && record.finishResult >= 0)
    {
        record.computeSeconds = result.computeSeconds;
        std::string why;
        if (m_options.cache->store(key, record, why))
            result.cache = CacheUse::computed;
        else
            result.cacheWarning = "could not store cache entry: " + why;
    }

    if (result.error.empty() && result.durationInSeconds() < kMinimumLengthInSeconds)
        result.warnings.push_back(kTooShortMessage);
    if (result.error.empty())
        result.warnings.insert(result.warnings.end(), audio.warnings.begin(), audio.warnings.end());
    return result;
}
} // namespace ryvbeat
