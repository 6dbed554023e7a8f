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

struct ContentKey
{
    uint64_t hash = 0;
    uint64_t size = 0;
};

/** Fingerprint of the whole file; nothing when it cannot be read. */
std::optional<ContentKey> hashFileContent(const juce::File& file);
} // namespace ryvbeat
