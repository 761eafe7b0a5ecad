// CUIReportArea: the base of a reading desktop's report area. It keeps the
// report windows it made and hears which study the user looks at: a
// viewport's new study, the active viewing context, and the viewing
// manager's study selection. CUIReportAreaWnd is the dockable bar that
// hosts one report window. The viewer module derives both.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/rg.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/viewing/viewingmsgs.h"

class CDStudy;
class CMsgNewStudy;
class CUIReportArea;
class CUIViewingMgr;
class CUIViewport;
class CVMsgActiveViewingContext;

class CUIReportAreaWnd : public CUIControlBar {
public:
    CUIReportAreaWnd(SECToolBarManager* manager, CUIReportArea* area);
    ~CUIReportAreaWnd() override;

    int AllowUndockIntoAnyFrameWnd() override { return 1; }
    // The derived window creates itself (through Create).
    virtual bool CreateWnd(CWnd* parent) = 0;
    virtual void PostCreate() {}

    int GetIndex() const { return m_nIndex; }
    void SetIndex(int index) { m_nIndex = index; }
    CUIReportArea* GetReportArea() const { return m_pArea; }

protected:
    // The bar titled by message 10347 in parent, a kit frame.
    int Create(const CRect& rect, CWnd* parent, unsigned long id);

private:
    int m_nIndex = -1;
    CUIReportArea* m_pArea;
};

class CUIReportArea : public TIObserver<CMsgNewStudy>,
                      public TIObserver<CVMsgActiveViewingContext>,
                      public TIObserver<CUIMsgSelectStudy> {
public:
    CUIReportArea();
    virtual ~CUIReportArea();
    CUIReportArea(const CUIReportArea&) = delete;
    CUIReportArea& operator=(const CUIReportArea&) = delete;

    void OnNotify(const CMsgNewStudy& message) override;
    void OnNotify(const CVMsgActiveViewingContext& message) override;
    void OnNotify(const CUIMsgSelectStudy& message) override { OnSelectStudy(message); }

    // The selections of this manager reach the area from now on (none: of no manager).
    void SetViewingMgr(CUIViewingMgr* manager);
    // A new window, created in parent, docking on every side; none when it fails.
    CUIReportAreaWnd* AddNewReportAreaWnd(SECToolBarManager* manager, CUIReportArea* area, CWnd* parent);
    int GetReportAreaWndCount() const { return m_windows.GetSize(); }
    CUIReportAreaWnd* GetReportAreaWnd(int index) const { return m_windows[index]; }

    virtual CUIReportAreaWnd* CreateReportAreaWnd(SECToolBarManager* manager, CUIReportArea* area) = 0;
    virtual void OnSelectStudy(const CUIMsgSelectStudy& message) = 0;
    virtual void OnNewStudy(CUIViewport* viewport, CDStudy* study, CDStudy* previous) = 0;
    virtual void OnActiveStudy(CDStudy* study) = 0;

private:
    RG<CUIReportAreaWnd*> m_windows; // the frames destroy them
    CUIViewingMgr* m_pViewingMgr = nullptr;
};
