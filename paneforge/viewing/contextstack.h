// CUIContextStack: the ordered image contexts that one view pages through
// (a series, a key-image note's frames or one multi-frame image). A stack
// already checked out is never shared: a second view gets a copy with its
// own contexts. Copies follow their original's order.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "paneforge/viewing/stackdescriptor.h"

#include <vector>

class CDStudy;
class CImageContextPool;
class CVImageContext;
class IStackView;
class IVContextLoader;

// A series' content changed; kind 2 (images moved into or out of series)
// makes the stacks tell their views.
inline constexpr int kSeriesImagesChanged = 2;
class CUIMsgSeriesChanged final : public TMsgSync<CUIMsgSeriesChanged> {
public:
    explicit CUIMsgSeriesChanged(int kind) : m_kind(kind) {}
    int m_kind;
};

class CUIContextStack : public CRefObject, public TIObserver<CUIMsgSeriesChanged> {
public:
    CUIContextStack(const CUIStackDescriptor& descriptor, CImageContextPool* pool);
    ~CUIContextStack() override;
    CUIContextStack& operator=(const CUIContextStack&) = delete;

    CGUID GetUID() const { return m_descriptor.GetUID(); }
    CGUID GetSeriesUID() const { return m_descriptor.GetSeriesUID(); }
    // The series' study, else the study of the first context's image.
    CDStudy* GetStudy() const;
    const CUIStackDescriptor& GetStackDescriptor() const { return m_descriptor; }
    CDImage* GetImage() const { return m_descriptor.m_image; }
    bool IsMultiFrame() const { return m_descriptor.IsMultiFrame(); }

    bool IsOriginal() const { return !m_original; }
    CUIContextStack* GetOriginal() { return m_original ? m_original.get() : this; }
    const CUIContextStack* GetOriginal() const { return m_original ? m_original.get() : this; }
    bool IsSibling(const ref_ptr<CUIContextStack>& other) const;

    // shareContexts: always a new copy sharing the contexts; otherwise the
    // stack itself unless it is checked out, then a copy with copied contexts.
    ref_ptr<CUIContextStack> Checkout(IStackView* view, bool shareContexts);
    void Checkin(IStackView* view);
    bool IsCheckedOut() const { return m_checkedOut; }
    IStackView* GetOwner() const { return m_owner; }
    void NotifyOwner();
    void OnNotify(const CUIMsgSeriesChanged& message) override;

    const RGR<CVImageContext>& GetImageContexts() const { return m_contexts; }
    auto begin() const { return m_contexts.begin(); }
    auto end() const { return m_contexts.end(); }
    int GetCount() const { return m_contexts.GetSize(); }
    CVImageContext* GetImageContext(const CDImage* image, int frame) const;
    int IndexOf(const CDImage* image, int frame) const;
    bool HasFrame(const CDImage* image, int frame) const { return IndexOf(image, frame) != -1; }
    CVImageContext* GetRepresentativeImageContext() const;
    // Null for an empty stack.
    IVContextLoader* GetDefaultContextLoader() const;
    bool HasChanged() const;
    void NotifyRefreshImage(const CDImage* image, bool flag);
    // Rebuilt from the descriptor, keeping the given contexts where they fit.
    void SetImageContexts(const RGR<CVImageContext>& contexts);
    // Re-applies the current order here and in every copy.
    void Invalidate();
    int FindClosestFrame(double position) const;

    const CSortOrder& GetSortOrder() const { return m_descriptor.m_sortOrder; }
    void SetSortOrder(const CSortOrder& order) { m_descriptor.m_sortOrder = order; }
    void SetOrderIsSetByUser() { m_descriptor.m_sortOrder.setByUser = true; }
    void BlockSorting();
    bool IsSortable() const;
    bool IsValidSortOrder(const CSortOrder& order) const;
    bool SortImages(CSortOrder order);

    void SetRemovedFromStudy(bool removed);
    bool IsRemovedFromStudy() const { return m_removedFromStudy; }

private:
    CUIContextStack(const CUIContextStack& source, bool copyContexts);
    void SetOriginal(CUIContextStack* original);
    void RecalculateImageOrder(const CSortOrder& order);
    void ChangeOrder(const RG<CDImageFrame>& order);
    bool CanSort() const { return m_sortable && !m_descriptor.IsMultiFrame(); }

    CUIStackDescriptor m_descriptor;
    RGR<CVImageContext> m_contexts;
    std::vector<CImageSortKey> m_sortKeys; // ascending
    IStackView* m_owner = nullptr;
    std::vector<CUIContextStack*> m_copies;
    ref_ptr<CUIContextStack> m_original;
    bool m_checkedOut = false;
    bool m_sortable;
    bool m_removedFromStudy = false;
};
