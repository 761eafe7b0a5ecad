/*
 * Gives one grid of viewports its windows and keeps the grid filled with consecutive frames of the
 * context stack it holds. Creation turns a virtual rectangle into one window per enabled
 * viewing-area window it covers, then puts viewports inside those, so the sub-area must be set
 * beforehand. Paging works out a target position and hands it to FillViewports; FillViewportsImpl
 * does the filling and moves m_first for paging, stack changes and frame selection alike. A lone
 * viewport that starts a cine takes the stack away from the area, and StopCine brings it back.
 */
#include "paneforge/viewing/seriesarea.h"

#include "basecraft/eventlog.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/viewing/cinecontroller.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/seriesareawnd.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewmacro.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/imagecontext.h"
#include "tagwidgets/taghandler.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <algorithm>

CUISeriesArea::CUISeriesArea() = default;

CUISeriesArea::~CUISeriesArea() {
    // A virtual call in a destructor runs this class's ClearArea, even if a derived area overrides
    // it.
    ClearArea(true);
    SetContextStack(nullptr);
    m_windows.clear();
}

bool CUISeriesArea::Create(const CRect& rect, const RG<CRect>& viewportRects) {
    CRect areaRect = rect;
    // An area given without a rectangle covers its viewports.
    if (areaRect.IsRectEmpty()) {
        for (int i = 0; i < viewportRects.GetSize(); ++i) {
            // The first rectangle seeds the union, so the empty starting value plays no part:
            // (0,0,100,100) and (100,0,200,100) give (0,0,200,100). The union reads a copy because
            // areaRect is also its destination.
            if (i == 0)
                areaRect = viewportRects[i];
            else
                areaRect.UnionRect(CRect(areaRect), viewportRects[i]);
        }
    }
    RG<CUIViewingAreaWnd*> windows;
    // The order matters: CreateViewports walks the windows made by the first call and relies on
    // its test that a sub-area is set.
    return CreateSeriesAreaWnds(areaRect, &windows) && CreateViewports(viewportRects);
}

std::unique_ptr<CUISeriesAreaWnd> CUISeriesArea::NewSeriesAreaWnd(const CRect& rect, CWnd* parent,
                                                                 CUISeriesArea* area) {
    auto wnd = std::make_unique<CUISeriesAreaWnd>();
    if (!wnd->Create(rect, parent, area)) return nullptr;
    return wnd;
}

// The parent passed here is more than a place on screen: CreateViewports compares it with each
// viewport's home window to decide which series-area window gets the viewport.
bool CUISeriesArea::CreateSeriesAreaWnd(const CRect& rect, CWnd* parent) {
    std::unique_ptr<CUISeriesAreaWnd> wnd = NewSeriesAreaWnd(rect, parent, this);
    if (!wnd) return false;
    m_windows.push_back(std::move(wnd));
    return true;
}

bool CUISeriesArea::CreateSeriesAreaWnds(const CRect& rect, RG<CUIViewingAreaWnd*>* windows) {
    if (!m_subArea) return false;
    RG<CRect> pieces;
    // The two lists run in parallel: pieces[i] is the part of the rectangle that falls on
    // windows[i].
    m_subArea->SplitVirtualRectOverWindows(rect, &pieces, windows);
    for (int i = 0; i < windows->GetSize(); ++i) {
        CUIViewingAreaWnd* wnd = (*windows)[i];
        // A disabled window gets no series-area window, and viewport rectangles that belong to it
        // then get no viewport either.
        if (!wnd->IsEnabled()) continue;
        const CRect& piece = pieces[i];
        // The piece keeps its share of the monitor once the monitor's
        // rectangle is mapped onto the window's viewing part.
        const CRect monitor = CCtlMonitorSystem::Instance()->GetMonitorForWindow(wnd->GetParent()).GetRect();
        RG<CRect> rects;
        rects.Add(piece);
        // Cuts the rest of the monitor into up to four strips around the piece. For a monitor
        // (0,0,1000,800) and a piece (200,100,600,500) they are (0,0,1000,100), (0,500,1000,800),
        // (0,100,200,500) and (600,100,1000,500), which with the piece cover the monitor without
        // overlap. The piece must be added first, because placed[0] is read back as its position.
        const CRect strips[4] = {CRect(monitor.left, monitor.top, monitor.right, piece.top),
                                 CRect(monitor.left, piece.bottom, monitor.right, monitor.bottom),
                                 CRect(monitor.left, piece.top, piece.left, piece.bottom),
                                 CRect(piece.right, piece.top, monitor.right, piece.bottom)};
        for (const CRect& strip : strips) {
            // A piece that reaches a monitor edge leaves an empty strip there; one that fills the
            // monitor ends up alone in the list.
            if (!strip.IsRectEmpty()) rects.Add(strip);
        }
        CRect target;
        wnd->GetViewingAreaRect(&target);
        RG<CRect> placed;
        CUIViewingAreaWnd::DivideWindowsOverRect(target, rects, &placed);
        if (!CreateSeriesAreaWnd(placed[0], wnd)) return false;
    }
    return true;
}

