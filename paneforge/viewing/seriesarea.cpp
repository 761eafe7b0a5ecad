#include "paneforge/viewing/seriesarea.h"

#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewport.h"
#include "widgetry/monitorsystem.h"

CUISeriesArea::~CUISeriesArea() = default;

bool CUISeriesArea::Create(const CRect& rect, const RG<CRect>& viewportRects) {
    (void)rect;
    CUIViewingSubArea* subArea = m_subArea;
    CUIViewingArea* area = subArea ? subArea->GetViewingArea() : nullptr;
    if (!area) return false;
    RG<CUIViewingAreaWnd*> windows;
    for (int i = 0; i < subArea->GetWindowCount(); ++i) windows.Add(subArea->GetWindow(i));
    for (int i = 0; i < viewportRects.GetSize(); ++i) {
        CUIViewingAreaWnd* wnd = CUIViewingSubArea::GetWindowFromVirtualRect(viewportRects[i], windows);
        if (!wnd && !windows.IsEmpty()) wnd = windows[0];
        if (!wnd) return false;
        std::unique_ptr<CUIViewport> viewport = area->CreateViewport(this, i);
        if (!viewport) return false;
        // From the virtual rectangle (screen coordinates) into the window's.
        CRect place = viewportRects[i];
        wnd->ScreenToClient(&place);
        CUIViewport* added = viewport.release();
        AddViewport(added);
        if (!added->Create(place, wnd)) return false;
    }
    return true;
}

void CUISeriesArea::DestroyWindows() {
    for (int i = 0; i < GetViewportCount(); ++i) {
        CUIViewport* viewport = GetViewportAt(i);
        if (viewport->m_hWnd) viewport->DestroyWindow();
    }
}

bool CUISeriesArea::ClearArea(bool force) {
    (void)force;
    for (int i = 0; i < GetViewportCount(); ++i) GetViewportAt(i)->Clear();
    return true;
}

void CUISeriesArea::GetAllStackViews(RG<IStackView*>* views) const {
    if (IStackView* view = GetStackView()) views->Add(view);
}

void CUISeriesArea::AddViewport(CUIViewport* viewport) {
    AddUntypedAreaChild(viewport);
}

CUIViewport* CUISeriesArea::GetViewportAt(int index) const {
    return static_cast<CUIViewport*>(GetUntypedAreaChild(index));
}
