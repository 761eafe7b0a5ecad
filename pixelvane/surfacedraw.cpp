// The drawing entry points of CVSurface: display mode, palette mapping,
// colour transformation, the draw of image, annotations and overlays, and
// pixel values read back.
#include "pixelvane/algorithm.h"
#include "pixelvane/annot.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/dibcomputer.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/surface.h"

#include "basecraft/exceptions.h"
#include "basecraft/filestore.h"
#include "modelcore/image.h"
#include "modelcore/metapixeldata.h"
#include "modelcore/modalitylut.h"
#include "modelcore/pixeldata.h"
#include "platform/ui/dc.h"
#include "widgetry/monitorsystem.h"

#include <climits>
#include <cstdlib>

EVDisplayMode CVSurface::DetermineDisplayMode(CWnd* window, bool colour, bool onScreen) {
    CCtlMonitor* monitor = nullptr;
    if (window) {
        try {
            monitor = &CCtlMonitorSystem::Instance()->GetMonitorForWindow(window);
        } catch (const CGException&) {
            monitor = nullptr;
        }
    }
    // Without a monitor the depth counts as 8, so a colour request falls through to static grey.
    const int depth = monitor ? monitor->GetPixelDepth() : 8;
    // Tested before onScreen: an off-screen colour picture for a window on a deep monitor still
    // gets the colour mode.
    if (colour && depth > 15) return eDisplayColor;
    if (!onScreen || !monitor) return eDisplayStaticGray;
    CDC dc;
    if (!monitor->CreateDCW(&dc)) return eDisplayStaticGray;
    return IsStaticGrayMonitor(dc) ? eDisplayStaticGray : eDisplayPalette;
}

bool CVSurface::IsStaticGrayMonitor(const CDC& dc) {
    return dc.GetDeviceCaps(BITSPIXEL) == 8 && !(dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE);
}

COLORREF CVSurface::TransformColor(COLORREF colour) const {
    if (m_mode != eDisplayGray12 && m_mode != eDisplayGray16) return colour;
    const unsigned r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // The weights add up to 1024, so white gives exactly 255. Levels between the ends move to the
    // middle of their step (+8 of 16, +128 of 256), while 0 and 255 keep the full range's ends.
    const unsigned grey = (r * 306 + g * 601 + b * 117) / 1024;
    unsigned v;
    if (m_mode == eDisplayGray12)
        v = grey == 255 ? 4095 : grey * 16 + (grey ? 8 : 0);
    else
        v = grey == 255 ? 65535 : grey * 256 + (grey ? 128 : 0);
    // Spreads the bits of v so that packing to 5-6-5 yields v again. Grey 128 in the 12-bit mode
    // gives v = 2056, split into red 1, green 0 and blue 8, returned as 8, 0 and 64.
    const unsigned red = ((v >> 11) & 0x1F) << 3, green = ((v >> 5) & 0x3F) << 2, blue = (v & 0x1F) << 3;
    return red | green << 8 | blue << 16;
}

int CVSurface::CreateLUT(const std::array<RGBQUAD, 256>* palette) {
    // The inverse table belongs to the previous palette and must not outlive it.
    m_paletteToGrey.clear();
    if (!palette || GetBitCount() != 8) {
        for (int g = 0; g < 256; ++g) m_lutToPalette[static_cast<std::size_t>(g)] = static_cast<BYTE>(g);
        return 256;
    }
    m_colorTable = *palette;
    int distinct = 0;
    for (int g = 0; g < 256; ++g) {
        int best = 0, distance = INT_MAX;
        // Stops at an exact match. On a tie the lower index stays, and a palette without grey
        // entries maps every level to index 0.
        for (int i = 0; i < 256 && distance; ++i) {
            const RGBQUAD& e = (*palette)[static_cast<std::size_t>(i)];
            if (e.rgbRed != e.rgbGreen || e.rgbGreen != e.rgbBlue) continue;
            const int d = std::abs(e.rgbRed - g);
            if (d < distance) distance = d, best = i;
        }
        const BYTE index = static_cast<BYTE>(best);
        // Comparing with the previous level is enough, since the nearest grey never falls as g
        // rises. With only black at index 0 and white at 1, levels 0 to 127 take 0, the rest take
        // 1, and the count is 2.
        if (g == 0 || index != m_lutToPalette[static_cast<std::size_t>(g - 1)]) ++distinct;
        m_lutToPalette[static_cast<std::size_t>(g)] = index;
    }
    return distinct;
}

// The size matters only while there is no storage yet. A context that already has a surface keeps
// it; only an unbound one is attached here.
void CVSurface::InitX(CVImageContext* context, CSize size) {
    if (m_size.cx <= 0 || m_size.cy <= 0) PrepareOffScreenDCX(size);
    if (context && !context->GetSurface()) SetImageContext(context);
}

