// The viewports that modules derive from, one per window kind: CVViewport
// (a child window; its surfaces try the video-memory path first, and it
// offers the window/level presets' place), CVViewportView (a frame's view)
// and CVViewportCtrl (a control window); the latter two always draw into
// our own pixel buffers.
#pragma once

#include "basecraft/rgq.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/viewport.h"
#include "platform/ui/view.h"
#include "platform/ui/wnd.h"

class CVViewport : public CVViewportT<CWnd> {
public:
    std::unique_ptr<CVSurface> CreateSurfaceX(bool onScreen, bool colour, CSize size) override;

    // The window/level presets of the shown image (out stays as it is
    // without an image); the one at an index (window type 0 outside the
    // list); the index of the one in force, -1 for none.
    void GetWindowLevelPresets(RGQ<CDWindowLevel>* out) const;
    CDWindowLevel GetWLPreset(int index) const;
    int GetCurrentWLPreset() const;
};

class CVViewportView : public CVViewportT<CView> {
public:
    std::unique_ptr<CVSurface> CreateSurfaceX(bool onScreen, bool colour, CSize size) override;
};

class CVViewportCtrl : public CVViewportT<CWnd> {
public:
    std::unique_ptr<CVSurface> CreateSurfaceX(bool onScreen, bool colour, CSize size) override;
};
