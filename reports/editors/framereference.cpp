/*
 * Turns the address of a clicked link into an image UID and a frame index. The address is split at
 * its colons, and the optional third part is read as a decimal number. The outputs are written
 * only on success, and the error text is cleared first, so on false an empty error tells the
 * caller to try the link as another kind.
 */
#include "reports/editors/framereference.h"

#include "basecraft/eventlog.h"
#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/strutil.h"
#include "reports/reportsres.h"
#include "widgetry/msgstr.h"

#include <climits>
#include <cwctype>

namespace {

// A decimal number as "%d" reads it: blanks skipped, a sign, at least one
// digit, whatever follows ignored. False also when it does not fit an int.
bool ReadDecimal(const CString& text, int* value) {
    const wchar_t* p = text.GetString();
    while (*p && std::iswspace(static_cast<wint_t>(*p))) ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
    if (*p < L'0' || *p > L'9') return false;
    long long n = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        n = n * 10 + (*p - L'0');
        // Stopping here keeps n far below the range of long long however many digits follow. One
        // above INT_MAX is let through for the sake of "-2147483648"; without the minus sign that
        // value is refused after the loop.
        if (n > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) n = -n;
    if (n > INT_MAX || n < INT_MIN) return false;
    *value = static_cast<int>(n);
    return true;
}

} // namespace

bool CMsgNotifyClick::ParseFrameReference(CGUID* uid, int* frameIndex, CString* error) const {
    error->Empty();
    if (m_url.Left(8).CompareNoCase(L"frameref") != 0) return false;
    RG<CString> parts;
    NGStrUtil::Split(&parts, m_url, L":");
    if (parts.GetSize() != 2 && parts.GetSize() != 3) {
        *error = CUIMsgStr(NReportsRes::kStrBadImageReference, 0).ToString();
        NGEventLog::Log(NGEventLog::Error, 31743,
                        NGEventLog::CMessage(L"%1: invalid format for image reference, expected "
                                             L"frameref:<SOP Instance UID>[:<Frame number>]")
                            << m_url);
        return false;
    }
    // Without a third part the reference means the first frame. "frameref:1.2.3" gives index 0 and
    // "frameref:1.2.3:5" gives index 4, while ":0" is refused.
    int frameNumber = 1;
    if (parts.GetSize() == 3 && (!ReadDecimal(parts[2], &frameNumber) || frameNumber < 1)) {
        *error = CUIMsgStr(NReportsRes::kStrBadFrameReference, 0).ToString();
        NGEventLog::Log(NGEventLog::Error, 31744,
                        NGEventLog::CMessage(L"%1: invalid format for frame reference, expected "
                                             L"frameref:<SOP Instance UID>[:<Frame number>]")
                            << m_url);
        return false;
    }
    CString text = parts[1];
    text.Trim();
    *uid = CGUID(text);
    *frameIndex = frameNumber - 1;
    return true;
}

template class TMsg<CMsgNotifyClick>;
