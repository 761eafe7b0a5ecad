// CCodecInfo: the fixed description of one codec class: name, version,
// lossless and identity flags and the one transfer syntax it serves.
// Descriptions are static objects of the module that defines the codec
// class; codecs refer to them and never own them.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"

#include <iosfwd>

class CCodecInfo {
public:
    // The one value every codec passes; nothing reads it.
    enum ECapability { CAPABILITY_STANDARD = 2 };

    CCodecInfo(CString name, CString version, bool lossless, CGUID transferSyntax, ECapability capability,
               bool identity);
    CCodecInfo(const CCodecInfo&) = delete;
    CCodecInfo& operator=(const CCodecInfo&) = delete;

    const CString& GetName() const { return m_strName; }
    const CString& GetVersion() const { return m_strVersion; }
    bool IsLossless() const { return m_bLossless; }
    // Only the identity codecs, which leave the bytes as they are.
    bool IsIdentity() const { return m_bIdentity; }
    const CGUID& GetTransferSyntax() const { return m_transferSyntax; }
    ECapability GetCapability() const { return m_eCapability; }

    // Name, " v", version, then " (lossless)" or " (lossy)":
    // "Identity v1.0 (lossless)".
    CString ToString() const;

private:
    CString m_strName;
    CString m_strVersion;
    bool m_bLossless;
    CGUID m_transferSyntax;
    ECapability m_eCapability;
    bool m_bIdentity;
};

std::wostream& operator<<(std::wostream& os, const CCodecInfo& info);