namespace {
// The window that holds the most of a viewport rectangle; a rectangle across
// a monitor border still gets a place.
CUIViewingAreaWnd* HomeWindow(const CRect& rect, const RG<CUIViewingAreaWnd*>& windows) {
    CUIViewingAreaWnd* home = CUIViewingSubArea::GetWindowFromVirtualRect(rect, windows);
    if (home) return home;
    long best = 0;
    for (int i = 0; i < windows.GetSize(); ++i) {
        const CRect monitor = CCtlMonitorSystem::Instance()->GetMonitorForWindow(windows[i]).GetRect();
        CRect part;
        if (!part.IntersectRect(monitor, rect)) continue;
        const long size = static_cast<long>(part.Width()) * part.Height();
        // The strict comparison lets the earlier window win a tie and leaves the result null when
        // the rectangle meets no monitor. A 100 by 100 rectangle with 30 columns on one monitor
        // and 70 on the next scores 3000 and 7000, so the second window is its home.
        if (size > best) {
            best = size;
            home = windows[i];
        }
    }
    return home;
}
} // namespace

bool CUISeriesArea::CreateViewports(const RG<CRect>& viewportRects) {
    RG<CUIViewingAreaWnd*> all;
    // All windows of the sub-area compete here, not just those with a series-area window.
    // Otherwise a rectangle whose real home was left out would be pulled onto a neighbouring
    // monitor.
    for (int i = 0; i < m_subArea->GetWindowCount(); ++i) all.Add(m_subArea->GetWindow(i));
    for (auto& wnd : m_windows) {
        RG<CRect> mine;
        for (int i = 0; i < viewportRects.GetSize(); ++i) {
            if (HomeWindow(viewportRects[i], all) == wnd->GetParent()) mine.Add(viewportRects[i]);
        }
        if (mine.IsEmpty()) continue;
        CRect target;
        wnd->GetSeriesAreaRect(&target);
        RG<CRect> placed;
        // The window's rectangles are placed in one call, so they are divided over the target in
        // relation to each other.
        CUIViewingAreaWnd::DivideWindowsOverRect(target, mine, &placed);
        if (!CreateViewportsOneWindow(placed, wnd.get())) return false;
    }
    return true;
}

bool CUISeriesArea::CreateViewportsOneWindow(const RG<CRect>& rects, CWnd* parent) {
    CUIViewingArea* area = m_subArea ? m_subArea->GetViewingArea() : nullptr;
    if (!area) return false;
    for (int i = 0; i < rects.GetSize(); ++i) {
        // The index starts again at 0 for each window; it is not the viewport's position in the
        // whole area.
        std::unique_ptr<CUIViewport> viewport = area->CreateViewport(this, i);
        if (!viewport) return false;
        if (!viewport->Create(rects[i], parent)) return false;
        // Ownership passes to the area only once the viewport has its window; on the failing paths
        // above, the unique_ptr deletes it.
        AddViewport(viewport.release());
    }
    return true;
}

