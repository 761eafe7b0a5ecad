// CUISeriesArea: the node of the area tree between a viewing sub-area and
// its viewports. This base keeps the viewports as its children and lays
// them out in the sub-area's windows; the series area that pages through
// stacks, shows titles and starts cines derives from it.
#pragma once

#include "basecraft/rg.h"
#include "paneforge/viewing/areabase.h"
#include "platform/geometry.h"

class CUIViewingSubArea;
class IStackView;

class CUISeriesArea : public CUIAreaBase {
public:
    CUISeriesArea() = default;
    ~CUISeriesArea() override;

    // Makes one viewport per rectangle (virtual-rectangle coordinates of the
    // sub-area) through the viewing area's factory, each a child of the
    // sub-area window whose monitor holds it; false when one cannot be made.
    virtual bool Create(const CRect& rect, const RG<CRect>& viewportRects);
    // Destroys the viewport windows (the viewport objects stay).
    virtual void DestroyWindows();
    // Empties every viewport; true.
    virtual bool ClearArea(bool force);
    // Refills the viewports from the stack position given; nothing here.
    virtual void FillViewports(int first) { (void)first; }
    // The view that shows this area's stack; none here.
    virtual IStackView* GetStackView() const { return nullptr; }
    virtual void GetAllStackViews(RG<IStackView*>* views) const;

    void SetViewingSubArea(CUIViewingSubArea* subArea) { m_subArea = subArea; }
    CUIViewingSubArea* GetViewingSubArea() const { return m_subArea; }
    // Takes ownership; the viewport's series area becomes this one.
    void AddViewport(CUIViewport* viewport);
    int GetViewportCount() const { return GetAreaChildCount(); }
    CUIViewport* GetViewportAt(int index) const;

protected:
    void SendActivationNotification() override {}

private:
    CUIViewingSubArea* m_subArea = nullptr;
};
