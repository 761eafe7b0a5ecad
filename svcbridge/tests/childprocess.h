// Test support: peer programs run as child processes of a test.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace NSessionTest {

// Started from PATH with the test's environment; -1 when it cannot start.
inline pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits for the child's end: its exit code, -1 when it did not exit normally.
inline int ExitCode(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Kills the child, if any, and reaps it.
inline void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Lets other users pass through every folder above path: the test's own
// folders (those under own) are opened to them, the others must let them
// already; *stop is the first that does not (empty when none does). False
// when a folder cannot be read.
inline bool LetOthersPass(const std::string& path, const std::string& own, std::string* stop) {
    stop->clear();
    for (std::string dir = path.substr(0, path.rfind('/')); dir.size() > 1; dir = dir.substr(0, dir.rfind('/'))) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) return false;
        if (dir.size() >= own.size() && dir.compare(0, own.size(), own) == 0)
            ::chmod(dir.c_str(), (st.st_mode & 07777) | 0011);
        else if (!(st.st_mode & 0001) && stop->empty())
            *stop = dir;
    }
    return true;
}

} // namespace NSessionTest
