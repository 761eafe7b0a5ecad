// The list of a Specific Character Set: its rules for adding repertoires,
// its text, and the class-wide scan order.
#include "tagstream/charsetinfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/strutil.h"
#include "platform/syncobjects.h"
#include "tagstream/charset.h"
#include "tagstream/codepage.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace NDcm {

namespace {

void Warn(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Warning)) NGEventLog::Log(NGEventLog::Warning, id, message);
}

// A small reader of defined terms: literals, runs of separators, a number.
class CTermReader {
public:
    // Keeps only a pointer, so the text must outlive the reader.
    explicit CTermReader(const wchar_t* text) : m_p(text) {}
    // The position moves only on a full match; a failed literal leaves it where it was.
    bool Literal(const wchar_t* literal) {
        const std::size_t n = std::wcslen(literal);
        if (std::wcsncmp(m_p, literal, n) != 0) return false;
        m_p += n;
        return true;
    }
    void Skip(const wchar_t* separators) {
        while (*m_p && std::wcschr(separators, *m_p)) ++m_p;
    }
    // Decimal digits; what follows them is not looked at.
    bool Number(int* n) {
        if (!std::iswdigit(static_cast<wint_t>(*m_p))) return false;
        // Reading stops once the value reaches 1000000, so at most 9999999 comes out and neither
        // long nor int overflows.
        long value = 0;
        while (std::iswdigit(static_cast<wint_t>(*m_p)) && value < 1000000) value = value * 10 + (*m_p++ - L'0');
        *n = static_cast<int>(value);
        return true;
    }

private:
    const wchar_t* m_p;
};

// "ISO_IR 100" and its variants "ISO-IR 100", "ISO IR100".
bool ReadIsoIr(const CString& text, int* ir) {
    CTermReader r(text);
    if (!r.Literal(L"ISO")) return false;
    // Separators may also be missing, so "ISOIR100" is read. "ISO 2022 IR 100" fails at the next
    // literal, which leaves it to ReadIso2022.
    r.Skip(L" -_");
    if (!r.Literal(L"IR")) return false;
    r.Skip(L" -_");
    return r.Number(ir);
}

// "ISO 2022 IR 87".
bool ReadIso2022(const CString& text, int* ir) {
    CTermReader r(text);
    if (!r.Literal(L"ISO")) return false;
    r.Skip(L" ");
    if (!r.Literal(L"2022")) return false;
    r.Skip(L" ");
    if (!r.Literal(L"IR")) return false;
    r.Skip(L" ");
    return r.Number(ir);
}

bool ReadGb18030(const CString& text) {
    CTermReader r(text);
    if (!r.Literal(L"GB")) return false;
    r.Skip(L" ");
    return r.Literal(L"18030");
}

bool ByIR(const CCharset* a, const CCharset* b) { return a->GetIR() < b->GetIR(); }

// The index of the first entry with this number at or after from, or -1. SetScanOrder uses from to
// pass over the entries it has already placed.
int FindIR(const RG<const CCharset*>& list, int ir, int from) {
    for (int i = from; i < list.GetSize(); ++i)
        if (list[i]->GetIR() == ir) return i;
    return -1;
}

// The scan order and whether it has been built, under a section of its own.
struct CScanOrder {
    CCriticalSection section;
    bool built = false;
    CCharsetInfo list;
};

CScanOrder& ScanOrder() {
    // Created at the first call and never deleted, so it can still be used while other static
    // objects are destroyed at exit.
    static auto* order = new CScanOrder;
    return *order;
}

} // namespace

const CCharset* CCharsetInfo::GetFirst() const {
    return m_charsets.IsEmpty() ? CCharset::GetInstance(6) : m_charsets[0];
}

bool CCharsetInfo::AddCharset(int ir) { return AddCharset(CCharset::GetInstance(ir)); }

