// CUISeriesArea: the node of the area tree between a viewing sub-area and
// its viewports: a grid of viewports that together page through one
// context stack (usually a series), which the area holds checked out in its
// own name. It fills its viewports with consecutive frames from a first
// position and pages by image, row, page or to the ends; pinned and cine
// viewports keep what they show. The viewer derives its own areas from it.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "paneforge/viewing/areabase.h"
#include "paneforge/viewing/stackview.h"
#include "platform/cstring.h"
#include "platform/geometry.h"

#include <memory>
#include <vector>

class CDImage;
class CDSeries;
class CDStudy;
class CUIContextStack;
class CUISeriesAreaWnd;
class CUIViewContextCmdBase;
class CUIViewingAreaWnd;
class CWnd;
class CUIViewingSubArea;
class CVImageContext;

class CUISeriesArea : public CUIAreaBase, public IStackView {
public:
    CUISeriesArea();
    // Clears every viewport and checks the stack in.
    ~CUISeriesArea() override;

    // Makes a series-area window in every enabled viewing-area window that
    // the area's rectangle (virtual-rectangle coordinates of the sub-area;
    // empty: the union of the viewports) covers, then one viewport per
    // rectangle through the viewing area's factory inside the window on its
    // monitor; false when a window or viewport cannot be made.
    virtual bool Create(const CRect& rect, const RG<CRect>& viewportRects);
    // An empty UID; a derived area names what it shows.
    virtual CGUID GetInstanceUID() const { return CGUID(); }
    // Empties the viewports that are not pinned (all of them with `all`)
    // and gives the stack back; true.
    virtual bool ClearArea(bool all);
    // Shows the area's stack from that position on.
    virtual void FillViewports(int first);
    virtual bool PageUp(EScroll step);
    virtual bool PageDown(EScroll step);
    // Shows another stack from that position on (areas without a viewport
    // that takes frames are left alone).
    virtual void DisplayStack(ref_ptr<CUIContextStack> stack, int first);
    // Clears the area, then destroys its windows with their viewport
    // windows (the viewport objects stay).
    virtual void DestroyWindows();
    virtual void GetAllStackViews(RG<IStackView*>* views) const;
    // A paused cine over the area's stack in the viewport, from the frame it
    // shows (a viewport that plays one is paused); false when the stack has
    // fewer than two frames or the viewing area allows no more cines.
    bool StartCine(CUIViewport* viewport);
    // Ends the viewport's cine; an area that gave its stack to the cine shows
    // it again at the frame the cine showed. False without a cine.
    bool StopCine(CUIViewport* viewport);

    // ---- the stack view ----
    void OnStackChanged() override;
    void Navigate(bool forward, EScroll step) override;
    bool CanSelectFrame(const CDImage* image, int frame) override;
    void SelectFrame(const CDImage* image, int frame) override;
    CUIContextStack* GetContextStack() override;
    IStackView* GetStackView() const { return const_cast<CUISeriesArea*>(this); }

    // ---- what it shows ----
    int GetIndexFirst() const { return m_first; }
    // Frames of the stack, 0 without one.
    int GetContextCount() const;
    // The series of the stack's first image, and its study; null without.
    CDSeries* GetSeries() const;
    CDStudy* GetStudy() const;

    // ---- structure ----
    void SetViewingSubArea(CUIViewingSubArea* subArea) { m_subArea = subArea; }
    CUIViewingSubArea* GetViewingSubArea() const { return m_subArea; }
    // Takes ownership; the viewport's series area becomes this one.
    void AddViewport(CUIViewport* viewport);
    int GetViewportCount() const { return GetAreaChildCount(); }
    CUIViewport* GetViewportAt(int index) const;
    // Viewports that page: empty or showing an image (not pinned, no cine).
    int GetNormalViewportCount() const;
    // The first viewport showing a frame of the image, else the active one,
    // else the first one.
    CUIViewport* FindViewportForMultiFrame(const CDImage* image) const;
    int GetSeriesAreaWndCount() const { return static_cast<int>(m_windows.size()); }
    CUISeriesAreaWnd* GetSeriesAreaWnd(int index) const { return m_windows[static_cast<std::size_t>(index)].get(); }
    // The title the area's windows show for its stack: the expanded title
    // format and the frame and image counts; empty without a patient.
    CString MakeSeriesTitle() const;

protected:
    void OnActivate(bool active) override;
    void SendActivationNotification() override {}
    // Checks the current stack in and the new one out (which may give a
    // copy); the first position starts again at 0.
    void SetContextStack(ref_ptr<CUIContextStack> stack);
    // A derived area may give its windows a class of its own; null when the
    // window cannot be made.
    virtual std::unique_ptr<CUISeriesAreaWnd> NewSeriesAreaWnd(const CRect& rect, CWnd* parent, CUISeriesArea* area);
    virtual bool CreateSeriesAreaWnds(const CRect& rect, RG<CUIViewingAreaWnd*>* windows);
    bool CreateSeriesAreaWnd(const CRect& rect, CWnd* parent);
    bool CreateViewports(const RG<CRect>& viewportRects);
    // Runs the command on every frame of the stack, shown or not, as one
    // macro that is not kept for undo (a failing clone takes back those
    // that ran); false without a command, a stack or a viewing manager.
    bool ProcessSeriesAreaCommand(std::unique_ptr<CUIViewContextCmdBase> command);

private:
    bool FillViewportsImpl(ref_ptr<CUIContextStack> stack, int first);
    // The stack position of the context at or after `from`; -1 when absent.
    int GetIndex(const CVImageContext* context, int from) const;
    int GetRealFirstIndex() const;
    int GetRealLastIndex() const;
    int GetActiveRowIndex(int* frame, bool up) const;
    bool Page(bool up, EScroll step);
    bool CreateViewportsOneWindow(const RG<CRect>& rects, CWnd* parent);
    void UpdateTitles();

    CUIViewingSubArea* m_subArea = nullptr;
    ref_ptr<CUIContextStack> m_stack;
    int m_first = 0;
    std::vector<std::unique_ptr<CUISeriesAreaWnd>> m_windows;
};
