/*
 * Each font handed out borrows the factory's base handle: attached on construction, detached on
 * destruction so that the CFont base cannot delete it.
 */
#include "thumbsheet/linkedfont.h"

CGLinkedFont::CGLinkedFont(CGLinkedFontFactory* factory, HFONT font) : m_pFactory(factory) { Attach(font); }

CGLinkedFont::~CGLinkedFont() { Detach(); }

void CGLinkedFontFactory::SetFont(const LOGFONTW& font, CDC*) {
    m_base.DeleteObject();
    m_base.CreateFontIndirect(&font);
}

std::unique_ptr<CGLinkedFont> CGLinkedFontFactory::GetFontFor(CDC*, const CString&) {
    return std::make_unique<CGLinkedFont>(this, m_base.GetSafeHandle());
}