// Content goes first, while the windows still exist, then the viewport windows, then the
// series-area windows that are their parents. The handle tests skip windows that have none. The
// window objects stay in m_windows.
void CUISeriesArea::DestroyWindows() {
    ClearArea(true);
    for (int i = 0; i < GetViewportCount(); ++i) {
        CUIViewport* viewport = GetViewportAt(i);
        if (viewport->m_hWnd) viewport->DestroyWindow();
    }
    for (auto& wnd : m_windows) {
        if (wnd->m_hWnd) wnd->DestroyWindow();
    }
}

bool CUISeriesArea::ClearArea(bool all) {
    for (int i = 0; i < GetViewportCount(); ++i) {
        CUIViewport* viewport = GetViewportAt(i);
        if (all || !viewport->IsPersistent()) viewport->Clear();
    }
    // The stack goes back even when pinned viewports keep their content. m_first is left as it
    // was; the next checkout sets it to 0.
    SetContextStack(nullptr);
    return true;
}

void CUISeriesArea::GetAllStackViews(RG<IStackView*>* views) const {
    views->Add(GetStackView());
    for (int i = 0; i < GetViewportCount(); ++i) {
        IStackView* view = GetViewportAt(i)->GetStackView();
        // The area's own view was added first, so a viewport that answers with the same view is
        // skipped and the area is not listed twice.
        if (view && view != GetStackView()) views->Add(view);
    }
}

void CUISeriesArea::AddViewport(CUIViewport* viewport) { AddUntypedAreaChild(viewport); }

CUIViewport* CUISeriesArea::GetViewportAt(int index) const {
    // The cast is unchecked, so whatever is added as a child of this area has to be a CUIViewport.
    return static_cast<CUIViewport*>(GetUntypedAreaChild(index));
}

namespace {
bool IsNormalViewport(const CUIViewport* viewport) {
    return viewport->GetType() == CUIViewport::typeEmpty || viewport->GetType() == CUIViewport::typeImage;
}
} // namespace

int CUISeriesArea::GetNormalViewportCount() const {
    int count = 0;
    for (int i = 0; i < GetViewportCount(); ++i) count += IsNormalViewport(GetViewportAt(i)) ? 1 : 0;
    return count;
}

CUIViewport* CUISeriesArea::FindViewportForMultiFrame(const CDImage* image) const {
    for (int i = 0; i < GetViewportCount(); ++i) {
        CVImageContext* context = GetViewportAt(i)->GetImageContext();
        // Compares the image and not the frame index, so any frame of a multi-frame image counts
        // as a match.
        if (context && context->GetImage() == image) return GetViewportAt(i);
    }
    if (CUIViewport* active = GetActiveViewport()) return active;
    return GetViewportCount() > 0 ? GetViewportAt(0) : nullptr;
}

// ---- the stack ----------------------------------------------------------------------------

void CUISeriesArea::SetContextStack(ref_ptr<CUIContextStack> stack) {
    // Returning early for the stack already held keeps m_first, so refilling from the same stack
    // does not jump to the start.
    if (stack == m_stack) return;
    if (m_stack) m_stack->Checkin(this);
    m_stack = nullptr;
    if (stack) {
        // The stack held afterwards may be a different object from the one passed in, so code that
        // runs after this call should read m_stack and not its own argument.
        m_stack = stack->Checkout(this, false);
        m_first = 0;
    }
}

CUIContextStack* CUISeriesArea::GetContextStack() { return m_stack.get(); }

int CUISeriesArea::GetContextCount() const { return m_stack ? m_stack->GetCount() : 0; }

CDSeries* CUISeriesArea::GetSeries() const {
    if (!m_stack || m_stack->GetCount() == 0) return nullptr;
    CDImage* image = m_stack->GetImageContexts()[0]->GetImage();
    return image ? image->GetSeries() : nullptr;
}

CDStudy* CUISeriesArea::GetStudy() const {
    CDSeries* series = GetSeries();
    return series ? series->GetStudy() : nullptr;
}

// Finds a context by identity or by equal image and frame index, because a checked-out copy need
// not contain the same context objects. The search starts at `from`, so a frame that occurs only
// earlier gives -1, and when a frame occurs twice the occurrence at or after the current page is
// found. A negative `from` counts as 0.
int CUISeriesArea::GetIndex(const CVImageContext* context, int from) const {
    if (!context || !m_stack || !GetViewingMgr()) return -1;
    const RGR<CVImageContext>& contexts = m_stack->GetImageContexts();
    for (int i = std::max(from, 0); i < contexts.GetSize(); ++i) {
        const CVImageContext* candidate = contexts[i];
        if (candidate == context ||
            (candidate->GetImage() == context->GetImage() && candidate->GetFrameIndex() == context->GetFrameIndex()))
            return i;
    }
    return -1;
}

