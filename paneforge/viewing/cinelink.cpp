/*
 * Keeps the cines of linked viewports in step by comparing positions instead of frame indexes. The
 * constructor gives each viewport an offset and sorts its stack ascending, which the range
 * calculation relies on. When the active viewport changes, it becomes master if it is linked,
 * takes over the playing state and is limited to the common range. Each new master frame is then
 * turned into a position, shifted by the offsets, and looked up in every follower that has a cine.
 * A static list of live links lets a destroyed viewport be removed from them; all of this state
 * belongs to the user-interface thread.
 */
#include "paneforge/viewing/cinelink.h"

#include "modelcore/image.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/seriessortinfo.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/imagemgr.h"
#include "pixelvane/viewmessages.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The links alive, so that a viewport that goes away can leave them (user-interface thread only).
std::vector<CVCineLink*>& LiveCineLinks() {
    static std::vector<CVCineLink*> links;
    return links;
}

// The third value of Image Type names the plane of a biplane acquisition.
bool IsBiplaneImage(const CDImage& image) {
    RG<CString> types;
    if (!image.GetImageType(&types) || types.GetSize() < 3) return false;
    return types[2] == L"BIPLANE A" || types[2] == L"BIPLANE B";
}

// The image's Referenced Image Sequence holds exactly the other image.
bool ReferencesOnly(const CDImage& image, const CDImage& other) {
    const NDcm::CSequence* references = image.GetSequence(NDcm::tagReferencedImageSequence);
    // A sequence with further items fails even if one of them names the other image.
    return references && references->GetSize() == 1 &&
           references->GetAt(0).GetUID(NDcm::tagReferencedSOPInstanceUID) == other.GetInstanceUID();
}

// Each viewport shows an image context, is not pinned, allows a cine and
// can be sorted by the method; an unselected one is alone in its series area.
bool AreLinkable(const RG<CUIViewport*>& viewports, ESortSeries method) {
    if (viewports.GetSize() < 2) return false;
    for (CUIViewport* viewport : viewports) {
        if (!viewport->GetImageContext() || viewport->GetType() == CUIViewport::typePinned ||
            !viewport->IsCineAllowed() || !CVCineLink::IsValidLinkMethod(viewport, method))
            return false;
        // Matters when FindLinkableViewports falls back to all viewports, where unselected ones
        // are offered too.
        if (!viewport->IsSelected()) {
            CUISeriesArea* area = viewport->GetSeriesArea();
            if (!area || area->GetViewportCount() != 1) return false;
        }
    }
    return true;
}

} // namespace

CVCineLink::CVCineLink(const RG<CUIViewport*>& viewports, ESortSeries method, double sliceTolerance, bool biplaneMode)
    : m_sliceTolerance(sliceTolerance), m_biplaneMode(biplaneMode) {
    m_sortOrder.sortKey = method;
    m_sortOrder.ascending = true;
    if (!viewports.IsEmpty() && viewports[0]) m_area = viewports[0]->GetViewingArea();
    LiveCineLinks().push_back(this);
    // Decided once for the whole pair, before the loop pauses viewports and sorts stacks.
    const bool biplane = IsBiplanePair(viewports);
    for (CUIViewport* viewport : viewports) {
        // Skips null entries and duplicates, so a viewport has one entry and one offset.
        if (!viewport || IsLinked(viewport)) continue;
        // Compares only with viewports already added. A sibling's offset is reused, so two views
        // of the same original stack stay on the same scale even if they show different frames
        // now.
        const int sibling = FindSibling(viewport->GetContextStack());
        double offset = 0;
        if (sibling >= 0) {
            offset = m_offsets[sibling];
        } else if (!biplane) {
            // The position shown at link time becomes the zero point, so the current frames count
            // as matching. With A at 40 and B at 55, the offsets are 40 and 55; when A reaches 43,
            // B looks for 58. A biplane pair keeps offset 0, so equal positions match directly.
            const double position = GetPosition(viewport->GetImageContext(), method);
            // A viewport without a position lines up unshifted.
            if (position != CSeriesSortInfo::kInvalid) offset = position;
        }
        m_offsets.Add(offset);
        m_viewports.Add(viewport);
        // Also gives the viewport a cine where it had none; the updates below skip followers
        // without one.
        viewport->SetCinePaused(true);
        if (ref_ptr<CUIContextStack> stack = viewport->GetContextStack()) stack->SortImages(m_sortOrder);
    }
    CVMsgActiveViewingContext::AttachObserver(this);
    if (m_area && m_area->GetViewingMgr()) {
        m_area->GetViewingMgr()->TSubject<CVMsgImageShown>::AttachObserver(this);
        // Remembers that the attach took place, so the destructor detaches only then.
        m_observingShown = true;
    }
}

