/*
 * Writes an output file under a hidden temporary name beside the target and renames it over the
 * target on commit, so the target is always either the old file or the whole new one. create
 * chooses between writing in place and writing a temporary file, and opens the stream. closeStream
 * flushes, syncs and closes the stream, and it records only the first failure. commit then renames
 * the file into place, or discard unlinks it. Temporary paths sit in fixed global slots that a
 * signal handler reads to unlink them on SIGINT, SIGTERM or SIGHUP.
 */
#include "OutputFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ryvbeat
{
namespace
{
// At most 16 temporary files can be registered at once; a seventeenth gets slot -1 and is not
// removed on an interrupt.
constexpr int kMaxTemporaryPaths = 16;

// Written only by the main thread before the slot is marked used, read by the
// signal handler, which may only call async-signal-safe functions (unlink).
std::array<std::array<char, PATH_MAX>, kMaxTemporaryPaths> g_aacTemporaryPaths{};
std::array<std::atomic<bool>, kMaxTemporaryPaths> g_abTemporaryPathUsed{};

// After unlinking each registered path, restores the default action and raises the signal again,
// so the process ends with that signal's status instead of returning into the interrupted code.
extern "C" void removeTemporaryFilesAndDie(int iSignal)
{
    for (int i = 0; i < kMaxTemporaryPaths; ++i)
        if (g_abTemporaryPathUsed[size_t(i)].load())
            ::unlink(g_aacTemporaryPaths[size_t(i)].data());
    std::signal(iSignal, SIG_DFL);
    std::raise(iSignal);
}

// errno 0 means the stream failed without leaving a reason, as with a bare ferror, so a generic
// text takes its place.
std::string errnoText(int iErrno)
{
    return iErrno != 0 ? std::strerror(iErrno) : "write error";
}

// "a/b.wav" gives "a", "b.wav" gives "." and "/b.wav" gives "/", so the result can always be
// passed to stat.
std::string folderOf(const std::string& path)
{
    const auto iSlash = path.find_last_of('/');
    if (iSlash == std::string::npos)
        return ".";
    return iSlash == 0 ? "/" : path.substr(0, iSlash);
}

std::string nameOf(const std::string& path)
{
    const auto iSlash = path.find_last_of('/');
    return iSlash == std::string::npos ? path : path.substr(iSlash + 1);
}

// The umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
} // namespace

void installInterruptCleanup()
{
    for (int iSignal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(iSignal, removeTemporaryFilesAndDie);
}

int rememberTemporaryPath(const std::string& path)
{
    // The buffer must also hold the terminating zero, so a path of PATH_MAX characters or more is
    // refused.
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kMaxTemporaryPaths; ++i)
        if (!g_abTemporaryPathUsed[size_t(i)].load())
        {
            std::memcpy(g_aacTemporaryPaths[size_t(i)].data(), path.c_str(), path.size() + 1);
            // The text is copied before the flag is stored, so the handler never sees a used slot
            // with a half-copied path.
            g_abTemporaryPathUsed[size_t(i)].store(true);
            return i;
        }
    return -1;
}

void forgetTemporaryPath(int iSlot)
{
    // -1, from a full table or an already forgotten slot, is ignored, so callers may forget
    // without checking.
    if (iSlot >= 0 && iSlot < kMaxTemporaryPaths)
        g_abTemporaryPathUsed[size_t(iSlot)].store(false);
}

std::string outputPathProblem(const std::string& path, const std::vector<std::string>& inputs,
                              bool bRegularOnly)
{
    struct stat target
    {
    };
    // Inputs are matched by device and inode, which catches the same file reached through another
    // name or a link.
    if (::stat(path.c_str(), &target) == 0)
    {
        if (S_ISDIR(target.st_mode))
            return path + " is a folder";
        if (bRegularOnly && !S_ISREG(target.st_mode))
            return path + " is not a regular file";
        for (const auto& input : inputs)
        {
            struct stat in
            {
            };
            if (input != "-" && ::stat(input.c_str(), &in) == 0 && in.st_dev == target.st_dev &&
                in.st_ino == target.st_ino)
                return path + " is the input " + input + "; it would be overwritten";
        }
        return {};
    }
    struct stat folder
    {
    };
    // A target that does not exist is accepted only when its folder does; "out.wav" is checked
    // against ".".
    if (::stat(folderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return "no such folder: " + folderOf(path);
    return {};
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::create(const std::string& target, std::string& why)
{
    // Anything still open from an earlier create is discarded first, so one object can be reused.
    discard();
    m_target = target;
    // Through a link, the file it names is the one to replace.
    if (char* pcReal = ::realpath(target.c_str(), nullptr))
    {
        m_target = pcReal;
        std::free(pcReal);
    }
    struct stat existing
    {
    };
    const bool bExists = ::stat(m_target.c_str(), &existing) == 0;
    if (bExists && !S_ISREG(existing.st_mode))
    {
        // A device or a pipe cannot be renamed over; it is written as it is.
        m_bDirect = true;
        m_writePath = m_target;
        m_pStream = std::fopen(m_target.c_str(), "w");
        if (m_pStream == nullptr)
        {
            why = "cannot write " + target + ": " + errnoText(errno);
            return false;
        }
        return true;
    }

    // Hidden, beside the target, with the target's extension (writers that
    // take a name may go by it): ".NAME.ryvbeat-XXXXXX.EXT".
    const std::string name = nameOf(m_target);
    const auto iDot = name.find_last_of('.');
    // A leading dot marks a hidden name, not an extension. So "dir/mix.wav" gives the pattern
    // "dir/.mix.ryvbeat-XXXXXX.wav", and mkstemps keeps the last 4 characters.
    const std::string extension = iDot == std::string::npos || iDot == 0 ? "" : name.substr(iDot);
    const std::string pattern = folderOf(m_target) + "/." + name.substr(0, name.size() - extension.size()) +
                                ".ryvbeat-XXXXXX" + extension;
    std::vector<char> acPattern(pattern.begin(), pattern.end());
    acPattern.push_back('\0');
    const int iFd = ::mkstemps(acPattern.data(), static_cast<int>(extension.size()));
    if (iFd < 0)
    {
        why = "cannot write " + target + ": " + errnoText(errno);
        return false;
    }
    m_writePath = acPattern.data();
    // With all slots taken this is -1; writing goes on, and only the interrupt cleanup misses this
    // file.
    m_iCleanupSlot = rememberTemporaryPath(m_writePath);
    ::fchmod(iFd, bExists ? (existing.st_mode & 07777) : (0666 & ~currentUmask()));
    m_pStream = ::fdopen(iFd, "w");
    if (m_pStream == nullptr)
    {
        why = "cannot write " + target + ": " + errnoText(errno);
        ::close(iFd);
        // The descriptor was closed above because fdopen did not take it; discard unlinks the
        // temporary file and frees its slot.
        discard();
        return false;
    }
    return true;
}

void OutputFile::closeStream()
{
    if (m_pStream == nullptr)
        return;
    errno = 0;
    // ferror catches an earlier failed write even when the final flush succeeds.
    if (std::ferror(m_pStream) || std::fflush(m_pStream) != 0)
    {
        m_bStreamFailed = true;
        m_iStreamErrno = errno;
    }
    // fsync makes the data durable before the rename exposes it. An EINVAL, which a file that
    // cannot be synced returns, is not counted as a failure.
    if (!m_bDirect && !m_bStreamFailed && ::fsync(::fileno(m_pStream)) != 0 && errno != EINVAL)
    {
        m_bStreamFailed = true;
        m_iStreamErrno = errno;
    }
    errno = 0;
    // fclose runs even after a failure, so the descriptor is released; its error is kept only if
    // none came before.
    if (std::fclose(m_pStream) != 0 && !m_bStreamFailed)
    {
        m_bStreamFailed = true;
        m_iStreamErrno = errno;
    }
    m_pStream = nullptr;
}

bool OutputFile::commit(std::string& why)
{
    closeStream();
    if (m_bStreamFailed)
    {
        why = "cannot write " + m_target + ": " + errnoText(m_iStreamErrno);
        discard();
        return false;
    }
    // rename replaces the target in one step within one file system, which is why the temporary
    // file sits beside the target.
    if (!m_bDirect && ::rename(m_writePath.c_str(), m_target.c_str()) != 0)
    {
        why = "cannot write " + m_target + ": " + errnoText(errno);
        discard();
        return false;
    }
    forgetTemporaryPath(m_iCleanupSlot);
    m_iCleanupSlot = -1;
    // The temporary name now belongs to the target, so it is cleared, and the destructor's discard
    // then has nothing to unlink.
    m_writePath.clear();
    return true;
}

void OutputFile::discard()
{
    if (m_pStream != nullptr)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    // A direct target is the real file and is never unlinked.
    if (!m_bDirect && !m_writePath.empty())
        ::unlink(m_writePath.c_str());
    forgetTemporaryPath(m_iCleanupSlot);
    m_iCleanupSlot = -1;
    m_writePath.clear();
    m_bDirect = false;
    m_bStreamFailed = false;
    m_iStreamErrno = 0;
}

bool flushChecked(std::FILE* pStream, std::string& why)
{
    // A write that failed before (the writers flush after each result) left
    // its reason in errno, as nothing but our own code has run since.
    const int iEarlier = errno;
    errno = 0;
    if (std::fflush(pStream) != 0)
    {
        // A flush that fails without errno falls back to the reason saved from the earlier failed
        // write.
        why = errnoText(errno != 0 ? errno : iEarlier);
        return false;
    }
    // A flush can succeed while the error flag from an earlier failed write is still set.
    if (std::ferror(pStream))
    {
        why = errnoText(iEarlier);
        return false;
    }
    return true;
}
} // namespace ryvbeat
