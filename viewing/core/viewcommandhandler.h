// CViewCommandHandler: the viewer's command target and, through its
// ILVViewing part, the viewer service of the host (id 15). The commands of
// the viewer's menus reach its command map through the event dispatcher,
// which also asks it whether they are enabled. It follows permission
// changes for the whole module and keeps the user's prior-view setting.
#pragma once

#include "basecraft/messages.h"
#include "common/services/moduleprotocol.h"
#include "paneforge/framework/permissiondb.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "platform/ui/cmdtarget.h"

#include <functional>
#include <set>

class CUIDeskTop;
class CSpecialCommand;
class CVLayout;
class CUIQueueGrid;
class CViewListDlg;

class CViewCommandHandler : public CCmdTarget, public ILVViewing, public TIObserver<CMsgPermissionChanged> {
public:
    // The commands the handler enables or carries out.
    static constexpr UINT kCmdView = 15572, kCmdConfigure = 15103, kCmdCalibrate = 15560,
                          kCmdHangingProtocols = 15592, kCmdViewFromOrigin = 15587, kCmdContextLoader = 15594,
                          kCmdViewForced = 15586, kCmdViewInCurrent = 15574, kCmdAddToViewer = 15573,
                          kCmdDirectView = 15589, kCmdPatientFilter = 15608, kCmdNextItem = 30117, kCmdPreviousItem = 30118,
                          kCmdFirstSpecial = 30543, kCmdLastSpecial = 30642;

    // Made on the first call, from any thread; lives as long as the library.
    static CViewCommandHandler* Instance();
    ~CViewCommandHandler() override;
    CViewCommandHandler(const CViewCommandHandler&) = delete;
    CViewCommandHandler& operator=(const CViewCommandHandler&) = delete;

    // Itself for id 15, else null.
    IGUnknown* QueryInterface(EQueryInterface id) override;
    // The window of the active viewer desktop; without one, an empty viewer
    // is opened first (OpenEmptyViewer). Null when none can be shown.
    CWnd* GetWindow() override;
    // A new viewer desktop without studies, hung without a layout; null
    // when it cannot be shown.
    CUIDeskTop* OpenEmptyViewer();

    // The active worklist control's selection loaded into a new viewer
    // desktop and hung by the layout (null: the automated protocols); a
    // list of a query source only when forced. Timed on "FirstImageDisplay"
    // from the event "LVV_VIEW" on; false when nothing was shown.
    bool ViewSelection(CVLayout* layout, bool forced);
    // Whether the control's selection holds items of two patient objects.
    static bool SpansSeveralPatients(CUIQueueGrid* grid);

    // ---- the current viewer desktop (viewincurrent.cpp) ----
    // The control's selection replaces what the active viewer desktop shows,
    // or, when it holds only priors of the viewed patients, joins it.
    bool ViewInCurrentDesktop(CUIQueueGrid* grid);
    // The given selection of the list in place of what the active viewer
    // desktop shows.
    bool ViewSelectionInCurrentDesktop(const RGR<IRisBase>& selection, IRisList* list);
    // The selection joins the active viewer desktop's studies; only while
    // the desktop's worklist pane shows.
    void AddSelectionToViewer();
    // The worklist's selection record kept while studies are viewed, when
    // it holds worklist entries and patients alone; given back on leaving.
    void SaveWorklistSelection();
    void RestoreWorklistSelection();
    bool HasSavedWorklistSelection() const { return m_savedSelectionValid; }
    // The data of one Direct View origin, picked by the user, in a new
    // viewer desktop while no other shows and this workstation holds the
    // origin's lock.
    void ViewFromOrigin();
    // Who picks the origin: the origin dialog unless a test says otherwise;
    // false when the user picked none.
    using OriginChooser = std::function<bool(CWnd* parent, CString* aeTitle, CString* hostName)>;
    static void SetOriginChooser(OriginChooser chooser);
    // The worklist panes that hold a control; their patient filter follows 15608.
    void RegisterListPane(CViewListDlg* pane, bool present);
    const std::set<CViewListDlg*>& GetListPanes() const { return m_listPanes; }

