#include "FileAnalyser.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <juce_audio_formats/juce_audio_formats.h>

#include "AudioInput.h"
#include "FfmpegAudioReader.h"
#include "PcmWavReader.h"
#include "sonicCL/text/ResultText.h"

namespace ryvbeat
{
namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/** Feeds the whole file to the driver in blocks of @p iBlockSize samples.
    Decodes in larger chunks, but the engine sees exactly the application's
    block sequence. Returns false when the file could not be decoded. */
bool feedFile(juce::AudioFormatReader& reader, PcmWavReader* pFastReader, CEngineDriver& driver,
              int iBlockSize, int iChannels, const std::function<void(double)>& onProgress)
{
    constexpr int kBlocksPerChunk = 128;
    const int iChunk = iBlockSize * kBlocksPerChunk;
    juce::AudioBuffer<float> chunk(iChannels, iChunk);
    std::vector<float*> apfChannels(size_t(iChannels), nullptr);
    const juce::int64 iTotal = reader.lengthInSamples;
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
            bRead = reader.read(&chunk, 0, iNum, iPos, true, true);
        }
        if (!bRead)
            return false;
        for (int iOffset = 0; iOffset < iNum; iOffset += iBlockSize)
        {
            for (int c = 0; c < iChannels; ++c)
                apfChannels[size_t(c)] = chunk.getWritePointer(c, iOffset);
            driver.feed(apfChannels.data(), juce::jmin(iBlockSize, iNum - iOffset));
        }
        if (onProgress)
            onProgress(double(iPos + iNum) / double(iTotal));
    }
    return true;
}

void copyResults(const CEngineDriver& driver, AnalysisResult& result)
{
    const auto& engine = driver.results();
    result.error = driver.errorText();
    result.timeSignatureIdx = engine.timeSignatureIdx;
    result.firstDownbeat = engine.firstDownbeat;
    result.beats.reserve(engine.beats.size());
    for (size_t i = 0; i < engine.beats.size(); ++i)
    {
        const int iMark = static_cast<int>(i);
        BeatRecord beat;
        beat.position = engine.beats[i].position;
        beat.bpm = engine.beats[i].bpm;
        beat.probability = engine.beats[i].probability;
        beat.downbeat = isDownbeat(iMark, result.timeSignatureIdx, result.firstDownbeat);
        const auto place = placeInBar(iMark, result.timeSignatureIdx, result.firstDownbeat);
        beat.onBeat = place.onBeat;
        beat.beatInBar = place.beatInBar;
        result.beats.push_back(beat);
    }
    result.initialTempo = engine.initialTempo;
    result.tempo = engine.overallTempo;
    result.tempoStraight = engine.overallTempoStraight;
}

stEngineSettings engineSettings(const AnalysisOptions& options)
{
    stEngineSettings settings;
    settings.eVersion = options.engine == EngineChoice::v0   ? CryvBEAT_If::kEngineV0
                        : options.engine == EngineChoice::v4 ? CryvBEAT_If::kEngineV4
                                                             : CryvBEAT_If::kEngineV3;
    settings.eBeatList =
        options.list == BeatListChoice::straight ? CryvBEAT_If::kTempoStraight : CryvBEAT_If::kTempoVariable;
    settings.fSegmentLengthInS = options.segmentLengthInS;
    // The hint steers only the tracking after the first pass, so the cached first pass serves
    // every hint alike.
    settings.fMinBpm = options.minBpm;
    settings.fMaxBpm = options.maxBpm;
    return settings;
}

/** The cache entry of one file: its key, and the stored first pass when one was found. */
struct CacheLookup
{
    CacheKey key;
    PreAnalysisRecord record;
    bool found = false;
};

CacheLookup lookUpCache(const AnalysisOptions& options, const juce::File& file, AnalysisResult& result)
{
    CacheLookup lookup;
    if (options.cache == nullptr)
        return lookup;
    const auto content = hashFileContent(file);
    if (!content)
        return lookup;
    auto& key = lookup.key;
    key.content = *content;
    key.engine = options.engine;
    key.sampleRate = result.sampleRate;
    key.channels = result.channels;
    key.lengthInSamples = result.lengthInSamples;
    key.blockSize = options.blockSize;
    key.segmentLengthInS = options.segmentLengthInS;
    std::string why;
    const auto status = options.cache->load(key, lookup.record, why);
    if (status == AnalysisCache::LoadStatus::loaded)
        lookup.found = true;
    else if (status == AnalysisCache::LoadStatus::rejected)
        result.cacheWarning = "ignored cache entry (" + why + "), analysing afresh";
    return lookup;
}

/** Installs the stored first pass; false when there is none or the engine refused it. */
bool installFromCache(CacheLookup& lookup, CEngineDriver& driver, AnalysisResult& result)
{
    if (!lookup.found)
        return false;
    const int iInstall = driver.installFirstPass(lookup.record);
    if (iInstall == CryvBEAT_If::kNoError)
        return true;
    result.cacheWarning =
        "cache entry refused by the engine (error code " + std::to_string(iInstall) + "), analysing afresh";
    lookup.found = false;
    return false;
}

