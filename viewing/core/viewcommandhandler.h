// CViewCommandHandler: the viewer's command target and, through its
// ILVViewing part, the viewer service of the host (id 15). The commands of
// the viewer's menus reach its command map through the event dispatcher,
// which also asks it whether they are enabled. It follows permission
// changes for the whole module and keeps the user's prior-view setting.
#pragma once

#include "basecraft/messages.h"
#include "common/services/moduleprotocol.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/ui/cmdtarget.h"

class CVLayout;
class CUIQueueGrid;

class CViewCommandHandler : public CCmdTarget, public ILVViewing, public TIObserver<CMsgPermissionChanged> {
public:
    // The commands the handler enables or carries out.
    static constexpr UINT kCmdView = 15572, kCmdConfigure = 15103, kCmdCalibrate = 15560,
                          kCmdHangingProtocols = 15592, kCmdViewFromOrigin = 15587, kCmdContextLoader = 15594,
                          kCmdViewForced = 15586, kCmdNextItem = 30117, kCmdPreviousItem = 30118,
                          kCmdFirstSpecial = 30543, kCmdLastSpecial = 30642;

    // Made on the first call, from any thread; lives as long as the library.
    static CViewCommandHandler* Instance();
    ~CViewCommandHandler() override;
    CViewCommandHandler(const CViewCommandHandler&) = delete;
    CViewCommandHandler& operator=(const CViewCommandHandler&) = delete;

    // Itself for id 15, else null.
    IGUnknown* QueryInterface(EQueryInterface id) override;
    // The window of the active viewer desktop, or null without one.
    CWnd* GetWindow() override;

    // The active worklist control's selection loaded into a new viewer
    // desktop and hung by the layout (null: the automated protocols); a
    // list of a query source only when forced. Timed on "FirstImageDisplay"
    // from the event "LVV_VIEW" on; false when nothing was shown.
    bool ViewSelection(CVLayout* layout, bool forced);
    // Whether the control's selection holds items of two patient objects.
    static bool SpansSeveralPatients(CUIQueueGrid* grid);

    // "PriorView" of the viewer's user key, read at the first call and kept.
    bool IsPriorViewEnabled() override;

    // ---- the viewing service (viewservice.cpp) ----
    bool View(const RGR<IRisBase>& selection, std::vector<std::unique_ptr<CDPatient>>* patients,
              std::vector<std::unique_ptr<CAutoWriteLock>>* locks) override;
    bool SelectImage(const CDImage* image, int frame) override;
    void GetViewedItems(std::vector<std::unique_ptr<IViewedItem>>* items) override;
    CDPatient* FindPatient(const CGUID& studyUID) override;
    bool IsBusy() override;

    // Whether the active viewer desktop may go: not while a compose job is
    // open on it; with a save mode, what changed in its studies is saved
    // first (the Save Data question) and a running import may hold it.
    bool MayLeave(bool automation, int saveMode);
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
    void OnHangingProtocols();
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
};
