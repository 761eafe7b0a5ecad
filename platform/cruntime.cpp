#include "platform/cruntime.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace NPlat {

unsigned CurrentProcessId() { return static_cast<unsigned>(::getpid()); }

std::string EffectiveUserName() {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int rc;
    // Entries from network directories may outgrow the suggested size.
    while ((rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found || !found->pw_name) return std::string();
    return found->pw_name;
}

std::string HostName() {
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return std::string();
    return host;
}

bool MakeFolder(const char* osPath) { return ::mkdir(osPath, 0777) == 0; }

double WideToDoubleC(const wchar_t* text, wchar_t** end) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c ? wcstod_l(text, end, c) : std::wcstod(text, end);
}

int UserMeasurementSystem() {
    locale_t loc = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) return 0;
    const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
    const int system = value ? static_cast<unsigned char>(value[0]) : 0;
    freelocale(loc);
    return system;
}

} // namespace NPlat
