/*
 * Carries out automation calls on the viewer and passes the viewer's events to the advised sinks.
 * GoBack and Move first need S_OK from CheckViewer, then turn their arguments into a special
 * command for the navigation code; a failure leaves a text through SetLastError beside the
 * returned HRESULT. GetCurrentlyViewedItems only reads: it merges the studies of the
 * viewed-patients record with the active items. Events walk a copy of m_sinks while the object's
 * lock is held, whereas the commands take no lock and count on the user-interface thread. The kept
 * view list is dropped after a successful GoBack and on Unadvise.
 */
#include "viewing/core/comviewhandler.h"

#include "basecraft/eventlog.h"
#include "common/desktop/lvdesktop.h"
#include "common/services/lvcomutils.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/layout.h"
#include "modelcore/study.h"
#include "orderlink/risbase.h"
#include "orderlink/risitems.h"
#include "orderlink/rislist.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "paneforge/framework/viewingtiming.h"
#include "paneforge/viewing/viewingarea.h"
#include "platform/syncobjects.h"
#include "platform/ui/olecontainer.h"
#include "platform/ui/resources.h"
#include "paneforge/framework/desktopwnd.h"
#include "platform/ui/wnd.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewentry.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewnavigate.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/specialcommand.h"
#include "viewing/ui/viewdesktop.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kLogViewedItems = 32194, kLogGoBack = 32195, kLogPrevious = 32198, kLogNext = 32199;
// The odd group number makes this a private element in DICOM. EntryOf uses it to tie a worklist
// study without a valid UID to a loaded study.
constexpr NDcm::CTag kPrivateStudyRef{0x3115, 0x1701};

CUIDeskTop* ActiveDeskTop() {
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    return system ? system->GetActiveDeskTop() : nullptr;
}

// A null desktop and one that is not a CLVDeskTop both give -1, because dynamic_cast passes null
// through. Callers can therefore compare the result without testing the pointer first.
int OriginOf(CUIDeskTop* desktop) {
    auto* module = dynamic_cast<CLVDeskTop*>(desktop);
    return module ? static_cast<int>(module->GetModuleOrigin()) : -1;
}

ICOMApp* ComApp() {
    ILVSystemInfo_01* system = NViewEntry::SystemInfo();
    return system ? system->GetCOMApp() : nullptr;
}

// The automation module counts an event for as long as the sinks run, also
// when one of them throws.
class CEventNesting {
public:
    // The application pointer is fetched once and kept, so the count goes down on the same object
    // on which it went up.
    CEventNesting() : m_app(ComApp()) {
        if (m_app) m_app->CountEvent(true);
    }
    ~CEventNesting() {
        if (m_app) m_app->CountEvent(false);
    }
    // A copy would run the destructor a second time and count one event down twice.
    CEventNesting(const CEventNesting&) = delete;
    CEventNesting& operator=(const CEventNesting&) = delete;

private:
    ICOMApp* m_app;
};

