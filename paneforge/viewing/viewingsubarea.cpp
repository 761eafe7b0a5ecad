/*
 * Manages the windows and series areas that share one layout across a group of monitors. Windows
 * are added first, since the rectangle a layout is computed in comes from the monitors those
 * windows are on. CreateLayout then replaces the series areas, asking the parent viewing area to
 * make each one, so that parent must be set beforehand. Window and hit-test queries are linear
 * searches in the order the windows were added. Parent and child links live untyped in the base
 * class and are cast back here.
 */
#include "paneforge/viewing/viewingsubarea.h"

#include "layoutrules/hanginfo.h"
#include "layoutrules/layout.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "pixelvane/area.h"
#include "widgetry/monitorsystem.h"

CUIViewingSubArea::CUIViewingSubArea(CCtlMonitorGroup* group) : m_group(group) {}

CUIViewingSubArea::~CUIViewingSubArea() {
    for (int i = m_windows.GetSize() - 1; i >= 0; --i) {
        CUIViewingAreaWnd* wnd = m_windows[i];
        // The series areas' windows are children of these windows: the
        // areas forget them before the windows go.
        for (int j = 0; j < GetAreaChildCount(); ++j) GetSeriesArea(j)->DestroyWindows();
        // A window without a handle is not destroyed, but its object is still deleted because the
        // list owns it.
        if (wnd->m_hWnd) wnd->DestroyWindow();
        delete wnd;
    }
    m_windows.RemoveAll();
    DestroyAreaChildren();
}

void CUIViewingSubArea::SetViewingArea(CUIViewingArea* area) { SetUntypedAreaParent(area); }

// The cast is sound as long as the parent is set through SetViewingArea.
CUIViewingArea* CUIViewingSubArea::GetViewingArea() const {
    return static_cast<CUIViewingArea*>(GetUntypedAreaParent());
}

void CUIViewingSubArea::AddWindow(CUIViewingAreaWnd* wnd) { m_windows.Add(wnd); }

CUISeriesArea* CUIViewingSubArea::GetSeriesArea(int index) const {
    return static_cast<CUISeriesArea*>(GetUntypedAreaChild(index));
}

CUISeriesArea* CUIViewingSubArea::GetActiveSeriesArea() const {
    return static_cast<CUISeriesArea*>(GetUntypedActiveAreaChild());
}

void CUIViewingSubArea::AddSeriesArea(CUISeriesArea* area) {
    AddUntypedAreaChild(area);
    area->SetViewingSubArea(this);
}

// The area must not be null, as it is used right after the exchange. The base class returns the
// old child by its base type, hence the release and cast into a typed owner.
std::unique_ptr<CUISeriesArea> CUIViewingSubArea::SetSeriesArea(int index, CUISeriesArea* area) {
    std::unique_ptr<CUIAreaBase> previous = SetUntypedAreaChild(index, area);
    area->SetViewingSubArea(this);
    return std::unique_ptr<CUISeriesArea>(static_cast<CUISeriesArea*>(previous.release()));
}

namespace {
CRect MonitorRect(const CWnd* wnd) { return CCtlMonitorSystem::Instance()->GetMonitorForWindow(wnd).GetRect(); }
} // namespace

// This is a bounding box, so with monitors of unequal height it also covers space on no monitor:
// 1000x800 beside 1000x1200, tops aligned, gives 2000x1200.
CRect CUIViewingSubArea::GetVirtualRect() const {
    CRect box;
    for (int i = 0; i < m_windows.GetSize(); ++i) {
        const CRect monitor = MonitorRect(m_windows[i]);
        if (i == 0)
            box = monitor;
        else
            box.UnionRect(CRect(box), monitor);
    }
    return box;
}

// Both lists grow in step, so entry i of one belongs to entry i of the other; they are appended
// to, not emptied first. With monitors spanning x 0-1000 and 1000-2000, a rect from 800 to 1300
// yields 800-1000 and 1000-1300.
int CUIViewingSubArea::SplitVirtualRectOverWindows(const CRect& rect, RG<CRect>* rects,
                                                   RG<CUIViewingAreaWnd*>* windows) const {
    for (int i = 0; i < m_windows.GetSize(); ++i) {
        const CRect monitor = MonitorRect(m_windows[i]);
        CRect part;
        if (!part.IntersectRect(monitor, rect)) continue;
        rects->Add(part);
        windows->Add(m_windows[i]);
    }
    return 1;
}

CUIViewingAreaWnd* CUIViewingSubArea::GetWindowFromVirtualRect(const CRect& rect,
                                                               const RG<CUIViewingAreaWnd*>& windows) {
    for (int i = 0; i < windows.GetSize(); ++i) {
        const CRect monitor = MonitorRect(windows[i]);
        CRect part;
        part.IntersectRect(monitor, rect);
        // The intersection equals rect only when nothing was cut off, so a rect crossing a monitor
        // border matches no window.
        if (part == rect) return windows[i];
    }
    return nullptr;
}

