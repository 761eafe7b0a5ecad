#include "platform/ui/dc.h"

#include "platform/ui/backend.h"
#include "platform/ui/wnd.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Without a backend, text is measured by a fixed estimate of the font's size.
int FontHeight(const LOGFONTW& font) { return font.lfHeight ? std::abs(static_cast<int>(font.lfHeight)) : 11; }

std::uint32_t ToPixel(COLORREF c) {
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | static_cast<std::uint32_t>(GetBValue(c));
}

COLORREF FromPixel(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

} // namespace

CDC::CDC() { m_state.font = NUi::MakeLogFont(L"MS Sans Serif", 8); }

CDC::~CDC() = default;

void CDC::AttachPixels(NUi::CPixels* pixels) {
    m_pixels = pixels;
    m_impl.reset();
    if (pixels)
        if (NUi::IUiBackend* backend = NUi::GetBackend()) m_impl = backend->CreateDCImpl(pixels);
}

void CDC::DetachPixels() {
    m_impl.reset();
    m_pixels = nullptr;
}

bool CDC::CreateCompatibleDC(CDC*) {
    m_bMemory = true;
    return true;
}

bool CDC::DeleteDC() {
    DetachPixels();
    m_pBitmap = nullptr;
    m_bMemory = false;
    return true;
}

CFont* CDC::SelectObject(CFont* font) {
    CFont* old = m_pFont;
    if (font) {
        LOGFONTW lf;
        if (font->GetLogFont(&lf)) m_state.font = lf;
        m_pFont = font;
    }
    return old;
}

CPen* CDC::SelectObject(CPen* pen) {
    CPen* old = m_pPen;
    if (pen) {
        m_state.penColor = pen->m_color;
        m_state.penWidth = pen->m_nWidth;
        m_state.penStyle = pen->m_nStyle;
        m_pPen = pen;
    }
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    CBrush* old = m_pBrush;
    if (brush) {
        m_state.hasBrush = true;
        m_state.brushColor = brush->m_color;
        m_pBrush = brush;
    }
    return old;
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL) { return std::exchange(m_pPalette, palette); }

UINT CDC::RealizePalette() { return 0; }

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    CBitmap* old = m_pBitmap;
    if (bitmap && m_bMemory) {
        m_pBitmap = bitmap;
        AttachPixels(bitmap->GetPixels());
    }
    return old;
}

void CDC::SelectNullBrush() { m_state.hasBrush = false; }

COLORREF CDC::SetTextColor(COLORREF color) { return std::exchange(m_state.textColor, color); }
COLORREF CDC::SetBkColor(COLORREF color) { return std::exchange(m_state.bkColor, color); }
int CDC::SetBkMode(int mode) { return std::exchange(m_state.bkMode, mode); }

CPoint CDC::SetViewportOrg(int x, int y) { return std::exchange(m_state.origin, CPoint(x, y)); }

CPoint CDC::MoveTo(int x, int y) { return std::exchange(m_current, CPoint(x, y)); }

BOOL CDC::LineTo(int x, int y) {
    if (m_impl && m_state.penStyle != PS_NULL) m_impl->Line(m_state, m_current, CPoint(x, y));
    m_current = CPoint(x, y);
    return m_impl != nullptr;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    if (!m_impl) return FALSE;
    m_impl->Rectangle(m_state, CRect(l, t, r, b));
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    if (!m_impl) return FALSE;
    m_impl->Ellipse(m_state, CRect(l, t, r, b));
    return TRUE;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color) {
    if (m_impl && rect) m_impl->Fill(m_state, CRect(*rect), color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    const CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, color);
}

void CDC::FillRect(const RECT* rect, CBrush* brush) {
    if (brush) FillSolidRect(rect, brush->m_color);
}

BOOL CDC::TextOut(int x, int y, const CString& text) {
    if (!m_impl) return FALSE;
    m_impl->TextOut(m_state, x, y, text);
    return TRUE;
}

int CDC::DrawText(const CString& text, RECT* rect, UINT format) {
    if (!rect) return 0;
    if (m_impl) {
        CRect r(*rect);
        const int height = m_impl->DrawText(m_state, text, &r, format);
        if (format & DT_CALCRECT) *rect = r;
        return height;
    }
    const CSize extent = GetTextExtent(text);
    if (format & DT_CALCRECT) {
        rect->right = rect->left + extent.cx;
        rect->bottom = rect->top + extent.cy;
    }
    return extent.cy;
}

CSize CDC::GetTextExtent(const CString& text) const {
    if (m_impl) return m_impl->TextExtent(m_state.font, text);
    if (NUi::IUiBackend* backend = NUi::GetBackend()) return backend->TextExtent(m_state.font, text);
    const int h = FontHeight(m_state.font);
    return CSize(text.GetLength() * ((h + 1) / 2), h + h / 4);
}

BOOL CDC::GetTextMetrics(TEXTMETRICW* metrics) const {
    if (!metrics) return FALSE;
    if (m_impl) {
        *metrics = m_impl->Metrics(m_state.font);
    } else if (NUi::IUiBackend* backend = NUi::GetBackend()) {
        *metrics = backend->Metrics(m_state.font);
    } else {
        const int h = FontHeight(m_state.font);
        metrics->tmAscent = h;
        metrics->tmDescent = h / 4;
        metrics->tmHeight = h + h / 4;
        metrics->tmAveCharWidth = (h + 1) / 2;
        metrics->tmMaxCharWidth = h;
    }
    return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
    x += m_state.origin.x;
    y += m_state.origin.y;
    if (!m_pixels || x < 0 || y < 0 || x >= m_pixels->width || y >= m_pixels->height) return static_cast<COLORREF>(-1);
    m_pixels->bits[static_cast<std::size_t>(y) * m_pixels->width + x] = ToPixel(color);
    return color;
}

COLORREF CDC::GetPixel(int x, int y) const {
    x += m_state.origin.x;
    y += m_state.origin.y;
    if (!m_pixels || x < 0 || y < 0 || x >= m_pixels->width || y >= m_pixels->height) return static_cast<COLORREF>(-1);
    return FromPixel(m_pixels->At(x, y));
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int srcX, int srcY, DWORD rop) {
    if (!m_impl) return FALSE;
    if (rop == PATCOPY || !source) {
        FillSolidRect(x, y, width, height, m_state.brushColor);
        return TRUE;
    }
    if (!source->m_pixels) return FALSE;
    NUi::CPixels copy = *source->m_pixels; // the source may be this context's own pixels
    m_impl->Blit(m_state, CRect(x, y, x + width, y + height), copy,
                 CPoint(srcX + source->m_state.origin.x, srcY + source->m_state.origin.y));
    return TRUE;
}

int CDC::GetDeviceCaps(int index) const {
    const auto* paint = dynamic_cast<const CPaintDC*>(this);
    return NUi::ScreenDeviceCaps(index, paint ? paint->GetWindow() : nullptr);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_pWnd(wnd) {
    if (!wnd) return;
    wnd->GetClientRect(&m_ps);
    if (NUi::IWndPeer* peer = wnd->GetPeer()) AttachPixels(peer->GetBackingStore());
    if (CFont* font = wnd->GetFont()) SelectObject(font);
}

CPaintDC::~CPaintDC() = default;
