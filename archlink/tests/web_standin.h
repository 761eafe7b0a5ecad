// The PACS web platform's stand-in for tests: a python HTTPS server
// (tests/web/pacs_web_standin.py) with a certificate of a test CA made by
// openssl at test time, canned answers per path and a log of every request
// it was sent, to look for credentials where they must not be.
#pragma once

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace NTest {

// The test CA and its server certificate for 127.0.0.1, made once per
// program; "other" is a second CA that signed nothing of the server's.
struct SWebCerts {
    std::string ca, other, cert, key;
};

inline const SWebCerts& WebCerts() {
    static CTempDir* dir = new CTempDir;
    static const SWebCerts certs = [] {
        const std::string d = dir->Path();
        const std::string q = " >/dev/null 2>&1";
        Run("cd '" + d + "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=LvTestCA" + q);
        Run("cd '" + d + "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other.key -out other.pem -days 2 -subj /CN=LvOtherCA" + q);
        Run("cd '" + d + "' && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1" + q);
        WriteFile(d + "/san.ext", "subjectAltName=IP:127.0.0.1\n");
        Run("cd '" + d + "' && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem "
            "-days 2 -extfile san.ext" + q);
        return SWebCerts{d + "/ca.pem", d + "/other.pem", d + "/server.pem", d + "/server.key"};
    }();
    return certs;
}

class CWebStandin {
public:
    CWebStandin() {
        const SWebCerts& certs = WebCerts();
        Script("{}");
        m_pid = ::fork();
        if (m_pid == 0) {
            // Gone with the test program, however that ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::execl("/usr/bin/python3", "python3", LV_WEB_STANDIN_DIR "/pacs_web_standin.py", m_dir.Path().c_str(),
                     certs.cert.c_str(), certs.key.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 3000 && !Exists(m_dir / "port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_port = Exists(m_dir / "port") ? ReadFile(m_dir / "port") : "0";
    }
    ~CWebStandin() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    CWebStandin(const CWebStandin&) = delete;
    CWebStandin& operator=(const CWebStandin&) = delete;

    bool IsUp() const { return m_port != "0"; }
    std::string Base() const { return "https://127.0.0.1:" + m_port; }
    // {"<path>": [{"status": .., "headers": {..}, "body": ".."}, ...]}
    // Written under a new name and moved into place: a new file each time.
    void Script(const std::string& json) {
        WriteFile(m_dir / "script.tmp", json);
        Run("mv -f '" + (m_dir / "script.tmp") + "' '" + (m_dir / "script.json") + "'");
    }
    // Every request as one JSON line, in order.
    std::vector<std::string> Requests() const {
        return Exists(m_dir / "requests.jsonl") ? ReadLines(m_dir / "requests.jsonl") : std::vector<std::string>();
    }
    std::string RequestLog() const { return Exists(m_dir / "requests.jsonl") ? ReadFile(m_dir / "requests.jsonl") : ""; }
    void ClearRequests() { Run("rm -f '" + (m_dir / "requests.jsonl") + "'"); }

private:
    CTempDir m_dir;
    pid_t m_pid = -1;
    std::string m_port = "0";
};

// A JSON string literal of the text.
inline std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

inline std::string Reply(int status, const std::string& body, const std::string& headers = "{}") {
    return "{\"status\": " + std::to_string(status) + ", \"headers\": " + headers + ", \"body\": " + Json(body) + "}";
}

} // namespace NTest
