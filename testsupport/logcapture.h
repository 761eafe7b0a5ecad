// Test support: points the process log at a file of the test's own for as
// long as the object lives, and reads the lines back.
#pragma once

#include "basecraft/logstream.h"
#include "testsupport/tempdir.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace NTest {

// The texts of the lines with the given message id in a log file.
inline std::vector<std::string> LoggedIn(const std::string& path, int id) {
    std::vector<std::string> lines;
    const std::string mark = ":" + std::to_string(id) + "] ";
    for (const std::string& line : ReadLines(path)) {
        const auto at = line.find(mark);
        if (at != std::string::npos) lines.push_back(line.substr(at + mark.size()));
    }
    return lines;
}

class CLogCapture {
public:
    explicit CLogCapture(std::string path) : m_path(std::move(path)) {
        g_logstrm.SetFileName(CString::FromUtf8(m_path));
        g_logstrm.SetType(CGLogStream::FILE);
        g_logstrm.SetLevel(CGLogStream::ALL);
    }
    ~CLogCapture() {
        g_logstrm.SetType(CBitMaskT<CGLogStream::EType>());
        g_logstrm.SetFileName(CString());
        g_logstrm.SetLevel(CGLogStream::LOW);
    }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::string Text() const { return ReadFile(m_path); }
    // Lines holding every one of the parts.
    int Count(std::initializer_list<std::string> parts) const {
        int n = 0;
        for (const auto& line : ReadLines(m_path)) {
            bool all = true;
            for (const auto& p : parts) all = all && line.find(p) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }
    // The texts of the lines with the given message id.
    std::vector<std::string> Logged(int id) const { return LoggedIn(m_path, id); }

private:
    std::string m_path;
};

} // namespace NTest
