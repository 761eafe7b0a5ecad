// GDI objects: pens, brushes, fonts, bitmaps and regions as descriptions
// the device context draws with. A bitmap holds its pixels here (32 bits
// 0xFFRRGGBB, or 8- or 16-bit grey levels; rows top first), so that what
// owner-drawn code draws can be compared pixel by pixel.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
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

// Font qualities (lfQuality) the drawing tells apart.
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;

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
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;

// Hatch styles: lines 8 pixels apart, in device pixels.
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2; // top left to bottom right
constexpr int HS_BDIAGONAL = 3; // bottom left to top right
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

namespace NUi {

// Memory for pixels: a large block comes with its pages present, as a new
// bitmap or backing store is written whole at once; faulting its pages in
// one by one costs more than the writing. What a block holds is undefined.
// Made under a CSparsePixels on the same thread, a large block has no page
// present until it is written.
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* block, std::size_t bytes);
// While it lives, the thread's pixel memory comes without its pages.
class CSparsePixels {
public:
    CSparsePixels();
    ~CSparsePixels();
    CSparsePixels(const CSparsePixels&) = delete;
    CSparsePixels& operator=(const CSparsePixels&) = delete;

private:
    bool m_was;
};
// The bytes of pixel memory allocated and not given back, in the whole
// process: what the bitmaps and stores of pixels hold now.
std::size_t PixelMemoryInUse();

template <class T>
struct CPixelAllocator {
    using value_type = T;
    CPixelAllocator() = default;
    template <class U>
    CPixelAllocator(const CPixelAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixelMemory(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) { FreePixelMemory(block, n * sizeof(T)); }
    // A pixel made without a value is left unset (growing pixels that are
    // written next need no pass of zeros); one with a value gets it.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
    friend bool operator==(const CPixelAllocator&, const CPixelAllocator&) { return true; }
};

// Pixels of a bitmap or of a window's backing store: 32 bits per pixel
// (0xFFRRGGBB), or grey levels of 8 or 16 bits. Rows are top first and
// stride bytes apart, a multiple of 4 as in a device-independent bitmap.
struct CPixels {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int stride = 0;
    std::vector<std::uint32_t, CPixelAllocator<std::uint32_t>> bits; // stride / 4 words per row
    // The pixels of another owner while it lends them (a paint straight onto
    // the window system's backing store), 32 bits each; bits stays empty.
    std::uint32_t* lent = nullptr;

    std::uint32_t* Data() { return lent ? lent : bits.data(); }
    const std::uint32_t* Data() const { return lent ? lent : bits.data(); }

    // 32 bits per pixel, every pixel fill.
    void Resize(int w, int h, std::uint32_t fill);
    // 32 bits per pixel at the size, the storage kept: what the pixels hold
    // is undefined, for pixels that are written before they are read.
    void Reshape(int w, int h);
    // Any depth (8, 16 or 32), every byte zero; false for another depth.
    bool Allocate(int w, int h, int depth);
    // The same with what the pixels hold undefined, for pixels that are
    // all written before they are read.
    bool AllocateUnset(int w, int h, int depth);
    // The 32-bit pixel (32 bits per pixel only).
    std::uint32_t At(int x, int y) const { return Data()[static_cast<std::size_t>(y) * (stride / 4) + x]; }
    BYTE* Row(int y) { return reinterpret_cast<BYTE*>(Data()) + static_cast<std::size_t>(y) * stride; }
    const BYTE* Row(int y) const {
        return reinterpret_cast<const BYTE*>(Data()) + static_cast<std::size_t>(y) * stride;
    }
    // The colour of a pixel as 0xFFRRGGBB (a grey level repeated), and
    // setting one (grey surfaces take the colour's luminance).
    std::uint32_t GetRgb(int x, int y) const;
    void SetRgb(int x, int y, std::uint32_t rgb);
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
    // Lines of the colour; between them the background colour when the
    // context's background mode is opaque, else what is there. False for
    // an unknown style.
    bool CreateHatchBrush(int style, COLORREF color);
    COLORREF m_color = 0;
    int m_hatch = -1; // a hatch style, or -1 for a solid brush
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
    // A bitmap of 8 or 16 bits of grey or 32 bits of colour (one plane);
    // bits, when given, holds its rows top first, each padded to 4 bytes.
    bool CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
    // The same with its pixels undefined until written, and memory taken
    // for them only where they are: for a copy that is drawn on in places.
    bool CreateSparseBitmap(int width, int height, UINT bitCount);
    bool DeleteObject();
    CSize GetSize() const;
    // The pixels; null before CreateBitmap.
    NUi::CPixels* GetPixels() const { return m_pixels.get(); }

private:
    std::shared_ptr<NUi::CPixels> m_pixels;
};

// Regions: sets of pixels that clip drawing.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
// The failure of region calls (GDI's ERROR).
constexpr int RGN_ERROR = 0;

namespace NUi {

// A region as disjoint rectangles in bands, top first.
using CRects = std::vector<CRect>;
// a op b for the RGN_ modes (RGN_COPY gives a).
CRects CombineRects(const CRects& a, const CRects& b, int mode);
// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int RegionType(const CRects& rects);
CRect BoundingRect(const CRects& rects);

} // namespace NUi

class CRgn : public CGdiObject {
public:
    CRgn() = default;
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    // This region becomes a op b; a region type, or RGN_ERROR when a
    // region named is not created (this one may be created or not).
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int OffsetRgn(int dx, int dy);
    BOOL PtInRegion(int x, int y) const;
    int GetRgnBox(RECT* rect) const;
    BOOL DeleteObject();
    bool IsCreated() const { return m_bCreated; }
    const NUi::CRects& GetRects() const { return m_rects; }

private:
    NUi::CRects m_rects;
    bool m_bCreated = false;
};
