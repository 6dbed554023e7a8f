#pragma once
// Runs the built ryvbeat program and captures its standard output, standard
// error and exit status separately.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <juce_core/juce_core.h>

extern char** environ;

namespace ryvtest
{
struct ProgramRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline ProgramRun runRyvbeat(const std::vector<std::string>& args, const juce::File& workDir)
{
    ProgramRun run;
    const auto outFile = workDir.getNonexistentChildFile("stdout", ".txt");
    const auto errFile = workDir.getNonexistentChildFile("stderr", ".txt");
    std::vector<std::string> argv = {RYVBEAT_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> ptrs;
    for (auto& a : argv)
        ptrs.push_back(a.data());
    ptrs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.getFullPathName().toRawUTF8(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.getFullPathName().toRawUTF8(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Relative paths in the arguments are taken against the work folder.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    workDir.setAsCurrentWorkingDirectory();
    pid_t pid = 0;
    const int iSpawn = posix_spawn(&pid, ptrs[0], &actions, nullptr, ptrs.data(), environ);
    previous.setAsCurrentWorkingDirectory();
    posix_spawn_file_actions_destroy(&actions);
    if (iSpawn != 0)
        return run;
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    run.exitCode = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
    run.out = outFile.loadFileAsString().toStdString();
    run.err = errFile.loadFileAsString().toStdString();
    outFile.deleteFile();
    errFile.deleteFile();
    return run;
}
} // namespace ryvtest
