// Test support for the configuration store: a private registry per test
// (LUMIVUE_ROOT and XDG_CONFIG_HOME point into a fresh temporary folder),
// log capture, forked child processes and running as another user.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/logstream.h"
#include "platform/folders.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace NTest {

// The unprivileged user of the permission tests.
constexpr uid_t kNobody = 65534;

// A data root for the tests' stores. Its group is the workstation's, whose
// members read the machine's store: here the unprivileged user's.
inline void MakeDataRoot(const std::string& dir) {
    ::mkdir(dir.c_str(), 0755);
    if (::geteuid() == 0) (void)!::chown(dir.c_str(), 0, kNobody);
}

class CRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reachable by the unprivileged user of the permission tests.
        ::chmod(m_dir.Path().c_str(), 0755);
        m_root = m_dir / "root";
        MakeDataRoot(m_root);
        Save("LUMIVUE_ROOT", &m_oldRoot, &m_hadRoot);
        Save("XDG_CONFIG_HOME", &m_oldConfig, &m_hadConfig);
        ::setenv("LUMIVUE_ROOT", m_root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_dir / "xdg").c_str(), 1);
        CGKey::SetUseRegistry(true);
        CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    }
    void TearDown() override {
        CGKey::SetUseRegistry(true);
        Restore("LUMIVUE_ROOT", m_oldRoot, m_hadRoot);
        Restore("XDG_CONFIG_HOME", m_oldConfig, m_hadConfig);
    }

    std::string MachineFile() const { return NPlat::MachineRegistryFile().ToUtf8(); }
    std::string UserFile() const { return NPlat::UserRegistryFile().ToUtf8(); }

    // The application key below HKEY_LOCAL_MACHINE, created with the given
    // sub-key (for a machine copy that layered keys fall back to).
    static CGKey MachineKey(const CString& path = CString()) {
        CGKey key;
        EXPECT_TRUE(key.OpenApp(path, true)) << path.ToUtf8();
        return key;
    }

    CTempDir m_dir;
    std::string m_root;

private:
    static void Save(const char* name, std::string* value, bool* had) {
        const char* v = std::getenv(name);
        *had = v != nullptr;
        if (v) *value = v;
    }
    static void Restore(const char* name, const std::string& value, bool had) {
        if (had)
            ::setenv(name, value.c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::string m_oldRoot, m_oldConfig;
    bool m_hadRoot = false, m_hadConfig = false;
};

// A forked child process running body; Finish gives its text back (empty
// for success). The parent must hold no open keys when it forks.
class CChild {
public:
    explicit CChild(const std::function<std::string()>& body) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            std::string result;
            try {
                result = body();
            } catch (...) {
                result = "exception in child";
            }
            if (!result.empty() && ::write(fds[1], result.data(), result.size()) < 0) result = "x";
            ::_exit(result.empty() ? 0 : 1);
        }
        ::close(fds[1]);
        m_fd = fds[0];
    }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;
    ~CChild() { Finish(); }

    std::string Finish() {
        if (m_pid <= 0) return m_pid == 0 ? m_result : "fork failed";
        std::string out;
        char buf[512];
        for (ssize_t n; (n = ::read(m_fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        ::close(m_fd);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        if (!WIFEXITED(status))
            m_result = "child died: " + out;
        else if (WEXITSTATUS(status) != 0 && out.empty())
            m_result = "child failed";
        else
            m_result = out;
        return m_result;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_result;
};

inline std::string RunInChild(const std::function<std::string()>& body) { return CChild(body).Finish(); }

// A forked child that runs body until the parent kills it (SIGKILL), as a
// crash or a power cut would end the program: body calls ready() once it has
// come as far as the parent should wait for. The parent must hold no open
// keys or transactions when it starts one.
class CKilledChild {
public:
    explicit CKilledChild(const std::function<void(const std::function<void()>& ready)>& body) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const int fd = fds[1];
            body([fd] {
                const char byte = 1;
                if (::write(fd, &byte, 1) != 1) ::_exit(3);
            });
            ::_exit(0);
        }
        ::close(fds[1]);
        m_fd = fds[0];
    }
    CKilledChild(const CKilledChild&) = delete;
    CKilledChild& operator=(const CKilledChild&) = delete;
    ~CKilledChild() { Kill(); }

    // False when the child ended (or could not start) before it was ready.
    bool WaitReady() {
        char byte = 0;
        return m_fd >= 0 && ::read(m_fd, &byte, 1) == 1;
    }
    // Kills and reaps the child; true when it was still running (killed).
    bool Kill() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        if (m_pid <= 0) return false;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};

inline bool BecomeNobody() { return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; }

// Runs this test program again as nobody, with only the tests `filter`
// selects and the variable `name` set to `value`; "" when it ran. The
// program's path is read first: nobody may not look into this process.
inline std::string RerunAsNobody(const std::string& filter, const char* name, const std::string& value) {
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "cannot find this program";
    const std::string program = self;
    const std::string option = "--gtest_filter=" + filter;
    return RunInChild([&]() -> std::string {
        if (!BecomeNobody()) return "cannot become nobody";
        ::setenv(name, value.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), option.c_str(), static_cast<char*>(nullptr));
        return "exec failed";
    });
}

} // namespace NTest
