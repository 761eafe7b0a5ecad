#include "platform/folders.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace NPlat {
namespace {

// XDG asks to ignore variables that are unset, empty or relative.
std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string HomeDir() {
    if (std::string home = AbsoluteEnv("HOME"); !home.empty()) return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) return found->pw_dir;
    return "/tmp";
}

std::string StripSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The folder the program started in: a relative data root is taken
// against it, however the program changes its folder later.
std::string StartFolder() {
    std::vector<char> buf(4096);
    return ::getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string("/");
}
const std::string g_startFolder = StartFolder();

// A relative LUMIVUE_ROOT becomes absolute before main, so that the child
// processes, whatever folder they start in, find the same data root.
[[maybe_unused]] const bool g_rootMadeAbsolute = [] {
    const char* root = std::getenv("LUMIVUE_ROOT");
    if (root && *root && *root != '/') ::setenv("LUMIVUE_ROOT", LumivueRootVariable().c_str(), 1);
    return true;
}();

} // namespace

std::string LumivueRootVariable() {
    const char* v = std::getenv("LUMIVUE_ROOT");
    if (!v || !*v) return std::string();
    std::string root = v;
    if (root[0] != '/') root = (g_startFolder == "/" ? std::string() : g_startFolder) + "/" + root;
    // "." and ".." parts are dropped as the file system would resolve them
    // (links aside), so that the paths made from it compare as they should.
    std::vector<std::string> parts;
    for (std::size_t pos = 0; pos < root.size();) {
        const std::size_t end = std::min(root.find('/', pos), root.size());
        const std::string part = root.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string out;
    for (const auto& part : parts) out += "/" + part;
    return out.empty() ? std::string("/") : out;
}

CString UserDataHome() {
    std::string base = AbsoluteEnv("XDG_DATA_HOME");
    if (base.empty()) base = HomeDir() + "/.local/share";
    return CString::FromUtf8(StripSlashes(base));
}

CString DataRootDir() {
    if (std::string root = LumivueRootVariable(); !root.empty()) return CString::FromUtf8(root);
    return UserDataHome() + L"/lumivue";
}

CString UserConfigDir() {
    if (std::string root = LumivueRootVariable(); !root.empty()) return CString::FromUtf8(root + "/user");
    std::string base = AbsoluteEnv("XDG_CONFIG_HOME");
    if (base.empty()) base = HomeDir() + "/.config";
    return CString::FromUtf8(StripSlashes(base) + "/lumivue");
}

CString ProgramDir() {
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return CString();
    std::string exe(buf.data(), static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    return CString::FromUtf8(slash == 0 ? std::string("/") : exe.substr(0, slash));
}

CString MachineRegistryFile() { return DataRootDir() + L"/registry/machine.db"; }

CString UserRegistryFile() { return UserConfigDir() + L"/registry.db"; }

} // namespace NPlat
