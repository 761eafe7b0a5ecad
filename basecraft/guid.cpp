/*
 * Checks, orders and converts UIDs purely as text, and hands the creation of new ones to the
 * single CGUidGenerator instance. InitGenerator has to succeed before GenerateUID or GetDeviceUID
 * gives a non-empty UID. Join and Split go through the two Convert overloads, so no syntax test
 * happens there; callers that need one use IsValidDicomUID.
 */
#include "basecraft/guid.h"

#include "basecraft/guidgen.h"
#include "basecraft/strutil.h"

#include <cwctype>

namespace {

constexpr int kMaxUidLength = 64;

bool IsDigit(wchar_t ch) { return std::iswdigit(static_cast<wint_t>(ch)) != 0; }

} // namespace

bool CGUID::IsValidDicomUID(const CGUID& uid) {
    const CString& text = uid.m_text;
    const int length = text.GetLength();
    if (length == 0 || length > kMaxUidLength) return false;
    bool previousDigit = false;
    for (int i = 0; i < length; ++i) {
        const wchar_t ch = text[i];
        const bool digit = IsDigit(ch);
        if (!digit && ch != L'.') return false;
        // False at the start and after a dot, so these tests see only a component's first
        // character. "1.02" fails at the 0 because a digit follows; "1.0.2" passes.
        if (!previousDigit) {
            if (ch == L'.') return false; // empty component
            if (ch == L'0' && i + 1 < length && IsDigit(text[i + 1])) return false; // leading zero
        }
        previousDigit = digit;
    }
    return previousDigit; // no trailing dot
}

bool operator==(const CGUID& a, const CGUID& b) {
    const std::wstring& x = a.m_text.Str();
    const std::wstring& y = b.m_text.Str();
    if (x.size() != y.size()) return false;
    // The test runs before the decrement, so the body sees size-1 down to 0 and the unsigned index
    // is never used after wrapping.
    for (std::size_t i = x.size(); i-- > 0;)
        if (x[i] != y[i]) return false;
    return true;
}

bool operator<(const CGUID& a, const CGUID& b) {
    const std::wstring& x = a.m_text.Str();
    const std::wstring& y = b.m_text.Str();
    if (x.size() != y.size()) return x.size() < y.size();
    for (std::size_t i = x.size(); i-- > 0;)
        if (x[i] != y[i]) return x[i] < y[i];
    // Equal texts are not less than each other, as sorted containers require, and this agrees with
    // operator==.
    return false;
}

bool CGUID::InitGenerator(CString applicationId, CString serialNumber) {
    return CGUidGenerator::Instance()->Init(applicationId, serialNumber);
}

CGUID CGUID::GenerateUID(CString dataType) { return CGUidGenerator::Instance()->CreateUID(dataType); }

CGUID CGUID::GetDeviceUID() { return CGUidGenerator::Instance()->GetDeviceUid(); }

void CGUID::Convert(const RG<CGUID>& uids, RG<CString>* texts) {
    // The target's earlier contents are dropped, not appended to; Split inherits this.
    texts->RemoveAll();
    texts->Vector().reserve(static_cast<std::size_t>(uids.GetSize()));
    for (const CGUID& uid : uids) texts->Add(uid.m_text);
}

void CGUID::Convert(const RG<CString>& texts, RG<CGUID>* uids) {
    uids->RemoveAll();
    uids->Vector().reserve(static_cast<std::size_t>(texts.GetSize()));
    for (const CString& text : texts) uids->Add(CGUID(text));
}

CString CGUID::Join(const RG<CGUID>& uids, CString separator) {
    RG<CString> texts;
    Convert(uids, &texts);
    return NGStrUtil::Join(texts, separator);
}

void CGUID::Split(RG<CGUID>* uids, CString text, CString separator) {
    RG<CString> texts;
    NGStrUtil::Split(&texts, text, separator);
    Convert(texts, uids);
}