CVCineLink::~CVCineLink() {
    CVMsgActiveViewingContext::DetachObserver(this);
    if (m_observingShown && m_area && m_area->GetViewingMgr())
        m_area->GetViewingMgr()->TSubject<CVMsgImageShown>::DetachObserver(this);
    std::vector<CVCineLink*>& links = LiveCineLinks();
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
    // Only a playing master is paused: pausing a viewport without a cine would start one.
    if (m_master && m_master->GetCineContext()) m_master->SetCinePaused(true);
}

// ---- finding viewports -----------------------------------------------------------------

bool CVCineLink::FindLinkableViewports(RG<CUIViewport*>* out, CUIDeskTop* desktop, ESortSeries method) {
    if (!out || !desktop || !desktop->GetActiveViewport()) return false;
    // A multi-frame image may be shown once only, and only the index method
    // lines frames of multi-frame images up.
    std::vector<const CDImage*> seen;
    bool multiFrame = false;
    // Has a side effect besides its answer: any multi-frame image sets multiFrame, which is tested
    // after both loops. Single-frame images are ignored, however often they are shown.
    const auto seenTwice = [&](const CVImageContext* context) {
        const CDImage* image = context ? context->GetImage() : nullptr;
        if (!image || image->GetFrameCount() < 2) return false;
        multiFrame = true;
        if (std::find(seen.begin(), seen.end(), image) != seen.end()) return true;
        seen.push_back(image);
        return false;
    };
    CUIViewportIterator selected(desktop, true);
    for (int i = 0; i < selected.GetCount(); ++i) {
        CUIViewport* viewport = selected.GetAt(i);
        // Left to the GetCines loop below; testing the same viewport in both loops would make its
        // image look shown twice.
        if (viewport->GetType() == CUIViewport::typeCine) continue;
        if (seenTwice(viewport->GetImageContext())) return false;
    }
    if (CUIViewingArea* area = desktop->GetViewingArea()) {
        RG<CVCineContext*> cines;
        area->GetCines(&cines);
        for (CVCineContext* cine : cines)
            if (seenTwice(cine->GetImageContextViewport())) return false;
    }
    // Has to wait for both loops, since either can meet a multi-frame image.
    if (method != sortIndexNumber && multiFrame) return false;

    out->RemoveAll();
    // The selection is tried first. If it fails, for example because only one viewport is
    // selected, all viewports are tried, but only when there are exactly two. After a false result
    // the list may still hold the rejected viewports, so callers should use it only on true.
    desktop->GetViewports(out, true);
    if (AreLinkable(*out, method)) return true;
    out->RemoveAll();
    desktop->GetViewports(out, false);
    return out->GetSize() == 2 && AreLinkable(*out, method);
}

bool CVCineLink::IsValidLinkMethod(CUIViewport* viewport, ESortSeries method) {
    if (!viewport) return false;
    const ref_ptr<CUIContextStack> stack = viewport->GetContextStack();
    if (!stack || stack->GetCount() < 2) return false;
    if (method == sortIndexNumber) return true;
    const RGR<CVImageContext>& contexts = stack->GetImageContexts();
    const double first = CSeriesSortInfo(contexts[0]->GetImage(), method).GetValue();
    int equal = 0;
    for (const ref_ptr<CVImageContext>& context : contexts) {
        const CSeriesSortInfo info(context->GetImage(), method);
        if (!info.IsValid()) return false;
        // The first image counts itself, so equal is at least 1 after the loop.
        if (info.GetValue() == first) ++equal;
    }
    // Integer division sets the limit. Of 10 images at most 4 may share the first value; of 5,
    // where 5 / 2 is 2, only the first itself may have it. With 2 or 3 images the limit is 1 and
    // the test fails, so such stacks link by index only.
    return equal < stack->GetCount() / 2;
}

double CVCineLink::GetPosition(const CVImageContext* context, ESortSeries method) {
    const CDImage* image = context ? context->GetImage() : nullptr;
    if (!image) return CSeriesSortInfo::kInvalid;
    // For a multi-frame image the method is ignored, as its frames share one image and one sort
    // value could not tell them apart.
    if (image->GetFrameCount() > 1) return context->GetFrameIndex();
    return CSeriesSortInfo(image, method).GetValue();
}

