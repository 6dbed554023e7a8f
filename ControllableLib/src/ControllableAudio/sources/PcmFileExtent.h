#pragma once
#include <juce_audio_formats/juce_audio_formats.h>

namespace kxoControllableAudio
{
/** Number of whole sample frames a WAV or AIFF file can hold after the start of its sample data
    (after its first byte when the data chunk cannot be found), or -1 when the file cannot be read
    or the frame size is unknown.

    A damaged header can claim far more samples than the file has (a data chunk size of 2 GB in a
    22-second file); readers trust the header and would then stream hours of silence. Callers use
    this to limit a reader's length to what is really there. Message thread (does file I/O). */
juce::int64 pcmFramesHeldByFile(const juce::File& file, int iNumChannels, int iBitsPerSample);

/** Limits a WAV or AIFF reader opened on @p file to the frames the file really holds; leaves
    other formats alone. Call right after opening, before the length is used. */
void limitReaderToFileContent(juce::AudioFormatReader& reader, const juce::File& file);

/** False for a WAV or AIFF reader that JUCE cannot decode: samples of other than 8, 16, 24 or
    32 bits (the reader writes nothing, or divides by a frame of zero bytes), or a frame wider
    than the block the readers decode at a time (5760 bytes: more than 2880 channels of 16 bits,
    1920 of 24, 1440 of 32; such a reader advances by zero frames and the first read never
    returns). Such files must be refused. True for every other reader. */
bool readerCanDecodeFrames(const juce::AudioFormatReader& reader);
} // namespace kxoControllableAudio
