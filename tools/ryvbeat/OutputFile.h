#pragma once
// Output files that appear whole or not at all.
#include <cstdio>
#include <string>
#include <vector>

namespace ryvbeat
{
/** On SIGINT, SIGTERM and SIGHUP, removes every registered temporary file and
    then dies of the signal as it would have. Call once from main before any
    thread starts. */
void installInterruptCleanup();
/** Registers @p path for removal on an interrupt; returns a slot for
    forgetTemporaryPath, or -1 when all slots are taken. Main thread. */
int rememberTemporaryPath(const std::string& path);
void forgetTemporaryPath(int iSlot);

/** Why @p path cannot be an output, or empty: it is a folder, it is one of
    @p inputs (the same file through another name or a link), its folder
    does not exist, or (with @p bRegularOnly) it exists and is not a regular
    file. Standard input ("-") among the inputs is skipped. */
std::string outputPathProblem(const std::string& path, const std::vector<std::string>& inputs,
                              bool bRegularOnly = false);

/** A file written under a temporary name in the target's folder and renamed
    over the target by commit, so that an interrupt or a failure leaves the
    previous file (or none) and never a half-written one. An existing target
    keeps its permission bits; a new one gets the usual ones (0666 less the
    umask). A link is followed: the file it points to is replaced. A target
    that is not a regular file (a device such as /dev/full, a pipe) is
    written directly. Every write is checked: commit reports the first
    failure (a full disk, a closed pipe) with its reason.

    Main thread (the interrupt registration is not thread-safe). */
class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool create(const std::string& target, std::string& why);
    /** The stream to write to (create must have succeeded). */
    std::FILE* stream() const { return m_pStream; }
    /** The file to write for writers that open it by name themselves
        (closeStream first); it is the temporary file, or the target itself
        when that is written directly. */
    const std::string& writePath() const { return m_writePath; }
    void closeStream();
    /** Flushes, syncs and closes, then renames into place. */
    bool commit(std::string& why);
    /** Removes the temporary file; the target stays as it was. */
    void discard();

private:
    std::string m_target;
    std::string m_writePath;
    std::FILE* m_pStream = nullptr;
    int m_iCleanupSlot = -1;
    bool m_bDirect = false;
    bool m_bStreamFailed = false;
    int m_iStreamErrno = 0;
};

/** Flushes @p pStream and tells whether any write to it failed, with the
    reason (errno text) when one is known. */
bool flushChecked(std::FILE* pStream, std::string& why);
} // namespace ryvbeat
