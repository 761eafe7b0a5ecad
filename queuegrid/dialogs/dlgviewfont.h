// CUIDlgViewFont: the dialog that edits when a font of a view applies: the
// item kind, the tag and the value an item must have.
#pragma once

#include "basecraft/refobject.h"

class CUIWLFont;
class CWnd;

class CUIDlgViewFont {
public:
    CUIDlgViewFont(CWnd* parent, CUIWLFont* font);
    ~CUIDlgViewFont();

    // OK changes the font in place.
    int DoModal();

private:
    CWnd* m_parent;
    ref_ptr<CUIWLFont> m_font;
};
