// CVSurfaceGDI: a surface whose picture lives in our own pixel buffer (8
// bits in modes 0 and 1, 16-bit grey in 2 and 3, B, G, R, X in 4) and is
// copied to its window; without a window it is an off-screen picture.
// CVSurfaceDirectDraw: the video-memory surface, never available here.
#pragma once

#include "pixelvane/surface.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CVSurfaceGDI : public CVSurface, private NUi::IPixelWatcher {
public:
    CVSurfaceGDI(CWnd* window, EVDisplayMode mode);
    ~CVSurfaceGDI() override;

    void ClearOverlays() override {}
    // Copies the picture to the target's top-left corner.
    void Update(CDC* target) override;
    // Throws CVDrawingException when the storage cannot be made.
    void PrepareOffScreenDCX(CSize size) override;
    void FillSolidRect(const CRect& rect, COLORREF color) override;
    void* GetData() override;
    void ReleaseData(void*) override {}
    // A context over 32-bit pixels of the picture: the buffer itself in
    // mode 4, else a copy made where drawing reaches it, which ReleaseDC
    // writes back where it was drawn on (8 bits to the nearest palette
    // entry, 16 bits to the grey level).
    CDC* GetDC() override;
    void ReleaseDC(CDC* dc) override;
    int GetIndexedColorCount() const override;
    int GetBitCount() const override;
    int GetStride() const override;

private:
    // Makes a run of a row of the shadow show the picture.
    void ToShadow(int y, int left, int right);
    // Writes back what was touched.
    void FromShadow();
    void OnTouch(const CRect& area) override;
    // The pixel value of a colour on this surface.
    std::uint32_t PixelOf(COLORREF color) const;

    CBitmap m_bitmap;                  // the storage
    CBitmap m_shadow;                  // 32-bit copy for drawing, modes 0 to 3
    std::unique_ptr<CDC> m_dc;         // the context handed out
    int m_dcUsers = 0;
    // While the context is held: the run of each row of the shadow that
    // shows the picture (all the holders touched), and each palette entry's
    // colour.
    struct CRun {
        int left = 0, right = 0;
    };
    std::vector<CRun> m_shadowRuns;
    std::array<std::uint32_t, 256> m_paletteShadow{};
};

class CVSurfaceDirectDraw {
public:
    // Null: there is no DirectDraw; the caller makes a GDI surface.
    static std::unique_ptr<CVSurface> Create(CWnd* window, bool colour);
};
