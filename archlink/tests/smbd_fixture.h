// Test support of the share tests: smbd on the loopback with accounts from
// nss_wrapper files and its own configuration and state in a private folder.
#pragma once

#include "testsupport/tempdir.h"

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace NArchiveShare {

// smbd on 127.0.0.1:445 with the shares "images" and "x' or '1'='1". One
// server at a time on the machine: a lock file serialises test programs.
class CSmbd {
public:
    // images: the folder the share "images" serves; empty: a folder of its own.
    explicit CSmbd(const std::string& images = std::string()) {
        m_lock = ::open("/tmp/lumivue-test-smbd.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (m_lock >= 0) ::flock(m_lock, LOCK_EX);
        const std::string d = m_dir.Path();
        for (const char* sub : {"run", "lock", "state", "cache", "private", "ncalrpc", "images"})
            NTest::Run("mkdir -p '" + d + "/" + sub + "'");
        NTest::Run("chmod 755 '" + d + "' '" + d + "/images' && echo hello > '" + d + "/images/a.txt'");
        NTest::WriteFile(d + "/passwd", "root:x:0:0:root:/root:/bin/bash\n"
                                        "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin\n"
                                        "reguser:x:60001:65534::/nonexistent:/bin/false\n"
                                        "stsuser:x:60002:65534::/nonexistent:/bin/false\n"
                                        "nasro:x:60003:65534::/nonexistent:/bin/false\n"
                                        "nasrw:x:60004:65534::/nonexistent:/bin/false\n");
        NTest::WriteFile(d + "/group", "root:x:0:\nnogroup:x:65534:\n");
        std::string conf = "[global]\n  server role = standalone server\n  interfaces = 127.0.0.1\n"
                           "  bind interfaces only = yes\n  smb ports = 445\n  disable netbios = yes\n"
                           "  load printers = no\n  printcap name = /dev/null\n  disable spoolss = yes\n"
                           "  map to guest = never\n  server min protocol = SMB2\n"
                           // Counts each call, for tests that see what was read.
                           "  smbd profiling level = on\n";
        for (const char* dir :
             {"pid directory", "lock directory", "state directory", "cache directory", "private dir", "ncalrpc dir"})
            conf += std::string("  ") + dir + " = " + d + "/" +
                    (std::string(dir).substr(0, 3) == "pid" ? "run"
                                                            : std::string(dir).substr(0, std::string(dir).find(' '))) +
                    "\n";
        conf += "  log file = " + d + "/log.smbd\n  passdb backend = tdbsam:" + d + "/private/passdb.tdb\n";
        conf += "[images]\n  path = " + (images.empty() ? d + "/images" : images) + "\n  read only = yes\n";
        NTest::WriteFile(d + "/smb.conf", conf);
        m_env =
            "NSS_WRAPPER_PASSWD='" + d + "/passwd' NSS_WRAPPER_GROUP='" + d + "/group' LD_PRELOAD=libnss_wrapper.so ";
        const std::string& env = m_env;
        for (const char* account : {"reguser reg-pw", "stsuser sts-pw", "nasro ro-pw", "nasrw rw-pw"}) {
            const std::string a(account);
            const std::string user = a.substr(0, a.find(' ')), password = a.substr(a.find(' ') + 1);
            NTest::Run("printf '%s\\n%s\\n' " + password + " " + password + " | " + env + "smbpasswd -c '" + d +
                       "/smb.conf' -s -a " + user + " >/dev/null 2>&1");
        }
        // A system smbd (the samba package starts one) holds the port already.
        m_busy = NTest::Run("grep -q ':01BD [0-9A-F]*:0000 0A' /proc/net/tcp /proc/net/tcp6") == 0;
        if (m_busy) return;
        m_up = NTest::Run(env + "smbd -s '" + d + "/smb.conf' -D >/dev/null 2>&1") == 0;
        // Up once it listens on the port.
        for (int i = 0; m_up && i < 1000 && NTest::Run("grep -q ' 0100007F:01BD 00000000:0000 0A' /proc/net/tcp") != 0;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~CSmbd() {
        if (m_up) {
            NTest::Run("kill $(cat '" + (m_dir / "run/smbd.pid") + "') 2>/dev/null");
            for (int i = 0; i < 500 && NTest::Run("grep -q ' 0100007F:01BD 00000000:0000 0A' /proc/net/tcp") == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_lock >= 0) ::close(m_lock);
    }
    bool IsUp() const { return m_up; }
    bool IsBusy() const { return m_busy; }
    // The users with a session at the server, waiting until the expected
    // list shows (sessions end a little after their connection closes).
    std::string Sessions(const std::string& expected) const {
        std::string users;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string out;
            NTest::Run(m_env + "smbstatus -s '" + (m_dir / "smb.conf") +
                           "' -b 2>/dev/null | awk 'NR > 4 && NF { print $2 }' | "
                           "sort -u | tr '\\n' ' '",
                       &out);
            users = out;
            if (users == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return users;
    }

    // The server's count of a call since it started, as "smbstatus -P"
    // shows it ("smb2_read_count": files read); -1 when it shows none.
    long long Counter(const std::string& name) const {
        std::string out;
        NTest::Run(m_env + "smbstatus -s '" + (m_dir / "smb.conf") + "' -P 2>/dev/null | awk '$1 == \"" + name +
                       ":\" { print $2 }'",
                   &out);
        return out.empty() ? -1 : std::stoll(out);
    }

private:
    NTest::CTempDir m_dir;
    std::string m_env; // the accounts smbd and its tools see
    int m_lock = -1;
    bool m_up = false;
    bool m_busy = false;
};

} // namespace NArchiveShare
