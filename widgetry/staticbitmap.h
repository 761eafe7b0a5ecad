// Pictures of the resource chain: CUIStaticBitmap fills its control with
// a bitmap in the bitmap's own palette; CUITransparentBitmap draws one at
// its own size with one colour left out, so the parent shows through.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

#include <vector>

// What both pictures share: the bitmap, its size, and painting themselves
// (SS_OWNERDRAW, whatever static style they are given).
class CUIPictureStatic : public CStatic {
public:
    CSize GetSizeBitmap() const { return CSize(m_cx, m_cy); }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Replaces the picture with a bitmap of the chain and repaints; false,
    // the picture as it was, when the chain has none. colours: the
    // bitmap's colour table (empty above 8 bits per pixel).
    bool Load(UINT id, std::vector<PALETTEENTRY>* colours = nullptr);

    CBitmap m_bitmap;
    int m_cx = 0;
    int m_cy = 0;
};

class CUIStaticBitmap : public CUIPictureStatic {
public:
    // Releases the previous picture first; false when the chain has no such bitmap.
    bool LoadBitmapW(UINT id);

protected:
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    CPalette m_palette;
};

class CUITransparentBitmap : public CUIPictureStatic {
public:
    // False, the control as it was, when the chain has no such bitmap.
    bool LoadBitmapW(UINT id) { return Load(id); }
    // Takes effect at the next paint; the owner sets it before the control is shown.
    void SetTransparentColor(COLORREF color) { m_transparent = color; }

protected:
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_transparent = 0;
    COLORREF m_maskFore = RGB(0, 0, 0);
    COLORREF m_maskBack = RGB(255, 255, 255);
};