// The UID entry of a worklist item, study;series;instance as far as the item goes.
RG<CString> EntryOf(IRisBase* item, const RG<CDStudy*>& studies) {
    // The walk climbs from the item to its study and puts each UID in front of those already
    // found. An image gives first {I}, then {Se;I}, then {St;Se;I}, so the study always ends up
    // first although it is read last.
    RG<CString> parts;
    ref_ptr<IRisBase> current(item);
    while (current) {
        const NDcm::CSet& set = current->GetDcmSet();
        const ERisItem type = current->GetItemType();
        if (type == RIS_ITEM_IMAGE) {
            const CString uid = set.GetString(NDcm::tagSOPInstanceUID);
            if (CGUID(uid).IsValid()) parts.InsertAt(0, uid);
            auto* image = dynamic_cast<IRisImage*>(current.get());
            const ref_ptr<IRisSeries> series = image ? image->GetSeries() : ref_ptr<IRisSeries>();
            // An image without a series leaves this null, which ends the loop with what was
            // gathered so far.
            current = ref_ptr<IRisBase>(series.get());
        } else if (type == RIS_ITEM_SERIES) {
            const CString uid = set.GetString(NDcm::tagSeriesInstanceUID);
            if (CGUID(uid).IsValid()) parts.InsertAt(0, uid);
            auto* series = dynamic_cast<IRisSeries*>(current.get());
            const ref_ptr<IRisStudy> study = series ? series->GetStudy() : ref_ptr<IRisStudy>();
            current = ref_ptr<IRisBase>(study.get());
        } else if (type == RIS_ITEM_STUDY) {
            const CString uid = set.GetString(NDcm::tagStudyInstanceUID);
            if (CGUID(uid).IsValid()) {
                parts.InsertAt(0, uid);
            } else if (const CString ref = set.GetString(kPrivateStudyRef); !ref.IsEmpty()) {
                // Without a valid UID of its own, the study is looked up among the loaded ones by
                // the value of the private element. The first that carries the same value lends
                // its UID; with no match the study adds no part.
                for (CDStudy* study : studies) {
                    const NDcm::CValue* value = study->FindValue(kPrivateStudyRef);
                    if (value && value->GetString() == ref) {
                        parts.InsertAt(0, study->GetInstanceUID().ToString());
                        break;
                    }
                }
            }
            break;
        } else {
            // An item of another type, such as a patient, has no entry, so the caller gets an
            // empty list and must test for that before it reads parts[0].
            break;
        }
    }
    return parts;
}

CString Join(const RG<CString>& parts) {
    CString joined;
    // The separator goes before each part but the first: {A, B, C} becomes "A;B;C", and a single
    // part stays as it is.
    for (int i = 0; i < parts.GetSize(); ++i) joined += (i ? L";" : L"") + parts[i];
    return joined;
}

CString FirstPart(const CString& entry) {
    // "A;B;C" gives "A"; an entry without a semicolon is a study alone and is returned whole.
    const int at = entry.Find(L';');
    return at < 0 ? entry : entry.Left(at);
}

CCriticalSection& InstanceSection() {
    static CCriticalSection s_section;
    return s_section;
}

} // namespace

CComViewCommandHandler* CComViewCommandHandler::Instance() {
    CCritSecLock lock(InstanceSection());
    // The constructor is private, so std::make_unique could not reach it and the object is made
    // with new.
    static std::unique_ptr<CComViewCommandHandler> s_handler(new CComViewCommandHandler);
    return s_handler.get();
}

CComViewCommandHandler::CComViewCommandHandler() = default;

CComViewCommandHandler::~CComViewCommandHandler() {
    // The sinks are held as plain pointers, so clearing the list lets go of them without releasing
    // or deleting anything.
    m_sinks.clear();
    m_viewList = ref_ptr<IRisList>();
}

IGUnknown* CComViewCommandHandler::QueryInterface(EQueryInterface id) {
    // The cast picks the base through which the object becomes an IGUnknown. No reference is added
    // here.
    return id == QI_COM_VIEW_COMMAND_HANDLER ? static_cast<CLVComCommandHandler*>(this) : nullptr;
}

std::unique_ptr<CSpecialCommand> CComViewCommandHandler::MakeSpecialCommand(LONG saveBehavior,
                                                                            const CString& status) {
    auto command = std::make_unique<CSpecialCommand>(false);
    command->SetSaveBehaviour(static_cast<int>(saveBehavior));
    // A status counts only together with a save. SaveNone (0) with "DONE" still sets the text
    // loaded from the resources, while SaveAll (2) with "DONE" sets "DONE".
    if (status.IsEmpty() || saveBehavior == SaveNone) {
        CString keep;
        NUi::LoadStringW(NViewRes::kTextMixedStatus, &keep);
        command->SetNewStatus(keep);
    } else {
        command->SetNewStatus(status);
    }
    return command;
}

// ---- checks ----

HRESULT CComViewCommandHandler::CheckViewer(const CString& method) {
    // The checks run from the general to the particular: a viewer desktop must be active, it must
    // be the only one, and only then is the modal dialog test made on it. The first that fails
    // decides the error text.
    CUIDeskTop* desktop = ActiveDeskTop();
    if (!desktop || OriginOf(desktop) != MODULE_ORIGIN_VIEWER) {
        SetLastError(CString(L"Could not get viewing desktop"));
        return E_ABORT;
    }
    if (CViewModuleInfo::Instance()->GetDeskTopCount() > 1) {
        SetLastError(L"Can not use method " + method + L" while viewing STAT Exam");
        return E_ABORT;
    }
    return NLVComUtils::HasModalDialog(method, desktop, this);
}