bool CCharsetInfo::AddCharset(const CCharset* charset) {
    if (!charset || charset->GetIR() == -1) return false;
    // A code page takes the place of whatever the list held.
    if (CCharset::IsCodePageRepertoire(charset->GetIR())) {
        m_charsets.RemoveAll();
        m_charsets.Add(charset);
        return true;
    }
    if (m_charsets.IsEmpty()) {
        // A repertoire whose G0 set is no initial one gets ISO-IR 6 before it, because encoding
        // and decoding take their starting designations from the first entry.
        if (!charset->GetG0()->IsInitialG0())
            if (const CCharset* ir6 = CCharset::GetInstance(6)) m_charsets.Add(ir6);
        m_charsets.Add(charset);
        return true;
    }
    // Next to a code page nothing else is needed: the call succeeds and the list stays as it is.
    if (CCharset::IsCodePageRepertoire(m_charsets[0]->GetIR())) return true;
    for (int i = 0; i < m_charsets.GetSize(); ++i) {
        const CCharset* c = m_charsets[i];
        // A new repertoire takes the place of its own G0 set: adding one whose G0 is ISO-IR 6 to a
        // list of just ISO-IR 6 leaves one entry, not two. The other way round, a set that is
        // already the G0 of an entry adds nothing.
        if (c == charset || charset->GetG0() == c) {
            m_charsets.SetAt(i, charset); // a no-op when it is the same one
            return true;
        }
        if (c->GetG0() == charset) return true;
    }
    switch (charset->GetIR()) {
    // ISO-IR 6 goes to the front, where ToString writes it as an empty value and the starting
    // designations are taken from it.
    case 6: m_charsets.InsertAt(0, charset); return true;
    case 14: return AddCharset(13); // JIS X 0201 comes in as the G0 of its katakana half
    default: m_charsets.Add(charset); return true;
    }
}

bool CCharsetInfo::AddCharsetAlways(int ir) {
    const CCharset* charset = CCharset::GetInstance(ir);
    if (!charset) return false;
    // Only the first repertoire goes through the rules of AddCharset; later ones are appended even
    // when they repeat an entry, so the list follows the values as read.
    if (!m_charsets.IsEmpty()) {
        m_charsets.Add(charset);
        return true;
    }
    return AddCharset(charset);
}

void CCharsetInfo::Merge(const CCharsetInfo& other) {
    const RG<const CCharset*> charsets = other.m_charsets; // other may be this list
    for (const CCharset* c : charsets) AddCharset(c);
}

bool CCharsetInfo::FromString(CString value) {
    // The tag's text only for a warning: most values are read without one.
    const auto name = [] { return tagSpecificCharacterSet.ToString(); };
    m_charsets.RemoveAll();
    RG<CString> pieces;
    NGStrUtil::Split(&pieces, value, L"\\");
    for (CString& piece : pieces) piece.Trim();
    if (pieces.IsEmpty() || (pieces.GetSize() == 1 && pieces[0].IsEmpty())) {
        AddCharsetAlways(6);
        return true;
    }
    // A single value may take any of three forms. An unreadable one is logged and taken as ISO-IR
    // 6, and that does not make the result false.
    if (pieces.GetSize() == 1) {
        int ir = 6;
        if (ReadIsoIr(pieces[0], &ir)) {
        } else if (ReadIso2022(pieces[0], &ir)) {
            Warn(10275, NGEventLog::CMessage(L"%1: invalid, repaired, assumed charset %2") << name() << ir);
        } else if (ReadGb18030(pieces[0])) {
            ir = 18030;
        } else {
            Warn(10276, NGEventLog::CMessage(L"%1: invalid value: %2") << name() << pieces[0]);
            ir = 6;
        }
        return AddCharsetAlways(ir);
    }
    bool ok = true;
    // Among several values only the "ISO 2022 IR n" form counts, and an empty one only in first
    // place: "\ISO 2022 IR 87" gives ISO-IR 6, then 87. The adding call stands left of ok so that
    // it runs even after an earlier failure.
    for (int i = 0; i < pieces.GetSize(); ++i) {
        int ir = 0;
        if (i == 0 && pieces[i].IsEmpty()) {
            ok = AddCharsetAlways(6) && ok;
        } else if (ReadIso2022(pieces[i], &ir)) {
            ok = AddCharsetAlways(ir) && ok;
        } else {
            Warn(10277, NGEventLog::CMessage(L"%1: invalid value: %2") << name() << pieces[i]);
            ok = false;
        }
    }
    return ok;
}

CString CCharsetInfo::ToString() const {
    if (m_charsets.IsEmpty()) return CString();
    // The form depends on the count: ISO-IR 100 alone gives "ISO_IR 100", while ISO-IR 6 followed
    // by 87 gives "\ISO 2022 IR 87", its first value empty.
    if (m_charsets.GetSize() == 1) {
        const int ir = m_charsets[0]->GetIR();
        if (ir == 6) return CString();
        if (ir == 18030) return L"GB18030";
        return FormatString(L"ISO_IR %d", ir);
    }
    RG<CString> values;
    for (int i = 0; i < m_charsets.GetSize(); ++i) {
        const int ir = m_charsets[i]->GetIR();
        values.Add(i == 0 && ir == 6 ? CString() : FormatString(L"ISO 2022 IR %d", ir));
    }
    return NGStrUtil::Join(values, L"\\");
}

