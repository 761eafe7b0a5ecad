/*
 * Picks the drawing surface for each window kind and answers preset queries for the image on show.
 * The preset queries build a fresh list per call, so an index holds only while the image and its
 * presets stay the same.
 */
#include "pixelvane/viewports.h"

#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surfacegdi.h"
#include "pixelvane/vlutils.h"

namespace {

std::unique_ptr<CVSurface> CreateGDISurface(CWnd* window, bool onScreen, bool colour, CSize size) {
    auto surface = std::make_unique<CVSurfaceGDI>(window, CVSurface::DetermineDisplayMode(window, colour, onScreen));
    surface->PrepareOffScreenDCX(size);
    return surface;
}

} // namespace

std::unique_ptr<CVSurface> CVViewport::CreateSurfaceX(bool onScreen, bool colour, CSize size) {
    if (onScreen) {
        try {
            std::unique_ptr<CVSurface> surface = CVSurfaceDirectDraw::Create(this, colour);
            // A null surface and a thrown CGException both end in the GDI surface below; the
            // exception is also logged. Preparing the surface belongs inside the try, so that its
            // failure falls back too.
            if (surface) {
                surface->PrepareOffScreenDCX(size);
                return surface;
            }
        } catch (const CGException& e) {
            NGEventLog::LogIf(NGEventLog::Warning, 13278,
                              NGEventLog::CMessage(L"Failed to create DirectDraw surface: %1") << e.ToString());
        }
    }
    return CreateGDISurface(this, onScreen, colour, size);
}

void CVViewport::GetWindowLevelPresets(RGQ<CDWindowLevel>* out) const {
    if (const CVImageContext* context = GetImageContext()) NVLUtils::GetWindowLevelPresets(*context, out);
}

CDWindowLevel CVViewport::GetWLPreset(int index) const {
    RGQ<CDWindowLevel> presets;
    GetWindowLevelPresets(&presets);
    // Without an image the list stays empty, so index 0 is already outside it.
    if (index < 0 || index >= presets.GetSize()) return CDWindowLevel(WT_NONE);
    return *presets[index];
}

int CVViewport::GetCurrentWLPreset() const {
    const CVImageContext* context = GetImageContext();
    if (!context) return -1;
    RGQ<CDWindowLevel> presets;
    NVLUtils::GetWindowLevelPresets(*context, &presets);
    // Matched by display name against a list built the same way as in GetWLPreset, so the index
    // fits that method.
    return NVLUtils::FindWindowLevelByDisplayName(presets, context->GetWindowLevel(false).GetDisplayName());
}

std::unique_ptr<CVSurface> CVViewportView::CreateSurfaceX(bool onScreen, bool colour, CSize size) {
    return CreateGDISurface(this, onScreen, colour, size);
}

std::unique_ptr<CVSurface> CVViewportCtrl::CreateSurfaceX(bool onScreen, bool colour, CSize size) {
    return CreateGDISurface(this, onScreen, colour, size);
}
