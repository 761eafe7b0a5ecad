// CGWinVersion: which Windows version, edition and service pack the process
// runs on. Linux is none of them: every test answers 0 there. The decoding
// also works on a given version record, for tools that read one from
// elsewhere.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

// Answers version questions in two layers: the const methods answer from the process's own record,
// m_osinfo, and leave the decoding to static functions that accept any record. The constructor is
// private, so the const methods are reached through Instance, while the static ones need no
// object.
class CGWinVersion {
public:
    // Has the fields of the Windows structure, but wchar_t has the platform's width: where it is
    // four bytes, szCSDVersion takes 512 bytes instead of 256, and a raw Windows record cannot be
    // copied over it.
    struct OSVERSIONINFOEXX {
        DWORD dwOSVersionInfoSize;
        DWORD dwMajorVersion;
        DWORD dwMinorVersion;
        DWORD dwBuildNumber;
        DWORD dwPlatformId;
        wchar_t szCSDVersion[128];
        WORD wServicePackMajor;
        WORD wServicePackMinor;
        WORD wSuiteMask;
        BYTE wProductType;
        BYTE wReserved;
    };

    // The values that dwPlatformId takes. A zeroed record reads as PLATFORM_WIN32S, for which
    // GetWinVersion has no case.
    enum EPlatform : DWORD {
        PLATFORM_WIN32S = 0,
        PLATFORM_WIN32_WINDOWS = 1,
        PLATFORM_WIN32_NT = 2,
        PLATFORM_WIN32_CE = 3
    };

    static CGWinVersion& Instance();

    DWORD GetMajorVersion() const { return m_osinfo.dwMajorVersion; }
    DWORD GetMinorVersion() const { return m_osinfo.dwMinorVersion; }
    // Only the low word is the build number; Windows 9x puts the version in the high one.
    DWORD GetBuildNumber() const { return m_osinfo.dwBuildNumber & 0xFFFF; }
    CString GetServicePackString() const { return ServicePackText(m_osinfo); }
    int GetServicePackNT() const { return GetServicePackNT(m_osinfo); }
    int GetWinVersion() const { return GetWinVersion(m_osinfo); }
    CString GetWinVersionString() const { return GetWinVersionString(GetWinVersion()); }
    int IsXP() const { return IsXP(m_osinfo); }
    int IsXPHome() const { return IsXPHome(m_osinfo); }
    int IsXPPro() const { return IsXPPro(m_osinfo); }
    int IsXPSP2orLater() const { return IsXPSP2orLater(m_osinfo); }
    int IsWin2003() const { return IsWin2003(m_osinfo); }
    int IsWin2KorLater() const { return IsWin2KorLater(m_osinfo); }
    int IsXPorLater() const { return IsXPorLater(m_osinfo); }

    // The same answers for a given record.
    static CString ServicePackText(const OSVERSIONINFOEXX& info);
    static int GetServicePackNT(const OSVERSIONINFOEXX& info);
    static int GetWinVersion(const OSVERSIONINFOEXX& info);
    static CString GetWinVersionString(int code);
    static int IsXP(const OSVERSIONINFOEXX& info);
    static int IsXPHome(const OSVERSIONINFOEXX& info);
    static int IsXPPro(const OSVERSIONINFOEXX& info);
    static int IsXPSP2orLater(const OSVERSIONINFOEXX& info);
    static int IsWin2003(const OSVERSIONINFOEXX& info);
    static int IsWin2KorLater(const OSVERSIONINFOEXX& info);
    static int IsXPorLater(const OSVERSIONINFOEXX& info);

private:
    CGWinVersion();
    CGWinVersion(const CGWinVersion&) = delete;
    CGWinVersion& operator=(const CGWinVersion&) = delete;

    static OSVERSIONINFOEXX m_osinfo;
    // Tells the constructor that the shared record has been set up already.
    static int m_bInitialized;
};
