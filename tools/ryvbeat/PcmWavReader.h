#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

namespace ryvbeat
{
/** Reads the samples of a plain 16-bit PCM WAV file straight into float blocks.

    JUCE decodes such a file through 32-bit integers, one sample at a time, and then converts
    those to float: about as much work as the analysis of the onsets. This reader converts the
    file's bytes in one pass and gives exactly JUCE's floats (sample / 32768, which JUCE's
    (sample << 16) * 2^-31 equals bit for bit). It is used only where it provably agrees with
    JUCE's reader of the same file: open() checks the header against the reader and compares
    two decoded stretches with it, and returns null for anything else (other formats and depths,
    extensible headers, damaged or unusual files), which then go through JUCE as before. */
class PcmWavReader
{
public:
    /** A reader for @p file, or null when the fast path does not apply or disagrees with
        @p reference (JUCE's reader of the same file, already limited to the file's content). */
    static std::unique_ptr<PcmWavReader> open(const juce::File& file, juce::AudioFormatReader& reference);

    /** Reads @p iNumFrames frames from @p iStartFrame into the channel arrays (one per channel of
        the file). False when the file could not be read. */
    bool read(float* const* ppfChannels, juce::int64 iStartFrame, int iNumFrames);

private:
    PcmWavReader(std::unique_ptr<juce::FileInputStream> stream, juce::int64 iDataStart, int iChannels);

    std::unique_ptr<juce::FileInputStream> m_stream;
    juce::int64 m_iDataStart;
    int m_iChannels;
    std::vector<int16_t> m_aiRaw;
};
} // namespace ryvbeat
