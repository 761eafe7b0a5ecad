#include "basecraft/base64.h"

#include "basecraft/eventlog.h"

#include <cstdint>
#include <new>
#include <string>

namespace NGBase64 {
namespace {

const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character; padding counts as zero bits. -1 for any
// character outside the alphabet.
int SixBits(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return c - L'A';
    if (c >= L'a' && c <= L'z') return c - L'a' + 26;
    if (c >= L'0' && c <= L'9') return c - L'0' + 52;
    if (c == L'+') return 62;
    if (c == L'/') return 63;
    if (c == L'=') return 0;
    return -1;
}

void LogError(int id, const wchar_t* text) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(text));
}

} // namespace

_bstr_t Encode(const BYTE* data, int length) {
    if (!data || length <= 0) return _bstr_t();
    const std::uint64_t groups = (static_cast<std::uint64_t>(length) + 2) / 3;
    if (groups >= 0x20000000ULL) {
        LogError(10526, L"base64: string too long");
        return _bstr_t();
    }
    std::wstring out;
    try {
        out.resize(static_cast<std::size_t>(groups) * 4);
    } catch (const std::bad_alloc&) {
        LogError(10527, L"base64: out of memory");
        return _bstr_t();
    }
    std::size_t o = 0;
    for (int i = 0; i < length; i += 3) {
        const int n = length - i < 3 ? length - i : 3;
        const std::uint32_t v = (static_cast<std::uint32_t>(data[i]) << 16) |
                                (n > 1 ? static_cast<std::uint32_t>(data[i + 1]) << 8 : 0) |
                                (n > 2 ? static_cast<std::uint32_t>(data[i + 2]) : 0);
        out[o++] = kAlphabet[(v >> 18) & 0x3F];
        out[o++] = kAlphabet[(v >> 12) & 0x3F];
        out[o++] = n > 1 ? kAlphabet[(v >> 6) & 0x3F] : L'=';
        out[o++] = n > 2 ? kAlphabet[v & 0x3F] : L'=';
    }
    return _bstr_t(CString(std::move(out)));
}

unsigned int GetDecodedLength(const _bstr_t& text) {
    const unsigned int n = text.length();
    if (n == 0 || n % 4 != 0) return 0;
    const wchar_t* s = text;
    unsigned int bytes = n / 4 * 3;
    if (s[n - 1] == L'=') --bytes;
    if (s[n - 2] == L'=') --bytes;
    return bytes;
}

bool Decode(const _bstr_t& text, BYTE* buffer, int length) {
    if (length < 0 || static_cast<unsigned int>(length) != GetDecodedLength(text) || (!buffer && length > 0)) {
        LogError(10524, L"incorrect base64 length");
        return false;
    }
    const wchar_t* s = text;
    const unsigned int n = text.length();
    // Checked in full first, so that a bad character late in the text
    // leaves the caller's buffer as it was.
    for (unsigned int i = 0; i < n; ++i) {
        if (SixBits(s[i]) < 0) {
            LogError(10525, L"invalid character in base64");
            return false;
        }
    }
    int o = 0;
    for (unsigned int i = 0; i + 4 <= n; i += 4) {
        const std::uint32_t v =
            (static_cast<std::uint32_t>(SixBits(s[i])) << 18) | (static_cast<std::uint32_t>(SixBits(s[i + 1])) << 12) |
            (static_cast<std::uint32_t>(SixBits(s[i + 2])) << 6) | static_cast<std::uint32_t>(SixBits(s[i + 3]));
        for (int k = 0; k < 3 && o < length; ++k) buffer[o++] = static_cast<BYTE>(v >> (16 - 8 * k));
    }
    return true;
}

} // namespace NGBase64