bool CVCineLink::IsBiplanePair(const RG<CUIViewport*>& viewports) {
    if (viewports.GetSize() != 2 || !viewports[0] || !viewports[1]) return false;
    const CVImageContext* a = viewports[0]->GetImageContext();
    const CVImageContext* b = viewports[1]->GetImageContext();
    const CDImage* first = a ? a->GetImage() : nullptr;
    const CDImage* second = b ? b->GetImage() : nullptr;
    // The reference has to hold in both directions; one image naming the other is not enough.
    return first && second && IsBiplaneImage(*first) && IsBiplaneImage(*second) && ReferencesOnly(*first, *second) &&
           ReferencesOnly(*second, *first);
}

void CVCineLink::OnViewportDestroyed(const CUIViewport* viewport) {
    // Each link the viewport leaves is ended; the list changes on the way.
    const std::vector<CVCineLink*> links = LiveCineLinks();
    for (CVCineLink* link : links) {
        if (!link->IsLinked(viewport)) continue;
        // Comes before RemoveCineLink, so that a link being torn down no longer reaches the
        // vanishing viewport through m_master.
        link->Forget(viewport);
        if (link->m_area && link->m_area->GetCineLink() == link) link->m_area->RemoveCineLink();
    }
}

void CVCineLink::Forget(const CUIViewport* viewport) {
    const int index = IndexOf(viewport);
    if (index < 0) return;
    // Viewports and offsets are parallel arrays and must lose the same index together.
    m_viewports.RemoveAt(index);
    m_offsets.RemoveAt(index);
    if (m_master == viewport) m_master = nullptr;
}

// ---- the master ------------------------------------------------------------------------

int CVCineLink::IndexOf(const CUIViewport* viewport) const {
    // Null is never linked, so a link without a master yields index -1.
    if (!viewport) return -1;
    for (int i = 0; i < m_viewports.GetSize(); ++i)
        if (m_viewports[i] == viewport) return i;
    return -1;
}

int CVCineLink::GetMasterViewportIndex() const { return IndexOf(m_master); }

CVCineContext* CVCineLink::GetMaster() const { return m_master ? m_master->GetCineContext() : nullptr; }

bool CVCineLink::IsMasterPaused() const {
    const CVCineContext* master = GetMaster();
    return !master || master->IsCinePaused();
}

bool CVCineLink::SetMaster(CUIViewport* viewport) {
    if (m_viewports.GetSize() < 2) return false;
    // The current master is accepted without realigning the followers.
    if (viewport && viewport == m_master) return true;
    if (IndexOf(viewport) < 0) return false;
    CUIViewport* old = m_master;
    // Has to be fetched before m_master changes, because GetMaster reads it.
    CVCineContext* oldCine = GetMaster();
    CVCineContext* cine = viewport->GetCineContext();
    if (oldCine && cine) {
        // Read before the old master is paused below; otherwise a running link would stop whenever
        // the master changes.
        const bool paused = oldCine->IsCinePaused();
        cine->SetSpeed(oldCine->GetSpeed());
        cine->SetDirection(oldCine->GetDirection());
        cine->SetPaused(paused);
    }
    if (oldCine) old->SetCinePaused(true);
    m_master = viewport;
    // Marks the current frame as handled, since the followers are aligned right here. Without a
    // cine, -1 lets the first frame of a later one trigger an update.
    m_lastMasterFrame = cine ? cine->GetCurrentFrameIndex() : -1;
    // Runs before the positions are updated: it resets the frame limits to which followers are
    // clamped, including the narrower ones the old master had.
    UpdateCineState();
    UpdateSlaveCinePosition();
    UpdateCineSliders();
    return true;
}

// ---- positions ---------------------------------------------------------------------------

void CVCineLink::GetLinkRange(double* low, double* high) const {
    double lowest = std::numeric_limits<double>::lowest();
    double highest = std::numeric_limits<double>::max();
    const ESortSeries method = GetCineLinkMethod();
    for (int i = 0; i < m_viewports.GetSize(); ++i) {
        const ref_ptr<CUIContextStack> stack = m_viewports[i]->GetContextStack();
        if (!stack || stack->GetCount() == 0) continue;
        const RGR<CVImageContext>& contexts = stack->GetImageContexts();
        // The first and last images stand for the lowest and highest positions, which holds only
        // while the stack is sorted ascending.
        const double first = GetPosition(contexts[0], method) - m_offsets[i];
        const double last = GetPosition(contexts[contexts.GetSize() - 1], method) - m_offsets[i];
        lowest = std::max(lowest, first);
        highest = std::min(highest, last);
    }
    if (low) *low = lowest;
    if (high) *high = highest;
}

