// GDI objects: pens, brushes, fonts and bitmaps as descriptions the device
// context draws with. A bitmap holds its pixels here (32 bits, 0xFFRRGGBB,
// rows top first), so that what owner-drawn code draws can be compared
// pixel by pixel.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

#include <memory>
#include <vector>

constexpr int LF_FACESIZE = 32;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

struct LOGFONTW {
    LONG lfHeight = 0; // pixels: negative gives the character height, positive the cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    wchar_t lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTW;

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
};
using TEXTMETRIC = TEXTMETRICW;

// A font handle: what WM_SETFONT carries. It lives as long as its CFont.
struct HFONT__ {
    LOGFONTW logFont;
};

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

namespace NUi {

// Pixels of a bitmap or of a window's backing store.
struct CPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> bits; // 0xFFRRGGBB, width * height, rows top first

    void Resize(int w, int h, std::uint32_t fill);
    std::uint32_t At(int x, int y) const { return bits[static_cast<std::size_t>(y) * width + x]; }
};

// The face, height in pixels and weight of a font in points at 96 pixels
// per inch: sizes never follow the screen's resolution.
LOGFONTW MakeLogFont(const CString& face, int points, LONG weight = FW_NORMAL, bool italic = false);

} // namespace NUi

class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject() = default;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    bool CreatePen(int style, int width, COLORREF color);
    int m_nStyle = PS_SOLID;
    int m_nWidth = 1;
    COLORREF m_color = 0;
    bool m_bCreated = false;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    bool CreateSolidBrush(COLORREF color);
    COLORREF m_color = 0;
    bool m_bCreated = false;
};

class CFont : public CGdiObject {
public:
    CFont() = default;
    ~CFont() override;
    bool CreateFontIndirect(const LOGFONTW* logFont);
    // Height in tenths of a point (96 pixels per inch).
    bool CreatePointFont(int pointSize, const wchar_t* faceName);
    bool DeleteObject();
    int GetLogFont(LOGFONTW* logFont) const;
    HFONT GetSafeHandle() const { return m_font ? m_font.get() : m_borrowed; }
    operator HFONT() const { return GetSafeHandle(); }
    // Uses a font that another object owns (which must outlive this one); false when this one has a font.
    bool Attach(HFONT font);
    // Lets go of an attached font; null for a font this object owns, which stays.
    HFONT Detach();
    // The object for a handle: a view that does not own it.
    static CFont* FromHandle(HFONT font);

private:
    std::unique_ptr<HFONT__> m_font;
    HFONT m_borrowed = nullptr;
};

// A logical palette: entries that an 8-bit display maps its pixels to.
// True-colour displays have no palette to realise, so selecting and
// realising one changes no pixels.
constexpr BYTE PC_NOCOLLAPSE = 0x04;
constexpr int kMaxPaletteEntries = 256;

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};

struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0; // at most kMaxPaletteEntries
    PALETTEENTRY palPalEntry[kMaxPaletteEntries];
};

class CPalette : public CGdiObject {
public:
    CPalette() = default;
    // False for a palette without entries or with more than kMaxPaletteEntries, or when one exists.
    bool CreatePalette(const LOGPALETTE* palette);
    bool DeleteObject();
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // Copies up to count entries from start; the number copied.
    UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const;
    bool IsCreated() const { return m_bCreated; }

private:
    std::vector<PALETTEENTRY> m_entries;
    bool m_bCreated = false;
};

class CBitmap : public CGdiObject {
public:
    CBitmap() = default;
    // A bitmap of the size, filled black.
    bool CreateBitmap(int width, int height);
    bool DeleteObject();
    CSize GetSize() const;
    // The pixels; null before CreateBitmap.
    NUi::CPixels* GetPixels() const { return m_pixels.get(); }

private:
    std::shared_ptr<NUi::CPixels> m_pixels;
};
