/*
 * Finds the computer of the database service from a configured pipe name, and turns a stored list
 * of character set numbers into an object. The two functions share no state and can be called in
 * any order. Both work on text from outside: the first falls back to the local computer's name,
 * the second refuses the whole list at its first bad part.
 */
#include "svcbridge/serviceutils.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "basecraft/userinfo.h"
#include "tagstream/charset.h"
#include "tagstream/charsetinfo.h"

namespace NSServiceUtils {

CString GetServerName() {
    CGKey key;
    key.OpenVestral(L"Services", false, false);
    CString pipe =
        key.GetTagCString(L"DatabaseClientInterface", L"\\\\.\\pipe\\Ostrel2\\Database\\ClientInterface", true, false);
    CString server = L".";
    if (pipe.Left(2) == L"\\\\") {
        // With the two leading backslashes gone, the server ends at the next one: "\\srv1\pipe\x"
        // becomes "srv1\pipe\x", end is 4 and the result is "SRV1".
        pipe = pipe.Mid(2);
        const int end = pipe.Find(L'\\');
        if (end >= 0) server = pipe.Left(end);
    }
    if (server == L".") return NGUserInfo::GetComputerNameW();
    server.MakeUpper();
    return server;
}

namespace {

// The leading decimal digits of the text; 0 when it starts with none.
int LeadingNumber(const CString& text) {
    long long value = 0;
    for (int i = 0; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > 0x7FFFFFFF) return 0;
    }
    return static_cast<int>(value);
}

} // namespace

bool CharsetInfoFromString(std::unique_ptr<NDcm::CCharsetInfo>* info, const CString& text) {
    if (text.IsEmpty()) return true;
    auto made = std::make_unique<NDcm::CCharsetInfo>();
    RG<CString> parts;
    NGStrUtil::Split(&parts, text, L"\\");
    for (const CString& part : parts) {
        // Digits followed by other characters still count, so "100x" gives 100, while "x100" gives
        // 0 and is refused.
        const int number = LeadingNumber(part);
        if (number == 0) {
            NGEventLog::LogIf(NGEventLog::Error, 10995, [&] {
                return NGEventLog::CMessage(L"%1: String to Charsetinfo ignored invalid charset number %2")
                       << text << part;
            });
            return false;
        }
        const NDcm::CCharset* charset = NDcm::CCharset::GetInstance(number);
        if (!charset) {
            NGEventLog::LogIf(NGEventLog::Error, 10996, [&] {
                return NGEventLog::CMessage(L"%1: String to Charsetinfo ignored undefined charset number %2")
                       << text << part;
            });
            return false;
        }
        made->AddCharsetAlways(number);
    }
    *info = std::move(made);
    return true;
}

} // namespace NSServiceUtils
