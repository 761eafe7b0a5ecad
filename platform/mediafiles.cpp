#include "platform/mediafiles.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace NPlat {

namespace {

std::string RealPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string out = resolved;
    std::free(resolved);
    return out;
}

} // namespace

std::string RegularFileWithin(const std::string& folder, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::string();
    const std::string base = RealPath(folder);
    if (base.empty()) return std::string();
    const std::string file = RealPath(base + "/" + name);
    const std::string prefix = base == "/" ? base : base + "/";
    struct stat info {};
    if (file.compare(0, prefix.size(), prefix) != 0 || file.find('/', prefix.size()) != std::string::npos ||
        ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::string();
    return file;
}

std::string MakePrivateRunFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder 0700 whatever the umask.
    if (!::mkdtemp(buffer.data())) return std::string();
    return buffer.data();
}

} // namespace NPlat
