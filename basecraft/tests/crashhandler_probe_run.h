// Test support for the crash handler and console tests: runs the probe
// program (crashhandler_probe, built beside the test program) in a process
// of its own, with a private registry, and parses the log it leaves.
//
// The probe's faults must reach our handler, not the sanitizer's: the probe
// runs with the AddressSanitizer's handling of fault signals and its own
// alternate stacks switched off (its other checks stay on).
#pragma once

#include "testsupport/tempdir.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace NTest {

constexpr rlim_t kMaxProbeFileSize = 256u << 20;

struct SProbeResult {
    pid_t pid = -1;
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
    std::string output; // standard output and error (or the terminal's text)
};

inline std::string ProbeProgram() {
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + "crashhandler_probe";
}

// Runs the probe in folder with its registry below folder/root. With a
// terminal, the probe's standard streams and controlling terminal are a new
// pseudo-terminal whose text is returned.
inline SProbeResult RunProbe(const std::vector<std::string>& args, const std::string& folder, bool onTerminal = false) {
    SProbeResult result;
    const std::string program = ProbeProgram();
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=";
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("ASAN_OPTIONS=", 0) == 0)
            asan = v + ":";
        else if (v.rfind("LUMIVUE_ROOT=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(v);
    }
    asan +=
        "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:use_sigaltstack=0:detect_leaks=0";
    env.push_back(asan);
    env.push_back("LUMIVUE_ROOT=" + folder + "/root");
    env.push_back("XDG_CONFIG_HOME=" + folder + "/xdg");
    ::mkdir((folder + "/root").c_str(), 0755);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    const std::string outName = folder + "/probe.out";
    int master = -1;
    pid_t pid;
    if (onTerminal) {
        pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    } else {
        const int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        if (out >= 0 && pid != 0) ::close(out);
    }
    if (pid == 0) {
        // A dump that went wrong must not fill the disk.
        const rlimit fileLimit{kMaxProbeFileSize, kMaxProbeFileSize};
        ::setrlimit(RLIMIT_FSIZE, &fileLimit);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) return result;
    result.pid = pid;
    int status = 0;
    if (onTerminal) {
        // The terminal reads EIO while no process holds it open, which the
        // probe may do for a moment; it ends only when the probe has ended.
        // Closing it earlier would hang the probe up.
        char buf[512];
        bool ended = false;
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                result.output.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (ended) break;
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) ::usleep(10000);
        }
        ::close(master);
        if (!ended) ::waitpid(pid, &status, 0);
    } else {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (!onTerminal) result.output = ReadFile(outName);
    return result;
}

// One line of the log: "<time>: <K> [UN,prefix:id] text", with the lines
// of a multi-line text joined again.
struct SLogEntry {
    char kind = '?';
    int id = 0;
    std::string text;
};

inline std::vector<SLogEntry> ParseLog(const std::string& path) {
    static const std::regex header(R"(^.*?: <(.)> \[UN,[^:\]]*:(-?\d+)\] (.*)$)");
    std::vector<SLogEntry> entries;
    for (const std::string& line : ReadLines(path)) {
        std::smatch m;
        if (std::regex_match(line, m, header)) {
            entries.push_back({m[1].str()[0], std::stoi(m[2].str()), m[3].str()});
        } else if (!entries.empty()) {
            entries.back().text += "\n" + line;
        }
    }
    return entries;
}

inline std::vector<int> Ids(const std::vector<SLogEntry>& entries) {
    std::vector<int> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    return ids;
}

inline const SLogEntry* FindEntry(const std::vector<SLogEntry>& entries, int id) {
    for (const auto& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

} // namespace NTest
