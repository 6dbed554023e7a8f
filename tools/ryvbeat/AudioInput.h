#pragma once
// Opens an audio input for analysis or rendering: a file found by its content,
// not its name, or standard input.
#include <memory>
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

namespace ryvbeat
{
/** True for "-" and the names of standard input ("/dev/stdin", "/dev/fd/0",
    "/proc/self/fd/0"), which are read once into a temporary file. */
bool namesStandardInput(const std::string& path);

/** Reads all of standard input into a temporary file, once per process, so
    that it can be decoded, hashed and rendered like any file (a pipe cannot
    seek). Call from the main thread before the analysis starts; later calls
    return the same file. False, with a reason, when it cannot be read. The
    file is deleted by removeStandardInputCopy, at exit or on a signal. */
bool copyStandardInput(juce::File& copy, std::string& why);
void removeStandardInputCopy();

/** The file that holds @p path's bytes: the copy of standard input for its
    names (copyStandardInput must have run), else the path taken against the
    current working directory. */
juce::File inputFile(const std::string& path);

struct OpenedAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::File file; // what the reader reads (for standard input: its copy)
    std::vector<std::string> warnings;
};

/** Opens @p path with the first of WAV, AIFF, FLAC and Ogg Vorbis (the checked
    readers) that takes its content, whatever its name says, and else with
    FFmpeg (MP3, AAC/M4A, Opus, WMA, ...; see FfmpegAudioFormat.h). A header
    that claims more samples than the file holds is limited to what is there,
    with a warning saying how much of the declared length is present. Returns
    false with the sentence to show when the file cannot be read ("File not
    found.", "Unsupported file format!", "The MP4/M4A file holds no audio
    track.", ...). This is the one way the analyser's commands open audio.
    Any thread. */
bool openAudioInput(const std::string& path, OpenedAudio& audio, std::string& error);

/** Audio file names (by extension) that --recursive collects from a folder. */
bool hasAudioFileExtension(const std::string& path);

/** Replaces each folder among @p paths by the audio files below it, sorted by
    path, when @p bRecursive; other paths stay as given, in their order. A
    folder without audio files adds nothing and a note to @p notes. */
std::vector<std::string> expandInputs(const std::vector<std::string>& paths, bool bRecursive,
                                      std::vector<std::string>& notes);
} // namespace ryvbeat