HRESULT CComViewCommandHandler::CheckView() {
    // View may also start from outside the viewer. A missing desktop goes to CheckViewer as well,
    // which reports it; origin 3 needs only the modal dialog test, and any other origin is
    // refused.
    CUIDeskTop* desktop = ActiveDeskTop();
    const int origin = OriginOf(desktop);
    if (!desktop || origin == MODULE_ORIGIN_VIEWER) return CheckViewer(L"View");
    if (origin == 3) return NLVComUtils::HasModalDialog(L"View", desktop, this);
    SetLastError(CString(L"Could not enter viewing"));
    return E_ABORT;
}

// Call this only from inside a catch block: the bare throw raises the current exception again to
// sort it by type, and with none in flight it would end the program.
HRESULT CComViewCommandHandler::FailOnException() {
    try {
        throw;
    } catch (CException* e) {
        wchar_t message[257] = {};
        e->GetErrorMessage(message, 257);
        // COleException derives from CException, so one handler receives both and the cast tells
        // them apart. Only the OLE case adds the exception's own message to the error text.
        if (dynamic_cast<COleException*>(e))
            SetLastError(L"Ole Exception occurred during CurrentViewedItems: " + CString(message));
        else
            SetLastError(CString(L"Exception occurred during CurrentlyViewedItems"));
        // MFC exceptions are caught by pointer, and the handler that does not pass them on has to
        // delete them.
        e->Delete();
    } catch (const std::bad_alloc& e) {
        SetLastError(L"Memory Exception occurred during CurrentlyViewedItems: " + CString::FromUtf8(e.what()));
    } catch (...) {
        SetLastError(CString(L"Exception occurred during CurrentlyViewedItems"));
    }
    return E_UNEXPECTED;
}

// ---- commands ----

HRESULT CComViewCommandHandler::GetCurrentlyViewedItems(VARIANT* uids) {
    NGEventLog::LogIf(NGEventLog::Information, kLogViewedItems,
                      [] { return NGEventLog::CMessage(L"COM Viewing: GetCurrentlyViewedItems"); });
    try {
        CViewModuleInfo* info = CViewModuleInfo::Instance();
        RGR<IRisBase> items;
        // Active items are used only while the viewer is in front and is the single desktop.
        // Otherwise items stays empty and the answer comes from the record alone.
        if (OriginOf(ActiveDeskTop()) == MODULE_ORIGIN_VIEWER && info->GetDeskTopCount() == 1)
            for (const ref_ptr<IRisBase>& item : info->GetActiveItems()) items.Add(item.get());
        CViewedPatients* record = info->GetViewedPatients(nullptr);
        RG<CDStudy*> studies;
        if (record) record->GetStudies(&studies);

        RG<CString> list;
        // A single patient item is answered from its own studies and not from the record. Each is
        // inserted at the front, so studies A, B, C are listed as C, B, A.
        if (items.GetSize() == 1 && items[0]->GetItemType() == RIS_ITEM_PATIENT) {
            auto* patient = dynamic_cast<IRisPatient*>(items[0]);
            for (int i = 0; patient && i < patient->StudyGetSize(); ++i) {
                const ref_ptr<IRisStudy> study = patient->StudyGetAt(i);
                if (!study) continue;
                const RG<CString> parts = EntryOf(study.get(), studies);
                if (!parts.IsEmpty()) list.InsertAt(0, parts[0]);
            }
        } else {
            // Each viewed study with a valid UID first gets an entry of its own; the active items
            // then refine these entries or add to them.
            for (int i = 0; record && i < record->GetCount(); ++i)
                if (const CGUID uid = record->GetStudyUID(i); uid.IsValid()) list.Add(uid.ToString());
            for (const ref_ptr<IRisBase>& item : items) {
                const RG<CString> parts = EntryOf(item.get(), studies);
                if (parts.IsEmpty()) continue;
                const auto at = std::find_if(list.begin(), list.end(),
                                             [&](const CString& entry) { return FirstPart(entry) == parts[0]; });
                if (at == list.end())
                    list.Add(Join(parts));
                else if (parts.GetSize() >= 2)
                    *at = Join(parts);
            }
        }
        CString error;
        if (!NLVComUtils::CreateOutputArray(uids, list, &error)) {
            SetLastError(error);
            return E_FAIL;
        }
        return S_OK;
    } catch (...) {
        return FailOnException();
    }
}