int CVCineLink::PositionToIndex(int index, double position) const {
    const ref_ptr<CUIContextStack> stack = m_viewports[index]->GetContextStack();
    // Adding the offset returns from the shared scale to the stack's own. In the range example,
    // A's limits -40 and 35 become 0 and 75.
    return stack ? stack->FindClosestFrame(m_offsets[index] + position) : 0;
}

int CVCineLink::FindSibling(ref_ptr<CUIContextStack> stack) const {
    if (!stack) return -1;
    for (int i = 0; i < m_viewports.GetSize(); ++i) {
        const ref_ptr<CUIContextStack> shown = m_viewports[i]->GetContextStack();
        if (shown && shown->IsSibling(stack)) return i;
    }
    return -1;
}

// ---- keeping the followers in step -----------------------------------------------------

void CVCineLink::UpdateCineState() {
    CVCineContext* master = GetMaster();
    if (!master) return;
    const int speed = master->GetSpeed();
    const EVCineDir direction = master->GetDirection();
    double low = 0, high = 0;
    GetLinkRange(&low, &high);
    const int masterIndex = GetMasterViewportIndex();
    master->SetFrameMinMax(PositionToIndex(masterIndex, low), PositionToIndex(masterIndex, high));
    for (int i = 0; i < m_viewports.GetSize(); ++i) {
        if (i == masterIndex) continue;
        CVCineContext* cine = m_viewports[i]->GetCineContext();
        if (!cine) continue;
        cine->SetSpeed(speed);
        cine->SetDirection(direction);
        // Followers get their whole stack, as the master's limits already keep the link within the
        // common range.
        cine->SetFrameMinMax(0, cine->GetFrameCount() - 1);
    }
}

void CVCineLink::UpdateSlaveCinePosition() {
    const int masterIndex = GetMasterViewportIndex();
    if (masterIndex < 0) return;
    const double position = GetPosition(m_master->GetImageContext(), GetCineLinkMethod());
    // Without a master position the followers stay where they are.
    if (position == CSeriesSortInfo::kInvalid) return;
    const double shifted = position - m_offsets[masterIndex];
    for (int i = 0; i < m_viewports.GetSize(); ++i) {
        if (i == masterIndex) continue;
        CUIViewport* follower = m_viewports[i];
        CVCineContext* cine = follower->GetCineContext();
        if (!cine) continue;
        int first = 0, last = 0;
        cine->GetFrameMinMax(&first, &last);
        // The closest frame may lie outside the cine's limits, so it is clamped to them.
        cine->SetCurrentFrameIndex(std::clamp(PositionToIndex(i, shifted), first, last));
        // A follower without a window still gets its new frame index; only the repaint is skipped.
        if (follower->m_hWnd) follower->UpdateWindow();
    }
}

void CVCineLink::UpdateCineSliders() {
    // A master without a cine counts as paused, so the sliders show then too.
    const bool paused = IsMasterPaused();
    for (CUIViewport* viewport : m_viewports) viewport->SetSliderVisible(paused);
}

// ---- notifications -----------------------------------------------------------------------

void CVCineLink::OnNotify(const CVMsgCineContext&) {}

void CVCineLink::OnNotify(const CVMsgImageShown& message) {
    if (!message.shown) return;
    const CVCineContext* master = GetMaster();
    // Messages that don't come with a new master frame end here, such as those from a follower or
    // a repaint.
    if (!master || master->GetCurrentFrameIndex() == m_lastMasterFrame) return;
    // Stored before the followers move, so image-shown messages caused by their repainting find
    // the frame unchanged and don't start another round.
    m_lastMasterFrame = master->GetCurrentFrameIndex();
    UpdateSlaveCinePosition();
}

void CVCineLink::OnNotify(const CVMsgActiveViewingContext&) {
    // If the active viewport is null or not linked, SetMaster returns false and the present master
    // stays.
    if (m_area) SetMaster(m_area->GetActiveViewport());
}
