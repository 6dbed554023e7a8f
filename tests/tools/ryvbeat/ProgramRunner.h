#pragma once
// Runs the built ryvbeat program and captures its standard output, standard
// error and exit status separately.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <juce_core/juce_core.h>

extern char** environ;

namespace ryvtest
{
struct ProgramRun
{
    int exitCode = -1; // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

/** Where the program's standard streams go. */
struct ProgramStreams
{
    std::string stdinPath = "/dev/null";
    /** Empty: captured into ProgramRun::out. */
    std::string stdoutPath;
    /** Standard output is a pipe whose reading end is already closed. */
    bool bStdoutClosedPipe = false;
};

/** A started program; finish() waits for it and collects what it wrote. */
class RunningProgram
{
public:
    RunningProgram(const std::vector<std::string>& args, const juce::File& workDir,
                   const ProgramStreams& streams = {})
        : m_outFile(workDir.getNonexistentChildFile("stdout", ".txt")),
          m_errFile(workDir.getNonexistentChildFile("stderr", ".txt"))
    {
        std::vector<std::string> argv = {RYVBEAT_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> ptrs;
        for (auto& a : argv)
            ptrs.push_back(a.data());
        ptrs.push_back(nullptr);

        int aiPipe[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, streams.stdinPath.c_str(), O_RDONLY, 0);
        if (streams.bStdoutClosedPipe && ::pipe(aiPipe) == 0)
        {
            ::close(aiPipe[0]);
            posix_spawn_file_actions_adddup2(&actions, aiPipe[1], 1);
            posix_spawn_file_actions_addclose(&actions, aiPipe[1]);
        }
        else
        {
            const std::string outPath =
                streams.stdoutPath.empty() ? m_outFile.getFullPathName().toStdString() : streams.stdoutPath;
            posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        }
        posix_spawn_file_actions_addopen(&actions, 2, m_errFile.getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Relative paths in the arguments are taken against the work folder.
        const auto previous = juce::File::getCurrentWorkingDirectory();
        workDir.setAsCurrentWorkingDirectory();
        m_bStarted = posix_spawn(&m_pid, ptrs[0], &actions, nullptr, ptrs.data(), environ) == 0;
        previous.setAsCurrentWorkingDirectory();
        posix_spawn_file_actions_destroy(&actions);
        if (aiPipe[1] >= 0)
            ::close(aiPipe[1]);
    }

    void signal(int iSignal) const
    {
        if (m_bStarted)
            ::kill(m_pid, iSignal);
    }

    ProgramRun finish()
    {
        ProgramRun run;
        if (m_bStarted)
        {
            int iStatus = 0;
            waitpid(m_pid, &iStatus, 0);
            run.exitCode = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
        }
        run.out = m_outFile.loadFileAsString().toStdString();
        run.err = m_errFile.loadFileAsString().toStdString();
        m_outFile.deleteFile();
        m_errFile.deleteFile();
        return run;
    }

private:
    juce::File m_outFile;
    juce::File m_errFile;
    pid_t m_pid = 0;
    bool m_bStarted = false;
};

inline ProgramRun runRyvbeat(const std::vector<std::string>& args, const juce::File& workDir,
                             const ProgramStreams& streams = {})
{
    return RunningProgram(args, workDir, streams).finish();
}
} // namespace ryvtest