HRESULT CComViewCommandHandler::GoBack(LONG saveBehavior, BSTR studyStatus) {
    NGEventLog::LogIf(NGEventLog::Information, kLogGoBack, [&] {
        return NGEventLog::CMessage(L"COM Viewing: GoBack: SaveBehavior:'%1', StudyStatus:'%2'")
               << static_cast<int>(saveBehavior) << NComView::BstrText(studyStatus);
    });
    // The test is against S_OK and not FAILED, because S_FALSE, the answer while a modal dialog is
    // up, counts as a success code and would slip through.
    if (const HRESULT check = CheckViewer(L"GoBack"); check != S_OK) return check;
    const std::unique_ptr<CSpecialCommand> command = MakeSpecialCommand(saveBehavior, NComView::BstrText(studyStatus));
    CViewCommandHandler* viewer = CViewCommandHandler::Instance();
    // The command belongs to this function, so the viewer must not keep its pointer after the
    // return. The options are set back to null both after a normal close and when CloseViewer
    // throws.
    viewer->SetLeaveOptions(command.get());
    bool closed = false;
    try {
        closed = NViewNavigate::CloseViewer(true, false);
    } catch (...) {
        viewer->SetLeaveOptions(nullptr);
        throw;
    }
    viewer->SetLeaveOptions(nullptr);
    if (!closed) {
        SetLastError(CString(L"Unable to go back"));
        return E_ABORT;
    }
    // Reached only when the viewer did close; a refused close leaves the kept list as it was.
    m_viewList = ref_ptr<IRisList>();
    (new CMsgNotifyViewingTiming(false))->Send();
    return S_OK;
}

HRESULT CComViewCommandHandler::PreviousItem(BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus) {
    return Move(false, hangingProtocol, saveBehavior, studyStatus);
}

HRESULT CComViewCommandHandler::NextItem(BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus) {
    return Move(true, hangingProtocol, saveBehavior, studyStatus);
}

HRESULT CComViewCommandHandler::Move(bool next, BSTR hangingProtocol, LONG saveBehavior, BSTR studyStatus) {
    const CString method = next ? L"NextItem" : L"PreviousItem";
    NGEventLog::LogIf(NGEventLog::Information, next ? kLogNext : kLogPrevious, [&] {
        return NGEventLog::CMessage(L"COM Viewing: " + method + L" : HP:'%1', SaveBehavior:'%2', StudyStatus:'%3'")
               << NComView::BstrText(hangingProtocol) << static_cast<int>(saveBehavior) << NComView::BstrText(studyStatus);
    });
    // Nothing has moved yet at this point, so a refused check leaves the viewer on its current
    // item.
    if (const HRESULT check = CheckViewer(method); check != S_OK) return check;
    const std::unique_ptr<CSpecialCommand> command = MakeSpecialCommand(saveBehavior, NComView::BstrText(studyStatus));
    // The end of the list is a failed move like any other.
    bool endOfList = false;
    if (!NViewNavigate::MoveToItem(next, &endOfList, command.get(), true)) {
        SetLastError(CString(L"Could not load next/previous item in Viewing"));
        return E_ABORT;
    }
    if (CUIDeskTop* desktop = CViewModuleInfo::Instance()->GetActiveDeskTop())
        if (CWnd* window = desktop->GetWindow()) window->BringWindowToTop();
    // The protocol is looked up after the move because it is applied to the items that are active
    // now. An empty or unknown name gives null: the layout step is skipped and the move still
    // counts as a success.
    if (const ref_ptr<CVLayout> layout = NComView::FindHangingProtocol(NComView::BstrText(hangingProtocol))) {
        RGR<IRisBase> items;
        for (const ref_ptr<IRisBase>& item : CViewModuleInfo::Instance()->GetActiveItems()) items.Add(item.get());
        NViewLoad::ApplyHangingProtocols(items, layout.get());
        NViewLoad::RefreshAfterLoad(NViewLoad::KeyNoteSelections());
    }
    // Sent last, so the sinks hear of the move once the new item and its protocol are in place.
    // The failure returns above send nothing.
    ComNavigated();
    return S_OK;
}