// Refills from the old first position, which FillViewportsImpl clamps if the stack has shrunk:
// with m_first at 10 and 6 frames left, the area shows frame position 5.
void CUISeriesArea::OnStackChanged() {
    if (m_stack && m_stack->IsRemovedFromStudy())
        ClearArea(false);
    else
        FillViewports(m_first);
}

void CUISeriesArea::Navigate(bool forward, EScroll step) {
    if (!m_stack || !m_subArea) return;
    // The request goes through the viewing area instead of straight to this area's own paging.
    if (CUIViewingArea* area = m_subArea->GetViewingArea()) area->PageUpDown(!forward, step);
}

bool CUISeriesArea::CanSelectFrame(const CDImage* image, int frame) {
    return m_stack && m_stack->HasFrame(image, frame);
}

void CUISeriesArea::SelectFrame(const CDImage* image, int frame) {
    if (m_stack && m_stack->HasFrame(image, frame)) {
        // The chosen frame becomes the first one shown, even if it was already visible in a later
        // viewport.
        FillViewports(m_stack->IndexOf(image, frame));
        return;
    }
    CUIViewingMgr* manager = GetViewingMgr();
    const CDStudy* study = image ? image->GetStudy() : nullptr;
    if (!manager || !study) return;
    // The frame is not in the current stack, so the image's study is searched for a stack that has
    // it, and that stack replaces the current one.
    ref_ptr<CUIContextStack> stack = manager->GetStudyInfo(*study).FindStack(image, frame);
    if (stack) DisplayStack(stack, stack->IndexOf(image, frame));
}

void CUISeriesArea::OnActivate(bool active) {
    (void)active;
    // Only one area of a sub-area shows its titles as active.
    if (m_subArea) {
        for (int a = 0; a < m_subArea->GetAreaChildCount(); ++a) {
            CUISeriesArea* other = m_subArea->GetSeriesArea(a);
            if (!other) continue;
            for (auto& wnd : other->m_windows) wnd->OnActivate(false);
        }
    }
    // The loop above also switches off this area's own windows, so they must be switched on
    // afterwards.
    for (auto& wnd : m_windows) wnd->OnActivate(true);
}

CString CUISeriesArea::MakeSeriesTitle() const {
    const CDSeries* series = GetSeries();
    if (!series || !series->GetPatient() || !m_stack) return CString();
    const RGR<CVImageContext>& contexts = m_stack->GetImageContexts();
    int count = m_stack->GetCount();
    // A stack of one multi-frame image counts the series' images instead.
    if (count > 0) {
        const CDImage* image = contexts[0]->GetImage();
        bool oneImage = image && image->IsMultiFrame();
        // Stops at the first context with another image. If all 40 contexts are frames of one
        // image in a series of 3 images, count changes from 40 to 3.
        for (int i = 1; oneImage && i < count; ++i) oneImage = contexts[i]->GetImage() == image;
        if (oneImage) count = series->GetImageCount();
    }
    CString title;
    if (const CDDicomIOD* first = series->GetFirstIOD()) {
        NVevavAzo::CTagHandler tags(true);
        tags.AddIOD(first);
        title = tags.Format(CUISeriesAreaWnd::GetTitleFormat());
    }
    title += CString(CUIMsgStr(10372, 2) << count << series->GetImageCount());
    return title;
}

void CUISeriesArea::UpdateTitles() {
    if (m_subArea) {
        for (int a = 0; a < m_subArea->GetAreaChildCount(); ++a) {
            CUISeriesArea* other = m_subArea->GetSeriesArea(a);
            // ClearArea does not touch titles, so areas that have lost their stack are blanked
            // here, the next time an area of the sub-area is filled. Areas that hold a stack keep
            // their titles.
            if (!other || other->m_stack) continue;
            for (auto& wnd : other->m_windows) wnd->UpdateTitle(CString());
        }
    }
    const CString title = MakeSeriesTitle();
    for (auto& wnd : m_windows) wnd->UpdateTitle(title);
}

