// The view command of a whole Direct View origin (15587).
#include "viewing/core/viewcommandhandler.h"

#include "basecraft/eventlog.h"
#include "common/services/lvlistfacade.h"
#include "svcbridge/database/localclient.h"
#include "viewing/core/autooriginlock.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/dlgdirectvieworigins.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/waitcursor.h"

#include <memory>
#include <utility>

namespace {

// Event log number used when the origin's lock is not obtained.
constexpr int kLogOriginRefused = 32231;

bool ChooseInDialog(CWnd* parent, CString* aeTitle, CString* hostName) {
    CDlgDirectViewOrigins dialog(parent);
    if (dialog.DoModal() != IDOK) return false;
    dialog.GetSelectedOrigin(aeTitle, hostName);
    return true;
}

// A viewer desktop that shows studies, or waits for an origin's. The
// workstation's main viewer desktop stays open without any: it stands in
// for the data selection, from whose menu the origin is chosen.
bool ShowsViewerData(CViewModuleInfo* info) {
    CUIDeskTop* desktop = info->GetActiveDeskTop();
    if (!desktop) return false;
    const CViewedPatients* viewed = info->GetViewedPatients(desktop);
    return (viewed && viewed->GetCount() > 0) || info->IsDeskTopBusy(desktop);
}

// The function-local static is built on first use, so the order of static initialisation does not
// matter. It returns a reference, which is how SetOriginChooser replaces the stored function.
CViewCommandHandler::OriginChooser& Chooser() {
    static CViewCommandHandler::OriginChooser s_chooser = ChooseInDialog;
    return s_chooser;
}

} // namespace

// An empty chooser puts the dialog back, so ViewFromOrigin can call the stored function without
// testing it.
void CViewCommandHandler::SetOriginChooser(OriginChooser chooser) {
    Chooser() = chooser ? std::move(chooser) : OriginChooser(ChooseInDialog);
}

// The lock is taken before a desktop is opened, so a refused origin leaves the screen as it was.
void CViewCommandHandler::ViewFromOrigin() {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    if (!info->IsDirectViewEnabled() || ShowsViewerData(info)) return;
    CWnd* parent = NViewLoad::GetMainWindow();
    CString aeTitle, hostName;
    // One name is enough to go on. A cancelled choice, or one with both names empty, ends the
    // command without a message.
    if (!Chooser()(parent, &aeTitle, &hostName) || (aeTitle.IsEmpty() && hostName.IsEmpty())) return;

    auto record = std::make_unique<CViewedPatients>();
    auto lock = std::make_unique<CAutoOriginLock>(aeTitle, hostName);
    if (lock->Acquire(CLVListFacade::LocalDBClient())) {
        // The record takes over the lock and then moves on to ShowInNewDeskTop, so the lock no
        // longer depends on this function. On refusal it stays here, where its holder text is
        // still needed.
        record->SetOriginLock(std::move(lock));
        CUIWaitCursor wait;
        // No worklist items are passed: the desktop opens without a selection and relies on the
        // record with its origin lock.
        const RGR<IRisBase> none;
        if (NViewLoad::ShowInNewDeskTop(none, std::move(record), true)) {
            NViewLoad::ApplyHangingProtocols(none, nullptr);
            NViewLoad::RefreshReports();
        }
        return;
    }
    CString text = CUIMsgStr(NViewRes::kTextOriginLocked, 2) << aeTitle << hostName;
    text += lock->GetHolderText();
    NUIWndUtils::MessageBoxW(text, NViewRes::kCaptionOriginLocked, NViewRes::kMbIconWarning, parent);
    NGEventLog::LogIf(NGEventLog::Error, kLogOriginRefused, [&] {
        return NGEventLog::CMessage(L"Could not obtain lock for origin: %1(%2)") << aeTitle << hostName;
    });
}
