// CUIBitmapButton: a push button, or a two-state toggle, drawn from
// bitmaps scaled to its monitor group's factor, each with a greyed
// (embossed) image of its own for the disabled button.
#pragma once

#include "platform/ui/commctrl.h"

class CUIBitmapButton : public CButton {
public:
    // The colour of a bitmap's pixels that are left out (RGB 0, 128, 128).
    static constexpr COLORREF kMaskColour = RGB(0, 128, 128);

    // Give the bitmaps once the window exists: they are scaled to its monitor.
    // A bitmap of the resource chain.
    bool LoadBitmapW(UINT id);
    // Makes the button a toggle: the normal and the pushed bitmap; true when both were added.
    bool LoadBitmapW(UINT normalId, UINT pushedId);
    // A BMP file at its own size; false when it cannot be read.
    bool LoadBitmapW(const CString& path);
    void SetPushLike(bool on);
    // Only a toggle can be pushed.
    void SetPushed(bool pushed);
    bool IsPushed() const { return m_bPushed; }
    // The images: normal and disabled per bitmap, all of one size.
    const CImageList& GetImages() const { return m_images; }

    void DrawItem(DRAWITEMSTRUCT* item) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // A toggle changes its state before the click is reported, so the
    // owner reads the new state in its click handler.
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

    DECLARE_MESSAGE_MAP()

private:
    bool AddBitmap(CBitmap* bitmap);

    CImageList m_images;
    int m_cx = 0;
    int m_cy = 0;
    bool m_bPushLike = false;
    bool m_bPushed = false;
};
