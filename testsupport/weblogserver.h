// A python3 HTTP server on loopback for the duration of a test, logging
// every request it gets: tests show that a page never reached it.
#pragma once

#include "testsupport/tempdir.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace NTest {

class CWebLogServer {
public:
    // script: the server (platform/tests/web_logserver.py).
    explicit CWebLogServer(const std::string& script) {
        const std::string command = "python3 '" + script + "' '" + m_dir / "port" + "' '" + m_dir / "log" +
                                    "' >/dev/null 2>&1 & echo $! > '" + m_dir / "pid" + "'";
        Run(command);
        for (int i = 0; i < 6000 && !std::ifstream(m_dir / "port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(m_dir / "port") >> m_port;
        std::ifstream(m_dir / "pid") >> m_pid;
    }
    ~CWebLogServer() {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
    }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // The requests logged so far, one a line.
    std::string Log() const { return ReadFile(m_dir / "log"); }

private:
    CTempDir m_dir;
    int m_port = 0;
    int m_pid = 0;
};

} // namespace NTest
