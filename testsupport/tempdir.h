// Test support: a private temporary folder removed with everything in it,
// and small file helpers.
#pragma once

#include <string>
#include <vector>

namespace NTest {

class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& leaf) const { return m_path + "/" + leaf; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
std::vector<std::string> ReadLines(const std::string& path);
// The lines of a text that are not empty.
std::vector<std::string> NonEmptyLines(const std::string& text);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& path);
bool Exists(const std::string& path);
// Runs a shell command; returns its exit status and fills its standard output.
int Run(const std::string& command, std::string* output = nullptr);

} // namespace NTest
