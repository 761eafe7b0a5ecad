/*
 * Converts whole texts through a Windows-style code page number handed to NCodePage, for
 * repertoires that have no escape sequence. Decode and EncodeString do the conversion; the
 * single-character methods only log an error and give a substitute or a failure.
 */
#include "basecraft/eventlog.h"
#include "tagstream/charsetkinds.h"
#include "tagstream/codepage.h"

#include <cstring>

namespace NDcm {
namespace {

void LogSingleCharUse(int id) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id,
                        NGEventLog::CMessage(L"ISO_IR 192 can only be used as a single charset"));
}

} // namespace

CCharsetWithCP::CCharsetWithCP(int ir, unsigned int codePage)
    : CCharset(ir, true, std::string()), m_codePage(codePage) {}

CString CCharsetWithCP::Decode(const char* bytes, int length, char) const {
    if (!bytes) return CString();
    // A negative length means a zero-terminated string, while 0 is a real length and does not look
    // at the bytes.
    const std::size_t count = length < 0 ? std::strlen(bytes) : static_cast<std::size_t>(length);
    return NCodePage::Decode(m_codePage, bytes, count);
}

bool CCharsetWithCP::EncodeString(RG<char>* out, CString text) const {
    std::string bytes;
    // The result goes through a local string, so out is untouched on failure and replaced, not
    // appended to, on success.
    if (!NCodePage::Encode(m_codePage, text, &bytes)) return false;
    out->Vector().assign(bytes.begin(), bytes.end());
    return true;
}

// The cursor still moves by one byte, so that a caller walking a text this
// way comes to its end.
wchar_t CCharsetWithCP::DecodeChar(const char** cursor, char) const {
    LogSingleCharUse(11652);
    ++*cursor;
    return L'?';
}

bool CCharsetWithCP::EncodeChar(RG<char>*, wchar_t) const {
    LogSingleCharUse(11653);
    return false;
}

} // namespace NDcm
