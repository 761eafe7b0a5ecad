// CDC: a device context that draws on pixels: a bitmap selected into a
// memory context, or a window's backing store. The drawing itself is the
// window backend's; without one the calls draw nothing and measure text
// with a fixed estimate.
#pragma once

#include "platform/printing_gdi.h"
#include "platform/ui/gdi.h"

#include <memory>
#include <vector>

class CWnd;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000; // drawn as DT_END_ELLIPSIS
// DrawState: what is drawn (a bitmap) and how.
constexpr UINT DST_BITMAP = 0x0004;
constexpr UINT DSS_NORMAL = 0x0000;
// Embossed: the bitmap's dark pixels in the 3-D highlight colour one pixel
// right and down, and over them in the shadow colour; light pixels are not drawn.
constexpr UINT DSS_DISABLED = 0x0020;

// 3-D edges.
constexpr UINT BDR_RAISEDOUTER = 0x1;
constexpr UINT BDR_SUNKENOUTER = 0x2;
constexpr UINT BDR_RAISEDINNER = 0x4;
constexpr UINT BDR_SUNKENINNER = 0x8;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x1;
constexpr UINT BF_TOP = 0x2;
constexpr UINT BF_RIGHT = 0x4;
constexpr UINT BF_BOTTOM = 0x8;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_ADJUST = 0x2000;

// Raster operations of blits: how source (S), pattern (the brush, P) and
// destination (D) combine.
constexpr DWORD SRCPAINT = 0x00EE0086; // S | D
constexpr DWORD SRCAND = 0x008800C6; // S & D
constexpr DWORD SRCINVERT = 0x00660046; // S ^ D
constexpr DWORD SRCERASE = 0x00440328; // S & ~D
constexpr DWORD NOTSRCCOPY = 0x00330008; // ~S
constexpr DWORD NOTSRCERASE = 0x001100A6; // ~(S | D)
constexpr DWORD MERGEPAINT = 0x00BB0226; // ~S | D
constexpr DWORD PATCOPY = 0x00F00021; // P
constexpr DWORD PATINVERT = 0x005A0049; // P ^ D
constexpr DWORD DSTINVERT = 0x00550009; // ~D
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Mixing modes of pens and brushes (SetROP2).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Stretch modes: how a stretched blit picks its pixels. HALFTONE mixes
// neighbouring source pixels; the others take the nearest one (on colour
// pixels the AND and OR of dropped rows would only darken or lighten).
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

struct PAINTSTRUCT {
    BOOL fErase = FALSE; // the area was filled with the window's background
    RECT rcPaint{}; // the bounds of the area to paint, client coordinates
};

