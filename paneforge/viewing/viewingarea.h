// CUIViewingArea: the reading screen of one desktop, between the desktop
// and one viewing sub-area per monitor group. It keeps the studies on
// screen, owns the desktop's viewing manager and the command processor of
// the view commands, and lets a module veto or follow its main steps
// through callbacks. A module derives its own area and supplies the
// windows, series areas and viewports through the factories.
#pragma once

#include "basecraft/bitmask.h"
#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "layoutrules/layout.h"
#include "paneforge/viewing/areabase.h"
#include "paneforge/viewing/stackview.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewingmsgs.h"
#include "pixelvane/orient.h"
#include "platform/ui/cmdtarget.h"

#include <memory>

class CDImage;
class CDKeyNote;
class CDWindowLevel;
class CDStudy;
class CGKey;
class CGUID;
class CUIDeskTop;
class CUIHPMgr;
class CUIContextStack;
class CUISeriesArea;
class CUIViewCmdBase;
class CUIViewCmdProcessor;
class CUIViewingSubArea;
class CUIViewport;
class CVCineContext;
class CVCineLink;
class CVLayout;
class IStackView;

class CUIViewingArea : public CCmdTarget,
                       public CUIAreaBase,
                       public TIObserver<CGMsgIdle>,
                       public TIObserver<CUIMsgSelectStudy>,
                       public TIObserver<CUIMsgSelectImage>,
                       public TSubject<CUIMsgEnablePreviousNext>,
                       public TSubject<CUIMsgHangingProtocolApplied> {
public:
    // What a module may veto (false) or follow.
    class ICallback {
    public:
        virtual bool OnSelectImage(CDImage* image, int frame) = 0;
        virtual bool OnPageUpDownSeries(bool up) = 0;
        virtual bool OnApplyHangingProtocol(const CVLayout* layout) = 0;
        virtual bool OnChangeLayout(CSize size, bool whole, int index) = 0;
        virtual bool OnLoadStudies(const RG<CDStudy*>* studies) = 0;
        virtual bool OnSelectFrame(const CUIViewport* viewport, const CDImage* image, int frame) = 0;
        virtual void OnSelectedFrame(const CUIViewport* viewport, const CDImage* image, int frame) = 0;
        virtual bool OnChangeCineMode(const CUIViewport* viewport, EVCineType type, EVCineDir direction) = 0;
        virtual bool OnCreateSecondaryCapture(const CUIViewport* viewport) = 0;
        virtual bool OnToggleShowKeyImages(bool show) = 0;
        virtual ~ICallback() = default;
    };
    // Every veto says yes, every notice does nothing.
    class CCallback : public ICallback {
    public:
        bool OnSelectImage(CDImage*, int) override { return true; }
        bool OnPageUpDownSeries(bool) override { return true; }
        bool OnApplyHangingProtocol(const CVLayout*) override { return true; }
        bool OnChangeLayout(CSize, bool, int) override { return true; }
        bool OnLoadStudies(const RG<CDStudy*>*) override { return true; }
        bool OnSelectFrame(const CUIViewport*, const CDImage*, int) override { return true; }
        void OnSelectedFrame(const CUIViewport*, const CDImage*, int) override {}
        bool OnChangeCineMode(const CUIViewport*, EVCineType, EVCineDir) override { return true; }
        bool OnCreateSecondaryCapture(const CUIViewport*) override { return true; }
        bool OnToggleShowKeyImages(bool) override { return true; }
    };

    CUIViewingArea();
    ~CUIViewingArea() override;

    using TSubject<CUIMsgEnablePreviousNext>::AttachObserver;
    using TSubject<CUIMsgEnablePreviousNext>::DetachObserver;
    using TSubject<CUIMsgHangingProtocolApplied>::AttachObserver;
    using TSubject<CUIMsgHangingProtocolApplied>::DetachObserver;

    // Attaches the area to the desktop, reads its settings and makes one
    // sub-area per monitor group that the parent windows lie on, with one
    // window per parent; false when a window cannot be made.
    virtual bool Create(CUIDeskTop* desktop, const RG<CWnd*>& parents);
    virtual std::unique_ptr<CUIViewingAreaWnd> CreateViewingAreaWnd(CWnd* parent, CUIViewingArea* area) = 0;
    // An empty name asks for a normal series area.
    virtual std::unique_ptr<CUISeriesArea> CreateSeriesArea(CString name) = 0;
    virtual std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea* area, int position) = 0;
    virtual bool CanMarkImage(const CDImage* image, bool flag) const {
        (void)image, (void)flag;
        return false;
    }
    virtual void SetScope(EScope scope, EScope maximum);

    // ---- area node ----
    EScope GetScope() override;
    const CUIViewingMgr* GetViewingMgr() const override;
    CUIViewingMgr* GetViewingMgr() override;

    // ---- structure ----
    CUIDeskTop* GetDeskTop() const { return m_desktop; }
    int GetViewingSubAreaCount() const { return GetAreaChildCount(); }
    CUIViewingSubArea* GetViewingSubArea(int index) const;
    CUIViewingSubArea* GetActiveViewingSubArea() const;
    CUIViewingSubArea* GetHPViewingSubArea() const;
    int GetHangingIndex() const { return m_hangingIndex; }
    CUISeriesArea* GetActiveSeriesArea() const;
    CUIViewingAreaWnd* GetViewingAreaWndAt(CPoint point, CUIViewingSubArea** out) const;
    CUIViewingAreaWnd* GetViewingAreaWndForChild(CWnd* wnd) const;
    void GetAllSeriesAreas(RG<CUISeriesArea*>* areas) const;
    void GetAllStackViews(RG<IStackView*>* views) const;
    CGKey& GetKeyUser() const;
    int GetButtonLayout() const { return m_buttonLayout; }
    void GetMaskButton(CBitMaskT<unsigned long>* mask) const { *mask = m_buttonMask; }
    int GetDisplaySeriesLevel() const { return m_displaySeriesLevel; }

    // ---- commands ----
    CUIViewCmdProcessor* GetViewCmdProcessor();
    const CUIViewCmdProcessor* GetViewCmdProcessor() const;
    bool StoreCommand(std::unique_ptr<CUIViewCmdBase> command);

    // ---- studies ----
    bool SetStudyList(const RG<CDStudy*>& studies);
    bool GetStudyList(RG<CDStudy*>* studies) const;
    void NotifyAddStudy(CDStudy* study);
    const CDImage* FindImage(const CGUID& uid) const;
    CString GetCurrentReport() const;
    void RefreshViewports(CDImage* image);
    void UpdateButtons(const RG<CDStudy*>& studies);
    void ShowUpDownButtons(bool show);

    // ---- window/level presets and cines ----
    // Only while the area is active; the presets' observers are told.
    void AddWindowLevel(const CDWindowLevel& level, const CString& modality, const CString& bodyPart);
    void DeleteWindowLevel(const CDWindowLevel& level, const CString& modality, const CString& bodyPart);
    // Fewer cines run than "CinesMaximumActive" (1 to 16, default 4, read once).
    bool IsNewCineAllowed();
    // Clears the list, then the cine of every cine viewport, area by area.
    bool GetCines(RG<CVCineContext*>* cines);
    void PauseAllCines();
    // The one cine link the area may hold; a new one replaces (and deletes) the old.
    CVCineLink* GetCineLink() const { return m_cineLink.get(); }
    void SetCineLink(std::unique_ptr<CVCineLink> link);
    void RemoveCineLink();
    // Forwarded to the link, when there is one.
    void SetCineLinkMaster(CUIViewport* viewport);
    void UpdateCineSliders();

    // ---- hanging protocols (viewingareahang.cpp) ----
    // The module's protocol manager; none in the base.
    virtual CUIHPMgr* GetHPMgr() { return nullptr; }
    // Rebuilds the hanging sub-area from the layout and fills it with the
    // studies' stacks; image (may be null) ends up shown and active. False
    // only when a callback refused.
    bool ApplyHangingProtocol(CVLayout* layout, CDImage* image);
    // The automated protocols of the studies on screen, kept until studies
    // are added; one layout "generated by default" when none suits.
    const RGR<CVLayout>& GetAutomatedHangingProtocols();
    // The layout menu: a position in the default (19885 on) or automated
    // (19785 on) list; ids outside the list do nothing.
    void OnHangingProtocolDefault(UINT id);
    void OnHangingProtocolAutomated(UINT id);
    void RehangAfterKeyImagesModeChange(const CDStudy* study);

    // ---- layout changes (viewingarealayout.cpp) ----
    // The layout menu: the active sub-area's layout, copied and named with a
    // "*", rearranged to size areas (whole) or with area index split into
    // size viewports, then hung again; false when refused or impossible.
    bool ChangeLayout(CSize size, bool whole, int index);
    // Rebuilds and rehangs the sub-area under the screen point.
    void UpdateLayout(CPoint point);
    // Replaces series area index of the sub-area by one the factory makes
    // for the name (an empty name: a normal one), showing the same stack.
    bool ApplyPluginSeriesArea(CUIViewingSubArea* subArea, int index, CString name);
    // The active series area becomes the plug-in, else a normal area.
    void SelectPlugin(CString name);

    // ---- key images (viewingareakeys.cpp) ----
    // Marks or unmarks the frame in the study's active note (a titled note
    // is never changed: the mark goes into a new untitled one); true when
    // a mark was added or removed.
    virtual bool ToggleKeyFrame(CDImage* image, int frame);
    bool SelectActiveKeyNote(const CDStudy* study, CDKeyNote* note);

    // ---- paging between stacks (viewingareapaging.cpp) ----
    // The stack after (before, when up) the given one in the order of
    // stacks, compared by their originals; null at the end (unless wrapping
    // is asked and allowed) or with fewer than two stacks.
    ref_ptr<CUIContextStack> GetAdjacentStack(bool up, ref_ptr<CUIContextStack> stack, bool wrap);
    // Pages the active series area and, by scope (All while Shift is held),
    // the others.
    bool PageUpDown(bool up, EScroll step);
    // Moves the series area to the adjacent stack, from its start.
    bool PageUpDownSeries(bool up, CUISeriesArea* area);
    // Moves every series area of the active sub-area by one page of stacks.
    bool PageUpDownViewingArea(bool up);
    // The keyboard's and mouse wheel's paging (virtual so that a desktop's
    // test can see what reaches it).
    virtual void Scroll(EScroll step, bool up);
    // The paging settings are read once per process; tests read them anew.
    static void ResetPagingSettingsForTesting();

    // ---- callbacks ----
    void RegisterCallback(ICallback* callback) { m_callbacks.Add(callback); }
    void UnregisterCallback(ICallback* callback);
    bool OnLoadStudies(const RG<CDStudy*>* studies);
    bool OnPageUpDownSeries(bool up);
    bool OnSelectFrame(const CUIViewport* viewport, const CDImage* image, int frame);
    void OnSelectedFrame(const CUIViewport* viewport, const CDImage* image, int frame);
    bool OnChangeCineMode(const CUIViewport* viewport, EVCineType type, EVCineDir direction);
    bool OnCreateSecondaryCapture(const CUIViewport* viewport);
    bool OnToggleShowKeyImages(bool show);

    void OnNotify(const CUIMsgSelectStudy& message) override;
    void OnNotify(const CUIMsgSelectImage& message) override;
    void OnNotify(const CGMsgIdle& message) override;

protected:
    DECLARE_MESSAGE_MAP()

    void OnActivate(bool active) override { (void)active; }
    void SendActivationNotification() override {}
    void ConnectIdleObserver(bool connect);

private:
    void ClearStudy();
    void SelectImage(const CDImage* image, int frame);
    void DestroySubAreas();
    bool PageUpDown(bool up, CUISeriesArea* area, EScroll step);
    bool OnApplyHangingProtocol(const CVLayout* layout);

    CUIDeskTop* m_desktop = nullptr;
    RG<CDStudy*> m_studies;
    std::unique_ptr<CUIViewingMgr> m_viewingMgr;
    mutable std::unique_ptr<CUIViewCmdProcessor> m_processor;
    int m_displaySeriesLevel = 2;
    int m_buttonLayout = 0;
    CBitMaskT<unsigned long> m_buttonMask;
    int m_hangingIndex = 0;
    bool m_idleConnected = false;
    bool m_attached = false;
    RG<ICallback*> m_callbacks;
    RGR<CVLayout> m_automatedLayouts;
    std::unique_ptr<CVCineLink> m_cineLink;
};
