/*
 * Gives a test a folder of its own that lives as long as its CTempDir object, and small helpers
 * that work on paths and shell commands. The destructor deletes through Run, so removal is a shell
 * command too. The read helpers and ListDir report no errors: a path that cannot be opened gives
 * an empty string or list.
 */
#include "testsupport/tempdir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace NTest {

CTempDir::CTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/lvtest.XXXXXX";
    // mkdtemp replaces the X's in place, so templ holds the folder's real name after the call and
    // not before.
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    m_path = templ;
}

CTempDir::~CTempDir() {
    // Tests may leave read-only folders behind; make them removable first.
    Run("chmod -R u+rwx '" + m_path + "' 2>/dev/null; rm -rf '" + m_path + "'");
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    // A newline at the end adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::string> NonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link whose target is gone still exists here.
    return lstat(path.c_str(), &st) == 0;
}

int Run(const std::string& command, std::string* output) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::string out;
    char buf[4096];
    // Read to the end before pclose: closing the pipe early would lose output and could end the
    // command by SIGPIPE.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    if (output) *output = out;
    // A command that exits with 3 gives 3; a shell ended by a signal gives -1, as does a failed
    // popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace NTest
