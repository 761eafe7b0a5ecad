/*
 * Translates between bytes and wide characters through lookup tables, one byte to one unit.
 * AddMapping fills a decoding table together with its reverse, and the decoding and encoding
 * methods then read them. The default repertoire fills the tables one to one but decodes whole
 * texts by a process-wide code page setting, with a shortcut for plain ASCII that skips the
 * converter.
 */
#include "tagstream/charsetkinds.h"
#include "tagstream/codepage.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace NDcm {
namespace {

constexpr wchar_t kUnknown = L'?';

std::atomic<unsigned int> g_defaultCodePage{0};

std::size_t ByteCount(const char* bytes, int length) {
    if (!bytes) return 0;
    // A negative length means that the text ends at its first NUL.
    return length < 0 ? std::strlen(bytes) : static_cast<std::size_t>(length);
}

} // namespace

CCharsetSB::CCharsetSB(int ir, bool initialG0, std::string escape) : CCharset(ir, initialG0, std::move(escape)) {
    for (wchar_t& unit : m_decode) unit = kUnknown;
    for (unsigned char& code : m_encode) code = static_cast<unsigned char>(kUnknown);
}

void CCharsetSB::AddMapping(unsigned char code, wchar_t unit, bool mark) {
    m_decode[code] = unit;
    // wchar_t can be signed, so the lower bound keeps a negative unit from indexing the array.
    // When two codes map to one unit, both decode, but the later one is used for encoding.
    if (unit >= 0 && unit < 1024)
        m_encode[unit] = code;
    else
        m_encodeHigh[unit] = code;
    if (mark) MarkEncodable(unit);
}

CString CCharsetSB::Decode(const char* bytes, int length, char keep) const {
    const std::size_t count = ByteCount(bytes, length);
    std::wstring text(count, L'\0');
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The byte equal to keep passes with its own value, whatever the table maps it to.
        text[i] = bytes[i] == keep ? static_cast<wchar_t>(b) : m_decode[b];
    }
    return CString(std::move(text));
}

wchar_t CCharsetSB::DecodeChar(const char** cursor, char keep) const {
    const char c = *(*cursor)++;
    const auto b = static_cast<unsigned char>(c);
    return c == keep ? static_cast<wchar_t>(b) : m_decode[b];
}

bool CCharsetSB::EncodeChar(RG<char>* out, wchar_t unit) const {
    // A unit below 1024 without a mapping yields the "?" set by the constructor and true; a higher
    // one adds nothing and returns false.
    if (unit >= 0 && unit < 1024) {
        out->Add(static_cast<char>(m_encode[unit]));
        return true;
    }
    const auto found = m_encodeHigh.find(unit);
    if (found == m_encodeHigh.end()) return false;
    out->Add(static_cast<char>(found->second));
    return true;
}

CCharsetDefault::CCharsetDefault() : CCharsetSB(6, true, "(B") {
    for (int code = 0; code < 256; ++code)
        AddMapping(static_cast<unsigned char>(code), static_cast<wchar_t>(code), code < 128);
}

namespace {

// Whether the code page reads the bytes below 0x80 as ASCII, as nearly all
// do: a text of such bytes alone then needs no converter. The converter is
// asked once per code page.
bool ReadsAsciiAsAscii(unsigned int codePage) {
    static std::mutex lock;
    static std::map<unsigned int, bool> known;
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = known.find(codePage);
    if (found != known.end()) return found->second;
    char ascii[127];
    for (int i = 0; i < 127; ++i) ascii[i] = static_cast<char>(i + 1);
    const CString decoded = NCodePage::Decode(codePage, ascii, sizeof ascii);
    const std::wstring& text = decoded.Str();
    // A code page that cannot be converted gives an empty text, so it is remembered as false.
    bool same = text.size() == sizeof ascii;
    for (std::size_t i = 0; same && i < text.size(); ++i) same = text[i] == static_cast<wchar_t>(i + 1);
    known.emplace(codePage, same);
    return same;
}

} // namespace

CString CCharsetDefault::Decode(const char* bytes, int length, char) const {
    // Read once, so that the ASCII check and the conversion use the same code page even when
    // another thread changes the setting.
    const unsigned int setting = g_defaultCodePage.load();
    const unsigned int codePage = setting ? setting : NCodePage::kSystemAnsiCodePage;
    const std::size_t count = ByteCount(bytes, length);
    bool ascii = true;
    // A NUL wraps round to the largest unsigned value and fails the test, so it goes to the
    // converter like the bytes from 0x80 up; the probe covers just 1 to 127.
    for (std::size_t i = 0; ascii && i < count; ++i) ascii = static_cast<unsigned char>(bytes[i]) - 1u < 0x7Fu;
    if (!ascii || !ReadsAsciiAsAscii(codePage)) return NCodePage::Decode(codePage, bytes, count);
    std::wstring text(count, L'\0');
    for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<wchar_t>(bytes[i]);
    return CString(std::move(text));
}

bool CCharsetDefault::SetDefaultCodePage(unsigned int codePage) {
    // A refused number leaves the setting as it was; 0 goes back to kSystemAnsiCodePage.
    if (codePage != 0 && !NCodePage::IsValid(codePage)) return false;
    g_defaultCodePage = codePage;
    return true;
}

} // namespace NDcm
