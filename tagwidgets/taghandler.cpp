#include "tagwidgets/taghandler.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/guserinfo.h"
#include "basecraft/strutil.h"
#include "basecraft/userinfo.h"
#include "modelcore/dicomiod.h"
#include "modelcore/series.h"
#include "modelcore/setasiod.h"
#include "modelcore/study.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "tagstream/dictionary.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/value.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/numberformat.h"
#include "widgetry/msgstr.h"

#include <climits>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>

namespace NVevavAzo {

namespace {

constexpr unsigned int kUserName = 0x31091012;
constexpr unsigned int kToday = 0x31091013;
constexpr unsigned int kNow = 0x31091014;
constexpr unsigned int kLanguageHead = 0x31091015;
constexpr unsigned int kLanguageTail = 0x31091016;
constexpr unsigned int kPrimaryAngle = 0x00181510;
constexpr unsigned int kSecondaryAngle = 0x00181511;

// Registered by the study sources, read by every handler.
struct CSpecialTags {
    std::mutex lock;
    std::map<unsigned int, CString> texts;
};
CSpecialTags& SpecialTags() {
    static auto* table = new CSpecialTags;
    return *table;
}

void LogError(int id, const wchar_t* format, const CString& argument) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(format) << argument);
}

bool IsBlank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// "%x" at pos: blanks, an optional "0x", hexadecimal digits; false when no
// digit is read. A number beyond 32 bits keeps its low 32 bits.
bool ReadHex(const CString& text, int* pos, unsigned int* value) {
    int i = *pos;
    while (i < text.GetLength() && IsBlank(text[i])) ++i;
    if (i + 2 < text.GetLength() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') &&
        std::iswxdigit(static_cast<wint_t>(text[i + 2])))
        i += 2;
    const int start = i;
    unsigned int v = 0;
    for (; i < text.GetLength() && std::iswxdigit(static_cast<wint_t>(text[i])); ++i) {
        const wchar_t c = text[i];
        v = (v << 4) | static_cast<unsigned int>(c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10);
    }
    if (i == start) return false;
    *value = v;
    *pos = i;
    return true;
}

