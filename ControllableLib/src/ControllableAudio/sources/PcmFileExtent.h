#pragma once
#include <juce_core/juce_core.h>

namespace kxoControllableAudio
{
/** Number of whole sample frames a WAV or AIFF file actually holds after the start of its sample
    data, or -1 when the file is not such a file or its data chunk cannot be found.

    A damaged header can claim far more samples than the file has (a data chunk size of 2 GB in a
    22-second file); readers trust the header and would then stream hours of silence. Callers use
    this to limit a reader's length to what is really there. Message thread (does file I/O). */
juce::int64 pcmFramesHeldByFile(const juce::File& file, int iNumChannels, int iBitsPerSample);
} // namespace kxoControllableAudio
