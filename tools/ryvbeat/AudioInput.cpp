/*
 * Opens audio inputs for the analyser and expands folders into file lists. Standard input is
 * spooled once into a temporary file, which a process-wide record guards with a mutex, so later
 * opens, hashing and rendering all read that file. openAudioInput runs its checks in a fixed order
 * and picks a decoder by content: the registered JUCE formats first, then FFmpeg. It then trims a
 * length the file cannot back and refuses lengths beyond 32-bit sample positions.
 */
#include "AudioInput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>

#include <unistd.h>

#include "ControllableAudio/sources/CheckedFlacAudioFormat.h"
#include "ControllableAudio/sources/PcmFileExtent.h"
#include "FfmpegAudioFormat.h"
#include "FfmpegAudioReader.h"
#include "OutputFile.h"
#include "sonicCL/text/ResultText.h"

namespace ryvbeat
{
namespace
{
struct StandardInputCopy
{
    std::mutex mutex;
    bool bDone = false;
    bool bOk = false;
    std::string path;
    std::string why;
    int iCleanupSlot = -1;
};

StandardInputCopy& standardInputCopy()
{
    static StandardInputCopy copy;
    return copy;
}

bool spoolStandardInput(StandardInputCopy& copy)
{
    std::string pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("ryvbeat-stdin-XXXXXX")
                              .getFullPathName()
                              .toStdString();
    // mkstemp replaces the XXXXXX in place with a unique name and creates the file, so pattern
    // then holds the real path.
    const int iFd = ::mkstemp(pattern.data());
    if (iFd < 0)
    {
        copy.why = "cannot keep standard input in a temporary file";
        return false;
    }
    copy.path = pattern;
    // The path is kept even when reading fails below, so removeStandardInputCopy can still delete
    // the file.
    copy.iCleanupSlot = rememberTemporaryPath(copy.path);
    std::vector<char> acBuffer(size_t(1) << 16);
    juce::int64 iTotal = 0;
    for (;;)
    {
        // Reads in 64 KiB chunks until end of input; EINTR means a signal interrupted the call, so
        // it is retried.
        const ssize_t iRead = ::read(STDIN_FILENO, acBuffer.data(), acBuffer.size());
        if (iRead == 0)
            break;
        if (iRead < 0)
        {
            if (errno == EINTR)
                continue;
            copy.why = std::string("cannot read standard input: ") + std::strerror(errno);
            ::close(iFd);
            return false;
        }
        // write may take only part of a chunk, so this loop repeats until all iRead bytes are out;
        // a result of 0 counts as failure, else the loop could spin forever.
        for (ssize_t iDone = 0; iDone < iRead;)
        {
            const ssize_t iWritten = ::write(iFd, acBuffer.data() + iDone, size_t(iRead - iDone));
            if (iWritten < 0 && errno == EINTR)
                continue;
            if (iWritten <= 0)
            {
                copy.why =
                    std::string("cannot keep standard input in a temporary file: ") + std::strerror(errno);
                ::close(iFd);
                return false;
            }
            iDone += iWritten;
        }
        iTotal += iRead;
    }
    ::close(iFd);
    // An empty pipe leaves an empty file that no reader could open, so it fails here with a plain
    // reason.
    if (iTotal == 0)
    {
        copy.why = "Standard input is empty.";
        return false;
    }
    return true;
}

/** The checked WAV, AIFF, FLAC and Ogg Vorbis readers first, then FFmpeg for everything else.
    Null with @p why empty when no reader takes the content. */
std::unique_ptr<juce::AudioFormatReader> readerByContent(const juce::File& file, std::string& why)
{
    juce::AudioFormatManager formats;
    kxoControllableAudio::registerAudioFileFormats(formats, false);
    auto stream = std::make_unique<juce::FileInputStream>(file);
    if (stream->failedToOpen())
        return nullptr;
    std::unique_ptr<juce::AudioFormatReader> reader(
        formats.createReaderFor(std::unique_ptr<juce::InputStream>(std::move(stream))));
    if (reader != nullptr)
        return reader;
    // Only content that no registered format takes reaches FFmpeg, which may fill why with its own
    // sentence.
    return ryvdecode::openWithFfmpeg(file, why);
}

std::string secondsText(double dSeconds)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%.1f s", dSeconds);
    return ac;
}
} // namespace

bool namesStandardInput(const std::string& path)
{
    return path == "-" || path == "/dev/stdin" || path == "/dev/fd/0" || path == "/proc/self/fd/0";
}

bool copyStandardInput(juce::File& copyFile, std::string& why)
{
    auto& copy = standardInputCopy();
    const std::lock_guard<std::mutex> lock(copy.mutex);
    // bDone is set before spooling, so a failed spool is never retried: standard input is consumed
    // once, and every later call gets the same path or the same reason.
    if (!copy.bDone)
    {
        copy.bDone = true;
        copy.bOk = spoolStandardInput(copy);
    }
    if (!copy.bOk)
    {
        why = copy.why;
        return false;
    }
    copyFile = juce::File(juce::String::fromUTF8(copy.path.c_str()));
    return true;
}

