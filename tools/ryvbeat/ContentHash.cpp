/*
 * Computes a 64-bit fingerprint of a file's bytes for the analysis cache. hashFileContent streams
 * the file in 1 MiB chunks into a ContentHasher. Its add folds each full 32-byte block into four
 * lanes and keeps any remainder in a carry buffer. value then merges the lanes with an FNV-1a
 * digest of the carried tail and the total length. The byte count is returned beside the hash.
 */
#include "ContentHash.h"

#include <algorithm>
#include <cstring>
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

namespace
{
constexpr uint64_t kPrime1 = 0x9e3779b185ebca87ULL;
constexpr uint64_t kPrime2 = 0xc2b2ae3d27d4eb4fULL;

// Valid for r from 1 to 63, since a shift by 64 would be undefined; the callers pass only 1, 7,
// 12, 18 and 31.
uint64_t rotl(uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

// Builds the word byte by byte as little-endian, so the fingerprint is the same on hosts of either
// byte order and needs no aligned read.
uint64_t readWord(const unsigned char* pc)
{
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i)
        w |= uint64_t(pc[i]) << (8 * i);
    return w;
}

uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}
} // namespace

void ContentHasher::round32(const unsigned char* pcBlock)
{
    for (int k = 0; k < 4; ++k)
        m_aiLane[k] = rotl(m_aiLane[k] + readWord(pcBlock + 8 * k) * kPrime2, 31) * kPrime1;
}

void ContentHasher::add(const void* pData, size_t iNumBytes)
{
    const auto* pc = static_cast<const unsigned char*>(pData);
    m_iTotal += iNumBytes;
    // Tops up a partial block left by an earlier call first. For example, with 20 bytes carried
    // and 50 new, 12 complete the block, one more block comes straight from the input and 6 are
    // carried. After each add, fewer than 32 bytes are carried.
    if (m_iCarry > 0)
    {
        const size_t iTake = std::min(iNumBytes, sizeof(m_acCarry) - m_iCarry);
        std::memcpy(m_acCarry + m_iCarry, pc, iTake);
        m_iCarry += iTake;
        pc += iTake;
        iNumBytes -= iTake;
        if (m_iCarry < sizeof(m_acCarry))
            return;
        round32(m_acCarry);
        m_iCarry = 0;
    }
    for (; iNumBytes >= 32; pc += 32, iNumBytes -= 32)
        round32(pc);
    std::memcpy(m_acCarry, pc, iNumBytes);
    m_iCarry = iNumBytes;
}

// Only reads the state, so it can be taken between adds without changing later values.
uint64_t ContentHasher::value() const
{
    uint64_t h = rotl(m_aiLane[0], 1) + rotl(m_aiLane[1], 7) + rotl(m_aiLane[2], 12) + rotl(m_aiLane[3], 18);
    // The last partial block and the length, so that trailing zeros count.
    Fnv1a64 tail;
    tail.add(m_acCarry, m_iCarry);
    h = (h ^ tail.value()) * kPrime1 + m_iTotal;
    return mix(h);
}

std::optional<ContentKey> hashFileContent(const juce::File& file)
{
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return std::nullopt;
    constexpr size_t kChunkBytes = 1 << 20;
    std::vector<char> acChunk(kChunkBytes);
    ContentHasher hash;
    ContentKey key;
    for (;;)
    {
        // A negative count is a read error and gives no key. Zero ends the file, so an empty file
        // still yields a key of size 0.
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
