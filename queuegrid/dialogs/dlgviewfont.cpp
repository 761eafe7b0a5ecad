// The font condition dialog's entry until its page is built.
#include "queuegrid/dialogs/dlgviewfont.h"

#include "queuegrid/header/wlfont.h"

#include "platform/ui/dialog.h"

CUIDlgViewFont::CUIDlgViewFont(CWnd* parent, CUIWLFont* font) : m_parent(parent), m_font(font) {}

CUIDlgViewFont::~CUIDlgViewFont() = default;

int CUIDlgViewFont::DoModal() {
    (void)m_parent;
    return IDCANCEL;
}