// ---- frames -----------------------------------------------------------------------------

void CUISeriesArea::FillViewports(int first) { FillViewportsImpl(m_stack, first); }

void CUISeriesArea::DisplayStack(ref_ptr<CUIContextStack> stack, int first) {
    // A grid with no empty or image viewport has nowhere to put frames. A lone viewport is let
    // through whatever its type, so a stack can replace a cine there.
    if (GetViewportCount() != 1 && GetNormalViewportCount() == 0) return;
    if (!FillViewportsImpl(stack, first) || GetViewportCount() != 1 || !stack) return;
    // A lone viewport plays the cine its display settings ask for.
    CUIViewport* viewport = GetViewportAt(0);
    CVImageContext* shown = viewport->GetImageContext();
    if (!shown || !shown->GetImage()) return;
    const CVDisplaySettings& settings = CVDisplaySettingsMgr::Instance()->GetSettings(shown->GetImage());
    // With CINE_DEFAULT the frame stays still. StartCine has to succeed before the controller is
    // fetched, since it is what creates the cine.
    if (settings.GetCineDefault() == CINE_DEFAULT || !StartCine(viewport)) return;
    if (CUICineController* controller = viewport->GetCineController())
        controller->InitCine(settings.GetCineDefault(), settings.GetDefaultCineDirection(), settings.GetDefaultCineSpeed());
    // The context is fetched again because starting the cine changes what the viewport shows;
    // `shown` belongs to the time before.
    if (CVImageContext* current = viewport->GetImageContext())
        viewport->OnSelectedFrame(current->GetImage(), current->GetFrameIndex());
}

bool CUISeriesArea::StartCine(CUIViewport* viewport) {
    if (!viewport) return false;
    if (viewport->GetType() == CUIViewport::typeCine) {
        viewport->SetCinePaused(true);
        return true;
    }
    CVImageContext* context = viewport->GetImageContext();
    if (!context) return false;
    // This reference keeps the stack alive when the area checks its own in below, before the cine
    // takes over.
    ref_ptr<CUIContextStack> stack = m_stack;
    // A cine needs at least two frames. An area whose stack has already gone to a cine fails here
    // too.
    if (!stack || stack->GetCount() < 2) return false;
    if (!viewport->IsCineAllowed()) {
        NGEventLog::LogIf(NGEventLog::Error, 13379, [] {
            return NGEventLog::CMessage(L"cine creation failed, maximum allowed number of cine loops already active");
        });
        return false;
    }
    // The position is read before the cine replaces the viewport's image context, so the cine can
    // begin at the frame the user was looking at.
    const int index = stack->IndexOf(context->GetImage(), context->GetFrameIndex());
    // In a larger grid the area keeps its stack, because the other viewports still page through
    // it.
    if (GetViewportCount() == 1) SetContextStack(nullptr);
    if (!viewport->CreateCine(stack)) return false;
    CVCineContext* cine = viewport->GetCineContext();
    if (!cine) return false;
    cine->SetCurrentFrameIndex(index);
    return true;
}

bool CUISeriesArea::StopCine(CUIViewport* viewport) {
    if (!viewport || !viewport->GetCineController()) return false;
    CVCineContext* cine = viewport->GetCineContext();
    // Holds a reference to the frame on show, because removing the controller ends the cine it
    // comes from.
    const ref_ptr<CVImageContext> shown(cine ? cine->GetCurrentFrame() : nullptr);
    const ref_ptr<CUIContextStack> stack = viewport->SetCineController(nullptr);
    // A one-viewport area let go of its stack when the cine started.
    if (stack && !m_stack && GetViewportCount() == 1) {
        // Without a shown frame, or with one the stack no longer has (-1), the display starts at
        // position 0.
        const int index = shown ? stack->IndexOf(shown->GetImage(), shown->GetFrameIndex()) : 0;
        DisplayStack(stack, index < 0 ? 0 : index);
    }
    return true;
}

