/*
 * Decodes a Windows version record into a version code, a display text, a service pack number and
 * yes/no tests. The static functions work on the record passed in, and the tests for Windows XP
 * and its editions build on GetWinVersion. The process's own record is static and is zeroed by the
 * constructor, which Instance runs under its lock; its version code is therefore UNKNOWN.
 */
#include "basecraft/winversion.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>

CGWinVersion::OSVERSIONINFOEXX CGWinVersion::m_osinfo{};
int CGWinVersion::m_bInitialized = 0;

namespace {

constexpr int kServicePackChars = 128;
// The size of the record up to, but not including, the service pack numbers, suite mask and
// product type.
constexpr DWORD kBasicRecordSize = offsetof(CGWinVersion::OSVERSIONINFOEXX, wServicePackMajor);
constexpr WORD kSuitePersonal = 0x0200;
constexpr BYTE kProductWorkstation = 1;

enum ECode {
    UNKNOWN = 0,
    WIN95 = 1,
    WIN95_SP1 = 2,
    WIN95_OSR2 = 3,
    WIN98 = 4,
    WIN98_SP1 = 5,
    WIN98_SE = 6,
    WINME = 7,
    WINNT351 = 101,
    WINNT4 = 102,
    WIN2000 = 103,
    WINXP = 104,
    WIN2003 = 105,
    WINCE = 201,
};

} // namespace

// Built on the first call; the lock keeps two threads from both building it.
CGWinVersion& CGWinVersion::Instance() {
    static std::mutex s_sect;
    static std::unique_ptr<CGWinVersion> s_qtype;
    std::lock_guard lock(s_sect);
    if (!s_qtype) s_qtype.reset(new CGWinVersion());
    return *s_qtype;
}

CGWinVersion::CGWinVersion() {
    if (m_bInitialized) return;
    std::memset(&m_osinfo, 0, sizeof m_osinfo);
    m_osinfo.dwOSVersionInfoSize = kBasicRecordSize;
    // There is no Windows below us: the record stays empty with platform 0,
    // which no test takes for a Windows line.
    m_bInitialized = 1;
}

// Stops at 128 characters, so a text that fills the whole array without a terminator is not read
// past its end.
CString CGWinVersion::ServicePackText(const OSVERSIONINFOEXX& info) {
    return CString(info.szCSDVersion, static_cast<int>(wcsnlen(info.szCSDVersion, kServicePackChars)));
}

// Reads the first run of digits in the text: "Service Pack 2" gives 2, and a text without digits
// gives 0.
int CGWinVersion::GetServicePackNT(const OSVERSIONINFOEXX& info) {
    int i = 0;
    while (i < kServicePackChars && info.szCSDVersion[i] != L'\0' &&
           !(info.szCSDVersion[i] >= L'0' && info.szCSDVersion[i] <= L'9'))
        ++i;
    int number = 0;
    for (; i < kServicePackChars && info.szCSDVersion[i] >= L'0' && info.szCSDVersion[i] <= L'9'; ++i) {
        number = number * 10 + (info.szCSDVersion[i] - L'0');
        // At most 1000000 goes into the next round, which then yields at most 10000009 and cannot
        // overflow an int.
        if (number > 1000000) break; // no service pack is numbered this high
    }
    return number;
}

// Knows exact versions only: 6.0 on the NT platform is UNKNOWN here, although IsXPorLater accepts
// it.
int CGWinVersion::GetWinVersion(const OSVERSIONINFOEXX& info) {
    const DWORD major = info.dwMajorVersion;
    const DWORD minor = info.dwMinorVersion;
    // Windows 9x keeps the version in the high word: 0x040A07CE leaves 0x07CE, which is 1998 and
    // so WIN98.
    const DWORD build = info.dwBuildNumber & 0xFFFF;
    switch (info.dwPlatformId) {
    case PLATFORM_WIN32_WINDOWS:
        if (major != 4) return UNKNOWN;
        if (minor < 10) {
            if (build == 950) return WIN95;
            // The upper bound belongs to this range: build 1080 is WIN95_SP1, 1081 is WIN95_OSR2.
            if (build > 950 && build <= 1080) return WIN95_SP1;
            if (build > 1080) return WIN95_OSR2;
            return UNKNOWN;
        }
        if (minor == 10) {
            if (build == 1998) return WIN98;
            if (build > 1998 && build < 2183) return WIN98_SP1;
            if (build >= 2183) return WIN98_SE;
            return UNKNOWN;
        }
        return minor == 90 ? WINME : UNKNOWN;
    case PLATFORM_WIN32_NT:
        if (major == 3 && minor == 51) return WINNT351;
        if (major == 4 && minor == 0) return WINNT4;
        if (major == 5 && minor == 0) return WIN2000;
        if (major == 5 && minor == 1) return WINXP;
        if (major == 5 && minor == 2) return WIN2003;
        return UNKNOWN;
    case PLATFORM_WIN32_CE: return WINCE;
    default: return UNKNOWN;
    }
}

CString CGWinVersion::GetWinVersionString(int code) {
    switch (code) {
    case WIN95: return L"Windows 95";
    case WIN95_SP1: return L"Windows 95 SP1";
    case WIN95_OSR2: return L"Windows 95 OSR2";
    case WIN98: return L"Windows 98";
    case WIN98_SP1: return L"Windows 98 SP1";
    case WIN98_SE: return L"Windows 98 SE";
    case WINME: return L"Windows ME";
    case WINNT351: return L"Windows NT 3.51";
    case WINNT4: return L"Windows NT 4";
    case WIN2000: return L"Windows 2000";
    case WINXP: return L"Windows XP";
    case WIN2003: return L"Windows Server 2003";
    case WINCE: return L"Windows CE";
    default: return L"unknown Windows version";
    }
}

int CGWinVersion::IsXP(const OSVERSIONINFOEXX& info) { return GetWinVersion(info) == WINXP ? 1 : 0; }

int CGWinVersion::IsXPHome(const OSVERSIONINFOEXX& info) {
    return IsXP(info) && (info.wSuiteMask & kSuitePersonal) ? 1 : 0;
}

// The product type alone does not separate the two editions, so the suite bit that marks Home has
// to be absent as well.
int CGWinVersion::IsXPPro(const OSVERSIONINFOEXX& info) {
    return IsXP(info) && info.wProductType == kProductWorkstation && !IsXPHome(info) ? 1 : 0;
}

int CGWinVersion::IsXPSP2orLater(const OSVERSIONINFOEXX& info) {
    return IsXP(info) && GetServicePackNT(info) >= 2 ? 1 : 0;
}

int CGWinVersion::IsWin2003(const OSVERSIONINFOEXX& info) {
    return info.dwPlatformId == PLATFORM_WIN32_NT && info.dwMajorVersion == 5 && info.dwMinorVersion == 2 ? 1 : 0;
}

int CGWinVersion::IsWin2KorLater(const OSVERSIONINFOEXX& info) {
    return info.dwPlatformId == PLATFORM_WIN32_NT && info.dwMajorVersion > 4 ? 1 : 0;
}

// Versions 5.1, 5.2 and 6.0 pass; 5.0, which is Windows 2000, does not.
int CGWinVersion::IsXPorLater(const OSVERSIONINFOEXX& info) {
    if (info.dwPlatformId != PLATFORM_WIN32_NT) return 0;
    return info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion != 0) ? 1 : 0;
}