/** Takes the first pass just computed for the cache, when it is worth keeping.
    It must be taken before Process, which moves the tracker on. */
bool takeFirstPass(const AnalysisOptions& options, CacheLookup& lookup, const CEngineDriver& driver)
{
    if (options.cache == nullptr || lookup.found || driver.failed() || lookup.key.content.size == 0)
        return false;
    return driver.storeFirstPass(lookup.record);
}

void storeInCache(const AnalysisOptions& options, CacheLookup& lookup, AnalysisResult& result)
{
    lookup.record.computeSeconds = result.computeSeconds;
    std::string why;
    if (options.cache->store(lookup.key, lookup.record, why))
        result.cache = CacheUse::computed;
    else
        result.cacheWarning = "could not store cache entry: " + why;
}

AnalysisResult newResult(const std::string& path, const AnalysisOptions& options)
{
    AnalysisResult result;
    result.path = path;
    result.engine = options.engine;
    result.list = options.list;
    result.engineVersion = CEngineDriver::engineVersionText();
    // Until an entry is stored or used, nothing came from or went to the cache.
    result.cache = options.cache != nullptr ? CacheUse::notStored : CacheUse::off;
    return result;
}

void describeAudio(const juce::AudioFormatReader& reader, AnalysisResult& result)
{
    result.sampleRate = reader.sampleRate;
    result.channels = static_cast<int>(reader.numChannels);
    result.lengthInSamples = reader.lengthInSamples;
    result.formatName = reader.getFormatName().toStdString();
}

void useCachedFirstPass(const CacheLookup& lookup, AnalysisResult& result,
                        const std::function<void(double)>& onProgress)
{
    result.cache = CacheUse::hit;
    result.computeSeconds = lookup.record.computeSeconds;
    if (onProgress)
        onProgress(1.0);
}

/** Decodes and feeds the whole file and ends the first pass. False, with the
    error sentence in @p result, when the audio could not be decoded. */
bool computeFirstPass(OpenedAudio& audio, int iBlockSize, CEngineDriver& driver, AnalysisResult& result,
                      const std::function<void(double)>& onProgress)
{
    auto& reader = *audio.reader;
    const auto fastReader = PcmWavReader::open(audio.file, reader);
    if (!feedFile(reader, fastReader.get(), driver, iBlockSize, result.channels, onProgress))
    {
        result.error = "The audio data could not be decoded.";
        return false;
    }
    driver.finishFirstPass();
    // Damaged or missing frames of a compressed file are known only once it is decoded.
    if (const auto* pDecoded = dynamic_cast<const ryvdecode::FfmpegAudioReader*>(&reader))
        if (const auto warning = pDecoded->decodeWarning())
            audio.warnings.push_back(*warning);
    return true;
}

/** Warnings about the file itself matter only when there is a result to qualify. */
void addFileWarnings(const std::vector<std::string>& audioWarnings, AnalysisResult& result)
{
    if (!result.error.empty())
        return;
    if (result.durationInSeconds() < ResultText::kMinimumLengthInSeconds)
        result.warnings.push_back(ResultText::kTooShort);
    result.warnings.insert(result.warnings.end(), audioWarnings.begin(), audioWarnings.end());
}

} // namespace

FileAnalyser::FileAnalyser(AnalysisOptions options) : m_options(options) {}

AnalysisResult FileAnalyser::analyse(const std::string& path)
{
    const auto start = Clock::now();
    AnalysisResult result = newResult(path, m_options);

    OpenedAudio audio;
    if (!openAudioInput(path, audio, result.error))
        return result;
    describeAudio(*audio.reader, result);

    auto lookup = lookUpCache(m_options, audio.file, result);
    CEngineDriver driver(m_options.engineFactory);
    driver.start(juce::roundToInt(result.sampleRate), result.channels, engineSettings(m_options));
    if (!driver.hasEngine())
    {
        result.error = driver.errorText();
        result.analysisSeconds = secondsSince(start);
        return result;
    }

    const bool bFromCache = installFromCache(lookup, driver, result);
    if (bFromCache)
        useCachedFirstPass(lookup, result, onProgress);
    else if (!computeFirstPass(audio, m_options.blockSize, driver, result, onProgress))
        return result;
    const bool bStore = !bFromCache && takeFirstPass(m_options, lookup, driver);

    driver.process();
    copyResults(driver, result);

    result.analysisSeconds = secondsSince(start);
    if (!bFromCache)
        result.computeSeconds = result.analysisSeconds;
    if (bStore)
        storeInCache(m_options, lookup, result);

    addFileWarnings(audio.warnings, result);
    return result;
}
} // namespace ryvbeat
