// CVCineLink: the cines of two or more viewports played together. One
// viewport is the master; the others follow it to the frame whose position
// (under the link's sort method) is closest to the master's, each shifted
// by its own offset, and the master plays only the positions all stacks
// cover. The viewing area owns the link; the message types announce links.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "paneforge/viewing/sortorder.h"

class CUIContextStack;
class CUIDeskTop;
class CUIViewingArea;
class CUIViewport;
class CVCineContext;
class CVImageContext;
class CVMsgActiveViewingContext;
class CVMsgCineContext;
struct CVMsgImageShown;

class CVCineLink : public TIObserver<CVMsgCineContext>,
                   public TIObserver<CVMsgImageShown>,
                   public TIObserver<CVMsgActiveViewingContext> {
public:
    // Pauses every viewport's cine (starting it where there is none) and
    // sorts its stack by the method; no master yet.
    CVCineLink(const RG<CUIViewport*>& viewports, ESortSeries method, double sliceTolerance, bool biplaneMode);
    virtual ~CVCineLink();
    CVCineLink(const CVCineLink&) = delete;
    CVCineLink& operator=(const CVCineLink&) = delete;

    // The viewports of the desktop that can be linked by the method: the
    // selected ones, else the only two there are.
    static bool FindLinkableViewports(RG<CUIViewport*>* out, CUIDeskTop* desktop, ESortSeries method);
    // The stack holds two images or more and (for a method other than the
    // index) every image has a position, fewer than half of them the first one's.
    static bool IsValidLinkMethod(CUIViewport* viewport, ESortSeries method);
    // The position of a frame under the method: a multi-frame image's frame
    // number, else the image's sort value (CSeriesSortInfo).
    static double GetPosition(const CVImageContext* context, ESortSeries method);
    // A viewport that goes away leaves every link that holds it.
    static void OnViewportDestroyed(const CUIViewport* viewport);

    // A linked viewport becomes the master and takes over the old master's
    // cine state; false for a viewport that is not linked.
    bool SetMaster(CUIViewport* viewport);
    CVCineContext* GetMaster() const;
    CUIViewport* GetMasterViewport() const { return m_master; }
    bool IsMaster(const CUIViewport* viewport) const { return viewport && viewport == m_master; }
    int GetMasterViewportIndex() const;
    // True without a master cine.
    bool IsMasterPaused() const;
    bool IsLinkPresent() const { return m_master && m_viewports.GetSize() >= 2; }
    bool IsLinked(const CUIViewport* viewport) const { return IndexOf(viewport) >= 0; }
    ESortSeries GetCineLinkMethod() const { return static_cast<ESortSeries>(m_sortOrder.sortKey); }
    bool IsBiplaneMode() const { return m_biplaneMode; }
    double GetSliceTolerance() const { return m_sliceTolerance; }
    int GetViewportCount() const { return m_viewports.GetSize(); }
    CUIViewport* GetViewport(int index) const { return m_viewports[index]; }
    double GetOffset(int index) const { return m_offsets[index]; }
    // The positions, less each viewport's offset, that every stack covers.
    void GetLinkRange(double* low, double* high) const;

    // The master plays the common range; the followers take its speed and direction.
    void UpdateCineState();
    // Every follower shows the frame closest to the master's position.
    void UpdateSlaveCinePosition();
    // The linked viewports show their sliders exactly while the master is paused.
    void UpdateCineSliders();
    // The first linked viewport whose stack shares the stack's original, or -1.
    int FindSibling(ref_ptr<CUIContextStack> stack) const;

    void OnNotify(const CVMsgCineContext& message) override;
    void OnNotify(const CVMsgImageShown& message) override;
    void OnNotify(const CVMsgActiveViewingContext& message) override;

private:
    int IndexOf(const CUIViewport* viewport) const;
    // The frame of viewport i's stack closest to offset(i) + position.
    int PositionToIndex(int index, double position) const;
    void Forget(const CUIViewport* viewport);
    static bool IsBiplanePair(const RG<CUIViewport*>& viewports);

    int m_lastMasterFrame = -1;
    RG<CUIViewport*> m_viewports;
    RG<double> m_offsets;
    CUIViewingArea* m_area = nullptr;
    CUIViewport* m_master = nullptr;
    CSortOrder m_sortOrder;
    double m_sliceTolerance;
    bool m_biplaneMode;
    bool m_observingShown = false;
};

// A link was started (or ended).
class CVMsgCineLink : public TMsg<CVMsgCineLink> {
public:
    CVMsgCineLink(CVCineLink* link, bool started) : m_link(link), m_started(started) {}
    CVCineLink* GetCineLink() const { return m_link; }
    bool IsCineLinkStarted() const { return m_started; }

private:
    CVCineLink* m_link; // not owned
    bool m_started;
};

// A linked viewport shows a new image; sent by the modules.
class CVMsgLinkNewImage : public TMsg<CVMsgLinkNewImage> {};

// The base of a module's watcher of the active viewport while a link exists.
class CVCineLinkObserver : public TIObserver<CVMsgActiveViewingContext> {
protected:
    ~CVCineLinkObserver() = default;
};
