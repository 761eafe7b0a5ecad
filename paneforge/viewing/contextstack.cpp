/*
 * Keeps a list of image contexts in step with a stack descriptor: the descriptor lists the frames,
 * a temporary pool matches them to the contexts already held, and frames without one get a
 * deferred context. RecalculateImageOrder stores the sort order, builds the keys and passes the
 * resulting frame sequence to ChangeOrder, which swaps the list and tells the owning view. A copy
 * holds a counted reference to its original, while the original lists its copies as plain
 * pointers; sorting, refreshes and removal travel along that list.
 */
#include "paneforge/viewing/contextstack.h"

#include "modelcore/image.h"
#include "modelcore/series.h"
#include "paneforge/viewing/contextpool.h"
#include "paneforge/viewing/seriessortinfo.h"
#include "paneforge/viewing/stackview.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/imagecontext.h"

#include <algorithm>
#include <cmath>

CUIContextStack::CUIContextStack(const CUIStackDescriptor& descriptor, CImageContextPool* pool)
    : m_descriptor(descriptor), m_sortable(!descriptor.m_keyNote && !descriptor.m_sortingBlocked) {
    CUIMsgSeriesChanged::AttachObserver(this);
    RG<CDImageFrame> frames;
    m_descriptor.GetFrames(&frames);
    for (const CDImageFrame& frame : frames) m_contexts.Add(pool->GetContext(frame.m_image, frame.m_frame).get());
    // Until this call the contexts stand in descriptor order. No owner is set yet, so no view is
    // told.
    RecalculateImageOrder(m_descriptor.m_sortOrder);
}

// Owner and checked-out mark are not taken over; Checkout sets them on the new copy.
CUIContextStack::CUIContextStack(const CUIContextStack& source, bool copyContexts)
    : CRefObject(), m_descriptor(source.m_descriptor), m_sortable(source.m_sortable) {
    CUIMsgSeriesChanged::AttachObserver(this);
    for (const ref_ptr<CVImageContext>& context : source.m_contexts)
        m_contexts.Add(copyContexts ? context->CreateCopy(true).get() : context.get());
    // A copy of a copy is linked to the first original, so copies never have copies of their own
    // and one pass over m_copies reaches the whole family.
    SetOriginal(const_cast<CUIContextStack*>(source.GetOriginal()));
    RecalculateImageOrder(m_descriptor.m_sortOrder);
}

CUIContextStack::~CUIContextStack() {
    CUIMsgSeriesChanged::DetachObserver(this);
    // Takes this stack off its original's list, which would otherwise keep a dangling pointer.
    SetOriginal(nullptr);
}

void CUIContextStack::SetOriginal(CUIContextStack* original) {
    // The old entry is erased before m_original changes, since that assignment may release the
    // last reference to the old original.
    if (m_original) {
        auto& copies = m_original->m_copies;
        copies.erase(std::remove(copies.begin(), copies.end(), this), copies.end());
    }
    m_original = original;
    if (original) original->m_copies.push_back(this);
}

CDStudy* CUIContextStack::GetStudy() const {
    if (m_descriptor.m_series) return m_descriptor.m_series->GetStudy();
    if (m_contexts.IsEmpty() || !m_contexts[0]->GetImage()) return nullptr;
    return m_contexts[0]->GetImage()->GetStudy();
}

// A stack counts as its own sibling, since both sides lead to the same original.
bool CUIContextStack::IsSibling(const ref_ptr<CUIContextStack>& other) const {
    return other && other->GetOriginal() == GetOriginal();
}

ref_ptr<CUIContextStack> CUIContextStack::Checkout(IStackView* view, bool shareContexts) {
    ref_ptr<CUIContextStack> stack;
    // Sharing is tested first: even a free stack is copied then, and it stays free for a later
    // Checkout.
    if (shareContexts)
        stack = new CUIContextStack(*this, false);
    else if (m_checkedOut)
        stack = new CUIContextStack(*this, true);
    else
        stack = this;
    stack->m_owner = view;
    stack->m_checkedOut = true;
    return stack;
}

void CUIContextStack::Checkin(IStackView*) {
    m_owner = nullptr;
    m_checkedOut = false;
}

void CUIContextStack::NotifyOwner() {
    if (m_owner) m_owner->OnStackChanged();
}

void CUIContextStack::OnNotify(const CUIMsgSeriesChanged& message) {
    if (message.m_kind == kSeriesImagesChanged && m_owner) m_owner->OnStackChanged();
}

