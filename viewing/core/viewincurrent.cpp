// The commands of CViewCommandHandler that work on the viewer desktop that
// is open already: the worklist's selection viewed in it (15574, a
// double-click in the viewer's worklist pane, Direct View 15589) or added to
// it (15573), the patient filter of the worklist panes (15608), and the
// worklist selection kept while studies are viewed.
#include "viewing/core/viewcommandhandler.h"

#include "common/desktop/lvdesktop.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvlistwnd.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "modelcore/study.h"
#include "orderlink/risitems.h"
#include "orderlink/rislist.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingmsgs.h"
#include "queuegrid/control/queuegrid.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewleave.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewlistpane.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewnavigate.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/viewdesktop.h"
#include "widgetry/messageboxes.h"

namespace {

constexpr UINT kBarViewerWorklist = 10972;

CUIQueueGrid* ActiveWorklistGrid() {
    ILVQueueGridMgr* grids = CLVListFacade::Config();
    return grids ? grids->GetActive() : nullptr;
}

// Every item a study marked as a prior of the worklist entry.
bool AllPriorStudies(const RGR<IRisBase>& items) {
    if (items.IsEmpty()) return false;
    for (const ref_ptr<IRisBase>& item : items) {
        auto* study = item && item->GetItemType() == RIS_ITEM_STUDY ? dynamic_cast<IRisStudy*>(item.get()) : nullptr;
        if (!study || !NLVSelectionUtils::IsPrior(study)) return false;
    }
    return true;
}

} // namespace

// ---- viewing in the current desktop ----

bool CViewCommandHandler::ViewInCurrentDesktop(CUIQueueGrid* grid) {
    if (!grid) return false;
    const ref_ptr<IRisList> list = grid->GetList();
    const bool multiple = grid->GetSelectionCount() > 1;
    RGR<IRisBase> selection;
    if (!NViewLoad::GetSelection(&selection, multiple)) return false;
    if (!NViewLoad::ConfirmOnePatient(selection)) return false;
    return ViewSelectionInCurrentDesktop(selection, list.get());
}

bool CViewCommandHandler::ViewSelectionInCurrentDesktop(const RGR<IRisBase>& selection, IRisList* list) {
    if (AllPriorStudies(selection) && NViewLoad::BelongsToActivePatients(selection))
        return NViewLoad::AddToViewer(selection, list);
    // The studies on show are left (and the radiologist's changes saved)
    // before others take their place.
    if (!NViewLeave::LeaveViewedStudies(nullptr, false)) return false;
    NViewLoad::KeyNoteSelections selections;
    if (!NViewNavigate::ReplaceViewedStudies(selection, list, &selections)) return false;
    NViewLoad::SetCurrentItems(selection);
    NViewLoad::ApplyHangingProtocols(selection, nullptr);
    NViewLoad::RefreshAfterLoad(selections);
    return true;
}

void CViewCommandHandler::AddSelectionToViewer() {
    CUIDeskTop* desk = CViewModuleInfo::Instance()->GetActiveDeskTop();
    auto* pane = desk ? dynamic_cast<CLVListWnd*>(desk->GetAnyVisibleControlBar(kBarViewerWorklist, nullptr)) : nullptr;
    if (!pane || !pane->IsWindowVisible()) return;
    RGR<IRisBase> selection;
    if (!NViewLoad::GetSelection(&selection, true)) return;
    if (!NViewLoad::BelongsToActivePatients(selection) &&
        NUIWndUtils::MessageBoxW(NViewRes::kTextSeveralPatients, NViewRes::kCaptionViewer,
                                 NViewRes::kMbOkCancel | NViewRes::kMbIconWarning,
                                 NViewLoad::GetMainWindow()) != NViewRes::kIdOk)
        return;
    CUIQueueGrid* grid = ActiveWorklistGrid();
    const ref_ptr<IRisList> list = grid ? grid->GetList() : ref_ptr<IRisList>();
    NViewLoad::AddToViewer(selection, list.get());
}

// ---- the kept worklist selection ----

void CViewCommandHandler::SaveWorklistSelection() {
    m_savedSelectionValid = false;
    CUIQueueGrid* grid = ActiveWorklistGrid();
    IRisListCtrl* listCtrl = grid ? grid->GetListCtrl() : nullptr;
    if (!listCtrl) return;
    RGR<IRisBase> selection;
    if (!NViewLoad::GetSelection(&selection, true)) return;
    for (const ref_ptr<IRisBase>& item : selection) {
        const int type = item ? static_cast<int>(item->GetItemType()) : 0;
        if (type != RIS_ITEM_WORKLISTITEM && type != RIS_ITEM_PATIENT) return;
    }
    if (const CRRisSelection* record = listCtrl->GetSelection()) {
        m_savedSelection = *record;
        m_savedSelectionValid = true;
    }
}

void CViewCommandHandler::RestoreWorklistSelection() {
    CUIQueueGrid* grid = ActiveWorklistGrid();
    IRisListCtrl* listCtrl = grid ? grid->GetListCtrl() : nullptr;
    if (!listCtrl || !m_savedSelectionValid) return;
    if (CRRisSelection* record = listCtrl->GetSelection()) {
        *record = m_savedSelection;
        listCtrl->SelectionChanged();
    }
}

void CViewCommandHandler::RegisterListPane(CViewListDlg* pane, bool present) {
    if (!pane) return;
    if (present)
        m_listPanes.insert(pane);
    else
        m_listPanes.erase(pane);
}

// ---- commands ----

void CViewCommandHandler::OnViewInCurrent() {
    SaveWorklistSelection();
    if (CUIQueueGrid* grid = ActiveWorklistGrid()) ViewInCurrentDesktop(grid);
}

void CViewCommandHandler::OnAddToViewer() { AddSelectionToViewer(); }

void CViewCommandHandler::OnDirectView() {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    if (!info->IsDirectViewEnabled()) return;
    if (info->GetActiveDeskTop()) {
        if (CUIQueueGrid* grid = ActiveWorklistGrid()) ViewInCurrentDesktop(grid);
        return;
    }
    ViewSelection(nullptr, true);
}

void CViewCommandHandler::OnTogglePatientFilter() {
    const bool active = CViewListDlg::IsPatientFilterActive();
    // A copy: a pane may leave the set while it applies its filter. The flag
    // is one for all panes: once the first stored it, the others only follow.
    const std::set<CViewListDlg*> panes = m_listPanes;
    for (CViewListDlg* pane : panes)
        if (m_listPanes.count(pane) && !pane->SetPatientFilterActive(!active)) pane->RefreshPatientFilter();
}

void CViewCommandHandler::OnUpdateAlways(CCmdUI* ui) { ui->Enable(TRUE); }

