// CIniFile: single values of a Windows-style INI file ([section] and
// key=value lines), read as text, flag, integer or floating-point number.
#pragma once

#include "platform/cstring.h"

class CIniFile {
public:
    explicit CIniFile(const CString& path) : m_strPath(path) {}

    // At most 259 characters (longer values are cut); empty when the file,
    // the section or the key is missing.
    CString GetIniValueString(const CString& section, const CString& key) const;
    // "true" or "yes" in any case; anything else, a missing value included, is false.
    bool GetIniValueBool(const CString& section, const CString& key) const;
    // The leading number of the text; CIniFileParseException when there is none.
    int GetIniValueInt(const CString& section, const CString& key) const;
    double GetIniValueDouble(const CString& section, const CString& key) const;

private:
    CString m_strPath;
};