CVImageContext* CUIContextStack::GetImageContext(const CDImage* image, int frame) const {
    const int index = IndexOf(image, frame);
    return index < 0 ? nullptr : m_contexts[index];
}

int CUIContextStack::IndexOf(const CDImage* image, int frame) const {
    for (int i = 0; i < m_contexts.GetSize(); ++i)
        if (m_contexts[i]->GetImage() == image && m_contexts[i]->GetFrameIndex() == frame) return i;
    return -1;
}

CVImageContext* CUIContextStack::GetRepresentativeImageContext() const {
    if (m_contexts.IsEmpty()) return nullptr;
    // A stack of one multi-frame image prefers that image's representative frame and falls back to
    // the first context if the frame is not held.
    if (CDImage* image = m_descriptor.m_image) {
        if (CVImageContext* context = GetImageContext(image, image->GetRepresentativeFrame())) return context;
        return m_contexts[0];
    }
    // A third of the way in: index 10 of 30 contexts, index 0 of one or two.
    return m_contexts[m_contexts.GetSize() / 3];
}

IVContextLoader* CUIContextStack::GetDefaultContextLoader() const {
    return m_contexts.IsEmpty() ? nullptr : m_contexts[0]->GetContextLoaderInitial();
}

bool CUIContextStack::HasChanged() const {
    return std::any_of(m_contexts.begin(), m_contexts.end(),
                       [](const ref_ptr<CVImageContext>& context) { return context->IsModified(); });
}

void CUIContextStack::NotifyRefreshImage(const CDImage* image, bool flag) {
    for (const ref_ptr<CVImageContext>& context : m_contexts)
        if (context->GetImage() == image) context->InvalidateSurface();
    // Copies may hold contexts of their own, which the loop above does not reach.
    for (CUIContextStack* copy : m_copies) copy->NotifyRefreshImage(image, flag);
}

void CUIContextStack::SetImageContexts(const RGR<CVImageContext>& contexts) {
    const ref_ptr<IVContextLoader> loader = IVContextLoader::GetDefault();
    CImageContextPool pool(loader.get());
    pool.AddContexts(contexts);
    RG<CDImageFrame> frames;
    m_descriptor.GetFrames(&frames);
    RGR<CVImageContext> rebuilt;
    // Follows the descriptor's frames, so a given context whose frame is not listed there is
    // dropped.
    for (const CDImageFrame& frame : frames) rebuilt.Add(pool.GetContext(frame.m_image, frame.m_frame).get());
    m_contexts = rebuilt;
    RecalculateImageOrder(m_descriptor.m_sortOrder);
}

void CUIContextStack::Invalidate() {
    RecalculateImageOrder(m_descriptor.m_sortOrder);
    // Each copy re-applies the order stored in its own descriptor.
    for (CUIContextStack* copy : m_copies) copy->Invalidate();
}

int CUIContextStack::FindClosestFrame(double position) const {
    // Without sort keys the position is taken as an index: 2.5 rounds to 3. It is clamped while
    // still a double, so that a huge value cannot overflow the conversion to int.
    if (!CanSort() || m_sortKeys.empty()) {
        const int count = m_contexts.GetSize();
        if (count == 0) return 0;
        const double rounded = std::floor(position + 0.5);
        return static_cast<int>(std::clamp(rounded, 0.0, static_cast<double>(count - 1)));
    }
    // The keys lie in ascending order; a descending stack shows them from the last.
    const int last = static_cast<int>(m_sortKeys.size()) - 1;
    // With five keys shown in descending order, key 1 is at index 3.
    const auto shown = [&](int key) { return m_descriptor.m_sortOrder.ascending ? key : last - key; };
    if (m_sortKeys.front().m_position > position) return shown(0);
    // Stops at the first key that is strictly nearer than its successor. For keys at 0, 5 and 10,
    // position 7 gives key 1 (distance 2 against 3); on a tie the walk goes on, so 2.5 also gives
    // key 1.
    for (std::size_t i = 0; i + 1 < m_sortKeys.size(); ++i)
        if (std::fabs(m_sortKeys[i].m_position - position) < std::fabs(m_sortKeys[i + 1].m_position - position))
            return shown(static_cast<int>(i));
    return shown(last);
}

// The present order stays until the next recalculation, which then falls back to the descriptor's
// order.
void CUIContextStack::BlockSorting() {
    m_descriptor.m_sortingBlocked = true;
    m_sortable = false;
}

