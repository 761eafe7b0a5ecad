/*
 * Handles the reporting commands: enabling them, opening the settings, printing, and running the
 * reporting window over the selection of the active list. The report run works in passes: it
 * collects the studies, checks access and locks them, loads them into a reporter and shows the
 * window. The user's choice there ends the run, moves to a neighbouring item for another pass, or
 * passes the studies to the viewer. Locks, reporter and study references belong to one pass and go
 * with it, apart from locks given to the viewer.
 */
#include "reports/reportcommandhandler.h"

#include "authority/permission.h"
#include "basecraft/rgr.h"
#include "common/desktop/lvaccessors.h"
#include "common/imagesettings/lvdlgloadresult.h"
#include "common/services/commonutils.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/lvselectionutils.h"
#include "common/services/moduleprotocol.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "orderlink/risbase.h"
#include "orderlink/risitems.h"
#include "orderlink/risutils.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "pixelvane/imagecontext.h"
#include "paneforge/viewing/viewport.h"
#include "platform/ui/resources.h"
#include "queuegrid/control/queuegrid.h"
#include "reports/config/reportscfgsheet.h"
#include "reports/reporter.h"
#include "reports/reportsfactory.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/reportsres.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/settingmgr.h"
#include "reports/windows/reportstore.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "widgetry/messageboxes.h"
#include "widgetry/waitcursor.h"

#include <memory>
#include <vector>