// Works in two passes: the first asks each viewport that takes part whether it accepts its new
// frame, the second changes them. The stack comes in by value, so it stays alive while
// SetContextStack checks the old one in. Returns false only when a viewport refuses, and then
// stack, position and images have not been changed here.
bool CUISeriesArea::FillViewportsImpl(ref_ptr<CUIContextStack> stack, int first) {
    const int viewports = GetViewportCount();
    // Pinned viewports are passed over without using up a position, so the frames run on in the
    // next viewport. A lone cine viewport is still asked, since the new stack would replace its
    // cine.
    auto takesPart = [&](CUIViewport* viewport) {
        return !viewport->IsPersistent() || (viewports == 1 && viewport->GetType() == CUIViewport::typeCine);
    };
    // Every viewport that would change must agree before any does.
    const int count = stack ? stack->GetCount() : 0;
    // Clamps to the stack: with 20 frames, 25 becomes 19 and -3 becomes 0. Without frames, count -
    // 1 is -1 and the result is 0, which is not below count, so each viewport is asked about a
    // null image.
    int position = std::max(std::min(first, count - 1), 0);
    for (int i = 0; i < viewports; ++i) {
        CUIViewport* viewport = GetViewportAt(i);
        if (!takesPart(viewport)) continue;
        const CDImage* image = nullptr;
        int frame = 0;
        if (position < count) {
            const CVImageContext* context = stack->GetImageContexts()[position++];
            image = context->GetImage();
            frame = context->GetFrameIndex();
        }
        if (!viewport->OnSelectFrame(image, frame)) return false;
    }
    // From here on m_stack is used instead of `stack`, because the checkout may have given a copy.
    // It also set m_first to 0, so the position is worked out again from `first`.
    if (stack != m_stack) SetContextStack(stack);
    if (m_stack && m_stack->GetCount() > 0) {
        // A negative first position (a pinned viewport let go asks for one)
        // shows the stack from its start and pages from there.
        m_first = std::max(std::min(first, m_stack->GetCount() - 1), 0);
        int next = m_first;
        for (int i = 0; i < viewports; ++i) {
            CUIViewport* viewport = GetViewportAt(i);
            if (viewport->IsPersistent()) continue;
            // Viewports past the end of the stack are emptied: four viewports, 20 frames and first
            // position 18 show 18 and 19 and clear the other two.
            if (next < m_stack->GetCount())
                viewport->DisplayImageContext(m_stack->GetImageContexts()[next++]);
            else
                viewport->Clear();
        }
        UpdateTitles();
    } else {
        ClearArea(false);
    }
    return true;
}

// ---- paging -----------------------------------------------------------------------------

int CUISeriesArea::GetRealFirstIndex() const {
    if (GetViewportCount() == 0) return -1;
    if (IsNormalViewport(GetViewportAt(0))) return m_first;
    for (int i = 0; i < GetViewportCount(); ++i) {
        CUIViewport* viewport = GetViewportAt(i);
        if (viewport->GetType() == CUIViewport::typeImage) return GetIndex(viewport->GetImageContext(), m_first);
    }
    return -1;
}

int CUISeriesArea::GetRealLastIndex() const {
    // Walks backwards so that empty viewports after the end of the stack are skipped: with 18 and
    // 19 shown in a grid of four, the result is 19.
    for (int i = GetViewportCount() - 1; i >= 0; --i) {
        CUIViewport* viewport = GetViewportAt(i);
        if (viewport->GetType() == CUIViewport::typeImage) return GetIndex(viewport->GetImageContext(), 0);
    }
    return -1;
}

