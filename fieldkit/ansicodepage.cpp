/*
 * Converts between narrow bytes and CString, in both directions by a short cut for pure ASCII and
 * otherwise through the code page that GetAnsiCodePage finds in the registry.
 */
#include "fieldkit/ansicodepage.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "tagstream/codepage.h"

#include <algorithm>

namespace NFieldKit {

namespace {

// Without the cast, a signed char such as 0xE9 would be negative and pass as ASCII. No bytes at
// all count as ASCII.
bool IsAscii(const char* bytes, std::size_t length) {
    return std::all_of(bytes, bytes + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

unsigned GetAnsiCodePage() {
    CGKey key;
    DWORD codePage = kDefaultAnsiCodePage;
    if (!key.OpenVestral(L"Services") || !key.GetTagDWORD(&codePage, L"AnsiCodePage")) return kDefaultAnsiCodePage;
    // The default is accepted without asking IsValid. A missing setting falls back silently, an
    // unusable one with warning 10949.
    if (codePage != kDefaultAnsiCodePage && !NDcm::NCodePage::IsValid(codePage)) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
            NGEventLog::Log(NGEventLog::Warning, 10949,
                            NGEventLog::CMessage(L"AnsiCodePage %1 cannot be converted, using %2")
                                << static_cast<unsigned>(codePage) << kDefaultAnsiCodePage);
        return kDefaultAnsiCodePage;
    }
    return codePage;
}

CString FromAnsi(const char* bytes, std::size_t length) {
    if (IsAscii(bytes, length)) return CString::FromLatin1(std::string_view(bytes, length));
    return NDcm::NCodePage::Decode(GetAnsiCodePage(), bytes, length);
}

std::string ToAnsi(const CString& text) {
    const std::wstring& s = text.Str();
    // Where wchar_t is signed, the lower bound keeps negative values out of the byte-for-byte
    // copy.
    if (std::all_of(s.begin(), s.end(), [](wchar_t c) { return c >= 0 && c < 0x80; }))
        return std::string(s.begin(), s.end());
    std::string out;
    NDcm::NCodePage::Encode(GetAnsiCodePage(), text, &out);
    return out;
}

} // namespace NFieldKit
