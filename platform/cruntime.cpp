/*
 * Wraps POSIX and glibc calls as plain functions that report failure through an empty string,
 * false or 0. The user queries share one lookup of the effective user's account entry, and the
 * number conversions share one C locale object that is built on first use.
 */
#include "platform/cruntime.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace NPlat {

unsigned CurrentProcessId() { return static_cast<unsigned>(::getpid()); }

bool IsSuperUser() { return ::geteuid() == 0; }

namespace {

// The account entry of the effective user, or null; entry's strings live in buffer.
const passwd* EffectiveUserEntry(passwd* entry, std::vector<char>* buffer) {
    // sysconf answers -1 when it has no suggestion; the buffer then starts at 1024 bytes. It
    // doubles on ERANGE until it reaches 1 MiB.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    buffer->resize(size > 0 ? static_cast<std::size_t>(size) : 1024);
    passwd* found = nullptr;
    int rc;
    // Entries from network directories may outgrow the suggested size.
    while ((rc = ::getpwuid_r(::geteuid(), entry, buffer->data(), buffer->size(), &found)) == ERANGE &&
           buffer->size() < (1u << 20))
        buffer->resize(buffer->size() * 2);
    // A user without an entry gives rc 0 and a null found, so both failures come out as null.
    return rc == 0 ? found : nullptr;
}

} // namespace

std::string EffectiveUserName() {
    passwd entry{};
    std::vector<char> buffer;
    const passwd* found = EffectiveUserEntry(&entry, &buffer);
    return found && found->pw_name ? found->pw_name : std::string();
}

std::string EffectiveUserFullName() {
    passwd entry{};
    std::vector<char> buffer;
    const passwd* found = EffectiveUserEntry(&entry, &buffer);
    if (!found || !found->pw_gecos) return {};
    const std::string gecos = found->pw_gecos;
    // "Full Name,Room 5" gives "Full Name"; without a comma find answers npos and substr keeps the
    // whole text.
    return gecos.substr(0, gecos.find(','));
}

std::string EffectiveUserHome() {
    passwd entry{};
    std::vector<char> buffer;
    const passwd* found = EffectiveUserEntry(&entry, &buffer);
    return found && found->pw_dir ? found->pw_dir : std::string();
}

std::string HostName() {
    char host[HOST_NAME_MAX + 1] = {};
    // The last byte is held back and stays zero, since a cut-off name may come without a
    // terminator.
    if (::gethostname(host, sizeof host - 1) != 0) return std::string();
    return host;
}

void WipeMemory(void* data, std::size_t size) {
    if (data && size) explicit_bzero(data, size);
}

bool MakeFolder(const char* osPath) { return ::mkdir(osPath, 0777) == 0; }

namespace {

locale_t CLocale() {
    // Built once and kept for the life of the process. When newlocale fails it is null, and the
    // callers fall back to the program's current locale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

double WideToDoubleC(const wchar_t* text, wchar_t** end) {
    return CLocale() ? wcstod_l(text, end, CLocale()) : std::wcstod(text, end);
}

double NarrowToDoubleC(const char* text, char** end) {
    return CLocale() ? strtod_l(text, end, CLocale()) : std::strtod(text, end);
}

int FormatDoubleC(char* buffer, std::size_t size, const char* format, double value) {
    // uselocale switches the calling thread only, so other threads keep their locale; the old one
    // must be put back before returning.
    const locale_t old = CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, size, format, value);
#pragma GCC diagnostic pop
    if (old) uselocale(old);
    return n;
}

int UserMeasurementSystem() {
    locale_t loc = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) return 0;
    // The item is a single byte holding the number itself, not a digit as text. It belongs to loc
    // and must be read before freelocale.
    const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, loc);
    const int system = value ? static_cast<unsigned char>(value[0]) : 0;
    freelocale(loc);
    return system;
}

} // namespace NPlat
