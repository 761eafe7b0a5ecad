// Fonts of worklist items and their stored one-line form.
#include "queuegrid/header/wlfont.h"

#include "tagstream/tag.h"

#include <cwchar>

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
    // The older binary stream form is read by the font dialog's import;
    // here it leaves the font as it is.
    if (text.Left(2) != L"v1") return true;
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