// Finds the row to scroll by, that of the active viewport or, in an inactive area, the first or
// last one. Returns a slot number among the normal viewports and sets *frame to a stack position:
// going down, the row's first slot and last frame; going up, its last slot and first frame. Take
// two rows of three showing 10 to 15, with the lower row active. Down gives slot 3 and frame 15,
// so Page computes 15 - 3 + 1 = 13; up gives slot 5 and frame 13, so 13 - 5 - 1 = 7.
int CUISeriesArea::GetActiveRowIndex(int* frame, bool up) const {
    *frame = 0;
    const int viewports = GetViewportCount();
    CUIViewport* reference = nullptr;
    if (IsActive())
        reference = GetActiveViewport();
    else if (viewports > 0)
        reference = GetViewportAt(up ? 0 : viewports - 1);
    if (!reference || !reference->m_hWnd) return -1;
    CRect referenceRect;
    reference->GetWindowRect(&referenceRect);

    bool met = false;
    int count = 0;
    int rowStart = 0;
    const CVImageContext* rowFirst = nullptr;
    const CVImageContext* lastFrame = nullptr;
    for (int i = 0; i < viewports; ++i) {
        CUIViewport* viewport = GetViewportAt(i);
        // Noted before the type test, so a pinned or cine viewport can mark the row although it
        // takes no slot.
        if (viewport == reference) met = true;
        if (!IsNormalViewport(viewport)) continue;
        CRect rect;
        if (viewport->m_hWnd) viewport->GetWindowRect(&rect);
        // Viewports belong to the same row when their top and bottom edges on screen are equal.
        if (rect.top == referenceRect.top && rect.bottom == referenceRect.bottom) {
            if (const CVImageContext* context = viewport->GetImageContext()) lastFrame = context;
            if (!rowFirst) {
                rowFirst = lastFrame;
                rowStart = count;
            }
        } else if (met) {
            // The reference row has been passed, so count - 1 is now its last slot.
            break;
        } else {
            // What was collected belongs to a stretch without the reference viewport, so the row
            // starts afresh.
            rowFirst = nullptr;
        }
        ++count;
    }
    if (!met) return -1;
    if (!rowFirst) return lastFrame ? -1 : 0;
    if (up) {
        *frame = GetIndex(rowFirst, m_first);
        return count - 1;
    }
    *frame = GetIndex(lastFrame, m_first);
    return rowStart;
}

bool CUISeriesArea::PageUp(EScroll step) { return Page(true, step); }

bool CUISeriesArea::PageDown(EScroll step) { return Page(false, step); }

// Turns a step into a new first position. False means the area has no stack or cannot move that
// way; true is also returned when there is no position to page from.
bool CUISeriesArea::Page(bool up, EScroll step) {
    if (!m_stack) return false;
    const int realFirst = GetRealFirstIndex();
    if (realFirst == -1 && step != scrollEnd) return true;
    int target = 0;
    switch (step) {
    case scrollImage:
        target = realFirst + (up ? -1 : 1);
        break;
    case scrollRow: {
        int frame = 0;
        const int row = GetActiveRowIndex(&frame, up);
        if (row == -1) return true;
        target = frame - row + (up ? -1 : 1);
        break;
    }
    case scrollPage:
        if (up) {
            // Pinned viewports show no new frames, so a page is as long as the number of normal
            // viewports: from 10 with four of them it goes to 6, and from 2 to -2, which is raised
            // to 0 below.
            target = realFirst - GetNormalViewportCount();
        } else {
            const int realLast = GetRealLastIndex();
            if (realLast == -1) return true;
            // Continues after the last frame actually shown, so no frame is skipped or repeated.
            target = realLast + 1;
        }
        break;
    case scrollEnd:
        // Going to the end fills the last page: 22 frames in four normal viewports start at 18.
        target = up ? 0 : std::max(GetContextCount() - GetNormalViewportCount(), 0);
        break;
    default:
        return false;
    }
    if (up) target = std::max(target, 0);
    // Paging down past the end is refused, not clamped: with 16 to 19 of 20 frames on show the
    // target is 20, and the view stays.
    if (target == realFirst || (!up && target >= GetContextCount())) return false;
    FillViewports(target);
    return true;
}

bool CUISeriesArea::ProcessSeriesAreaCommand(std::unique_ptr<CUIViewContextCmdBase> command) {
    CUIContextStack* stack = GetContextStack();
    if (!command || !stack || !GetViewingMgr()) return false;
    CUIViewMacroCmd macro(false, 0);
    // The command passed in serves only as a pattern: each context gets its own clone, and the
    // original is never run.
    for (const ref_ptr<CVImageContext>& context : stack->GetImageContexts()) macro.AddCommand(command->Clone(context.get()));
    return macro.Execute();
}
