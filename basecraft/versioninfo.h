// CGVersionInfo: the version record of one of our program or library files
// (versions, flags, target system, translation and string values), read
// from the file without loading it, and its dump to a log stream.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <iosfwd>

// The fixed part of a version record.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

class CGVersionInfo {
public:
    enum EFileFlag : DWORD {
        VS_FF_DEBUG = 0x01,
        VS_FF_PRERELEASE = 0x02,
        VS_FF_PATCHED = 0x04,
        VS_FF_PRIVATEBUILD = 0x08,
        VS_FF_INFOINFERRED = 0x10,
        VS_FF_SPECIALBUILD = 0x20,
    };

    explicit CGVersionInfo(const CString& fileName);
    CGVersionInfo(const CGVersionInfo& other);
    CGVersionInfo& operator=(const CGVersionInfo& other);

    // Reads the record from the file; false (and an error line) when the file
    // is missing, is no readable ELF file or holds no well-formed record.
    bool Load();

    // Valid only after a successful Load; all zero before.
    const VS_FIXEDFILEINFO& GetFixedFileInfo() const;
    CString GetFixedFileVersion() const;
    // A string value of the record's first translation, or empty.
    CString QueryValue(CString name) const;
    // Language and code page of the first translation, "%04x%04x".
    CString GetLanguage() const { return m_language; }
    bool HasFlag(DWORD flag) const;
    void GetTargetOS(RG<CString>* list) const;
    // The names of the target systems that a file-OS value stands for.
    static void AppendTargetOS(DWORD fileOS, RG<CString>* list);

private:
    // The value under a path of the form "\StringFileInfo\<language>\<name>".
    bool QueryString(const CString& subBlock, CString* value) const;
    void LogError(CString text) const;
    void LogLastError() const;

    CString m_fileName;
    RG<unsigned char> m_versionData;
    DWORD m_handle = 0;
    const VS_FIXEDFILEINFO* m_pFixedFileInfo = nullptr;
    CString m_language;
};

std::wostream& operator<<(std::wostream& os, const CGVersionInfo& info);
