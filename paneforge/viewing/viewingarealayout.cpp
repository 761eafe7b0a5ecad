// The viewing area's layout changes by hand: a copy of the current layout
// rearranged or with one series area split, a sub-area rebuilt in place,
// and one series area replaced by a plug-in series area.
#include "paneforge/viewing/viewingarea.h"

#include "basecraft/eventlog.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/layout.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/hanger.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/area.h"
#include "widgetry/messageboxes.h"
#include "widgetry/monitorsystem.h"

namespace {
constexpr UINT kSplitNeedsOneRow = 10181;
constexpr UINT kLayoutCaption = 10150;
// The first two mark the two steps where ApplyPluginSeriesArea can fail after the old windows are
// gone; the third is logged by SelectPlugin once a normal area has taken the plug-in's place.
constexpr int kPlugInNotMade = 11506;
constexpr int kPlugInNotCreated = 11507;
constexpr int kPlugInReplaced = 11508;
} // namespace

bool CUIViewingArea::ChangeLayout(CSize size, bool whole, int index) {
    if (!m_viewingMgr) return false;
    // The first refusal ends the loop, so later callbacks aren't asked. A yes doesn't mean the
    // change happens: the checks below can still give up.
    for (ICallback* callback : m_callbacks) {
        if (!callback->OnChangeLayout(size, whole, index)) return false;
    }
    CUIViewingSubArea* subArea = GetActiveViewingSubArea();
    CVLayout* current = subArea ? subArea->GetLayout() : nullptr;
    if (!current) return false;
    // The registered protocol stays as it is: the screen shows a changed copy.
    ref_ptr<CVLayout> layout = current->Clone();
    // The star is added to the current name, so a layout already called "A*" becomes "A**".
    layout->SetName(current->GetName() + L"*");
    if (whole) {
        layout->GetLayoutDef().ResetPropertiesAndCriteria();
        if (!layout->ChangeConfigSeriesAreas(size)) return false;
    } else {
        const CCtlMonitorGroup* group = subArea->GetMonitorGroup();
        // Only the split is limited to one row of monitors; a sub-area without a group passes.
        if (group && group->GetRowCount() > 1) {
            NUIWndUtils::MessageBoxW(kSplitNeedsOneRow, kLayoutCaption);
            return false;
        }
        CVTreeDef* definition = layout->GetLayoutDef().FindTreeDef(index, true);
        if (!definition) return false;
        // Reset and split work on the clone, so a failure here returns with the screen unchanged.
        definition->Reset();
        if (definition->GetChildCount() == 0 || !definition->SplitChild(0, size)) return false;
    }
    NUIHanging::CSubAreaHanger hanger(subArea);
    subArea->CreateLayout(layout);
    hanger.Hang(m_studies, m_displaySeriesLevel);
    if (!GetActiveViewport()) subArea->SelectFirstViewport();
    return true;
}

void CUIViewingArea::UpdateLayout(CPoint point) {
    if (!m_viewingMgr) return;
    CUIViewingSubArea* subArea = nullptr;
    for (int i = 0; i < GetViewingSubAreaCount() && !subArea; ++i) {
        // PtInRect leaves out the right and bottom edges: with neighbours meeting at x = 1920,
        // that column belongs to the right one.
        if (GetViewingSubArea(i)->GetVirtualRect().PtInRect(point)) subArea = GetViewingSubArea(i);
    }
    if (!subArea) return;
    // Holds a reference of its own while CreateLayout gives the sub-area the same layout again.
    ref_ptr<CVLayout> layout(subArea->GetLayout());
    NUIHanging::CSubAreaHanger hanger(subArea);
    subArea->CreateLayout(layout);
    hanger.Hang(m_studies, m_displaySeriesLevel);
    if (!GetActiveViewport()) {
        if (CUIViewingSubArea* hanging = GetHPViewingSubArea()) hanging->SelectFirstViewport();
    }
}

bool CUIViewingArea::ApplyPluginSeriesArea(CUIViewingSubArea* subArea, int index, CString name) {
    if (!subArea || index < 0 || index >= subArea->GetAreaChildCount() || !subArea->GetLayout()) return false;
    CUISeriesArea* old = subArea->GetSeriesArea(index);
    // Held, so that the stack outlives the clearing of the old area.
    ref_ptr<CUIContextStack> stack(old->GetContextStack());
    CVLayoutDef& definition = subArea->GetLayout()->GetLayoutDef();
    RG<const CVSeriesAreaDef*> definitions;
    static_cast<const CVLayoutDef&>(definition).GetSeriesAreaDef(&definitions);
    const CRect box = subArea->GetVirtualRect();
    RG<CRect> rects;
    definition.GetSeriesAreaRects(CVArea(box.left, box.top, box.right, box.bottom), &rects);
    // Definition, rectangle and series area share one index, so index 2 with only two definitions
    // is refused. This stands before DestroyWindows, so the old area is still intact on this
    // return.
    if (index >= definitions.GetSize() || index >= rects.GetSize()) return false;

    // From here on, false no longer means that nothing changed: the old area has lost its windows.
    // SelectPlugin answers it with a second try for a normal area.
    old->DestroyWindows();
    std::unique_ptr<CUISeriesArea> made = CreateSeriesArea(name);
    if (!made) {
        NGEventLog::LogIf(NGEventLog::Error, kPlugInNotMade,
                          [&] { return NGEventLog::CMessage(L"Error instantiating new series area: %1") << name; });
        return false;
    }
    CUISeriesArea* area = made.release();
    // The sub-area takes over the raw pointer and hands back the previous area, which is deleted
    // before the new one creates its windows.
    std::unique_ptr<CUISeriesArea> replaced = subArea->SetSeriesArea(index, area);
    replaced.reset();
    const CRect r = rects[index];
    RG<CRect> viewportRects;
    definitions[index]->GetViewportRects(CVArea(r.left, r.top, r.right, r.bottom), &viewportRects);
    if (!area->Create(r, viewportRects)) {
        NGEventLog::LogIf(NGEventLog::Error, kPlugInNotCreated,
                          [&] { return NGEventLog::CMessage(L"Error creating new series area: %1") << name; });
        return false;
    }
    area->Activate(true);
    area->DisplayStack(stack, 0);
    if (!GetActiveViewport()) area->SelectFirstViewport();
    return true;
}

void CUIViewingArea::SelectPlugin(CString name) {
    CUIViewingSubArea* subArea = GetActiveViewingSubArea();
    CUISeriesArea* active = subArea ? subArea->GetActiveSeriesArea() : nullptr;
    if (!active) return;
    // If the active area isn't found, index ends at the child count and ApplyPluginSeriesArea
    // refuses it.
    int index = 0;
    while (index < subArea->GetAreaChildCount() && subArea->GetSeriesArea(index) != active) ++index;
    if (ApplyPluginSeriesArea(subArea, index, name)) return;
    // The empty name asks the factory for a normal area. The warning is written only when that
    // works; if both tries fail, at most the errors logged inside them remain.
    if (ApplyPluginSeriesArea(subArea, index, CString()))
        NGEventLog::LogIf(NGEventLog::Warning, kPlugInReplaced, [&] {
            return NGEventLog::CMessage(L"Series area: %1 replaced with normal Series Area") << name;
        });
}