bool CUIContextStack::IsSortable() const { return IsValidSortOrder(m_descriptor.m_sortOrder); }

bool CUIContextStack::IsValidSortOrder(const CSortOrder& order) const {
    RG<CDImageFrame> frames;
    m_descriptor.GetFrames(&frames);
    int withValue = 0;
    // Two frames with a valid value are enough to sort by, so counting stops there. A single frame
    // passes only for the two stage and view keys.
    for (const CDImageFrame& frame : frames)
        if (CSeriesSortInfo(frame.m_image, order.sortKey).IsValid() && ++withValue == 2) return true;
    return (order.sortKey == sortStageView || order.sortKey == sortViewStage) && frames.GetSize() == 1 &&
           withValue == 1;
}

bool CUIContextStack::SortImages(CSortOrder order) {
    // An order that is not study-wide leaves the placing of secondary captures as it is.
    if (!order.studyWide) order.secondaryCapturesAtEnd = m_descriptor.m_sortOrder.secondaryCapturesAtEnd;
    // A copy hands the request to its original, so that the whole family changes order together.
    if (!IsOriginal()) return GetOriginal()->SortImages(order);
    const CSortOrder& current = m_descriptor.m_sortOrder;
    if (order.sortKey == current.sortKey && order.ascending == current.ascending &&
        order.secondaryCapturesAtEnd == current.secondaryCapturesAtEnd)
        return true;
    RecalculateImageOrder(order);
    for (CUIContextStack* copy : m_copies) copy->RecalculateImageOrder(order);
    return true;
}

void CUIContextStack::SetRemovedFromStudy(bool removed) {
    if (!IsOriginal()) {
        GetOriginal()->SetRemovedFromStudy(removed);
        return;
    }
    // The flag is set on the whole family before any view is told, so a view that asks a sibling
    // gets the new state. Clearing the flag tells no view.
    m_removedFromStudy = removed;
    for (CUIContextStack* copy : m_copies) copy->m_removedFromStudy = removed;
    if (!removed) return;
    // A view may let go of its stack when told; the list is walked on a copy.
    const std::vector<CUIContextStack*> copies = m_copies;
    NotifyOwner();
    for (CUIContextStack* copy : copies) copy->NotifyOwner();
}

void CUIContextStack::RecalculateImageOrder(const CSortOrder& order) {
    m_descriptor.m_sortOrder = order;
    RG<CDImageFrame> frames;
    m_descriptor.GetFrames(&frames);
    // Key-image notes, blocked stacks and multi-frame images keep the descriptor's order.
    if (!CanSort()) {
        ChangeOrder(frames);
        return;
    }
    m_sortKeys.clear();
    m_sortKeys.reserve(static_cast<std::size_t>(frames.GetSize()));
    // A series stack lists image i of its series at position i.
    for (int i = 0; i < frames.GetSize(); ++i)
        if (m_descriptor.m_series)
            m_sortKeys.emplace_back(frames[i].m_image, order, i);
        else
            m_sortKeys.emplace_back(frames[i].m_image, order);
    // The keys stay ascending even for a descending stack, because FindClosestFrame searches them
    // that way; only the frame list is reversed. Multi-frame stacks have left above, so each key
    // stands for frame 0.
    SortByKey(&m_sortKeys);
    RG<CDImageFrame> ordered;
    if (order.ascending)
        for (const CImageSortKey& key : m_sortKeys) ordered.Add(CDImageFrame(key.m_image, 0));
    else
        for (auto key = m_sortKeys.rbegin(); key != m_sortKeys.rend(); ++key) ordered.Add(CDImageFrame(key->m_image, 0));
    ChangeOrder(ordered);
}

void CUIContextStack::ChangeOrder(const RG<CDImageFrame>& order) {
    const ref_ptr<IVContextLoader> loader = IVContextLoader::GetDefault();
    CImageContextPool pool(loader.get());
    pool.AddContexts(m_contexts);
    RGR<CVImageContext> contexts;
    for (const CDImageFrame& frame : order) contexts.Add(pool.GetContext(frame.m_image, frame.m_frame).get());
    // Compares the context pointers position by position. An unchanged list returns early, so
    // re-applying an order does not disturb the view.
    bool same = contexts.GetSize() == m_contexts.GetSize();
    for (int i = 0; same && i < contexts.GetSize(); ++i) same = contexts[i] == m_contexts[i];
    if (same) return;
    // The new list is in place before the view is told, since the view may read it at once.
    m_contexts = contexts;
    NotifyOwner();
}
