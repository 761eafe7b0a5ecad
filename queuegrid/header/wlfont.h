// CUIWLFont: the font and colour of the worklist items of one kind,
// optionally only for items whose condition tag has a given value.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "widgetry/fontinfo.h"

#include <map>

class CDC;
class CFont;
class CWnd;
struct LOGFONTW;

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

    // A new font (the caller's) for the window, scaled by the percentage of the
    // monitor that shows it; without a DC a client DC of the window measures.
    // Null when none can be made.
    CFont* CreateFont(CWnd* window, CDC* dc) const;
    bool GetLogFont(LOGFONTW* logFont, CWnd* window, CDC* dc) const;
    // The highlight text colour for a selected row, else the font's colour.
    COLORREF GetTextColor(bool selected) const;
    // The localised name of the kind; empty for a kind without one.
    CString GetKindName() const;
    // The kind whose name is the text exactly; 0 when none is.
    void SetKindByName(const CString& name);

    // The fields are read and set directly by the view and its dialogs.
    int m_kind;
    CCtlFontInfo m_font;
    unsigned long m_conditionTag = kNoTag; // 0: no condition
    CString m_conditionValue;
};

// The localised names of the item kinds fonts are given for, by kind.
const std::map<int, CString>& GetItemKindNames();
