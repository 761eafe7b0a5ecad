#include "codec/codecinfo.h"

#include <ostream>

CCodecInfo::CCodecInfo(CString name, CString version, bool lossless, CGUID transferSyntax, ECapability capability,
                       bool identity)
    : m_strName(std::move(name)), m_strVersion(std::move(version)), m_bLossless(lossless),
      m_transferSyntax(std::move(transferSyntax)), m_eCapability(capability), m_bIdentity(identity) {}

CString CCodecInfo::ToString() const {
    return m_strName + L" v" + m_strVersion + (m_bLossless ? L" (lossless)" : L" (lossy)");
}

std::wostream& operator<<(std::wostream& os, const CCodecInfo& info) { return os << info.ToString().Str(); }
