/*
 * Splits a command line into words, starts the program the first word names, and turns the child's
 * end into a waitable handle. Spawn gives back a bare pid; CreateProcessHandle takes such a pid
 * and starts a thread that waits for the child and stores its exit code in the handle, where
 * GetExitCodeProcess reads it. A child's status can be collected only once, so a waitpid for the
 * same pid elsewhere could leave the handle with code 255.
 */
#include "platform/process.h"

#include "platform/sync.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

static_assert(std::is_same_v<pid_t, NPlat::UnixProcessId>);

extern char** environ;

namespace NPlat {

std::vector<std::string> SplitCommandLine(const CString& commandLine) {
    const std::string s = commandLine.ToUtf8();
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the character is examined, so that empty quotes still make a word: a '' b
        // gives three words, the second one empty.
        inWord = true;
        if (c == '\'') {
            const auto end = s.find('\'', i + 1);
            word += s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? s.size() : end;
        } else if (c == '"') {
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) ++i;
                word += s[i];
            }
        } else if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\'' || s[i + 1] == ' ')) {
            word += s[++i];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

pid_t Spawn(const SSpawn& spawn) {
    std::vector<std::string> words = SplitCommandLine(spawn.commandLine);
    if (words.empty()) {
        errno = ENOENT;
        return -1;
    }
    // The pointers lead into the buffers of words, which must stay unchanged until posix_spawnp
    // returns.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    const std::string dir = spawn.directory.ToUtf8();
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    if (spawn.stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, spawn.stdinFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (spawn.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, spawn.stdoutFd, 1);
    if (spawn.stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, spawn.stderrFd, 2);
    // File actions run in the order they were added: the chosen descriptors are copied to 0, 1 and
    // 2 before everything from 3 up is closed.
    if (!spawn.inheritHandles) posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    short flags = 0;
    if (spawn.detached) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

void* CreateProcessHandle(pid_t pid) {
    // A thread handle's object: signalled for good once set, with the code.
    HANDLE handle = CreateThreadHandle();
    HANDLE forReaper = DuplicateHandle(handle);
    std::thread([pid, forReaper] {
        int status = 0;
        pid_t reaped = -1;
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
        // 128 + the signal for a child that a signal ended, as a shell says.
        DWORD code = 255;
        // An exit status of 3 gives 3 and an end by SIGTERM (15) gives 143; 255 stays when waitpid
        // itself failed.
        if (reaped == pid && WIFEXITED(status)) code = static_cast<DWORD>(WEXITSTATUS(status));
        else if (reaped == pid && WIFSIGNALED(status)) code = 128 + static_cast<DWORD>(WTERMSIG(status));
        SetThreadEnded(forReaper, code);
        CloseHandle(forReaper);
    }).detach();
    return handle;
}

bool GetExitCodeProcess(void* process, DWORD* exitCode) { return GetExitCodeThread(process, exitCode); }

// kill takes 0 as the caller's own process group and -1, which Spawn returns on failure, as every
// process it may signal, hence the test of pid first.
bool AskToEnd(pid_t pid) { return pid > 0 && ::kill(pid, SIGTERM) == 0; }

} // namespace NPlat
