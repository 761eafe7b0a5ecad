// CUIWLFont: the font and colour of the worklist items of one kind,
// optionally only for items whose condition tag has a given value.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "widgetry/fontinfo.h"

class CUIWLFont : public CRefObject {
public:
    // The tag that stands for "no tag entered".
    static constexpr unsigned long kNoTag = 0xFFFEFFFFul;

    CUIWLFont(int kind, const CString& fontText, unsigned long color);
    CUIWLFont(const CUIWLFont& other);
    CUIWLFont& operator=(const CUIWLFont&) = delete;

    // "v1 | kind | font | tag | value"; FromText reads that form and always
    // returns true (fields it cannot read stay as they were).
    CString ToText() const;
    bool FromText(const CString& text);

    // The fields are read and set directly by the view and its dialogs.
    int m_kind;
    CCtlFontInfo m_font;
    unsigned long m_conditionTag = kNoTag; // 0: no condition
    CString m_conditionValue;
};