const wchar_t* CCharsetInfo::GetCharsetDelimiters(EVR vr) {
    // In a person name the state also returns at "=" and "^", which part its components. For a
    // single-value VR the backslash is ordinary text and so no delimiter.
    if (vr == EVR_PN) return L"=^\\";
    return CValue::IsSingleValueVR(vr) ? L"\n\r\f" : L"\n\r\f\\";
}

CCharsetInfo CCharsetInfo::DefaultScanOrder() {
    CCharsetInfo order;
    // ISO-IR 6 is added here without a mapping file; the loop skips its number so that it is not
    // listed twice.
    if (const CCharset* ir6 = CCharset::GetInstance(6)) order.m_charsets.Add(ir6);
    RG<CString> files;
    NGFileUtils::GetFileList(&files, CCharset::GetMappingDirectory() + L"/ir*.txt", false, false);
    for (CString name : files) {
        name.MakeLower();
        int ir = 0;
        int end = 0;
        // %n stores how many characters were matched and is not counted in the result. "ir100.txt"
        // gives 9, its full length; for "ir100.txt.bak" the 9 falls short of the name and the file
        // is passed over.
        if (std::swscanf(name.GetString(), L"ir%d.txt%n", &ir, &end) != 1 || end != name.GetLength() || ir == 6)
            continue;
        if (const CCharset* c = CCharset::GetInstance(ir)) order.m_charsets.Add(c);
    }
    std::sort(order.m_charsets.begin(), order.m_charsets.end(), ByIR);
    return order;
}

CCharsetInfo CCharsetInfo::GetScanOrder() {
    CScanOrder& scan = ScanOrder();
    // The section is held while the list is built at the first call and while it is copied for the
    // caller, who can then use the copy without a lock.
    CCritSecLock lock(scan.section);
    if (!scan.built) {
        scan.list = DefaultScanOrder();
        scan.built = true;
    }
    return scan.list;
}

bool CCharsetInfo::SetScanOrder(const RG<int>& irNumbers) {
    CScanOrder& scan = ScanOrder();
    CCritSecLock lock(scan.section);
    // Each call starts from the default order, not from the one in force, so earlier calls leave
    // no trace.
    RG<const CCharset*> list = DefaultScanOrder().m_charsets;
    bool ok = true;
    int position = 0;
    for (int ir : irNumbers) {
        const int found = FindIR(list, ir, position);
        if (found >= 0) {
            // Entries before position are settled. With 6, 13, 87, 100 and the number 87, the swap
            // gives 87, 13, 6, 100.
            std::swap(list[position], list[found]);
            ++position;
            continue;
        }
        if (CCharset::IsCodePageRepertoire(ir)) {
            const CCharset* c = CCharset::GetInstance(ir);
            if (!c) {
                Warn(11654,
                     NGEventLog::CMessage(L"Charset %1: charset not found, has codepage %2 been properly installed?")
                         << ir << (ir == 192 ? NCodePage::kUtf8 : NCodePage::kGb18030));
                ok = false;
                continue;
            }
            // A code page writes every character: nothing after it is ever tried.
            list.SetSize(position);
            list.Add(c);
            ++position;
            break;
        }
        Warn(11655, NGEventLog::CMessage(L"IR%1.txt: charset file not found") << ir);
        ok = false;
    }
    // The swaps leave the rest out of order, so it is sorted by IR number again: 87, 13, 6, 100
    // becomes 87, 6, 13, 100.
    std::sort(list.begin() + position, list.end(), ByIR);
    // The order must open with a repertoire whose G0 set is an initial one, since AddUsedCharsets
    // may start from its first entry. ISO-IR 6 is taken out of its later place before it goes to
    // the front, so it stays single.
    if (!list.IsEmpty() && !list[0]->GetG0()->IsInitialG0()) {
        const int ir6 = FindIR(list, 6, 0);
        if (ir6 > 0) list.RemoveAt(ir6);
        if (ir6 != 0)
            if (const CCharset* c = CCharset::GetInstance(6)) list.InsertAt(0, c);
    }
    scan.list.m_charsets = list;
    // Marks the order as built, or the next GetScanOrder would put the default over it.
    scan.built = true;
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, 10274,
                        NGEventLog::CMessage(L"current charset search order: %1") << scan.list.ToString());
    return ok;
}

bool CCharsetInfo::SetScanOrder(CString order, CString separator) {
    RG<CString> pieces;
    NGStrUtil::Split(&pieces, order, separator.GetString());
    RG<int> numbers;
    for (CString piece : pieces) {
        piece.Trim();
        // Empty pieces are skipped, and text without a leading number becomes 0. An order with no
        // numbers at all brings the default back.
        if (!piece.IsEmpty()) numbers.Add(static_cast<int>(std::wcstol(piece.GetString(), nullptr, 10)));
    }
    return SetScanOrder(numbers);
}

} // namespace NDcm
