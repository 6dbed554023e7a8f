// Bytes as an analysis-cache entry: the reader must refuse anything that is not a sound entry for
// the key, and whatever it accepts goes into a fresh engine the way the analyser installs it.
// The checksum over the entry is recomputed by the fuzzer on request, so that entries with
// consistent checksums but odd contents (positions, counts, tempi) reach the engine as well.
#include <cstdint>
#include <cstring>
#include <vector>

#include "AnalysisCache.h"

namespace
{
// The entry's checksum (FNV-1a over everything before it) recomputed over the fuzzed bytes.
void resealChecksum(std::vector<uint8_t>& vBytes)
{
    if (vBytes.size() < 8)
        return;
    ryvbeat::Fnv1a64 hash;
    hash.add(vBytes.data(), vBytes.size() - 8);
    const uint64_t uHash = hash.value();
    std::memcpy(vBytes.data() + vBytes.size() - 8, &uHash, 8); // the format and the host are little-endian
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize < 1)
        return 0;
    ryvbeat::CacheKey sKey;
    sKey.content = {0x1234567890abcdefULL, 1000};
    sKey.sampleRate = 44100.0;
    sKey.channels = 2;
    sKey.lengthInSamples = 44100 * 30;
    sKey.blockSize = 512;
    sKey.segmentLengthInS = 30.f;

    std::vector<uint8_t> vBytes;
    const bool bReseal = (pData[0] & 1) != 0;
    if ((pData[0] & 2) != 0)
    {
        // Start from a sound entry for this key and overlay the input on it, so that mutations
        // reach the fields behind the header checks.
        ryvbeat::PreAnalysisRecord sRecord;
        sRecord.onsets.resize(16);
        for (size_t i = 0; i < sRecord.onsets.size(); ++i)
            sRecord.onsets[i] = {static_cast<int32_t>(i * 11025), 1.f, 0.f, 0.f};
        vBytes = ryvbeat::AnalysisCache::serialise(sKey, sRecord);
        for (size_t i = 1; i < iSize && i - 1 < vBytes.size(); ++i)
            vBytes[i - 1] ^= pData[i];
        if (iSize - 1 > vBytes.size())
            vBytes.insert(vBytes.end(), pData + 1 + vBytes.size(), pData + iSize);
    }
    else
        vBytes.assign(pData + 1, pData + iSize);
    if (bReseal)
        resealChecksum(vBytes);

    ryvbeat::PreAnalysisRecord sRecord;
    std::string sWhy;
    if (!ryvbeat::AnalysisCache::parse(vBytes, sKey, sRecord, sWhy))
        return 0;
    if (sRecord.finishResult != CryvBEAT_If::kNoError)
        return 0;

    // Installed and processed through the engine driver, as the analyser does.
    CEngineDriver driver;
    if (driver.start(44100, 2) != 0)
        return 0;
    if (driver.installFirstPass(sRecord) == CryvBEAT_If::kNoError)
        driver.finish();
    return 0;
}
