// CVSurface: the pixel storage that one viewport or off-screen picture draws
// an image context on. Here are its slots in order and what the image state
// and the display LUT ask of it; the drawing comes with the surfaces.
#pragma once

#include "basecraft/refobject.h"
#include "platform/geometry.h"
#include "platform/printing_gdi.h"
#include "platform/types.h"
#include "platform/ui/uitypes.h"

#include <array>
#include <memory>

class CDC;
class CDPixelData;
class CVDIBComputer;
class CVImageContext;
class CVTransform;
class CWnd;

enum EVDisplayMode {
    eDisplayPalette = 0,
    eDisplayStaticGray = 1,
    eDisplayGray12 = 2,
    eDisplayGray16 = 3,
    eDisplayColor = 4,
};

class CVSurface {
public:
    virtual ~CVSurface();
    virtual void ClearOverlays() = 0;
    virtual void Update(CDC* target) = 0;
    virtual void PrepareOffScreenDCX(CSize size) = 0;
    virtual void FillSolidRect(const CRect& rect, COLORREF color) = 0;
    virtual void* GetData() = 0;
    virtual void ReleaseData(void* data) = 0;
    virtual CDC* GetDC() = 0;
    virtual void ReleaseDC(CDC* dc) = 0;
    virtual int GetIndexedColorCount() const = 0;
    virtual int GetBitCount() const = 0;
    virtual int GetStride() const = 0;
    virtual bool IsCompatible(bool color, bool onScreen, CSize size) const;

    CWnd* GetWindow() const { return m_window; }
    EVDisplayMode GetDisplayMode() const { return m_mode; }
    // Grey bits a LUT writes: 12 and 16 for those grey modes, 8 for the
    // others, 0 outside the modes.
    int GetUsedBitCount() const;
    // Grey level 0..255 to pixel value: a palette index in the palette mode.
    const std::array<BYTE, 256>& GetLUTToPalette() const { return m_lutToPalette; }
    // The palette as RGBQUAD values in the 8-bit modes, a grey ramp unless
    // a palette was set.
    const std::array<RGBQUAD, 256>& GetColorTable() const { return m_colorTable; }
    // The pixel storage's size; empty before it is prepared.
    CSize GetSizeDIB() const { return m_size; }

    // The image-to-screen transform of the context shown, and the context's
    // current frame decoded at a level (null when it cannot be had).
    const CVTransform& GetTransform();
    const CDPixelData* GetFilteredPixelData(int level);
    CVDIBComputer* GetDIBComputer() { return m_dib.get(); }
    // The parts of outer outside inner.
    void FillSolidEdge(const CRect& outer, const CRect& inner, COLORREF color);

    // A context bound elsewhere is taken from its surface first.
    void SetImageContext(CVImageContext* context);
    void ReleaseImageContext();
    CVImageContext* GetImageContext() const { return m_context.get(); }
    // The whole surface must be drawn again.
    void Invalidate();
    int GetInvalidateCount() const { return m_invalidations; }

protected:
    CVSurface(CWnd* window, EVDisplayMode mode);
    std::array<BYTE, 256>& LUTToPalette() { return m_lutToPalette; }
    std::array<RGBQUAD, 256>& ColorTable() { return m_colorTable; }
    // Set by the pixel storage once it is made.
    void SetSizeDIB(CSize size) { m_size = size; }

private:
    EVDisplayMode m_mode;
    CWnd* m_window;
    ref_ptr<CVImageContext> m_context;
    std::array<BYTE, 256> m_lutToPalette{};
    std::array<RGBQUAD, 256> m_colorTable{};
    CSize m_size;
    std::unique_ptr<CVDIBComputer> m_dib;
    int m_invalidations = 0;
};