// "%d" at pos: blanks, a sign, decimal digits; kept within int.
bool ReadDecimal(const CString& text, int* pos, int* value) {
    int i = *pos;
    while (i < text.GetLength() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.GetLength() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    const int start = i;
    long long v = 0;
    for (; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        v = std::min<long long>(v * 10 + (text[i] - L'0'), static_cast<long long>(INT_MAX) + 1);
    if (i == start) return false;
    v = negative ? -v : v;
    *value = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
    *pos = i;
    return true;
}

// "[%d]%x": an item index in brackets and the next tag; false unless both
// are read.
bool ReadItemAndTag(const CString& text, int* pos, int* item, unsigned int* tag) {
    int i = *pos;
    if (i >= text.GetLength() || text[i] != L'[') return false;
    ++i;
    if (!ReadDecimal(text, &i, item)) return false;
    if (i >= text.GetLength() || text[i] != L']') return false;
    ++i;
    if (!ReadHex(text, &i, tag)) return false;
    *pos = i;
    return true;
}

// The value as exactly one real number.
bool ReadOneNumber(const CString& text, double* number) {
    const std::string utf8 = CString(text).Trim().ToUtf8();
    if (utf8.empty()) return false;
    char* end = nullptr;
    *number = std::strtod(utf8.c_str(), &end);
    return end && *end == '\0';
}

// The directional text of a positioner angle; empty when the value is not
// one number.
CString AngleText(unsigned int tag, const CString& value) {
    double angle = 0;
    if (!ReadOneNumber(value, &angle)) return CString();
    const bool positive = angle > 0;
    const unsigned int id = tag == kPrimaryAngle ? (positive ? 10978 : 10977) : (positive ? 10976 : 10975);
    CString shown = CString(value).Trim();
    if (!positive) shown.Replace(L"-", L"");
    CUIMsgStr message(id, 1);
    message << shown;
    return message.ToString();
}

std::unique_ptr<NDcm::CValue> TextValue(NDcm::EVR vr, const CString& text) {
    auto value = std::make_unique<NDcm::CValue>(vr);
    value->Set(text);
    return value;
}

std::unique_ptr<NDcm::CValue> SpecialValue(unsigned int tag) {
    switch (tag) {
    case kUserName: return TextValue(NDcm::EVR_PN, NGUserInfo::GetUserNameW());
    case kToday:
    case kNow: {
        SYSTEMTIME now;
        NPlat::GetLocalTime(&now);
        now.wMilliseconds = 0;
        auto value = std::make_unique<NDcm::CValue>(tag == kToday ? NDcm::EVR_DA : NDcm::EVR_TM);
        value->Set(COleDateTime(now));
        return value;
    }
    case kLanguageHead: return TextValue(NDcm::EVR_SH, CGUserInfo::Instance()->GetLanguage().Left(2));
    case kLanguageTail: return TextValue(NDcm::EVR_SH, CGUserInfo::Instance()->GetLanguage().Right(2));
    default: break;
    }
    CSpecialTags& special = SpecialTags();
    std::lock_guard guard(special.lock);
    const auto it = special.texts.find(tag);
    if (it == special.texts.end()) return nullptr;
    return TextValue(NDcm::GetVR(NDcm::CTag(tag), true, nullptr), it->second);
}

} // namespace

// ---- CMapStrLookup ----

CMapStrLookup::CMapStrLookup(int count) {
    for (int i = 0; i < count; ++i) {
        m_names.Add(CString());
        m_texts.Add(CString());
    }
}

int CMapStrLookup::SetAt(const CString& name, int number) {
    return SetAt(name, CString::FromUtf8(std::to_string(number)));
}

int CMapStrLookup::SetAt(const CString& name, const CString& text) {
    m_names.Add(name);
    m_texts.Add(text);
    return m_names.GetSize() - 1;
}

int CMapStrLookup::SetAt(int index, const CString& name, int number) {
    return SetAt(index, name, CString::FromUtf8(std::to_string(number)));
}

int CMapStrLookup::SetAt(int index, const CString& name, const CString& text) {
    m_names[index] = name;
    m_texts[index] = text;
    return index;
}

bool CMapStrLookup::Lookup(const CString& name, CString* text) const {
    for (int i = 0; i < m_names.GetSize(); ++i) {
        if (m_names[i] != name) continue;
        *text = m_texts[i];
        return true;
    }
    return false;
}

// ---- CTagHandler ----

CTagHandler::CTagHandler(bool display) : m_display(display), m_derived(std::make_unique<NDcm::CSet>()) {}

CTagHandler::~CTagHandler() = default;

void CTagHandler::RegisterSpecialTag(NDcm::CTag tag, const CString& text) {
    CSpecialTags& special = SpecialTags();
    std::lock_guard guard(special.lock);
    special.texts[tag.GetValue()] = text;
}

void CTagHandler::AddIOD(const CDDicomIOD* iod) { m_sources.push_back(iod); }

void CTagHandler::AddSet(const NDcm::CSet& set) {
    m_views.push_back(std::make_unique<CDSetAsIOD>(set));
    m_sources.push_back(m_views.back().get());
}

void CTagHandler::AddStudy(const CDStudy& study) {
    if (!m_derived->FindValue(NDcm::CTag(0x31091001))) {
        m_derived->InsertValue(NDcm::CTag(0x31091001), study.GetPath());
        m_derived->InsertValue(NDcm::CTag(0x00080061), study.GetStudyModality());
        m_derived->InsertValue(NDcm::CTag(0x00201206), study.GetDicomSeriesCount());
        m_derived->InsertValue(NDcm::CTag(0x00201208), study.GetDicomInstanceCount());
        m_derived->InsertValue(NDcm::CTag(0x41131010), study.GetImageCount());
        m_derived->InsertValue(NDcm::CTag(0x31091046), study.GetNewSeriesNumber() - 1);
        AddSet(*m_derived);
    }
    if (const CDDicomIOD* first = study.GetFirstIOD()) AddIOD(first);
}

void CTagHandler::AddSeries(const CDSeries& series) {
    if (!m_derived->FindValue(NDcm::CTag(0x00201209))) {
        m_derived->InsertValue(NDcm::CTag(0x00201209), series.GetImageCount());
        const CDDicomIOD* first = series.GetFirstIOD();
        m_derived->InsertValue(NDcm::CTag(0x31091044), first ? NGFileUtils::GetParent(first->GetURL()) : CString());
        AddSet(*m_derived);
    }
    if (const CDDicomIOD* first = series.GetFirstIOD()) AddIOD(first);
}

void CTagHandler::RemoveAll() {
    m_sources.clear();
    m_views.clear();
}

const NDcm::CValue* CTagHandler::FindValue(NDcm::CTag tag) const {
    for (const CDDicomIOD* source : m_sources)
        if (const NDcm::CValue* value = source->FindValue(tag)) return value;
    return nullptr;
}

CString CTagHandler::Format(const CString& text) const {
    CString result;
    bool hasContent = false;
    FormatImpl(&result, text, &hasContent);
    return result;
}

CString CTagHandler::Format(const RG<CString>& lines, bool dropEmpty) const {
    RG<CString> kept;
    for (int i = 0; i < lines.GetSize(); ++i) {
        CString line;
        bool hasContent = false;
        if (FormatImpl(&line, lines[i], &hasContent) && (hasContent || !dropEmpty)) kept.Add(line);
    }
    return NGStrUtil::Join(kept, L"\r\n");
}

bool CTagHandler::FormatImpl(CString* result, const CString& text, bool* hasContent) const {
    bool empty = text.Find(L'@') >= 0;
    *result = text;
    int pos = 0;
    for (;;) {
        const int open = result->Find(L'@', pos);
        if (open < 0) break;
        const int close = result->Find(L'@', open + 1);
        if (close < 0) {
            LogError(10498, L"%1: missing trailing @", text);
            *hasContent = !empty;
            return false;
        }
        const CString reference = result->Mid(open + 1, close - open - 1);
        CString replacement;
        if (reference.IsEmpty()) {
            replacement = L"@";
        } else {
            CString rest = reference;
            CString format;
            if (const int percent = rest.Find(L'%'); percent >= 0) {
                format = rest.Mid(percent);
                rest = rest.Left(percent);
            }
            int index = -1;
            if (rest.GetLength() > 0 && rest[rest.GetLength() - 1] == L']') {
                const int bracket = rest.ReverseFind(L'[');
                if (bracket < 0) {
                    LogError(10499, L"%1: missing [", text);
                    *hasContent = !empty;
                    return false;
                }
                int at = bracket + 1;
                if (!ReadDecimal(rest, &at, &index)) {
                    LogError(10500, L"%1: no index", text);
                    *hasContent = !empty;
                    return false;
                }
                if (index == -1) index = INT_MAX; // selects nothing
                rest = rest.Left(bracket);
            }
            if (!FormatTag(&replacement, rest, index)) {
                *hasContent = !empty;
                return false;
            }
            if (!replacement.IsEmpty() && !format.IsEmpty()) {
                CNumberFormat number;
                if (number.Parse(format))
                    replacement = number.Apply(replacement);
                else
                    LogError(10497, L"Bad format specifier for annotations: %1", format);
            }
        }
        if (!replacement.IsEmpty()) empty = false;
        *result = result->Left(open) + replacement + result->Mid(close + 1);
        pos = open + replacement.GetLength();
    }
    *hasContent = !empty;
    return true;
}

bool CTagHandler::FormatTag(CString* result, const CString& reference, int index) const {
    result->Empty();
    if (m_map && m_map->Lookup(reference, result)) return true;

    int pos = 0;
    unsigned int tag = 0;
    if (!ReadHex(reference, &pos, &tag)) {
        LogError(10493, L"%1: invalid tag formatting", reference);
        return false;
    }
    const std::unique_ptr<NDcm::CValue> special = SpecialValue(tag);
    const NDcm::CValue* value = special ? special.get() : FindValue(NDcm::CTag(tag));
    if (!value) return true;
    while (value->GetVR() == NDcm::EVR_SQ) {
        const NDcm::CSequence* sequence = value->GetSequence();
        if (!sequence) {
            LogError(10494, L"%1: not a sequence", reference);
            return false;
        }
        int item = 0;
        if (!ReadItemAndTag(reference, &pos, &item, &tag)) {
            LogError(10495, L"%1: invalid sequence tag formatting", reference);
            return false;
        }
        if (item < 0 || item >= sequence->GetSize()) return true;
        value = sequence->GetAt(item).FindValue(NDcm::CTag(tag));
        if (!value) return true;
    }
    if (pos != reference.GetLength()) {
        LogError(10496, L"%1: trailing characters in tag", reference);
        return false;
    }
    CString text = value->GetUnformattedString();
    if (m_display) {
        const CString angle = tag == kPrimaryAngle || tag == kSecondaryAngle ? AngleText(tag, text) : CString();
        text = angle.IsEmpty() ? GetDisplayString(NDcm::CTag(tag), text) : angle;
    }
    if (index != -1) {
        RG<CString> pieces;
        NGStrUtil::Split(&pieces, text, L"\\");
        text = index >= 0 && index < pieces.GetSize() ? pieces[index] : CString();
    }
    *result = text.Trim();
    return true;
}

} // namespace NVevavAzo