namespace {

constexpr UINT kCmdViewerReports = 30347;
constexpr EDB_LockType kReportLock{2};
// The database's error for a study another client has locked.
constexpr unsigned long kHeldElsewhere = 3;

// The kinds that allow stepping and enable the command under local reporting. CollectStudies
// accepts more: series and images also lead to their study.
bool HasReports(ERisItem kind) {
    return kind == RIS_ITEM_WORKLISTITEM || kind == RIS_ITEM_PATIENT || kind == RIS_ITEM_STUDY;
}

CString Text(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

void Warn(UINT id) { NUIWndUtils::MessageBoxW(id, NReportsRes::kStrReportingCaption, NReportsRes::kBoxExclamation); }

// Null without system info or an active desktop; the dialogs then get no parent window.
CWnd* ActiveDesktopWindow() {
    ILVSystemInfo_01* info = CReportsModuleInfo::Instance()->GetSystemInfo();
    CUIDeskTop* desktop = info ? info->GetActiveDeskTop() : nullptr;
    return desktop ? desktop->GetWindow() : nullptr;
}

// Null when the viewing service is not there, which the report run treats like viewing being
// switched off.
ILVViewing* Viewer() {
    ILVSystemInfo_01* info = CReportsModuleInfo::Instance()->GetSystemInfo();
    return info ? dynamic_cast<ILVViewing*>(info->QueryInterface(QI_VIEWING)) : nullptr;
}

// The studies of one selected item; false for a kind that has none.
bool CollectStudies(IRisBase* item, const RG<unsigned long>& tags, bool priors, RGR<IRisStudy>* studies) {
    // The result tells only whether the kind can have studies. An item that fails its cast or has
    // none still gives true and adds nothing, so the caller checks the total as well.
    switch (item->GetItemType()) {
    case RIS_ITEM_WORKLISTITEM:
        if (auto* entry = dynamic_cast<IRisWorkListItem*>(item))
            NLVSelectionUtils::GetStudies(studies, entry, tags, priors);
        return true;
    case RIS_ITEM_PATIENT:
        if (auto* patient = dynamic_cast<IRisPatient*>(item))
            NLVSelectionUtils::GetStudies(studies, patient, tags, priors);
        return true;
    case RIS_ITEM_STUDY:
    case RIS_ITEM_SERIES:
    case RIS_ITEM_IMAGE:
        if (ref_ptr<IRisStudy> study = NLVSelectionUtils::GetStudy(item)) studies->Add(study.get());
        return true;
    default: return false;
    }
}

// A study kept for reporting, with the lock it holds for the pass.
struct SKeptStudy {
    // Takes over the lock, which may be null for a study that needs none.
    SKeptStudy(IRisStudy* kept, std::unique_ptr<CAutoWriteLock> held) : study(kept), lock(std::move(held)) {}
    ref_ptr<IRisStudy> study;
    std::unique_ptr<CAutoWriteLock> lock;
};

} // namespace

// Created at the first call and destroyed at program end, when the destructor detaches the
// observer.
CReportCommandHandler* CReportCommandHandler::Instance() {
    static const std::unique_ptr<CReportCommandHandler> s_instance(new CReportCommandHandler());
    return s_instance.get();
}

CReportCommandHandler::~CReportCommandHandler() {
    if (m_attached) TMsg<CMsgPermissionChanged>::DetachObserver(this);
}

// Can be called repeatedly: m_attached keeps the observer from being attached twice, and the
// destructor from detaching one that never was.
bool CReportCommandHandler::Init() {
    if (!m_attached) TMsg<CMsgPermissionChanged>::AttachObserver(this);
    m_attached = true;
    return true;
}

void CReportCommandHandler::OnNotify(const CMsgPermissionChanged& message) {
    // Only whether the reason is zero is passed on.
    CReportsModuleInfo::Instance()->OnPermissionsChanged(static_cast<int>(message.GetReason()) == 0);
}

// Bit 1 stands for a previous item and bit 2 for a next one, so the first of several items gives
// 2, one in the middle 3 and a lone one 0. Anything but exactly one selected item of a suitable
// kind also gives 0.
int CReportCommandHandler::GetNavigationFlags(CUIQueueGrid* control) {
    if (!control) return 0;
    RGR<IRisBase> selection;
    if (!control->GetSelection(&selection) || selection.GetSize() != 1 || !selection[0]) return 0;
    IRisBase* item = selection[0];
    if (!HasReports(item->GetItemType())) return 0;
    int flags = 0;
    ref_ptr<IRisBase> sibling;
    if (control->GetItem(&sibling, item, false)) flags |= 1;
    if (control->GetItem(&sibling, item, true)) flags |= 2;
    return flags;
}

void CReportCommandHandler::OnUpdateReportSelection(CCmdUI* ui) {
    bool enable = CPrincipalPermission::StudyViewer().Demand() &&
                  CReportsFactory::Instance()->IsReportingAvailable(CReportsFactory::kOriginSelector);
    // Permission and availability are enough unless reporting is local; then at least one selected
    // item must also be an Ostrel item of a suitable kind. The search stops at the first match, so
    // one such item among ten enables the command.
    if (enable && CSettingMgr::Instance()->GetReportingLocal()) {
        enable = false;
        CUIQueueGrid* grid = CLVListFacade::Config()->GetActive();
        RGR<IRisBase> selection;
        if (grid && grid->GetSelection(&selection))
            for (int i = 0; i < selection.GetSize() && !enable; ++i)
                enable = selection[i] && NLVSelectionUtils::IsOstrelItem(selection[i]) &&
                         HasReports(selection[i]->GetItemType());
    }
    ui->Enable(enable);
}

// Looks at the permission only; whether there is a study and a reporter to print with is found out
// by OnPrintReports.
void CReportCommandHandler::OnUpdatePrintReports(CCmdUI* ui) {
    ui->Enable(CPrincipalPermission::StudyExporter().Demand());
}

void CReportCommandHandler::OnUpdate30347(CCmdUI* ui) {
    ui->Enable(CSettingMgr::Instance()->GetReportingInViewing() == eViewingEnabled &&
               CReportsModuleInfo::Instance()->HasPermission(EReportPermission::ReadReports));
}

void CReportCommandHandler::OnConfigure() {
    CReportsCfgPropSheet sheet(ActiveDesktopWindow(), CSettingMgr::Instance());
    // Settings are applied only after OK; any other way of closing the sheet skips the step.
    if (sheet.DoModal() == IDOK) sheet.ApplySettings();
}

// Prints the study of the active viewport and does nothing if any link from viewport to study is
// absent.
void CReportCommandHandler::OnPrintReports() {
    CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
    CDStudy* study = context ? context->GetStudy() : nullptr;
    if (!study) return;
    // Uses the reporter that is current and creates none, so without one nothing is printed.
    CReporter* reporter = CReporter::Current();
    if (!reporter) return;
    RG<CDStudy*> studies;
    studies.Add(study);
    CWnd* parent = nullptr;
    if (ILVSystemInfo_01* info = CReportsModuleInfo::Instance()->GetSystemInfo())
        if (CUIDeskTop* desktop = info->GetActiveDeskTop()) parent = desktop->GetDeskTopWndForChild(viewport);
    reporter->Print(studies, parent);
}

// Each round of the loop is one complete pass; a return ends the run and a continue starts over
// with the selection as it is then. What holds for the whole run, such as access level and priors,
// is settled before the loop.
void CReportCommandHandler::OnReportSelection() {
    CUIWaitCursor wait;
    CUIQueueGrid* control = CLVListFacade::Config()->GetActive();
    if (!control) return;
    // Asked again at every run: a viewer service kept from an earlier run
    // may have gone with its module.
    m_viewing = CSettingMgr::Instance()->GetReportingInViewing() == eViewingEnabled ? Viewer() : nullptr;
    if (control->GetSelectionCount() == 0) {
        Warn(NReportsRes::kStrNothingSelected);
        return;
    }
    // Users who may write need save access to each local study, others only view access.
    const EAccess access =
        CReportsModuleInfo::Instance()->HasPermission(EReportPermission::WriteReports) ? ACCESS_SAVE : ACCESS_VIEW;
    const bool priors = m_viewing && m_viewing->IsPriorViewEnabled();
    CWnd* desktopWnd = ActiveDesktopWindow();

    for (;;) {
        // Read anew in every pass, because stepping to a neighbour changes the active item.
        RGR<IRisBase> selection;
        control->GetSelection(&selection);
        // Points into selection and is valid only during this pass. It decides both how reports
        // are loaded and whether stepping is possible.
        IRisBase* single = selection.GetSize() == 1 ? selection[0] : nullptr;
        RG<unsigned long> tags;
        NLVSelectionUtils::GetStudyTags(&tags, control);

        RGR<IRisStudy> studies;
        // An item that cannot have studies brings a warning but does not stop the others.
        for (int i = 0; i < selection.GetSize(); ++i)
            if (!selection[i] || !CollectStudies(selection[i], tags, priors, &studies))
                Warn(NReportsRes::kStrNoStudies);
        if (studies.GetSize() == 0) {
            Warn(NReportsRes::kStrNoStudies);
            return;
        }
        // Counts studies, not selected items, so a single patient with many studies can exceed the
        // limit. Checked before any lock is taken.
        if (studies.GetSize() > kMaxStudies) {
            Warn(NReportsRes::kStrTooManyStudies);
            return;
        }

        auto reporter = std::make_unique<CReporter>();
        const int navigation = GetNavigationFlags(control);
        reporter->BeginModal();

        CLVDlgLoadResult first(desktopWnd, Text(NReportsRes::kStrLoadResultText), Text(NReportsRes::kStrLoadResultTitle),
                               true);
        // Lives inside the loop, so the locks still in it are released when the pass ends, before
        // the next one asks for its own.
        std::vector<SKeptStudy> kept;
        // Two reasons to show the first list: conflict is a study held elsewhere that is still
        // reported, dropped is one left out of the pass.
        bool conflict = false;
        bool dropped = false;
        for (int i = 0; i < studies.GetSize(); ++i) {
            IRisStudy* study = studies[i];
            if (!study) continue;
            const NDcm::CSet& set = study->GetDcmSet();
            // PACS items are kept without an access check or a lock, hence the null.
            if (NLVSelectionUtils::IsPACSItem(study)) {
                first.AddSuccess(study, Text(NReportsRes::kStrReadyForReporting));
                kept.emplace_back(study, nullptr);
                continue;
            }
            if (!NRUtils::IsAccessAllowed(access, set)) {
                first.AddFailure(study, Text(NReportsRes::kStrAccessRefused));
                dropped = true;
                continue;
            }
            ref_ptr<CSDB_Local_Client> client = NLVSelectionUtils::GetClient(study);
            auto lock = std::make_unique<CAutoWriteLock>(ref_ptr<CSDB_QR_Client>(client.get()),
                                                         set.GetUID(NDcm::tagStudyInstanceUID), kReportLock);
            EDB_LockResult result{};
            // False means that the request itself failed, and the study is left out. A lock held
            // by someone else is told through the result instead.
            if (!lock->GetWriteLock(&result)) {
                first.AddFailure(study, NLVCommonUtils::FormatError(lock.get()));
                dropped = true;
                continue;
            }
            const auto answer = static_cast<std::uint32_t>(result);
            if (answer == 0 || answer == 1) {
                // Held by someone else: reported all the same, the holder
                // named. A granted lock carries no error of its own, so the
                // holder is told as a refusal would tell it.
                const bool told = lock->GetError() != kDBErrorNone;
                first.AddFailure(study, told ? NLVCommonUtils::FormatError(lock.get())
                                             : NLVCommonUtils::FormatLockError(kHeldElsewhere, lock->GetUser(),
                                                                               lock->GetComputer(),
                                                                               lock->GetDateTime()));
                // Both answers put the study on the failure list, but only 1 makes the list appear
                // by itself.
                if (answer == 1) conflict = true;
            } else {
                first.AddSuccess(study, Text(NReportsRes::kStrReadyForReporting));
            }
            kept.emplace_back(study, std::move(lock));
        }
        // With nothing left to report, the list is shown for information and the run ends.
        if (kept.empty()) {
            first.DoModal();
            return;
        }
        // Anything but OK ends the run; returning destroys kept and with it the locks taken so
        // far.
        if ((conflict || dropped) && first.DoModalWhenErrors(true) != IDOK) return;

        CLVDlgLoadResult second(desktopWnd, Text(NReportsRes::kStrLoadResultText),
                                Text(NReportsRes::kStrLoadResultTitle), true);
        for (SKeptStudy& each : kept) {
            ref_ptr<CSDB_Local_Client> client = NLVSelectionUtils::GetClient(each.study.get());
            CString error;
            const NDcm::CSet& set = each.study->GetDcmSet();
            // A single selected item sets the reporter's study report, while several items are
            // added one after another. A study that fails to load is listed with its error, and
            // the loop goes on.
            const bool ok = single ? reporter->SetStudyReportFromSet(set, client.get(), &error, 0)
                                   : reporter->AddStudyReportFromSet(set, client.get(), &error, -1, -1);
            if (ok)
                second.AddSuccess(each.study.get(), Text(NReportsRes::kStrReadyForReporting));
            else
                second.AddFailure(each.study.get(), error);
        }
        if (second.DoModalWhenErrors(false) != IDOK) return;

        SImageReference image;
        // Answers 1 for previous, 2 for next and 3 for the viewer; any other value ends the run.
        // The image reference is filled for the viewer's use below.
        const int choice = reporter->DoModal(desktopWnd, navigation, m_viewing != nullptr, &image);
        if (choice == 1 || choice == 2) {
            ref_ptr<IRisBase> sibling;
            // With choice 2 on the third of five items, the fourth becomes active and the next
            // pass reports it. At the end of the list, or with several items selected, a warning
            // comes and the same selection opens again.
            if (single && control->GetItem(&sibling, single, choice == 2) && sibling) {
                control->SetActiveItem(sibling.get());
            } else {
                Warn(choice == 2 ? NReportsRes::kStrNoNextItem : NReportsRes::kStrNoPreviousItem);
            }
            continue;
        }
        if (choice == 3 && m_viewing) {
            CReportsFactory* factory = CReportsFactory::Instance();
            // A second reporter on the same store is held by the factory while the viewer takes
            // the studies. Both outcomes below release it again.
            auto held = std::make_unique<CReporter>();
            held->SetStore(reporter->GetStore());
            factory->HoldReporter(std::move(held));
            std::vector<std::unique_ptr<CDPatient>> patients;
            reporter->TakeLoadedPatients(&patients);
            std::vector<std::unique_ptr<CAutoWriteLock>> locks;
            // Moves the locks out of kept, so that the viewer can take them over and the end of
            // this pass does not release them. PACS entries have none to move.
            for (SKeptStudy& each : kept)
                if (each.lock) locks.push_back(std::move(each.lock));
            // Without a data-selection desktop the viewer's own desktop takes
            // the selection, as its worklist's View gives it: the studies are
            // loaded and locked there again, so ours are let go first.
            bool viewed = m_viewing->View(selection, &patients, &locks);
            if (!viewed && m_viewing->GetWindow()) {
                patients.clear();
                locks.clear();
                kept.clear();
                image = SImageReference();  // an image of the trees just let go
                viewed = m_viewing->ViewInDesktop(selection);
            }
            // The viewer took nothing, so the next pass opens the reporting window again on the
            // same selection.
            if (!viewed) {
                factory->ReleaseHeldReporter();
                continue;
            }
            // Skipped after the fallback above, which has cleared the reference.
            if (image.image) m_viewing->SelectImage(image.image, image.frame);
            factory->ReleaseHeldReporter();
            ref_ptr<CWndStoreStudyReport> store = reporter->GetStore();
            // Reports still in the store bring the window back after the viewer has the studies.
            // Navigation is 0 this time, so no stepping is offered, and the answer is not used:
            // the run ends here.
            if (store && store->GetReportCount() > 0) {
                reporter->BeginModal();
                reporter->DoModal(desktopWnd, 0, true, &image);
            }
        }
        return;
    }
}

// The settings command has no update entry, so this class does not restrict it. The viewer's
// reports command appears only with its update handler.
BEGIN_MESSAGE_MAP(CReportCommandHandler, CCmdTarget)
ON_COMMAND(NReportsRes::kCmdReportSelection, OnReportSelection)
ON_COMMAND(NReportsRes::kCmdConfigure, OnConfigure)
ON_COMMAND(NReportsRes::kCmdPrintReports, OnPrintReports)
ON_UPDATE_COMMAND_UI(NReportsRes::kCmdReportSelection, OnUpdateReportSelection)
ON_UPDATE_COMMAND_UI(NReportsRes::kCmdPrintReports, OnUpdatePrintReports)
ON_UPDATE_COMMAND_UI(kCmdViewerReports, OnUpdate30347)
END_MESSAGE_MAP()
