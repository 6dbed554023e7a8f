/*
 * Saves and restores one pre-analysis record per audio file and engine as a binary cache entry.
 * serialise writes a magic tag and the format version, then the key: engine, library version,
 * content hash and size, and audio settings. After the key come the record's scalars and counts,
 * the onset and grid records as little-endian 4-byte words, and a 64-bit checksum of all preceding
 * bytes. parse reverses this and rejects an entry at the first failed check, leaving the caller's
 * record untouched. load and store add file access through the path from entryFile, and store
 * writes via a temporary file.
 */
#include "AnalysisCache.h"

#include <cmath>
#include <cstring>

namespace ryvbeat
{
namespace
{
constexpr char kMagic[8] = {'R', 'Y', 'V', 'B', 'E', 'A', 'T', 'C'};
constexpr size_t kOnsetBytes = 16;
constexpr size_t kGridBytes = 36;
constexpr int kNumGrids = 7;
// Far above any real song (an onset every frame of an hour at 96 kHz stays
// below it); a count beyond it can only come from a damaged entry.
constexpr int kMaxOnsets = 1 << 24;

uint32_t engineKind(EngineChoice engine)
{
    // v0 gives 0, v4 gives 4, and any other engine gives 3.
    return engine == EngineChoice::v0 ? 0u : engine == EngineChoice::v4 ? 4u : 3u;
}

class Writer
{
public:
    // Least significant byte first: 0x01020304 is appended as 04 03 02 01, whatever the host's
    // byte order.
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u64(bits);
    }
    /** Records of 4-byte fields, written field by field. */
    void words(const void* pData, size_t iNumBytes)
    {
        const auto* pc = static_cast<const uint8_t*>(pData);
        // Any tail shorter than 4 bytes is not written; both record sizes used here are multiples
        // of 4.
        for (size_t i = 0; i + 4 <= iNumBytes; i += 4)
        {
            uint32_t w;
            std::memcpy(&w, pc + i, 4);
            u32(w);
        }
    }
    std::vector<uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class Reader
{
public:
    Reader(const uint8_t* pData, size_t iSize) : m_pData(pData), m_iSize(iSize) {}
    bool ok() const { return m_bOk; }
    // The position never passes the size, because take only advances after checking remaining.
    size_t remaining() const { return m_iSize - m_iPos; }
    uint32_t u32()
    {
        uint32_t v = 0;
        if (take(4))
            for (int i = 0; i < 4; ++i)
                v |= uint32_t(m_pData[m_iPos - 4 + size_t(i)]) << (8 * i);
        return v;
    }
    uint64_t u64()
    {
        uint64_t v = 0;
        if (take(8))
            for (int i = 0; i < 8; ++i)
                v |= uint64_t(m_pData[m_iPos - 8 + size_t(i)]) << (8 * i);
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int64_t i64() { return static_cast<int64_t>(u64()); }
    float f32()
    {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double f64()
    {
        const uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    void words(void* pDest, size_t iNumBytes)
    {
        auto* pc = static_cast<uint8_t*>(pDest);
        for (size_t i = 0; i + 4 <= iNumBytes; i += 4)
        {
            const uint32_t w = u32();
            std::memcpy(pc + i, &w, 4);
        }
    }
    bool bytesEqual(const void* pExpected, size_t iNumBytes)
    {
        if (!take(iNumBytes))
            return false;
        return std::memcmp(m_pData + m_iPos - iNumBytes, pExpected, iNumBytes) == 0;
    }

private:
    // Once a read fails the reader stays failed, so later reads return zero and ok() keeps
    // reporting the shortfall.
    bool take(size_t n)
    {
        if (!m_bOk || remaining() < n)
        {
            m_bOk = false;
            return false;
        }
        m_iPos += n;
        return true;
    }
    const uint8_t* m_pData;
    size_t m_iSize;
    size_t m_iPos = 0;
    bool m_bOk = true;
};

uint64_t checksum(const uint8_t* pData, size_t iSize)
{
    Fnv1a64 hash;
    hash.add(pData, iSize);
    return hash.value();
}

void writeKey(Writer& w, const CacheKey& key)
{
    w.u32(engineKind(key.engine));
    for (int i = 0; i < 4; ++i)
        w.i32(CryvBEAT_If::GetVersion(static_cast<CryvBEAT_If::Version_t>(i)));
    w.u64(key.content.hash);
    w.u64(key.content.size);
    w.f64(key.sampleRate);
    w.i32(key.channels);
    w.i64(key.lengthInSamples);
    w.i32(key.blockSize);
    w.f32(key.segmentLengthInS);
}
/** What a real first pass over the keyed file can produce: finite numbers,
    onsets in order inside the file, a period and downbeat inside the file.
    The checksum guards against damage; this guards the engine against an
    entry that was sealed with odd contents. */
bool plausible(const PreAnalysisRecord& r, const CacheKey& key)
{
    const auto finite = [](float f) { return std::isfinite(f); };
    if (!finite(r.state) || !finite(r.initialTempo) || !std::isfinite(r.computeSeconds))
        return false;
    if (r.meterPeriod < 0 || r.meterPeriod > key.lengthInSamples || r.downbeatPos < -key.lengthInSamples ||
        r.downbeatPos > key.lengthInSamples)
        return false;
    // Onsets must be non-decreasing starting from 0, so a negative first position fails as well.
    int64_t iPrevious = 0;
    for (const auto& onset : r.onsets)
    {
        if (onset.position < iPrevious || onset.position > key.lengthInSamples ||
            !finite(onset.transitionEnergy) || !finite(onset.bpm) || !finite(onset.probability))
            return false;
        iPrevious = onset.position;
    }
    for (const auto& grid : r.grids)
        if (!finite(grid.fBeatPos) || !finite(grid.fPeriod) || !finite(grid.fExpectedPos) ||
            !finite(grid.fFactor) || !finite(grid.fInvFactor) || !finite(grid.fBpm) ||
            !finite(grid.fSmoothedScore) || !finite(grid.fMatchScore))
            return false;
    return true;
}
} // namespace

// Succeeds if the folder exists or can be created; an existing file at that path is an error.
bool AnalysisCache::prepare(std::string& why) const
{
    if (m_folder.isDirectory())
        return true;
    if (m_folder.exists())
    {
        why = "cache path is not a folder: " + m_folder.getFullPathName().toStdString();
        return false;
    }
    const auto result = m_folder.createDirectory();
    if (result.failed())
    {
        why = "cannot create cache folder " + m_folder.getFullPathName().toStdString() + ": " +
              result.getErrorMessage().toStdString();
        return false;
    }
    return true;
}

juce::File AnalysisCache::entryFile(const CacheKey& key) const
{
    // The name is the content hash as 16 zero-padded hex digits plus the engine. Files with equal
    // content therefore share a name per engine, and the key check in parse separates any other
    // differences.
    return m_folder.getChildFile(
        juce::String::toHexString(static_cast<juce::int64>(key.content.hash)).paddedLeft('0', 16) + "-" +
        toString(key.engine) + ".ryvcache");
}

std::vector<uint8_t> AnalysisCache::serialise(const CacheKey& key, const PreAnalysisRecord& record)
{
    Writer w;
    for (char c : kMagic)
        w.bytes().push_back(static_cast<uint8_t>(c));
    w.u32(kFormatVersion);
    writeKey(w, key);
    w.i32(record.finishResult);
    w.f32(record.initialTempo);
    w.f32(record.state);
    w.i32(record.downbeatPos);
    w.i32(record.meterPeriod);
    w.f64(record.computeSeconds);
    // The onset count is stored as read from the record, while the grid count is the constant
    // kNumGrids that parse requires.
    w.i32(static_cast<int32_t>(record.onsets.size()));
    w.i32(kNumGrids);
    w.words(record.onsets.data(), record.onsets.size() * kOnsetBytes);
    w.words(record.grids.data(), record.grids.size() * kGridBytes);
    // The checksum covers every byte from the magic tag to the last grid word and is appended
    // last.
    w.u64(checksum(w.bytes().data(), w.bytes().size()));
    return std::move(w.bytes());
}

bool AnalysisCache::parse(const std::vector<uint8_t>& bytes, const CacheKey& key, PreAnalysisRecord& record,
                          std::string& why)
{
    // Records are copied as raw words, so their sizes must match the byte counts used for lengths
    // and offsets.
    static_assert(sizeof(stBeatInfoEntry) == kOnsetBytes && sizeof(stBeatGrid) == kGridBytes,
                  "cache records are copied field by field");
    Reader r(bytes.data(), bytes.size());
    if (!r.bytesEqual(kMagic, sizeof(kMagic)))
    {
        why = "not a ryvbeat cache file";
        return false;
    }
    if (r.u32() != kFormatVersion)
    {
        why = "cache format version differs";
        return false;
    }
    if (bytes.size() < 8)
    {
        why = "truncated";
        return false;
    }
    // The last 8 bytes hold the checksum; the body before them is hashed and compared before any
    // field is trusted.
    const size_t iBody = bytes.size() - 8;
    Reader tail(bytes.data() + iBody, 8);
    if (tail.u64() != checksum(bytes.data(), iBody))
    {
        why = "checksum mismatch (damaged or truncated)";
        return false;
    }

    // The expected key is rebuilt in the same encoding and compared byte for byte. Any difference
    // in audio, settings, engine or library version rejects the entry.
    Writer expected;
    writeKey(expected, key);
    if (!r.bytesEqual(expected.bytes().data(), expected.bytes().size()))
    {
        why = "made for other audio, settings or engine version";
        return false;
    }

    PreAnalysisRecord loaded;
    loaded.finishResult = r.i32();
    loaded.initialTempo = r.f32();
    loaded.state = r.f32();
    loaded.downbeatPos = r.i32();
    loaded.meterPeriod = r.i32();
    loaded.computeSeconds = r.f64();
    const int32_t iNumOnsets = r.i32();
    const int32_t iNumGrids = r.i32();
    // The remaining bytes must equal the records plus the 8-byte checksum: 3 onsets need 3*16 +
    // 7*36 + 8 = 308 bytes. The kMaxOnsets cap keeps this product small.
    if (!r.ok() || iNumOnsets < 0 || iNumOnsets > kMaxOnsets || iNumGrids != kNumGrids ||
        r.remaining() != size_t(iNumOnsets) * kOnsetBytes + kNumGrids * kGridBytes + 8)
    {
        why = "record sizes do not match";
        return false;
    }
    // Only a finished analysis or one that ran out of data is accepted as a stored outcome.
    if (loaded.finishResult != CryvBEAT_If::kNoError && loaded.finishResult != CryvBEAT_If::kNotEnoughData)
    {
        why = "unexpected stored outcome";
        return false;
    }
    // Onsets are sized from the stored count; grids are filled at their existing size.
    loaded.onsets.resize(size_t(iNumOnsets));
    r.words(loaded.onsets.data(), loaded.onsets.size() * kOnsetBytes);
    r.words(loaded.grids.data(), loaded.grids.size() * kGridBytes);
    if (!r.ok())
    {
        why = "truncated";
        return false;
    }
    if (!plausible(loaded, key))
    {
        why = "values outside what an analysis of this file can give";
        return false;
    }
    // The caller's record changes only here, after every check has passed.
    record = std::move(loaded);
    return true;
}

AnalysisCache::LoadStatus AnalysisCache::load(const CacheKey& key, PreAnalysisRecord& record,
                                              std::string& why) const
{
    const auto file = entryFile(key);
    // An absent file is a normal miss, kept distinct from an unreadable or invalid one.
    if (!file.existsAsFile())
        return LoadStatus::missing;
    juce::MemoryBlock block;
    if (!file.loadFileAsData(block))
    {
        why = "cannot read " + file.getFullPathName().toStdString();
        return LoadStatus::rejected;
    }
    const auto* pc = static_cast<const uint8_t*>(block.getData());
    const std::vector<uint8_t> bytes(pc, pc + block.getSize());
    if (!parse(bytes, key, record, why))
    {
        // The reason is prefixed with the path so the message names the rejected entry.
        why = file.getFullPathName().toStdString() + ": " + why;
        return LoadStatus::rejected;
    }
    return LoadStatus::loaded;
}

bool AnalysisCache::store(const CacheKey& key, const PreAnalysisRecord& record, std::string& why) const
{
    const auto file = entryFile(key);
    const auto bytes = serialise(key, record);
    // Bytes go into a temporary file beside the target and only then replace it, so a failed write
    // leaves the existing entry file untouched.
    juce::TemporaryFile temp(file);
    {
        juce::FileOutputStream out(temp.getFile());
        if (!out.openedOk() || !out.write(bytes.data(), bytes.size()))
        {
            why = "cannot write " + temp.getFile().getFullPathName().toStdString();
            return false;
        }
        out.flush();
        if (out.getStatus().failed())
        {
            why = out.getStatus().getErrorMessage().toStdString();
            return false;
        }
    }
    if (!temp.overwriteTargetFileWithTemporary())
    {
        why = "cannot move the new entry into place: " + file.getFullPathName().toStdString();
        return false;
    }
    return true;
}
} // namespace ryvbeat