    // "PriorView" of the viewer's user key, read at the first call and kept.
    bool IsPriorViewEnabled() override;

    // ---- the viewing service (viewservice.cpp) ----
    bool View(const RGR<IRisBase>& selection, std::vector<std::unique_ptr<CDPatient>>* patients,
              std::vector<std::unique_ptr<CAutoWriteLock>>* locks) override;
    bool ViewInDesktop(const RGR<IRisBase>& selection) override;
    bool SelectImage(const CDImage* image, int frame) override;
    // The viewport's picture as a new series of its study (the next series
    // number), added through AddPatient when the viewing area agrees.
    bool AddSecondaryCapture(CUIViewport* viewport) override;
    // Automation clients hear StudyChanged for each new (0) or replacing
    // (2) object, after the merge whether it worked or not.
    bool AddPatient(std::unique_ptr<CDPatient> patient) override;
    // The same into the studies of the given desktop.
    bool AddPatientTo(CUIDeskTop* desktop, std::unique_ptr<CDPatient> patient);
    void GetViewedItems(std::vector<std::unique_ptr<IViewedItem>>* items) override;
    CDPatient* FindPatient(const CGUID& studyUID) override;
    // A Direct View import of the active desktop runs, or the database
    // event client reads or hands over new images.
    bool IsBusy() override;

    // The viewer's configuration sheet, modal, for the user level (1 for
    // administrators); after OK the user learns that some settings wait
    // for the next start.
    void ConfigureViewer(int userLevel);

    // Every monitor calibrated in turn; stored only when all were.
    static bool CalibrateMonitors(CWnd* parent);
    // Whether the active viewer desktop may go: not while a compose job is
    // open on it; with a save mode, what changed in its studies is saved
    // first (the Save Data question) and a running import may hold it.
    bool MayLeave(bool automation, int saveMode);
    // How an automation client asks the viewed studies to be left while it
    // closes the viewer; null outside such a close. Not owned.
    void SetLeaveOptions(const CSpecialCommand* command) { m_leaveOptions = command; }
    const CSpecialCommand* GetLeaveOptions() const { return m_leaveOptions; }
    // After a viewer desktop went: the performance totals are written and
    // the observers learn that no study is selected.
    void OnDeskTopLeft();

    // Reason 0 withdraws every permission; any other reads them again.
    void OnNotify(const CMsgPermissionChanged& message) override;

    DECLARE_MESSAGE_MAP()

protected:
    void OnView();
    void OnViewForced();
    void OnContextLoader();
    void OnViewInCurrent();
    void OnAddToViewer();
    void OnDirectView();
    void OnViewFromOrigin() { ViewFromOrigin(); }
    void OnTogglePatientFilter();
    void OnUpdateAlways(CCmdUI* ui);
    void OnHangingProtocols();
    void OnCalibrate();
    void OnConfigure();
    void OnNextItem() { StepToItem(true); }
    void OnPreviousItem() { StepToItem(false); }
    // Moves to the next or previous worklist item, timed on "NextPreviousButton";
    // a failed move is said (15078 / 15079).
    void StepToItem(bool next);
    // One of the user's special commands on the viewed studies.
    void RunSpecialCommand(UINT id);
    void OnUpdateView(CCmdUI* ui);
    void OnUpdateConfigure(CCmdUI* ui);
    void OnUpdateCalibrate(CCmdUI* ui);
    void OnUpdateHangingProtocols(CCmdUI* ui);

private:
    CViewCommandHandler();

    int m_priorView = -1;
    std::set<CViewListDlg*> m_listPanes;
    CRRisSelection m_savedSelection;
    bool m_savedSelectionValid = false;
    const CSpecialCommand* m_leaveOptions = nullptr;
};
