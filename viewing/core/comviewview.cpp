// The automation View: the items an automation client names by UID entry
// shown in a new viewer (from the worklist desktop) or in place of the
// viewed studies (inside the viewer).
#include "viewing/core/comviewhandler.h"

#include "basecraft/eventlog.h"
#include "basecraft/logperfcounter.h"
#include "basecraft/logstream.h"
#include "common/desktop/lvdesktop.h"
#include "common/services/comqueryitem.h"
#include "common/services/lvcomutils.h"
#include "layoutrules/layout.h"
#include "orderlink/risbase.h"
#include "orderlink/rislist.h"
#include "paneforge/framework/viewingtiming.h"
#include "paneforge/framework/desktopwnd.h"
#include "platform/ui/wnd.h"
#include "viewing/core/selectioncreator.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewentry.h"
#include "viewing/core/viewleave.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewnavigate.h"
#include "viewing/ui/specialcommand.h"

namespace {

constexpr int kLogView = 32196, kLogViewItem = 32197;

bool IsCombinedList(IRisList* list) {
    const int type = static_cast<int>(list->GetListType());
    return type == 10 || type == 11;
}

} // namespace

HRESULT CComViewCommandHandler::View(VARIANT uids, BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus) {
    NGEventLog::LogIf(NGEventLog::Information, kLogView, [&] {
        return NGEventLog::CMessage(L"COM Viewing: View : HP:'%1', SaveBehavior:'%2', StudyStatus:'%3' :")
               << NComView::BstrText(hangingProtocol) << static_cast<int>(saveBehavior) << NComView::BstrText(studyStatus);
    });
    CLogReleasePerfCounter timing(L"FirstImageDisplay", NViewLoad::FirstImageTotal());
    if (const HRESULT check = CheckView(); check != S_OK) return check;

    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    auto* active = dynamic_cast<CLVDeskTop*>(system ? system->GetActiveDeskTop() : nullptr);
    const bool inViewer = active && active->GetModuleOrigin() == MODULE_ORIGIN_VIEWER;
    if (!inViewer) (new CMsgNotifyViewingTiming(true))->Send();

    RGQ<CComQueryItem> items;
    CString error;
    if (!CComQueryItem::ReadFromVariant(&items, uids, &error) || items.GetSize() == 0) {
        SetLastError(error.IsEmpty() ? CString(L"No UID entries given") : error);
        return E_INVALIDARG;
    }
    for (const auto& item : items.Items())
        NGEventLog::LogIf(NGEventLog::Information, kLogViewItem, [&] {
            return NGEventLog::CMessage(L"\tWorkList:'%1', Study:'%2', Series:'%3', Instance:'%4'")
                   << item->workList << item->studyUID << item->seriesUID.ToString() << item->instanceUID.ToString();
        });
    const CString workList = items.Items().front()->workList;
    for (const auto& item : items.Items())
        if (item->workList != workList) {
            SetLastError(CString(L"Cannot view multiple items from different worklists"));
            return E_INVALIDARG;
        }
    const ref_ptr<IRisList> list = NLVComUtils::GetRisList(workList, this);
    if (list && IsCombinedList(list.get())) {
        SetLastError(CString(L"Cannot view from combined worklist"));
        return E_INVALIDARG;
    }

    CSelectionCreator creator;
    creator.AddItems(items, list.get());
    RGR<IRisBase> selection;
    creator.Collect(&selection);
    if (selection.IsEmpty()) {
        SetLastError(CString(L"No valid selection available"));
        return E_INVALIDARG;
    }

    NViewLoad::KeyNoteSelections selections;
    if (!inViewer) {
        auto record = std::make_unique<CViewedPatients>();
        const bool shown = NViewLoad::LoadIntoRecord(selection, *record, &selections, true, list.get()) &&
                           NViewLoad::ShowInNewDeskTop(selection, std::move(record));
        if (!shown) {
            SetLastError(CString(L"Could not load new selection in View"));
            return E_ABORT;
        }
        ICOMApp* app = system ? system->GetCOMApp() : nullptr;
        if (ILVComApplicationEventDispatcher* events = app ? app->GetEventDispatcher() : nullptr)
            events->ComEnteredModule(MODULE_ORIGIN_VIEWER);
    } else {
        const std::unique_ptr<CSpecialCommand> command = MakeSpecialCommand(saveBehavior, NComView::BstrText(studyStatus));
        if (!NViewLeave::LeaveViewedStudies(command.get(), true)) {
            SetLastError(CString(L"Could not save old selection"));
            return E_ABORT;
        }
        if (!NViewNavigate::ReplaceViewedStudies(selection, list.get(), &selections)) {
            SetLastError(CString(L"Could not load new selection in View"));
            return E_ABORT;
        }
        NViewLoad::SetCurrentItems(selection);
    }

    const ref_ptr<CVLayout> layout = NComView::FindHangingProtocol(NComView::BstrText(hangingProtocol));
    NViewLoad::ApplyHangingProtocols(selection, layout.get());
    NViewLoad::RefreshAfterLoad(selections);
    m_viewList = list;

    if (inViewer) {
        if (CUIDeskTop* desktop = CViewModuleInfo::Instance()->GetActiveDeskTop())
            if (CWnd* window = desktop->GetWindow()) window->BringWindowToTop();
        ComNavigated();
    }
    return S_OK;
}
