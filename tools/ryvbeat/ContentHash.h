#pragma once
// A 64-bit fingerprint of a file's bytes, used as the key of the analysis cache.
#include <cstddef>
#include <cstdint>
#include <optional>

#include <juce_core/juce_core.h>

namespace ryvbeat
{
/** FNV-1a, 64 bits: fast enough to be cheap next to decoding, and any change
    of a byte changes it. Not a cryptographic hash: a cache entry is also
    checked against the file size, format and engine before it is used. */
class Fnv1a64
{
public:
    void add(const void* pData, size_t iNumBytes);
    uint64_t value() const { return m_iState; }

private:
    uint64_t m_iState = 0xcbf29ce484222325ULL;
};

/** 64-bit content fingerprint for large inputs: four independent lanes of
    xxHash64-style rounds over 8-byte little-endian words, so it runs at memory
    speed rather than one multiply per byte. Bytes may arrive in chunks of any
    size; the value depends only on the whole byte sequence. */
class ContentHasher
{
public:
    void add(const void* pData, size_t iNumBytes);
    uint64_t value() const;

private:
    void round32(const unsigned char* pcBlock);

    uint64_t m_aiLane[4] = {0x9e3779b185ebca87ULL, 0xc2b2ae3d27d4eb4fULL, 0x165667b19e3779f9ULL,
                            0x85ebca77c2b2ae63ULL};
    unsigned char m_acCarry[32] = {};
    size_t m_iCarry = 0;
    uint64_t m_iTotal = 0;
};

struct ContentKey
{
    uint64_t hash = 0;
    uint64_t size = 0;
};

/** ContentHasher value and size of the whole file; nothing when it cannot be read. */
std::optional<ContentKey> hashFileContent(const juce::File& file);
} // namespace ryvbeat