namespace NUi {

struct CScreenMode;

// What a device context draws with at one call.
struct CDrawState {
    COLORREF penColor = 0;
    int penWidth = 1;
    int penStyle = PS_SOLID;
    bool hasBrush = true;
    COLORREF brushColor = 0xFFFFFF;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    LOGFONTW font;
    CPoint origin; // viewport origin: added to every coordinate
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    // Device coordinates: drawing only lands inside (null: no clipping).
    std::shared_ptr<const CRects> clip;
};

// The pixels a rectangle of a blit covers, as given by a corner and
// extents: a negative extent mirrors and counts back from the corner's own
// pixel, so a corner at column 3 with width -4 covers columns 0 to 3.
inline CRect Covered(const CRect& r) {
    CRect c = r;
    if (r.right < r.left) c.left = r.right + 1, c.right = r.left + 1;
    if (r.bottom < r.top) c.top = r.bottom + 1, c.bottom = r.top + 1;
    return c;
}

// One figure of a path: drawing calls between BeginPath and EndPath add
// figures in place of drawing. Points are logical coordinates.
struct CPathFigure {
    enum class EKind { Lines, Ellipse };
    EKind kind = EKind::Lines;
    std::vector<CPoint> points; // Lines: the corners in order
    CRect bounds; // Ellipse: the rectangle it is inscribed in (right and bottom exclusive)
    bool closed = false; // Lines: a line runs back to the first point
};
using CPath = std::vector<CPathFigure>;

// The layout of a device-independent bitmap that can be drawn.
struct CDibLayout {
    int width = 0;
    int height = 0;
    int bitCount = 0; // 8 (with colour entries), 16 (5-5-5), 24 or 32
    int stride = 0; // bytes per row
    int colors = 0; // entries of the colour table
    bool topDown = false;
};
// False for a header that is not drawn (compression, depth, sizes).
bool GetDibLayout(const BITMAPINFO& info, CDibLayout* layout);

// Told by a context, before a call reads or changes its pixels, of the
// device rectangle the call may touch (never empty, inside the pixels and
// the clipping's bounds): pixels that are made ready lazily are made
// ready there, and the watcher learns where drawing may have changed them.
class IPixelWatcher {
public:
    virtual void OnTouch(const CRect& area) = 0;

protected:
    ~IPixelWatcher() = default;
};

// The drawing of a backend onto pixels.
class IDCImpl {
public:
    virtual ~IDCImpl() = default;
    virtual void Line(const CDrawState& s, CPoint from, CPoint to) = 0;
    virtual void Polyline(const CDrawState& s, const POINT* points, int count) = 0;
    virtual void Polygon(const CDrawState& s, const POINT* points, int count) = 0;
    // Several closed outlines filled together by the fill mode (counts: the corners of each).
    virtual void PolyPolygon(const CDrawState& s, const POINT* points, const int* counts, int polygons) = 0;
    // Fills the path's figures with the brush (open ones closed) and/or strokes them with the pen.
    virtual void DrawPath(const CDrawState& s, const CPath& path, bool stroke, bool fill) = 0;
    virtual void Rectangle(const CDrawState& s, const CRect& r) = 0;
    virtual void Ellipse(const CDrawState& s, const CRect& r) = 0;
    virtual void Fill(const CDrawState& s, const CRect& r, COLORREF color) = 0;
    virtual void TextOut(const CDrawState& s, int x, int y, const CString& text) = 0;
    // Draws, or with DT_CALCRECT measures into rect; the text's height.
    virtual int DrawText(const CDrawState& s, const CString& text, CRect* rect, UINT format) = 0;
    virtual CSize TextExtent(const LOGFONTW& font, const CString& text) = 0;
    virtual TEXTMETRICW Metrics(const LOGFONTW& font) = 0;
    // Copies the source rectangle of the pixels into the destination one
    // (stretched when their sizes differ; a negative width or height
    // mirrors) with a source raster operation; false for another one.
    virtual bool Blit(const CDrawState& s, const CRect& dest, const CPixels& source, const CRect& from, DWORD rop) = 0;
    // The same from a device-independent bitmap; false when the bitmap's
    // format is not one that is drawn.
    virtual bool BlitDib(const CDrawState& s, const CRect& dest, const void* bits, const BITMAPINFO& info,
                         const CDibLayout& layout, const CRect& from, DWORD rop) = 0;
    // A blit without source (the brush and the destination); false for a raster operation that needs one.
    virtual bool PatBlt(const CDrawState& s, const CRect& dest, DWORD rop) = 0;
};

} // namespace NUi

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory context; draws once a bitmap is selected into it. It answers
    // the capabilities of the reference's screen when that is a screen's.
    bool CreateCompatibleDC(CDC* reference);
    // A context of one screen's display device: no pixels of its own, the
    // screen mode's capabilities.
    bool CreateScreenDC(const NUi::CScreenMode& screen);
    bool DeleteDC();

    CFont* SelectObject(CFont* font);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CBitmap* SelectObject(CBitmap* bitmap);
    // The palette of the context; on true-colour pixels realising maps no entries.
    CPalette* SelectPalette(CPalette* palette, BOOL forceBackground);
    UINT RealizePalette();
    // NULL_BRUSH: shapes are not filled; else a stock object is not known.
    void SelectNullBrush();

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_state.textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_state.bkColor; }
    int SetBkMode(int mode);
    // Off: every font selected from now on draws its text without
    // anti-aliasing (pictures whose pixels are read back or mapped to a
    // palette want only the colours drawn).
    void SetTextAntialiasing(bool allow);
    CPoint SetViewportOrg(int x, int y);
    CPoint GetViewportOrg() const { return m_state.origin; }
    int SetROP2(int mode);
    int GetROP2() const { return m_state.rop2; }
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_state.stretchMode; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_state.polyFillMode; }

    // Saves the drawing state (objects, colours, modes, origin, clipping,
    // position); the level, or 0 on failure.
    int SaveDC();
    // Restores a saved level (a negative one counts back from the last).
    BOOL RestoreDC(int saved);

    // Clipping, as a region type. The region is in device coordinates and
    // copied (null: no clipping); the rectangles are in logical ones.
    int SelectClipRgn(CRgn* region);
    int SelectClipRgn(CRgn* region, int mode);
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(const RECT* rect) {
        return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
    }
    int ExcludeClipRect(int l, int t, int r, int b);
    int ExcludeClipRect(const RECT* rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    // The bounds of what can be drawn, in logical coordinates.
    int GetClipBox(RECT* rect) const;
    BOOL RectVisible(const RECT* rect) const;

    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    CPoint GetCurrentPosition() const { return m_current; }
    // The selected pen's style, width and colour (a solid black line of
    // width 1 until a pen is selected).
    int GetPenStyle() const { return m_state.penStyle; }
    int GetPenWidth() const { return m_state.penWidth; }
    COLORREF GetPenColor() const { return m_state.penColor; }
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Polyline(const POINT* points, int count);
    // A closed outline, filled with the brush by the fill mode.
    BOOL Polygon(const POINT* points, int count);
    // Closed outlines filled together: counts[i] corners for the i-th, each at least 2.
    BOOL PolyPolygon(const POINT* points, const int* counts, int polygons);

    // Paths: between BeginPath and EndPath, MoveTo, LineTo, Polyline,
    // Polygon, PolyPolygon, Rectangle and Ellipse add figures to the path
    // and draw nothing (text is drawn as usual). The drawing calls then draw
    // the path with the pen and brush selected at their call and discard it;
    // they fail while the bracket is open or without a path.
    BOOL BeginPath();
    BOOL EndPath();
    // Discards the path, closed or still being made.
    BOOL AbortPath();
    // Closes the figure being made.
    BOOL CloseFigure();
    // Fills the inside by the fill mode (open figures closed), then strokes the outline.
    BOOL StrokeAndFillPath();
    // Strokes the outline; open figures stay open.
    BOOL StrokePath();
    // Fills the inside by the fill mode, open figures closed.
    BOOL FillPath();
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FillRect(const RECT* rect, CBrush* brush);
    BOOL TextOut(int x, int y, const CString& text);
    int DrawText(const CString& text, RECT* rect, UINT format);
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(TEXTMETRICW* metrics) const;
    // A bitmap (DST_BITMAP) at the point in the size, copied or in a state
    // (DSS_DISABLED); false for another kind or a bitmap without pixels.
    BOOL DrawState(CPoint at, CSize size, CBitmap* bitmap, UINT flags);
    // A 3-D edge (EDGE_ or BDR_ bits) on the sides the BF_ bits name, in
    // the system's 3-D colours; with BF_ADJUST the rectangle shrinks by it.
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags);
    // The focus rectangle: every other pixel of its outline inverted, so
    // that drawing it twice takes it away.
    void DrawFocusRect(const RECT* rect);
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int srcX, int srcY, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int srcX, int srcY, int srcWidth, int srcHeight,
                    DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    // Stretches a device-independent bitmap (8 bits with its colour table,
    // 16 bits 5-5-5, 24 or 32 bits; rows padded to 4 bytes, bottom first
    // unless the height is negative); the number of source rows, or 0.
    int StretchDIBits(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                      const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
    int GetDeviceCaps(int index) const;

    // The pixels the context draws on; null when it has none. With a
    // watcher, only what it was told of is ready.
    NUi::CPixels* GetPixels() const { return m_pixels; }
    // The watcher told of the pixels each call reads or changes from now on,
    // as the destination or the source of a blit (null: none).
    void SetPixelWatcher(NUi::IPixelWatcher* watcher) { m_watcher = watcher; }

protected:
    // Binds the context to pixels (a window's store while it paints).
    void AttachPixels(NUi::CPixels* pixels);
    void DetachPixels();
    // The area the system lets this context draw in (device coordinates;
    // empty: all), beside the clipping the caller selects.
    void SetSystemClip(NUi::CRects area);
    // The clip of a context made on the pixels a paint under way lends
    // (those of the window system), to that paint's area.
    void ClipToLentPaint(NUi::CRects area);

private:
    struct CSaved;
    // True (and the figures recorded) while a path bracket is open.
    bool RecordLines(const POINT* points, int count, bool closed);
    BOOL DrawPath(bool stroke, bool fill);
    void UpdateClip();
    int ApplyClip(NUi::CRects userClip, bool clipped);
    NUi::CRects ClipArea() const;
    // The surface's rectangle (without pixels: as good as unbounded).
    CRect Surface() const;
    // Tells the watcher of a device rectangle, cut to the pixels and the
    // clipping's bounds; of a logical one; of the bounds of lines through
    // the points (with the pen's width around them); of every row a line of
    // text at y may reach.
    void TouchDevice(CRect area) const;
    void Touch(CRect area) const;
    void TouchLines(const POINT* points, int count) const;
    void TouchTextRows(int y) const;

    NUi::CDrawState m_state;
    std::shared_ptr<const NUi::CRects> m_userClip; // what the caller selected; null: none
    NUi::CRects m_systemClip;
    std::vector<CSaved> m_saved;
    CPoint m_current;
    NUi::CPath m_path;
    bool m_bPathOpen = false; // between BeginPath and EndPath
    bool m_bPathDone = false; // a closed bracket holds a path to draw
    NUi::CPixels* m_pixels = nullptr;
    NUi::IPixelWatcher* m_watcher = nullptr;
    std::unique_ptr<NUi::IDCImpl> m_impl;
    CFont* m_pFont = nullptr;
    CPen* m_pPen = nullptr;
    CBrush* m_pBrush = nullptr;
    CBitmap* m_pBitmap = nullptr;
    CPalette* m_pPalette = nullptr;
    bool m_bMemory = false;
    bool m_bAliasedText = false;
    std::shared_ptr<const NUi::CScreenMode> m_screen; // a screen's context; null: not one
};

// The context of one WM_PAINT: draws on the window's backing store, and
// only inside the area that is being painted.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps; // rcPaint: the bounds of the area being painted
    CWnd* GetWindow() const { return m_pWnd; }

protected:
    CWnd* m_pWnd;
};

// The same edge drawn on a context.
BOOL DrawEdge(CDC* dc, RECT* rect, UINT edge, UINT flags);

// Drawing on a window outside WM_PAINT: on its backing store, shown on
// the screen when the context goes.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;
    CWnd* GetWindow() const { return m_pWnd; }

protected:
    CWnd* m_pWnd;
};

// Drawing on the whole window, its non-client area with it, in window
// coordinates ((0, 0) is the outer rectangle's top-left corner). During
// WM_NCPAINT it draws only inside the area being painted; outside that,
// what it drew is shown when the context goes. On a window without a
// non-client area it draws as a client context.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;
    CWnd* GetWindow() const { return m_pWnd; }

protected:
    CWnd* m_pWnd;
    bool m_bPainting = false; // made during WM_NCPAINT
    bool m_bWhole = false; // on the window's pixels (else on the client's)
};
