#pragma once
// The texts the demonstration application shows, reused so that the tool reads
// the same way.
#include <string>

namespace ryvbeat
{
/** An odd index n reads "n/8", an even one "n/2" over 4: 8 gives "4/4", 7 gives
    "7/8". An index of 0 or below (no bar period found) gives an empty text:
    there is no signature to show. */
std::string formatSignature(int iTimeSignatureIdx);
/** "%.1f BPM": 120 gives "120.0 BPM". */
std::string formatTempo(float fBpm);

constexpr const char* kTooShortMessage = "Audio file must be longer than 20 seconds!";
constexpr double kMinimumLengthInSeconds = 20.0;
constexpr const char* kUnsupportedFormatMessage = "Unsupported file format!";
} // namespace ryvbeat
