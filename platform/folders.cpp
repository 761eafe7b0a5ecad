#include "platform/folders.h"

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

std::string LumivueRoot() { return StripSlashes(AbsoluteEnv("LUMIVUE_ROOT")); }

} // namespace

CString UserDataHome() {
    std::string base = AbsoluteEnv("XDG_DATA_HOME");
    if (base.empty()) base = HomeDir() + "/.local/share";
    return CString::FromUtf8(StripSlashes(base));
}

CString DataRootDir() {
    if (std::string root = LumivueRoot(); !root.empty()) return CString::FromUtf8(root);
    return UserDataHome() + L"/lumivue";
}

CString UserConfigDir() {
    if (std::string root = LumivueRoot(); !root.empty()) return CString::FromUtf8(root + "/user");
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