void removeStandardInputCopy()
{
    auto& copy = standardInputCopy();
    const std::lock_guard<std::mutex> lock(copy.mutex);
    if (!copy.path.empty())
        ::unlink(copy.path.c_str());
    forgetTemporaryPath(copy.iCleanupSlot);
    copy.iCleanupSlot = -1;
}

juce::File inputFile(const std::string& path)
{
    if (namesStandardInput(path))
    {
        juce::File copy;
        std::string why;
        if (copyStandardInput(copy, why))
            return copy;
    }
    // getChildFile returns an absolute path unchanged and joins a relative one to the working
    // directory; a name of standard input whose copy failed also ends here.
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
}

bool openAudioInput(const std::string& path, OpenedAudio& audio, std::string& error)
{
    if (namesStandardInput(path))
    {
        if (!copyStandardInput(audio.file, error))
            return false;
    }
    else
    {
        audio.file = inputFile(path);
    }
    const auto& file = audio.file;
    if (!file.exists())
    {
        error = "File not found.";
        return false;
    }
    if (file.isDirectory())
    {
        error = "Is a folder (add --recursive to analyse the audio files in it).";
        return false;
    }
    if (!juce::FileInputStream(file).openedOk())
    {
        error = "Cannot open the file for reading.";
        return false;
    }
    std::string why;
    auto reader = readerByContent(file, why);
    if (reader == nullptr)
    {
        // An empty why means no decoder took the content, so the application's own
        // unsupported-format sentence is used.
        error = why.empty() ? std::string(ResultText::kUnsupportedFormat) : why;
        return false;
    }
    // A reader that opens but reports no channels or a non-positive rate cannot be analysed; this
    // check also keeps the divisions by sampleRate below from dividing by zero.
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0)
    {
        error = "The file holds no audio channels.";
        return false;
    }
    if (!kxoControllableAudio::readerCanDecodeFrames(*reader))
    {
        error = "Unsupported sample layout: " + std::to_string(reader->numChannels) + " channels of " +
                std::to_string(reader->bitsPerSample) + " bits.";
        return false;
    }
    if (const auto* pDecoded = dynamic_cast<const ryvdecode::FfmpegAudioReader*>(reader.get()))
        audio.warnings.insert(audio.warnings.end(), pDecoded->openWarnings().begin(),
                              pDecoded->openWarnings().end());
    // A damaged or cut-off file can claim far more samples than it holds.
    const juce::int64 iDeclared = reader->lengthInSamples;
    kxoControllableAudio::limitReaderToFileContent(*reader, file);
    // Example: a header declaring 1,000,000 samples at 44,100 Hz, in a file holding 250,000, gives
    // "holds 5.7 s of the 22.7 s its header declares (25.0%)".
    if (reader->lengthInSamples < iDeclared)
    {
        char ac[64];
        std::snprintf(ac, sizeof(ac), "%.1f%%", 100.0 * double(reader->lengthInSamples) / double(iDeclared));
        audio.warnings.push_back(
            "The file is cut short: it holds " + secondsText(reader->lengthInSamples / reader->sampleRate) +
            " of the " + secondsText(iDeclared / reader->sampleRate) + " its header declares (" + ac + ").");
    }
    // Beat positions are 32-bit sample indices.
    if (reader->lengthInSamples >= std::numeric_limits<int32_t>::max())
    {
        // At 48,000 Hz the limit of 2,147,483,647 samples is about 12.4 hours; the comparison also
        // rejects a length of exactly that maximum.
        error = "Audio file is too long for the engine (2^31 samples or more).";
        return false;
    }
    audio.reader = std::move(reader);
    return true;
}

bool hasAudioFileExtension(const std::string& path)
{
    static const char* const apcExtensions[] = {".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".ogg"};
    // getFileExtension includes the dot; lowering it makes ".WAV" match ".wav".
    const auto ext = juce::File(juce::String::fromUTF8(path.c_str())).getFileExtension().toLowerCase();
    return std::any_of(std::begin(apcExtensions), std::end(apcExtensions),
                       [&](const char* pc) { return ext == pc; }) ||
           ryvdecode::ffmpegFileExtensions().contains(ext);
}

std::vector<std::string> expandInputs(const std::vector<std::string>& paths, bool bRecursive,
                                      std::vector<std::string>& notes)
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const auto& path : paths)
    {
        std::error_code error;
        // Without --recursive, for standard input and for anything that is not an existing folder,
        // the path passes through unchanged, so a missing file fails later in openAudioInput with
        // its own sentence.
        if (!bRecursive || namesStandardInput(path) || !fs::is_directory(fs::path(path), error))
        {
            out.push_back(path);
            continue;
        }
        // Collected per folder, so each folder's files are sorted among themselves and stay in the
        // folder's place among the inputs.
        std::vector<std::string> found;
        // Links to folders are not followed: a link back up the tree would never end.
        for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error))
        {
            std::error_code fileError;
            if (it->is_regular_file(fileError) && hasAudioFileExtension(it->path().string()))
                found.push_back(it->path().string());
        }
        if (error)
            notes.push_back("cannot read all of " + path + ": " + error.message());
        if (found.empty())
            notes.push_back("no audio files in " + path);
        // std::sort compares the path strings, so the order is by bytes, not by numbers inside the
        // names.
        std::sort(found.begin(), found.end());
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}
} // namespace ryvbeat
