// The cache entry format: what is written reads back, and nothing else does.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include <algorithm>

#include "AnalysisCache.h"
#include "ContentHash.h"

namespace
{
using namespace ryvbeat;

// Every key field holds a non-default value, so each change in the rejection test alters exactly
// one field. The content is a hash plus a size.
CacheKey makeKey()
{
    CacheKey key;
    key.content = {0x0123456789abcdefULL, 1234567};
    key.engine = EngineChoice::v3;
    key.sampleRate = 44100.0;
    key.channels = 2;
    key.lengthInSamples = 1000000;
    key.blockSize = 512;
    key.segmentLengthInS = 30.f;
    return key;
}

// A record that passes every value check: onsets ordered at 0, 1000, …, 4000, all inside
// lengthInSamples, with seven distinct grids and finite values. The impossible-values test breaks
// these one at a time.
PreAnalysisRecord makeRecord()
{
    PreAnalysisRecord record;
    for (int i = 0; i < 5; ++i)
        record.onsets.push_back({1000 * i, 0.5f * float(i), 0.f, 0.f});
    for (int g = 0; g < 7; ++g)
        record.grids[size_t(g)] = {g, 1.f, 2.f, 3.f, 4.f, 0.25f, 120.f, 0.5f, 0.75f};
    // 0.125, 1.5 and the grid values are exact binary fractions, so exact equality after the round
    // trip is a fair test.
    record.state = 0.125f;
    record.downbeatPos = 4410;
    record.meterPeriod = 88200;
    record.initialTempo = 120.f;
    record.computeSeconds = 1.5;
    return record;
}

TEST(CacheFormat, RoundTripKeepsEveryField)
{
    const auto key = makeKey();
    const auto record = makeRecord();
    PreAnalysisRecord loaded;
    std::string why;
    ASSERT_TRUE(AnalysisCache::parse(AnalysisCache::serialise(key, record), key, loaded, why)) << why;
    EXPECT_EQ(loaded.onsets.size(), record.onsets.size());
    // The onsets are compared as raw bytes at 16 bytes each, so every stored bit must come back,
    // not just equal values.
    EXPECT_EQ(std::memcmp(loaded.onsets.data(), record.onsets.data(), record.onsets.size() * 16), 0);
    EXPECT_EQ(std::memcmp(loaded.grids.data(), record.grids.data(), sizeof(record.grids)), 0);
    EXPECT_EQ(loaded.state, record.state);
    EXPECT_EQ(loaded.downbeatPos, record.downbeatPos);
    EXPECT_EQ(loaded.meterPeriod, record.meterPeriod);
    EXPECT_EQ(loaded.initialTempo, record.initialTempo);
    EXPECT_EQ(loaded.computeSeconds, record.computeSeconds);
    // makeRecord never sets finishResult; it must read back as 0.
    EXPECT_EQ(loaded.finishResult, 0);
}

// Every prefix shorter than the entry, down to empty, must fail; then each of the 8 × size
// single-bit flips must fail. The ASSERT stops at the first accepted flip instead of reporting
// thousands.
TEST(CacheFormat, EveryTruncationAndEveryFlippedBitIsRejected)
{
    const auto key = makeKey();
    const auto bytes = AnalysisCache::serialise(key, makeRecord());
    PreAnalysisRecord loaded;
    std::string why;
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        // The signed count suits iterator arithmetic.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_FALSE(AnalysisCache::parse(cut, key, loaded, why)) << n;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        for (int bit = 0; bit < 8; ++bit)
        {
            auto flipped = bytes;
            flipped[i] ^= uint8_t(1u << bit);
            ASSERT_FALSE(AnalysisCache::parse(flipped, key, loaded, why)) << i << ":" << bit;
        }
}

// One entry is parsed against eight keys, each differing in one field. Each must be refused with a
// reason naming other audio.
TEST(CacheFormat, EntryForOtherAudioOrSettingsIsRejected)
{
    const auto bytes = AnalysisCache::serialise(makeKey(), makeRecord());
    std::vector<std::function<void(CacheKey&)>> changes = {[](CacheKey& k) { k.content.hash ^= 1; },
                                                           [](CacheKey& k) { k.content.size += 1; },
                                                           [](CacheKey& k) { k.engine = EngineChoice::v0; },
                                                           [](CacheKey& k) { k.sampleRate = 48000.0; },
                                                           [](CacheKey& k) { k.channels = 1; },
                                                           [](CacheKey& k) { k.lengthInSamples -= 1; },
                                                           [](CacheKey& k) { k.blockSize = 1024; },
                                                           [](CacheKey& k) { k.segmentLengthInS = 20.f; }};
    for (size_t i = 0; i < changes.size(); ++i)
    {
        auto other = makeKey();
        changes[i](other);
        PreAnalysisRecord loaded;
        std::string why;
        EXPECT_FALSE(AnalysisCache::parse(bytes, other, loaded, why)) << i;
        EXPECT_NE(why.find("other audio"), std::string::npos) << why;
    }
}

TEST(CacheFormat, SealedEntryOfAnEarlierFormatIsComputedAfresh)
{
    // An entry written by an earlier build, intact and sealed: its records may mean something
    // else now, so it is refused for its format, not taken.
    const auto key = makeKey();
    // The layout relied on: an 8-byte magic, a 32-bit format version at offset 8, and a 64-bit
    // FNV-1a seal in the last 8 bytes covering everything before it. The version is rewritten and
    // the entry resealed, so only the version check can refuse it.
    auto bytes = AnalysisCache::serialise(key, makeRecord());
    const uint32_t iEarlier = AnalysisCache::kFormatVersion - 1;
    // memcpy writes in host byte order, the same order serialise used for the version.
    std::memcpy(bytes.data() + 8, &iEarlier, sizeof(iEarlier)); // after the 8-byte magic
    Fnv1a64 seal;
    seal.add(bytes.data(), bytes.size() - 8);
    const uint64_t iSeal = seal.value();
    std::memcpy(bytes.data() + bytes.size() - 8, &iSeal, sizeof(iSeal));
    PreAnalysisRecord loaded;
    std::string why;
    EXPECT_FALSE(AnalysisCache::parse(bytes, key, loaded, why));
    EXPECT_EQ(why, "cache format version differs");
}

// Each oddity is serialised normally, so its seal is valid and parse's value checks must catch it.
// The cases are a negative position, onset 3 at 10 before onset 2 at 2000, a position past the
// 1000000 samples, NaN energy, an infinite grid period, NaN state and a negative meter period.
TEST(CacheFormat, SealedEntryWithImpossibleValuesIsRejected)
{
    const auto key = makeKey();
    const std::vector<std::function<void(PreAnalysisRecord&)>> oddities = {
        [](PreAnalysisRecord& r) { r.onsets[2].position = -1; },
        [](PreAnalysisRecord& r) { r.onsets[3].position = 10; }, // out of order
        [](PreAnalysisRecord& r) { r.onsets[4].position = 2000000; },
        [](PreAnalysisRecord& r) { r.onsets[1].transitionEnergy = std::numeric_limits<float>::quiet_NaN(); },
        [](PreAnalysisRecord& r) { r.grids[3].fPeriod = std::numeric_limits<float>::infinity(); },
        [](PreAnalysisRecord& r) { r.state = std::numeric_limits<float>::quiet_NaN(); },
        [](PreAnalysisRecord& r) { r.meterPeriod = -5; }};
    for (size_t i = 0; i < oddities.size(); ++i)
    {
        auto record = makeRecord();
        oddities[i](record);
        PreAnalysisRecord loaded;
        std::string why;
        EXPECT_FALSE(AnalysisCache::parse(AnalysisCache::serialise(key, record), key, loaded, why)) << i;
    }
}

TEST(CacheFormat, StoreAndLoadThroughAFolder)
{
    juce::TemporaryFile temp("ryvbeatCache");
    const AnalysisCache cache(temp.getFile());
    std::string why;
    // prepare is expected to make the folder usable; load before store reports missing, not an
    // error.
    ASSERT_TRUE(cache.prepare(why)) << why;
    const auto key = makeKey();
    PreAnalysisRecord loaded;
    EXPECT_EQ(cache.load(key, loaded, why), AnalysisCache::LoadStatus::missing);
    ASSERT_TRUE(cache.store(key, makeRecord(), why)) << why;
    EXPECT_EQ(cache.load(key, loaded, why), AnalysisCache::LoadStatus::loaded) << why;
    EXPECT_EQ(loaded.meterPeriod, 88200);
    // Nothing but the entry is left behind.
    EXPECT_EQ(temp.getFile().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    // Removed by hand because the folder still holds the entry.
    temp.getFile().deleteRecursively();
}
} // namespace

namespace
{
uint64_t hashInChunks(const std::vector<uint8_t>& bytes, size_t iChunk)
{
    ryvbeat::ContentHasher hasher;
    // Feeds the bytes in pieces of iChunk, with a shorter final piece. For example, 1000 bytes in
    // 64-byte pieces is 15 full pieces and one of 40.
    for (size_t i = 0; i < bytes.size(); i += iChunk)
        hasher.add(bytes.data() + i, std::min(iChunk, bytes.size() - i));
    return hasher.value();
}

TEST(ContentHash, DependsOnEveryByteButNotOnHowTheBytesArrive)
{
    std::vector<uint8_t> bytes(1000);
    // i·7+3 truncated to a byte gives varied, non-zero content.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    const uint64_t iWhole = hashInChunks(bytes, bytes.size());
    // Piece sizes just below, at and above 32 and 64, plus 1 and 999, split the input at many
    // different offsets; every split must give the whole-buffer hash.
    for (size_t iChunk : {1, 3, 31, 32, 33, 64, 999})
        EXPECT_EQ(hashInChunks(bytes, iChunk), iWhole) << iChunk;
    for (size_t i = 0; i < bytes.size(); i += 37)
    {
        auto changed = bytes;
        changed[i] ^= 1;
        EXPECT_NE(hashInChunks(changed, 64), iWhole) << i;
    }
    auto longer = bytes;
    longer.push_back(0); // a trailing zero is content too
    // One extra zero byte must change the hash, so the length counts as content.
    EXPECT_NE(hashInChunks(longer, 64), iWhole);
}
} // namespace
