// CDC: a device context that draws on pixels: a bitmap selected into a
// memory context, or a window's backing store while it paints. The
// drawing itself is the window backend's; without one the calls draw
// nothing and measure text with a fixed estimate.
#pragma once

#include "platform/printing_gdi.h"
#include "platform/ui/gdi.h"

#include <memory>

class CWnd;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr DWORD PATCOPY = 0x00F00021;

namespace NUi {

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
};

// The drawing of a backend onto pixels.
class IDCImpl {
public:
    virtual ~IDCImpl() = default;
    virtual void Line(const CDrawState& s, CPoint from, CPoint to) = 0;
    virtual void Rectangle(const CDrawState& s, const CRect& r) = 0;
    virtual void Ellipse(const CDrawState& s, const CRect& r) = 0;
    virtual void Fill(const CDrawState& s, const CRect& r, COLORREF color) = 0;
    virtual void TextOut(const CDrawState& s, int x, int y, const CString& text) = 0;
    // Draws, or with DT_CALCRECT measures into rect; the text's height.
    virtual int DrawText(const CDrawState& s, const CString& text, CRect* rect, UINT format) = 0;
    virtual CSize TextExtent(const LOGFONTW& font, const CString& text) = 0;
    virtual TEXTMETRICW Metrics(const LOGFONTW& font) = 0;
    // Copies from source pixels; the destination is this context's.
    virtual void Blit(const CDrawState& s, const CRect& dest, const CPixels& source, CPoint from) = 0;
};

} // namespace NUi

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory context; draws once a bitmap is selected into it.
    bool CreateCompatibleDC(CDC* reference);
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
    CPoint SetViewportOrg(int x, int y);

    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int l, int t, int r, int b);
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FillRect(const RECT* rect, CBrush* brush);
    BOOL TextOut(int x, int y, const CString& text);
    int DrawText(const CString& text, RECT* rect, UINT format);
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(TEXTMETRICW* metrics) const;
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int srcX, int srcY, DWORD rop);
    int GetDeviceCaps(int index) const;

    // The pixels the context draws on; null when it has none.
    NUi::CPixels* GetPixels() const { return m_pixels; }

protected:
    // Binds the context to pixels (a window's store while it paints).
    void AttachPixels(NUi::CPixels* pixels);
    void DetachPixels();

private:
    NUi::CDrawState m_state;
    CPoint m_current;
    NUi::CPixels* m_pixels = nullptr;
    std::unique_ptr<NUi::IDCImpl> m_impl;
    CFont* m_pFont = nullptr;
    CPen* m_pPen = nullptr;
    CBrush* m_pBrush = nullptr;
    CBitmap* m_pBitmap = nullptr;
    CPalette* m_pPalette = nullptr;
    bool m_bMemory = false;
};

// The context of one WM_PAINT: draws on the window's backing store.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    RECT m_ps{}; // the area to paint: the window's client rectangle
    CWnd* GetWindow() const { return m_pWnd; }

protected:
    CWnd* m_pWnd;
};

// Drawing on a window outside WM_PAINT: on its backing store, shown at the next repaint.
class CClientDC : public CPaintDC {
public:
    explicit CClientDC(CWnd* wnd) : CPaintDC(wnd) {}
};
