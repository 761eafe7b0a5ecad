// Fonts of worklist items, their stored one-line form, and the names of the
// item kinds they are given for.
#include "queuegrid/header/wlfont.h"

#include "basecraft/logperfcounter_word.h"
#include "platform/ui/resources.h"
#include "queuegrid/header/wlheaderdata.h"
#include "tagstream/tag.h"

#include <cwchar>
#include <mutex>
#include <sstream>

namespace {

// Older stored records could hold heights and widths scaled by 1000.
LONG FromThousandths(LONG value) { return value > 1000 || value < -1000 ? value / 1000 : value; }

// The stream form fonts were stored in before the "v1" line: kind, colour
// (hexadecimal), font record, condition tag (hexadecimal) and condition
// value. Reading stops at the first field that does not read.
void ReadOlderFontStream(CUIWLFont& font, const CString& text) {
    std::wistringstream in(text.Str());
    int kind = 0;
    if (!(in >> std::dec >> kind)) return;
    font.m_kind = kind;
    unsigned long color = 0;
    if (!(in >> std::hex >> color)) return;
    LOGFONTW logFont;
    if (!(in >> logFont)) return;
    logFont.lfHeight = FromThousandths(logFont.lfHeight);
    logFont.lfWidth = FromThousandths(logFont.lfWidth);
    font.m_font = CCtlFontInfo(logFont, 0, color);
    unsigned long tag = 0;
    if (!(in >> std::hex >> tag)) return;
    font.m_conditionTag = WLStoredTag(tag);
    CString value;
    if (in >> value) font.m_conditionValue = value;
}

} // namespace

CUIWLFont::CUIWLFont(int kind, const CString& fontText, unsigned long color)
    : m_kind(kind), m_font(fontText, 120, color, true) {}

CUIWLFont::CUIWLFont(const CUIWLFont& other)
    : CRefObject(), m_kind(other.m_kind), m_font(other.m_font), m_conditionTag(other.m_conditionTag),
      m_conditionValue(other.m_conditionValue) {}

CString CUIWLFont::ToText() const {
    CCtlFontInfo font(m_font);
    CString text;
    text.Format(L"v1 | %d | ", m_kind);
    text += font.ToString() + L" | " + NDcm::CTag(static_cast<unsigned int>(m_conditionTag)).ToString() + L" | " +
            m_conditionValue;
    return text;
}

bool CUIWLFont::FromText(const CString& text) {
    if (text.Left(2) != L"v1") {
        ReadOlderFontStream(*this, text);
        return true;
    }
    CString rest = text;
    CString parts[4];
    for (CString& part : parts) {
        const int bar = rest.Find(L'|');
        if (bar < 0) {
            part = rest;
            rest.Empty();
        } else {
            part = rest.Left(bar);
            rest = rest.Mid(bar + 1);
        }
        part.Trim();
    }
    int kind = 0;
    if (std::swscanf(parts[1].GetString(), L"%d", &kind) == 1) m_kind = kind;
    if (!parts[2].IsEmpty()) m_font.FromString(parts[2]);
    NDcm::CTag tag;
    if (tag.FromString(parts[3])) m_conditionTag = tag;
    m_conditionValue = rest.Trim();
    return true;
}

CString CUIWLFont::GetKindName() const {
    const std::map<int, CString>& names = GetItemKindNames();
    const auto found = names.find(m_kind);
    return found != names.end() ? found->second : CString();
}

void CUIWLFont::SetKindByName(const CString& name) {
    for (const auto& [kind, kindName] : GetItemKindNames()) {
        if (kindName == name) {
            m_kind = kind;
            return;
        }
    }
    m_kind = 0;
}

const std::map<int, CString>& GetItemKindNames() {
    static std::mutex lock;
    static std::map<int, CString> names;
    const std::lock_guard<std::mutex> held(lock);
    if (names.empty()) {
        // Work-list item, patient, study, series, image, result, interpretation.
        static constexpr std::pair<int, UINT> kTexts[] = {{5, 10188},  {8, 10189},  {9, 10190}, {10, 10191},
                                                          {12, 10192}, {11, 10193}, {13, 10194}};
        for (const auto& [kind, id] : kTexts) {
            CString text;
            NUi::LoadStringW(id, &text);
            names[kind] = text;
        }
    }
    return names;
}
