// CVSurface: the pixel storage that one viewport or off-screen picture draws
// an image context on: its slots in order, the drawing of a context with
// its annotations, the viewport texts and icons on top, and the pixel
// services of annotations (masks, inversion, blends).
#pragma once

#include "basecraft/refobject.h"
#include "platform/geometry.h"
#include "platform/printing_gdi.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/uitypes.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

class CBitmap;
class CCtlFontInfo;
class CDC;
class CImageList;
class CVAnnotViewport;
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
    // The surface's pixels, locked for as long as it lives.
    class CDataPtr {
    public:
        explicit CDataPtr(CVSurface* surface) : m_surface(surface), m_data(surface->GetData()) {}
        ~CDataPtr() { m_surface->ReleaseData(m_data); }
        CDataPtr(const CDataPtr&) = delete;
        CDataPtr& operator=(const CDataPtr&) = delete;
        BYTE* Get() const { return static_cast<BYTE*>(m_data); }

    private:
        CVSurface* m_surface;
        void* m_data;
    };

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
    // Pixels of the rectangle (on the surface) whose mask byte is 0 take the
    // colour's grey level; the mask holds a byte per pixel, its row 0 and
    // column 0 at the rectangle's top-left corner. Nothing without a mask.
    void ApplyMask(const CRect& rect, COLORREF colour, CBitmap* mask);
    // Pixels of the rectangle turn to the inverse grey level (8 bits) or
    // colour (32 bits); with a mask only where its byte is not 0.
    void InvertPixels(const CRect& rect, CBitmap* mask);
    // The rectangle of this surface becomes a weighted sum of pictures a
    // and b: a by |factor|, b by 1 - |factor|, b inverted for a negative
    // factor. 8-bit pictures give an 8-bit one, any 32-bit one 32 bits.
    void Blend(double factor, CVSurface* a, CVSurface* b, const CRect& rect);

    // The viewport's texts and icons over the picture, in the font's face
    // and colour: icons from the top-left corner, then the permanent text
    // centred at the top. The second form draws through GetDC.
    void DrawViewportAnnots(CVImageContext* context, CCtlFontInfo& font, CDC* dc);
    void DrawViewportAnnots(CVImageContext* context, CCtlFontInfo& font);
    // The permanent text and its colour (0xFFFFFFFF: the font's): the
    // drawing error, else the caption, else the image's own remark, then
    // the filter's name.
    std::pair<CString, COLORREF> GetPermanentAnnotText(CVImageContext* context) const;
    const CVAnnotViewport& GetPermanentAnnot() const { return *m_permanent; }
    void SetShowPermanentAnnot(bool show);
    // A caption shown as the permanent text in its own colour (0xFFFFFFFF:
    // the font's).
    void SetCaption(const CString& text, COLORREF colour);
    std::pair<CString, COLORREF> GetCaption() const { return {m_caption, m_captionColour}; }
    // Images of the list drawn in a row from (4, 4), in the order given.
    void SetViewportIcons(CImageList* list, const std::vector<int>& indices);
    // Where the icon of an image-list index lies; (4, 4, 4, 4) when it is
    // not shown.
    CRect GetIconRect(int index) const;

    // The mode of a window's surface: 4 for colour on a monitor deeper than
    // 15 bits, 1 off screen, else 1 or 0 as the monitor's context tells.
    static EVDisplayMode DetermineDisplayMode(CWnd* window, bool colour, bool onScreen);
    // 8 bits per pixel without a palette to realise.
    static bool IsStaticGrayMonitor(const CDC& dc);
    // An annotation colour as this surface's pixels show it: grey levels of
    // 12 or 16 bits packed as a 5-6-5 DIB holds them, else unchanged.
    COLORREF TransformColor(COLORREF colour) const;

    // Prepares and binds when needed, then draws the dirty part; never
    // throws: a failure is kept as the drawing error text and the area
    // turns black.
    bool DrawImage(CVImageContext* context, CSize size, double weight);
    // False without context, at weight 0 or with nothing dirty.
    bool DrawImageAndAnnotsX(double weight);
    void DrawImageAnnots();
    void InitX(CVImageContext* context, CSize size);
    const CString& GetDrawingErrorText() const { return m_error; }
    // The stored value at an image pixel, through the modality LUT for grey
    // images; false outside the image and on padding.
    bool GetPixelValue(double* value, bool* isColor, int x, int y);

    // A context bound elsewhere is taken from its surface first.
    void SetImageContext(CVImageContext* context);
    void ReleaseImageContext();
    CVImageContext* GetImageContext() const { return m_context.get(); }
    // The whole surface must be drawn again.
    void Invalidate();
    void InvalidateRect(CRect rect);
    const CRect& GetDirtyRect() const { return m_dirty; }
    bool IsValid() const { return m_dirty.IsRectEmpty(); }
    void Validate() { m_dirty.SetRectEmpty(); }
    int GetInvalidateCount() const { return m_invalidations; }

protected:
    CVSurface(CWnd* window, EVDisplayMode mode);
    std::array<BYTE, 256>& LUTToPalette() { return m_lutToPalette; }
    std::array<RGBQUAD, 256>& ColorTable() { return m_colorTable; }
    // Set by the pixel storage once it is made.
    void SetSizeDIB(CSize size) { m_size = size; }
    // Grey level to the nearest grey entry of the palette (8 bits per
    // pixel; the identity deeper) and the colour table from it; the count of
    // distinct values.
    int CreateLUT(const std::array<RGBQUAD, 256>* palette);

private:
    EVDisplayMode m_mode;
    CWnd* m_window;
    ref_ptr<CVImageContext> m_context;
    std::array<BYTE, 256> m_lutToPalette{};
    std::array<RGBQUAD, 256> m_colorTable{};
    CSize m_size;
    std::unique_ptr<CVDIBComputer> m_dib;
    CRect m_dirty;
    CString m_error;
    int m_invalidations = 0;
    // Grey level per palette index, made by the first inversion.
    std::vector<BYTE> m_paletteToGrey;
    std::unique_ptr<CVAnnotViewport> m_permanent;
    bool m_showPermanent = true;
    CString m_caption;
    COLORREF m_captionColour = 0xFFFFFFFF;
    CImageList* m_icons = nullptr;
    std::vector<int> m_iconIndices;
};
