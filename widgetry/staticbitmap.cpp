#include "widgetry/staticbitmap.h"

#include "widgetry/bitmapfile.h"

#include "platform/ui/dc.h"

#include <algorithm>
#include <memory>

BOOL CUIPictureStatic::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style = (cs.style & ~SS_TYPEMASK) | SS_OWNERDRAW;
    return CStatic::PreCreateWindow(cs);
}

bool CUIPictureStatic::Load(UINT id, std::vector<PALETTEENTRY>* colours) {
    CBitmapFromFile loaded;
    if (!loaded.LoadResource(id)) return false;
    const NUi::CPixels& pixels = *loaded.GetPixels();
    m_bitmap.DeleteObject();
    m_bitmap.CreateBitmap(pixels.width, pixels.height, 1, 32, pixels.Data());
    m_cx = pixels.width;
    m_cy = pixels.height;
    if (colours) *colours = loaded.GetColorTable();
    Invalidate();
    return true;
}

BEGIN_MESSAGE_MAP(CUIStaticBitmap, CUIPictureStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

bool CUIStaticBitmap::LoadBitmapW(UINT id) {
    m_bitmap.DeleteObject();
    m_palette.DeleteObject();
    m_cx = m_cy = 0;
    std::vector<PALETTEENTRY> colours;
    if (!Load(id, &colours)) {
        Invalidate();
        return false;
    }
    // An image of 256 colours or fewer brings its palette.
    if (!colours.empty()) {
        auto palette = std::make_unique<LOGPALETTE>();
        palette->palVersion = 0x300;
        palette->palNumEntries = static_cast<WORD>(std::min<std::size_t>(colours.size(), kMaxPaletteEntries));
        std::copy_n(colours.begin(), palette->palNumEntries, palette->palPalEntry);
        m_palette.CreatePalette(palette.get());
    }
    return true;
}

void CUIStaticBitmap::OnPaint() {
    CPaintDC dc(this);
    if (!m_bitmap.GetPixels()) return;
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&m_bitmap);
    if (m_palette.IsCreated()) {
        dc.SelectPalette(&m_palette, FALSE);
        dc.RealizePalette();
        memory.SelectPalette(&m_palette, FALSE);
        memory.RealizePalette();
    }
    dc.StretchBlt(client.left, client.top, client.Width(), client.Height(), &memory, 0, 0, m_cx, m_cy, SRCCOPY);
    memory.SelectObject(old);
}

BEGIN_MESSAGE_MAP(CUITransparentBitmap, CUIPictureStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CUITransparentBitmap::OnPaint() {
    CPaintDC dc(this);
    if (!m_bitmap.GetPixels()) return;
    const COLORREF oldBack = dc.SetBkColor(m_maskBack);
    const COLORREF oldText = dc.SetTextColor(m_maskFore);
    CDC picture, maskDc;
    picture.CreateCompatibleDC(&dc);
    CBitmap* oldPicture = picture.SelectObject(&m_bitmap);
    picture.SetBkColor(m_transparent);
    // The mask: white where the picture has the transparent colour, black elsewhere.
    CBitmap mask;
    mask.CreateBitmap(m_cx, m_cy, 1, 8, nullptr);
    maskDc.CreateCompatibleDC(&dc);
    CBitmap* oldMask = maskDc.SelectObject(&mask);
    for (int y = 0; y < m_cy; ++y)
        for (int x = 0; x < m_cx; ++x)
            maskDc.SetPixel(x, y, picture.GetPixel(x, y) == m_transparent ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // Picture, mask, picture: the transparent pixels come back as they were.
    dc.BitBlt(0, 0, m_cx, m_cy, &picture, 0, 0, SRCINVERT);
    dc.BitBlt(0, 0, m_cx, m_cy, &maskDc, 0, 0, SRCAND);
    dc.BitBlt(0, 0, m_cx, m_cy, &picture, 0, 0, SRCINVERT);
    maskDc.SelectObject(oldMask);
    picture.SelectObject(oldPicture);
    dc.SetTextColor(oldText);
    dc.SetBkColor(oldBack);
}