// ---- sinks and events ----

bool CComViewCommandHandler::Advise(ILVComViewEventDispatcher* sink) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    if (!sink || std::find(m_sinks.begin(), m_sinks.end(), sink) != m_sinks.end()) return false;
    // The pointer is stored without a reference, so a sink has to unadvise before it goes away.
    m_sinks.push_back(sink);
    return true;
}

bool CComViewCommandHandler::Unadvise(ILVComViewEventDispatcher* sink) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    m_viewList = ref_ptr<IRisList>();
    // Advise keeps duplicates out, so at most one pointer is removed.
    return std::erase(m_sinks, sink) > 0;
}

bool CComViewCommandHandler::Fire(bool (*event)(ILVComViewEventDispatcher&)) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    // Declared after the lock and so destroyed before it: the count goes down while the lock is
    // still held.
    CEventNesting nesting;
    bool received = false;
    // A sink may unadvise from inside its event: the copy keeps the walk valid.
    const std::vector<ILVComViewEventDispatcher*> sinks = m_sinks;
    for (ILVComViewEventDispatcher* sink : sinks)
        if (event(*sink)) received = true;
    return received;
}

void CComViewCommandHandler::UserNavigated() {
    // This event has no answer, so the lambda returns false and the result of Fire is dropped.
    Fire([](ILVComViewEventDispatcher& sink) {
        sink.UserNavigated();
        return false;
    });
}

bool CComViewCommandHandler::UserClickedNext() { 
    // The lambda must not capture anything, as Fire takes a plain function pointer.
    return Fire([](ILVComViewEventDispatcher& sink) { return sink.UserClickedNext(); });
}

bool CComViewCommandHandler::UserClickedPrev() { 
    return Fire([](ILVComViewEventDispatcher& sink) { return sink.UserClickedPrev(); });
}

bool CComViewCommandHandler::UserClickedBack() { 
    return Fire([](ILVComViewEventDispatcher& sink) { return sink.UserClickedBack(); });
}

void CComViewCommandHandler::ComNavigated() {
    Fire([](ILVComViewEventDispatcher& sink) {
        sink.ComNavigated();
        return false;
    });
}

void CComViewCommandHandler::StudyChanged(SLVComStudyChange change) {
    CGVestralSingleLock lock(this, LV_WFILE, __LINE__);
    // The change would have to be captured, which Fire's function pointer does not allow, so this
    // event makes its own walk over a copy of the list.
    const std::vector<ILVComViewEventDispatcher*> sinks = m_sinks;
    for (ILVComViewEventDispatcher* sink : sinks) sink->StudyChanged(change);
}

namespace NComView {

CString BstrText(BSTR text) { return text ? CString(text) : CString(); }

ref_ptr<CVLayout> FindHangingProtocol(const CString& name) {
    if (name.IsEmpty()) return ref_ptr<CVLayout>();
    // When the active desktop is missing or of another type, the cast gives null, the area stays
    // null, and the result is the same as for an unknown name.
    auto* viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    CUIViewingArea* area = viewer ? viewer->GetViewingArea() : nullptr;
    if (!area) return ref_ptr<CVLayout>();
    for (const ref_ptr<CVLayout>& layout : area->GetAutomatedHangingProtocols())
        if (layout && layout->GetName().CompareNoCase(name) == 0) return layout;
    // The default protocols are fetched only when no automated one has the name, so an automated
    // protocol hides a default one of the same name.
    if (CUIHPMgr* manager = area->GetHPMgr()) {
        RGR<CVLayout> defaults;
        manager->GetDefaultHPs(&defaults);
        for (const ref_ptr<CVLayout>& layout : defaults)
            if (layout && layout->GetName().CompareNoCase(name) == 0) return layout;
    }
    return ref_ptr<CVLayout>();
}

} // namespace NComView
