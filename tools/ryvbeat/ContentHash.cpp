#include "ContentHash.h"

#include <vector>

namespace ryvbeat
{
void Fnv1a64::add(const void* pData, size_t iNumBytes)
{
    constexpr uint64_t kPrime = 0x100000001b3ULL;
    const auto* pcBytes = static_cast<const unsigned char*>(pData);
    uint64_t iState = m_iState;
    for (size_t i = 0; i < iNumBytes; ++i)
    {
        iState ^= pcBytes[i];
        iState *= kPrime;
    }
    m_iState = iState;
}

std::optional<ContentKey> hashFileContent(const juce::File& file)
{
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return std::nullopt;
    constexpr size_t kChunkBytes = 1 << 20;
    std::vector<char> acChunk(kChunkBytes);
    Fnv1a64 hash;
    ContentKey key;
    for (;;)
    {
        const int iRead = stream.read(acChunk.data(), static_cast<int>(kChunkBytes));
        if (iRead < 0)
            return std::nullopt;
        if (iRead == 0)
            break;
        hash.add(acChunk.data(), static_cast<size_t>(iRead));
        key.size += static_cast<uint64_t>(iRead);
    }
    key.hash = hash.value();
    return key;
}
} // namespace ryvbeat
