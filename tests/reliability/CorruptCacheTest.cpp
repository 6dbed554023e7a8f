// Corrupt analysis-cache entries: every damaged or foreign entry is rejected with a reason (the
// analyser then computes the result afresh), and a sound one still loads.
#include <gtest/gtest.h>

#include "AnalysisCache.h"
#include "ChainAnalysis.h"

namespace
{
ryvbeat::CacheKey makeKey()
{
    ryvbeat::CacheKey sKey;
    sKey.content = {0x0123456789abcdefULL, 4242};
    sKey.sampleRate = 44100.0;
    sKey.channels = 2;
    sKey.lengthInSamples = 44100 * 25;
    sKey.blockSize = 512;
    sKey.segmentLengthInS = 30.f;
    return sKey;
}
} // namespace

TEST(CorruptCache, DamagedEntriesAreRejectedWithAReason)
{
    reltest::TempFolder tmp;
    ryvbeat::AnalysisCache cache(tmp.folder.getChildFile("cache"));
    std::string sWhy;
    ASSERT_TRUE(cache.prepare(sWhy)) << sWhy;
    const ryvbeat::CacheKey sKey = makeKey();
    ryvbeat::PreAnalysisRecord sRecord;
    sRecord.onsets.assign(10, stBeatInfoEntry{1000, 1.f, 0.f, 0.f});
    sRecord.initialTempo = 120.f;
    ASSERT_TRUE(cache.store(sKey, sRecord, sWhy)) << sWhy;
    const juce::File entry = cache.entryFile(sKey);
    juce::MemoryBlock good;
    ASSERT_TRUE(entry.loadFileAsData(good));

    ryvbeat::PreAnalysisRecord sLoaded;
    ASSERT_EQ(cache.load(sKey, sLoaded, sWhy), ryvbeat::AnalysisCache::LoadStatus::loaded) << sWhy;
    EXPECT_EQ(sLoaded.onsets.size(), sRecord.onsets.size());

    auto damaged = [&](const char* pcWhat, juce::MemoryBlock bytes)
    {
        SCOPED_TRACE(pcWhat);
        // replaceWithData deletes the file for no bytes; an empty entry is created instead.
        ASSERT_TRUE(bytes.getSize() == 0 ? entry.deleteFile() && entry.create().wasOk()
                                         : entry.replaceWithData(bytes.getData(), bytes.getSize()));
        std::string sReason;
        ryvbeat::PreAnalysisRecord sOut;
        EXPECT_EQ(cache.load(sKey, sOut, sReason), ryvbeat::AnalysisCache::LoadStatus::rejected);
        EXPECT_FALSE(sReason.empty());
    };
    damaged("empty", juce::MemoryBlock());
    damaged("cut to the header", juce::MemoryBlock(good.getData(), 12));
    damaged("cut before the checksum", juce::MemoryBlock(good.getData(), good.getSize() - 4));
    for (size_t iAt : {0UL, 9UL, good.getSize() / 2, good.getSize() - 1})
    {
        juce::MemoryBlock flipped(good);
        static_cast<uint8_t*>(flipped.getData())[iAt] ^= 0x40;
        damaged("one flipped bit", flipped);
    }
    juce::MemoryBlock longer(good);
    longer.append("extra", 5);
    damaged("trailing bytes", longer);

    // A directory where the entry should be is neither loaded nor fatal.
    ASSERT_TRUE(entry.deleteFile());
    ASSERT_TRUE(entry.createDirectory());
    std::string sReason;
    EXPECT_NE(cache.load(sKey, sLoaded, sReason), ryvbeat::AnalysisCache::LoadStatus::loaded);
}
