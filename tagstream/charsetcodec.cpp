// Text values through a Specific Character Set: decoding with ISO 2022
// escape sequences, encoding with the designations a text needs, and the
// same encoding walk used to find the repertoires that a text needs.
#include "tagstream/charsetinfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "tagstream/charset.h"
#include "tagstream/charsetkinds.h"
#include "tagstream/value.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <initializer_list>

namespace NDcm {

namespace {

bool IsOwnG0(const CCharset* c) { return c->GetG0() == c; }

bool IsDoubleByte(const CCharset* c) { return dynamic_cast<const CCharsetDB*>(c) != nullptr; }

// The repertoire among the candidates whose escape sequence the bytes
// begin with (as far as they go), each candidate followed by its G0;
// *length receives the bytes to skip.
const CCharset* MatchEscape(const RG<const CCharset*>& candidates, const char* bytes, std::size_t remaining,
                            std::size_t* length) {
    for (const CCharset* candidate : candidates) {
        for (const CCharset* c : {candidate, candidate->GetG0()}) {
            const std::string& escape = c->GetEscape();
            if (escape.empty()) continue;
            const std::size_t n = std::min(escape.size(), remaining);
            if (std::memcmp(bytes, escape.data(), n) == 0) {
                *length = n;
                return c;
            }
        }
    }
    return nullptr;
}

// The first candidate that can write a unit with the given encodability
// mask, or the first code-page repertoire met on the way; null for none.
const CCharset* FindEncoder(std::initializer_list<const RG<const CCharset*>*> lists, DWORD mask) {
    for (const RG<const CCharset*>* list : lists) {
        for (const CCharset* c : *list) {
            if ((mask & c->GetBit()) || CCharset::IsCodePageRepertoire(c->GetIR())) return c;
        }
    }
    return nullptr;
}

// What an encoding walk does with its decisions: the encoder writes bytes,
// the collector of AddUsedCharsets adds repertoires.
class CWalkSink {
public:
    virtual ~CWalkSink() = default;
    virtual void Designate(const CCharset* charset) = 0;
    // False when the unit was written as "?".
    virtual bool Write(const CCharset* charset, wchar_t unit) = 0;
    virtual void WriteDelimiter(wchar_t unit) = 0;
};

// The ISO 2022 walk over a text starting from first's designations. G0 and
// G1 are designated independently: a multi-byte G0 set leaves the G1 set
// designated, as ISO 2022 has it, so no escape is spent on restoring it.
template <class FindFn>
bool Walk(const CString& text, const wchar_t* delimiters, const CCharset* first, FindFn find, CWalkSink& sink) {
    const CCharset* g0 = first->GetG0();
    const CCharset* g1 = first->GetG1();
    auto designateG0 = [&](const CCharset* c) {
        if (c == g0) return;
        sink.Designate(c);
        g0 = c;
    };
    auto designateG1 = [&](const CCharset* c) {
        if (c == g1) return;
        sink.Designate(c);
        g1 = c;
    };
    bool ok = true;
    for (int i = 0; i < text.GetLength(); ++i) {
        wchar_t unit = text[i];
        if (unit != 0 && delimiters && std::wcschr(delimiters, unit)) {
            designateG1(first->GetG1());
            designateG0(first->GetG0());
            sink.WriteDelimiter(unit);
            continue;
        }
        const DWORD mask = CCharset::GetEncodableMask(unit);
        const CCharset* use = nullptr;
        if (mask & g0->GetBit()) {
            use = g0;
        } else if (mask & g1->GetBit()) {
            use = g1;
        } else {
            use = find(mask);
            if (!use) {
                if (NGEventLog::IsBeingLogged(NGEventLog::Information))
                    NGEventLog::Log(NGEventLog::Information, 10279,
                                    NGEventLog::CMessage(L"illegal character in field: 0x%1")
                                        << FormatString(L"%04X", static_cast<unsigned>(unit)));
                ok = false;
                unit = L'?';
                use = first->GetG0();
            }
            if (IsOwnG0(use)) {
                designateG0(use);
            } else {
                if (use->GetG0() != CCharset::GetInstance(0)) designateG0(use->GetG0());
                designateG1(use);
            }
        }
        ok = sink.Write(use, unit) && ok;
    }
    if (!IsOwnG0(first)) designateG1(first);
    designateG0(first->GetG0());
    return ok;
}

class CEncoder : public CWalkSink {
public:
    explicit CEncoder(RG<char>* out) : m_out(out) {}
    // Repertoires without an escape sequence cannot be designated: nothing is written.
    void Designate(const CCharset* charset) override {
        const std::string& escape = charset->GetEscape();
        if (escape.empty()) return;
        m_out->Add('\x1B');
        for (char c : escape) m_out->Add(c);
    }
    bool Write(const CCharset* charset, wchar_t unit) override {
        if (charset->EncodeChar(m_out, unit)) return true;
        m_out->Add('?');
        return false;
    }
    void WriteDelimiter(wchar_t unit) override { m_out->Add(static_cast<char>(unit)); }

private:
    RG<char>* m_out;
};

class CCollector : public CWalkSink {
public:
    explicit CCollector(CCharsetInfo* info) : m_info(info) {}
    void Designate(const CCharset* charset) override { m_info->AddCharset(charset); }
    bool Write(const CCharset*, wchar_t) override { return true; }
    void WriteDelimiter(wchar_t) override {}

private:
    CCharsetInfo* m_info;
};

// A line end that is CR LF already stays as it is: texts that callers
// prepared for older readers must not gain a second CR.
CString WithCrLf(const CString& text) {
    CString converted = text;
    NGStrUtil::InsertCRs(&converted);
    return converted;
}

} // namespace

CString CCharsetInfo::MultiByteToWideChar(const char* bytes, unsigned int length, EVR vr) const {
    if (!bytes) return CString();
    const char keep = CValue::IsSingleValueVR(vr) ? '\0' : '\\';
    const std::size_t count = length == 0xFFFFFFFF ? std::strlen(bytes) : length;
    CString text;
    if (m_charsets.GetSize() < 2) {
        text = GetFirst()->Decode(bytes, static_cast<int>(std::min<std::size_t>(count, INT_MAX)), keep);
    } else {
        const CCharset* first = m_charsets[0];
        RG<const CCharset*> candidates{first->GetG0()};
        candidates.Append(m_charsets);
        const CCharset* gl = first->GetG0();
        const CCharset* g1 = first->GetG1();
        std::wstring out;
        out.reserve(count);
        std::size_t i = 0;
        while (i < count) {
            if (bytes[i] == '\x1B') {
                ++i;
                std::size_t skip = 0;
                const CCharset* designated = MatchEscape(candidates, bytes + i, count - i, &skip);
                if (!designated) {
                    designated = MatchEscape(GetScanOrder().m_charsets, bytes + i, count - i, &skip);
                    if (designated)
                        NGEventLog::LogIf(NGEventLog::Warning, 12870, [&] {
                            return NGEventLog::CMessage(L"unallowed escape sequence in %1 string (selected ISO-IR %2)")
                                   << EVR__ToString(vr) << designated->GetIR();
                        });
                }
                if (!designated) {
                    NGEventLog::LogIf(NGEventLog::Error, 10278, [&] {
                        return NGEventLog::CMessage(L"unrecognized escape sequence in %1 string") << EVR__ToString(vr);
                    });
                    designated = CCharset::GetInstance(6);
                    skip = 0;
                }
                i += skip;
                if (IsOwnG0(designated))
                    gl = designated;
                else
                    g1 = designated;
                continue;
            }
            const CCharset* charset = static_cast<unsigned char>(bytes[i]) >= 0x80 ? g1 : gl;
            // A character cut off at the end of the value is not read past it.
            if (IsDoubleByte(charset) && count - i < 2) {
                out += L'?';
                break;
            }
            const char* cursor = bytes + i;
            out += charset->DecodeChar(&cursor, keep);
            i = static_cast<std::size_t>(cursor - bytes);
        }
        text = CString(std::move(out));
    }
    if (vr != EVR_PN) text.Replace(L"\r\n", L"\n");
    return text;
}

bool CCharsetInfo::ConvertStringToMultiByte(RG<char>* out, const CString& original, const wchar_t* delimiters,
                                            bool convertNewlines) const {
    out->RemoveAll();
    const CCharset* first = GetFirst();
    // Lines end in CR LF in every repertoire, the code pages' included; a
    // text without line ends is not copied for it.
    const bool crLf = convertNewlines && original.Str().find(L'\n') != std::wstring::npos;
    const CString converted = crLf ? WithCrLf(original) : CString();
    const CString& text = crLf ? converted : original;
    if (m_charsets.GetSize() < 2 && first->EncodeString(out, text)) return true;
    out->RemoveAll();
    // Most texts are ASCII, and most repertoires keep ISO-IR 6 as their G0
    // set: such a text is its code units, with no designation to find.
    static const CCharset* const ascii = CCharset::GetInstance(6);
    if (first->GetG0() == ascii) {
        const std::wstring& units = text.Str();
        if (std::all_of(units.begin(), units.end(), [](wchar_t unit) { return unsigned(unit) < 0x80; })) {
            out->Vector().assign(units.begin(), units.end());
            return true;
        }
    }
    out->Vector().reserve(static_cast<std::size_t>(text.GetLength()) * 2 + 10);
    const RG<const CCharset*> firstG0{first->GetG0()};
    CEncoder encoder(out);
    return Walk(
        text, delimiters, first,
        [&](DWORD mask) {
            return FindEncoder({&firstG0, &m_charsets}, mask);
        },
        encoder);
}

CString CCharsetInfo::FitToBytes(const CString& text, EVR vr, unsigned int maxBytes) const {
    const bool specific = CValue::IsSpecificCharsetVR(vr);
    const auto fits = [&](int count) {
        if (!specific) return static_cast<unsigned int>(count) <= maxBytes;
        RG<char> bytes;
        ConvertStringToMultiByte(&bytes, text.Left(count), GetCharsetDelimiters(vr), vr != EVR_PN);
        return static_cast<unsigned int>(bytes.GetSize()) <= maxBytes;
    };
    if (fits(text.GetLength())) return text;
    // A longer beginning never takes fewer bytes: the longest that fits is
    // found by halving.
    int low = 0, high = text.GetLength();
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return text.Left(low);
}

bool CCharsetInfo::AddUsedCharsets(CString text, const wchar_t* delimiters, const CCharsetInfo& preferred,
                                   bool convertNewlines) {
    const CCharsetInfo scan = GetScanOrder();
    const CCharset* start = !m_charsets.IsEmpty()  ? m_charsets[0]
                            : !preferred.IsEmpty() ? preferred.m_charsets[0]
                                                   : scan.GetFirst();
    if (!start) return false;
    AddCharset(start);
    // A code page writes every character.
    if (CCharset::IsCodePageRepertoire(start->GetIR())) return true;
    if (convertNewlines && text.Str().find(L'\n') != std::wstring::npos) text = WithCrLf(text);
    const RG<const CCharset*> startG0{start->GetG0()};
    CCollector collector(this);
    return Walk(
        text, delimiters, start,
        [&](DWORD mask) {
            return FindEncoder({&startG0, &m_charsets, &preferred.m_charsets, &scan.m_charsets}, mask);
        },
        collector);
}

} // namespace NDcm
