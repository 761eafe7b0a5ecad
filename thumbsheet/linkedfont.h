// CGLinkedFontFactory and CGLinkedFont: the font a header text is drawn
// with, one that can show every character of it. The window toolkit's font
// fallback already draws characters the base face lacks with a face that
// has them, so every text gets the base font here.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/gdi.h"

#include <memory>

class CDC;
class CGLinkedFontFactory;

class CGLinkedFont : public CFont {
public:
    CGLinkedFont(CGLinkedFontFactory* factory, HFONT font);
    // Lets go of the font; the factory's base font is never deleted here.
    ~CGLinkedFont() override;
    CGLinkedFontFactory* GetFactory() const { return m_pFactory; }

private:
    CGLinkedFontFactory* m_pFactory;
};

class CGLinkedFontFactory {
public:
    CGLinkedFontFactory() = default;
    CGLinkedFontFactory(const CGLinkedFontFactory&) = delete;
    CGLinkedFontFactory& operator=(const CGLinkedFontFactory&) = delete;

    // Replaces the base font.
    void SetFont(const LOGFONTW& font, CDC* dc);
    CFont* GetBaseFont() { return &m_base; }
    // A font for the text, to be selected while it is drawn.
    std::unique_ptr<CGLinkedFont> GetFontFor(CDC* dc, const CString& text);

private:
    CFont m_base;
};