// Returns true after a failure too, so the caller must look at GetDrawingErrorText to tell. A
// failed draw does not reach the emptying of m_dirty, so the next call tries again.
bool CVSurface::DrawImage(CVImageContext* context, CSize size, double weight) {
    m_error.Empty();
    try {
        InitX(context, size);
        return DrawImageAndAnnotsX(weight);
    } catch (const CGException& e) {
        m_error = e.ToString();
    } catch (...) {
        m_error = NVLanguageTable::GetString(LE_UNKNOWN_ERROR);
    }
    try {
        if (m_size.cx > 0 && m_size.cy > 0) FillSolidRect(CRect(0, 0, std::min(size.cx, m_size.cx), std::min(size.cy, m_size.cy)), 0);
    } catch (...) {
        // The storage itself failed: there is nothing to fill.
    }
    return true;
}

// The weight only decides whether to draw; any value but 0 gives the same picture here. m_dirty is
// emptied last because the image and overlay steps both need it, and an exception must leave it
// set.
bool CVSurface::DrawImageAndAnnotsX(double weight) {
    if (!m_context || weight == 0 || m_dirty.IsRectEmpty()) return false;
    ClearOverlays();
    m_dib->ComputeDIBX(m_context.get(), m_dirty);
    DrawImageAnnots();
    if (m_context->GetShowOverlays()) m_dib->ComputeOverlayX(m_dirty);
    m_dirty.SetRectEmpty();
    return true;
}

// Later items cover earlier ones: the shutter comes first, then the cutlines, then the image
// annotations. In the activate state the shutter is applied before it is drawn.
void CVSurface::DrawImageAnnots() {
    if (!m_context) return;
    const NVAnnot::EShutterState state = m_context->GetShutterState();
    if ((state == NVAnnot::SHUTTER_SHOW || state == NVAnnot::SHUTTER_ACTIVATE) && m_context->GetShutter()) {
        if (state == NVAnnot::SHUTTER_ACTIVATE) m_context->GetShutter()->ApplyShutter();
        m_context->GetShutter()->Draw();
    }
    if (m_context->GetCutlinesShow() != CUTLINES_NONE)
        for (int i = 0; i < m_context->GetCutlineSets().GetSize(); ++i) m_context->GetCutlineSets()[i]->Draw();
    if (m_context->GetShowImageAnnots())
        for (int i = 0; i < m_context->GetImageAnnots().GetSize(); ++i) m_context->GetImageAnnots()[i]->Draw();
}

// Both outputs stay untouched when this returns false. Colour images yield the sample from
// GetValue without the modality LUT.
bool CVSurface::GetPixelValue(double* value, bool* isColor, int x, int y) {
    if (!m_context || !m_context->GetImage()) return false;
    const CDMetaPixelData& md = m_context->GetImage()->GetNormalizedMetaPixelData();
    if (x < 0 || y < 0 || x >= md.m_size.cx || y >= md.m_size.cy) return false;
    const CDPixelData* data = m_dib->GetFilteredPixelData(0);
    if (!data) return false;
    const CFileStore store = data->GetFileStore();
    const bool grey = md.m_ePhotoInterp == PI_MONOCHROME1 || md.m_ePhotoInterp == PI_MONOCHROME2;
    const long long samples = static_cast<long long>(md.m_size.cx) * md.m_size.cy * std::max(md.m_nSamplesPerPixel, 1);
    // Counts samples, not bytes. At x 5, y 2 in an image 100 wide the pixel is number 205; with
    // three interleaved samples its first one is at 615, and the store must then hold at least 618
    // bytes.
    long long index = static_cast<long long>(y) * md.m_size.cx + x;
    if (!md.m_bPerPlane) index *= std::max(md.m_nSamplesPerPixel, 1);
    const long long bytes = grey ? (md.m_nBitsAllocated > 8 ? 2 : 1) : 1;
    if (index >= samples || !store.GetData() || (index + (grey ? 1 : 3)) * bytes > store.GetLength()) return false;
    const int sample = IAlgorithm::GetInstance(md, grey ? eDisplayGray16 : eDisplayColor)
                           ->GetValue(store.GetData(), static_cast<std::size_t>(index));
    const CPixelPadding padding = data->GetPixelPadding();
    if (padding.m_bDefined && grey) {
        // The padding is read with the pixels' own width and sign, or a negative sample would
        // never equal it: the bits 0xF830 mean -2000 in signed 16-bit data, but 63536 unsigned.
        // The comparison uses the stored value, before the modality LUT changes it.
        const int pad = md.m_bSigned ? (md.m_nBitsAllocated > 8 ? static_cast<short>(padding.m_wValue)
                                                                : static_cast<signed char>(padding.m_wValue))
                                     : padding.m_wValue;
        if (sample == pad) return false;
    }
    *isColor = !grey;
    *value = grey ? m_context->GetModalityLUT()[sample] : sample;
    return true;
}
