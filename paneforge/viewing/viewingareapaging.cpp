// The viewing area's paging between stacks: where a series area goes past
// the end of its stack, how a whole screen moves by a page of stacks, and
// how one step reaches the other series areas of the study or the screen.
#include "paneforge/viewing/viewingarea.h"

#include "basecraft/gkey.h"
#include "modelcore/study.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewport.h"
#include "platform/ui/wnd.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The user's paging choices. withinSeries stops a page step at the end of the stack, withinStudy
// limits the neighbours to the stack's own study, allowWrapping joins both ends of the list for
// callers that also ask for it, and wholeViewingArea lets Scroll move a whole sub-area at once.
struct CPagingSettings {
    bool withinSeries = false;
    bool withinStudy = false;
    bool allowWrapping = false;
    bool wholeViewingArea = false;
};

// One slot for the whole process. Null means not read yet, so emptying it makes the next
// PagingSettings call read the key again.
std::unique_ptr<CPagingSettings>& PagingSettingsSlot() {
    static std::unique_ptr<CPagingSettings> settings;
    return settings;
}

// Read from the desktop's user key the first time, defaults written back.
const CPagingSettings& PagingSettings(CGKey& key) {
    // Once the slot is filled the key is no longer looked at, so values changed in it later have
    // no effect until the slot is reset.
    std::unique_ptr<CPagingSettings>& slot = PagingSettingsSlot();
    if (slot) return *slot;
    auto settings = std::make_unique<CPagingSettings>();
    if (key.ExistsTag(L"ScrollingBehaviorOld")) {
        // The older name of the same choice moves over to the new one.
        const bool old = key.GetTagBool(L"ScrollingBehaviorOld", false);
        // The older value overwrites whatever the new tag holds. Deleting the old tag afterwards
        // keeps this branch from running again on the next read.
        key.SetTagBool(L"PageUpDownWithinSeries", old, true);
        key.DeleteTag(L"ScrollingBehaviorOld");
        settings->withinSeries = old;
    } else {
        settings->withinSeries = key.GetTagBool(L"PageUpDownWithinSeries", false, true);
    }
    settings->withinStudy = key.GetTagBool(L"PageUpDownWithinStudy", false, true);
    settings->allowWrapping = key.GetTagBool(L"PageUpDownAllowWrapping", false, true);
    // Off unless asked: a page step then stays inside the series area the
    // user looks at, as with every other layout.
    settings->wholeViewingArea = key.GetTagBool(L"PageUpDownWholeViewingArea", false, true);
    slot = std::move(settings);
    return *slot;
}

// The series areas of a sub-area that have viewports, in order.
std::vector<CUISeriesArea*> PagedAreasOf(const CUIViewingSubArea* subArea) {
    // A null sub-area gives an empty list. Since areas without viewports are left out, a caller
    // may ask any listed area for viewport 0.
    std::vector<CUISeriesArea*> areas;
    for (int i = 0; subArea && i < subArea->GetAreaChildCount(); ++i) {
        CUISeriesArea* area = subArea->GetSeriesArea(i);
        if (area->GetViewportCount() > 0) areas.push_back(area);
    }
    return areas;
}

} // namespace

void CUIViewingArea::ResetPagingSettingsForTesting() { PagingSettingsSlot().reset(); }

// Lists the candidate stacks in order, finds the given one and returns its neighbour. With stacks
// A, B and C, going down from B gives C, and C gives A only when both the caller and the user's
// setting allow wrapping. The result is empty for a null stack, for fewer than two candidates and
// for a stack that is not in the list.
ref_ptr<CUIContextStack> CUIViewingArea::GetAdjacentStack(bool up, ref_ptr<CUIContextStack> stack, bool wrap) {
    if (!stack) return {};
    const CPagingSettings& settings = PagingSettings(GetKeyUser());
    const bool wrapping = wrap && settings.allowWrapping;
    CUIViewingMgr* manager = GetViewingMgr();
    std::vector<ref_ptr<CUIContextStack>> order;
    auto append = [&](const CDStudy* study) {
        RGR<CUIContextStack> stacks;
        manager->GetStudyInfo(*study).GetStacks(&stacks);
        for (const auto& one : stacks) order.push_back(one);
    };
    if (settings.withinStudy) {
        if (const CDStudy* study = stack->GetStudy()) append(study);
    } else {
        for (int i = 0; i < m_studies.GetSize(); ++i) append(m_studies[i]);
    }
    if (order.size() < 2) return {};
    // Reversing the list lets one forward search serve both directions. The front is then the last
    // stack, which is where wrapping upward has to land.
    if (up) std::reverse(order.begin(), order.end());
    // Stacks are compared by their originals, not by address, so a copy shown in an area still
    // finds its place in the list.
    const CUIContextStack* original = stack->GetOriginal();
    const auto found = std::find_if(order.begin(), order.end(), [&](const ref_ptr<CUIContextStack>& one) {
        return one->GetOriginal() == original;
    });
    if (found == order.end()) return {};
    if (found + 1 == order.end()) return wrapping ? order.front() : ref_ptr<CUIContextStack>();
    return *(found + 1);
}