CUIViewingAreaWnd* CUIViewingSubArea::GetViewingAreaWndAt(CPoint point) const {
    for (int i = 0; i < m_windows.GetSize(); ++i) {
        CWnd* parent = m_windows[i]->GetParent();
        if (!parent) continue;
        CRect rect;
        parent->GetWindowRect(&rect);
        if (rect.PtInRect(point)) return m_windows[i];
    }
    return nullptr;
}

CUIViewingAreaWnd* CUIViewingSubArea::GetViewingAreaWndForChild(CWnd* wnd) const {
    // Climbs the parent chain from wnd itself, and gives up at a missing parent or one without a
    // handle.
    for (; wnd && wnd->m_hWnd; wnd = wnd->GetParent()) {
        for (int i = 0; i < m_windows.GetSize(); ++i) {
            if (m_windows[i] == wnd) return m_windows[i];
        }
    }
    return nullptr;
}

void CUIViewingSubArea::ShowUpDownButtons(bool moreSeries, bool moreFrames) {
    for (int i = 0; i < m_windows.GetSize(); ++i) m_windows[i]->ShowUpDownButtons(moreSeries, moreFrames);
}

void CUIViewingSubArea::EnableAllWindows(bool enable) {
    for (int i = 0; i < m_windows.GetSize(); ++i) m_windows[i]->Enable(enable);
}

void CUIViewingSubArea::CollapseFullScreen() {
    for (int i = 0; i < m_windows.GetSize(); ++i) m_windows[i]->SetFullScreen(nullptr);
}

bool CUIViewingSubArea::HasFullScreen() const {
    for (int i = 0; i < m_windows.GetSize(); ++i) {
        if (m_windows[i]->IsFullScreenModeActive()) return true;
    }
    return false;
}

void CUIViewingSubArea::ShowControlBar(UINT id, bool show, bool delay) {
    for (int i = 0; i < m_windows.GetSize(); ++i) {
        // Windows whose parent is of another type, or has no bar with this id, are passed over.
        auto* wnd = dynamic_cast<CUIDeskTopWnd*>(m_windows[i]->GetParent());
        CControlBar* bar = wnd ? wnd->GetControlBar(id) : nullptr;
        if (bar) wnd->ShowControlBar(bar, show, delay);
    }
}

bool CUIViewingSubArea::ClearArea(bool force) {
    for (int i = 0; i < GetAreaChildCount(); ++i) {
        // Areas cleared before the refusal stay cleared.
        if (!GetSeriesArea(i)->ClearArea(force)) return false;
    }
    return true;
}

// A null layout just leaves the sub-area empty. The layout is taken by value, so passing the
// current one is fine: the parameter keeps it alive while m_layout is reset.
void CUIViewingSubArea::CreateLayout(ref_ptr<CVLayout> layout) {
    for (int i = 0; i < GetAreaChildCount(); ++i) GetSeriesArea(i)->DestroyWindows();
    DestroyAreaChildren();
    m_layout = nullptr;
    if (!layout) return;
    const CRect box = GetVirtualRect();
    const CVArea area(box.left, box.top, box.right, box.bottom);
    CVLayoutDef& definition = layout->GetLayoutDef();
    RG<CRect> areaRects;
    definition.GetSeriesAreaRects(area, &areaRects);
    RG<CVSeriesAreaDef*> areaDefs;
    definition.GetSeriesAreaDef(&areaDefs);
    CUIViewingArea* viewingArea = GetViewingArea();
    // Definitions and rectangles are paired by index, and the shorter list sets the limit.
    for (int i = 0; i < areaDefs.GetSize() && i < areaRects.GetSize(); ++i) {
        CString plugIn;
        areaDefs[i]->GetHangSeriesInfo().GetPlugIn(&plugIn);
        std::unique_ptr<CUISeriesArea> seriesArea = viewingArea->CreateSeriesArea(plugIn);
        if (!seriesArea) continue;
        CUISeriesArea* added = seriesArea.release();
        AddSeriesArea(added);
        const CRect r = areaRects[i];
        RG<CRect> viewportRects;
        areaDefs[i]->GetViewportRects(CVArea(r.left, r.top, r.right, r.bottom), &viewportRects);
        added->Create(r, viewportRects);
        // Uses the index of the area just added, not i, because definitions whose area could not
        // be made are skipped. If the second of three fails, the third gets base 1.
        areaDefs[i]->GetHangSeriesInfo().SetRefAreaBase(GetAreaChildCount() - 1);
    }
    m_layout = layout;
}

void CUIViewingSubArea::CreateDefaultLayout() {
    CCtlMonitorConfig config;
    config.m_rows = 1;
    config.m_columns = m_windows.GetSize();
    ref_ptr<CVLayout> layout(new CVLayout(CString(), config));
    CreateLayout(layout);
}