// Moves inside the area's own stack first and goes to a neighbour only when that stack has no
// further page. Being held at the end by withinSeries still counts as success; false means there
// was no neighbour to show.
bool CUIViewingArea::PageUpDown(bool up, CUISeriesArea* area, EScroll step) {
    if (up ? area->PageUp(step) : area->PageDown(step)) return true;
    if (PagingSettings(GetKeyUser()).withinSeries) return true;
    ref_ptr<CUIContextStack> next = GetAdjacentStack(up, ref_ptr<CUIContextStack>(area->GetContextStack()), true);
    if (!next) return false;
    // Going up lands on the last page of the earlier stack: 20 images in 4 viewports start at 16.
    // With 3 images in 4 viewports the difference is negative and is held at 0.
    const int first = up ? std::max(next->GetCount() - area->GetNormalViewportCount(), 0) : 0;
    area->DisplayStack(next, first);
    return true;
}

bool CUIViewingArea::PageUpDown(bool up, EScroll step) {
    const EScope scope = (GetKeyState(VK_SHIFT) < 0) ? SCOPE_ALL : GetScope();
    CUIViewingSubArea* active = GetActiveViewingSubArea();
    if (active && active->HasFullScreen()) step = scrollImage;
    if (m_studies.IsEmpty()) return true;
    CUISeriesArea* activeArea = GetActiveSeriesArea();
    // The active area goes first, and if it cannot move the call ends before any other area has
    // changed.
    if (!activeArea || !PageUpDown(up, activeArea, step)) return false;
    if (scope != SCOPE_STUDY && scope != SCOPE_ALL) return true;
    CDStudy* study = activeArea->GetStudy();
    if (!study) return false;
    for (int s = 0; s < GetViewingSubAreaCount(); ++s) {
        CUIViewingSubArea* subArea = GetViewingSubArea(s);
        for (int i = 0; i < subArea->GetAreaChildCount(); ++i) {
            CUISeriesArea* area = subArea->GetSeriesArea(i);
            // The active area has already moved above and would otherwise move twice.
            if (area->IsActive()) continue;
            // The result is not looked at, so one area at its end does not hold back the rest.
            if (scope == SCOPE_ALL || area->GetStudy() == study) PageUpDown(up, area, step);
        }
    }
    return true;
}

bool CUIViewingArea::PageUpDownSeries(bool up, CUISeriesArea* area) {
    if (!OnPageUpDownSeries(up) || !area) return false;
    ref_ptr<CUIContextStack> next = GetAdjacentStack(up, ref_ptr<CUIContextStack>(area->GetContextStack()), true);
    if (!next) return false;
    area->DisplayStack(next, 0);
    return true;
}

// Moves the sub-area by as many stacks as it has areas, without wrapping. With two areas on C and
// D out of A to F, down shows E and F, and up shows A and B. When it returns false the areas still
// show what they did before.
bool CUIViewingArea::PageUpDownViewingArea(bool up) {
    if (!OnPageUpDownSeries(up)) return false;
    const std::vector<CUISeriesArea*> areas = PagedAreasOf(GetActiveViewingSubArea());
    if (areas.empty()) return false;
    const int n = static_cast<int>(areas.size());
    ref_ptr<CUIContextStack> current = areas.front()->GetViewportAt(0)->GetContextStack();
    if (!current) return false;
    if (up) {
        ref_ptr<CUIContextStack> before = GetAdjacentStack(true, current, false);
        if (!before) return false;
        current = before;
        for (int i = 1; i < n; ++i) {
            ref_ptr<CUIContextStack> earlier = GetAdjacentStack(true, current, false);
            // Fewer earlier stacks than areas is no failure: the walk stops at the first stack, so
            // two areas starting at B go up to A and B.
            if (!earlier) break;
            current = earlier;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            current = GetAdjacentStack(false, current, false);
            if (!current) return false;
        }
    }
    // The stacks are taken before any area shows one: an area that checks
    // a stack out may hand back a copy, which the walk must not follow.
    std::vector<ref_ptr<CUIContextStack>> shown;
    for (int i = 0; i < n && current; ++i) {
        shown.push_back(current);
        current = GetAdjacentStack(false, current, false);
    }
    // Near the end there can be fewer stacks than areas; those left over are cleared so that they
    // do not keep a stack of the previous page.
    for (int i = 0; i < n; ++i) {
        if (i < static_cast<int>(shown.size()))
            areas[static_cast<std::size_t>(i)]->DisplayStack(shown[static_cast<std::size_t>(i)], 0);
        else
            areas[static_cast<std::size_t>(i)]->ClearArea(false);
    }
    return true;
}

void CUIViewingArea::Scroll(EScroll step, bool up) {
    if (step == scrollPage && PagingSettings(GetKeyUser()).wholeViewingArea) {
        bool single = true;
        for (int s = 0; single && s < GetViewingSubAreaCount(); ++s) {
            CUIViewingSubArea* subArea = GetViewingSubArea(s);
            for (int i = 0; single && i < subArea->GetAreaChildCount(); ++i)
                single = subArea->GetSeriesArea(i)->GetViewportCount() <= 1;
        }
        // Whole-area paging needs every series area to have at most one viewport. One area with
        // more sends the step to the active viewport instead.
        if (single) {
            PageUpDownViewingArea(up);
            return;
        }
    }
    CUIViewport* viewport = GetActiveViewport();
    IStackView* view = viewport ? viewport->GetStackView() : nullptr;
    if (view) view->Navigate(!up, step);
}
