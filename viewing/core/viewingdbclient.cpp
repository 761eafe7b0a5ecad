/*
 * Turns the database service's announcements of new images into studies on a viewer desktop. An
 * event reaches OnEventEx, QueueNewImages wraps it in a command for the loader, and the finished
 * tree comes back through AddLoadedPatient, which merges it with ShowPatient and then reports
 * progress. Desktop pointer and flags are atomics because events, loader and user interface share
 * them; the loader pointer itself is guarded by m_loaderLock. Connect has to supply a desktop
 * before events are queued, and after Terminate no more are accepted.
 */
#include "viewing/core/viewingdbclient.h"

#include "basecraft/cmdprocessor/cmdprocessor.h"
#include "basecraft/cmdprocessor/cmdqueue.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingmsgs.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "svcbridge/database/dbevents.h"
#include "viewing/core/commandloadstudy.h"
#include "viewing/core/reportarea.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewcommandimport.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/viewdesktop.h"

#include <utility>

namespace {

using NGEventLog::CMessage;

constexpr int kLogDbClientNoServicesKey = 32266;
constexpr int kLogDbClientNoPipe = 32267;
constexpr int kDbClientOpenTimeoutMs = 1000;

// The user-interface thread's part of the pipe's settings.
CString ReadPipeSetting() {
    CGKey key;
    if (!key.OpenVestral(L"Services", false, false)) {
        NGEventLog::LogIf(NGEventLog::Error, kLogDbClientNoServicesKey,
                          CMessage(L"Viewing DB Client: Cannot open base Vestral registry key"));
        return CViewing_DB_Client::kDefaultPipe;
    }
    // A missing value and an empty one are treated alike: both give the default pipe, without a
    // log entry.
    CString value;
    if (!key.GetTagCString(&value, L"DatabaseClientInterface", true) || value.IsEmpty())
        return CViewing_DB_Client::kDefaultPipe;
    return value;
}

} // namespace

CViewing_DB_Client::CViewing_DB_Client()
    : CSDB_QR_Client(CString(), nullptr),
      m_loader(std::make_unique<CGCmdProcessor>(L"StudyLoader", L"SL", COINIT_MULTITHREADED, nullptr, false)),
      m_hasLoader(true) {}

CViewing_DB_Client::~CViewing_DB_Client() { Terminate(); }

// The path keeps its leading backslash, so joining needs no separator. For "\\srv\pipe\X" the rest
// is "srv\pipe\X", the slash is at 3, host becomes "srv" and path "\pipe\X", which gives the same
// name back. A plain "\pipe\X" gets the host "." and becomes "\\.\pipe\X".
CString CViewing_DB_Client::MakePipeName(const CString& value) {
    CString host = L".";
    CString path = value;
    if (value.Left(2) == L"\\\\") {
        const CString rest = value.Mid(2);
        const int slash = rest.Find(L'\\');
        if (slash >= 0) {
            host = rest.Left(slash);
            path = rest.Mid(slash);
        } else {
            path = rest;
        }
    }
    return L"\\\\" + host + path;
}

bool CViewing_DB_Client::Connect(CUIDeskTop* desktop) {
    // Stored before the status test, so a call on an open connection still moves the client to the
    // new desktop. It also stays stored when opening fails.
    m_desktop = desktop;
    if (GetStatus() == statusOpen) return true;
    const CString pipe = MakePipeName(ReadPipeSetting());
    if (Open(typeNamedPipe, pipe.GetString(), kDbClientOpenTimeoutMs) == 1) return true;
    NGEventLog::LogIf(NGEventLog::Error, kLogDbClientNoPipe,
                      CMessage(L"Viewing DB Client: Could not open connection with database service"));
    return false;
}

// Reads m_hasLoader instead of the loader pointer, which would need the lock.
bool CViewing_DB_Client::IsActive() const {
    return CViewModuleInfo::Instance()->IsDirectViewEnabled() && m_ready.load() && m_hasLoader.load();
}

bool CViewing_DB_Client::IsProcessing() const {
    std::lock_guard guard(m_loaderLock);
    return m_loader && m_loader->IsProcessing();
}

// Can run more than once, as the destructor calls it again: the second pass finds no loader and
// stops early.
void CViewing_DB_Client::Terminate() {
    // No event queues a command from here on.
    m_terminated = true;
    if (GetStatus() == statusOpen) Close();
    std::unique_ptr<CGCmdProcessor> loader;
    {
        // Only the pointer is taken under the lock. Cancelling and ending the loader happen
        // outside it, so a thread waiting in QueueNewImages or IsProcessing is not held up until
        // the loader's thread has ended.
        std::lock_guard guard(m_loaderLock);
        loader = std::move(m_loader);
        m_hasLoader = false;
    }
    m_desktop = nullptr;
    m_ready = false;
    if (!loader) return;
    loader->CancelAll();
    // Ending the processor signals its thread's terminate event, which ends
    // a command that waits for this (the user-interface) thread.
    loader.reset();
}

bool CViewing_DB_Client::OnEventEx(unsigned long id, void* data, unsigned long size) {
    if (id != OSTREL_EVENT_DB_NEW_IMAGE_LOCKED_STUDY) return CSDB_QR_Client::OnEventEx(id, data, size);
    // An event without data is consumed and queues nothing.
    if (!data) return true;
    QueueNewImages(CSDB_EventNewImageLockedStudy2(data, size));
    return true;
}

bool CViewing_DB_Client::QueueNewImages(const CSDB_EventNewImageLockedStudy2& event) {
    if (!m_desktop.load() || m_terminated.load()) return false;
    ref_ptr<CCommandLoadStudy> command(new CCommandLoadStudy(event.GetStudyUID(), event.GetSopUids(),
                                                             event.GetAETitle(), event.GetHostName(),
                                                             event.GetFilenames(), ref_ptr<CViewing_DB_Client>(this)));
    // The lock covers both the null test and AddCommand; otherwise Terminate could take the loader
    // away between them. A negative result from AddCommand counts as not queued.
    std::lock_guard guard(m_loaderLock);
    return m_loader && m_loader->AddCommand(ref_ptr<CGCmd>(command.get())) >= 0;
}

int CViewing_DB_Client::GetExpectedCount(const CViewedPatients& record, const CGUID& studyUID) {
    for (int i = 0; i < record.GetImportCount(); ++i)
        if (const ref_ptr<CViewCommandImport> import = record.GetImport(i); import && import->GetStudyUID() == studyUID)
            return import->GetExpectedCount();
    return 0;
}

// ---- on the user-interface thread ----

void CViewing_DB_Client::AddLoadedPatient(std::unique_ptr<CDPatient> patient) {
    CUIDeskTop* desktop = m_desktop.load();
    CViewedPatients* record = desktop ? CViewModuleInfo::Instance()->GetViewedPatients(desktop) : nullptr;
    if (!record || !patient) return;
    // Read before the tree is moved into ShowPatient, since the pointer is empty afterwards. The
    // study is then looked up again in the record, which also shows whether the merge left one
    // there.
    const CGUID uid = patient->GetStudyCount() > 0 ? patient->GetStudy(0)->GetInstanceUID() : CGUID();
    ShowPatient(std::move(patient), record);
    CDStudy* study = nullptr;
    if (!record->FindStudy(uid, &study) || !study) return;
    // Key-image notes made here and not stored yet are not images the store brought.
    int loaded = study->GetDicomInstanceCount();
    for (int i = 0; i < study->GetKeyNoteCount(); ++i)
        if (study->GetKeyNote(i)->GetDataStatus() == NDcm::dataCreated) --loaded;
    // More than the import expected (instances it did not count) is done, not past the end.
    const int expected = GetExpectedCount(*record, uid);
    // With 12 instances of which one is a new note, loaded is 11; an expected count of 10 then
    // shows 10 of 10. With an expected count of 0 the loaded count is passed on unchanged.
    if (expected > 0 && loaded > expected) loaded = expected;
    if (auto* viewer = dynamic_cast<CViewDeskTop*>(desktop)) viewer->ShowLoadProgress(loaded, expected);
}

void CViewing_DB_Client::ShowPatient(std::unique_ptr<CDPatient> patient, CViewedPatients* record) {
    if (patient->IsEmpty()) return;
    const CGUID uid = patient->GetStudy(0)->GetInstanceUID();
    CDStudy* before = nullptr;
    // Has to be asked before the merge, because afterwards the study may have images either way.
    // The answer decides between keeping the user's view and opening the study afresh.
    const bool hadImages = record->FindStudy(uid, &before) && before && before->GetImageCount() > 0;
    CUIDeskTop* desktop = m_desktop.load();
    // Into the desktop this client serves, which need not be the active one.
    if (!CViewCommandHandler::Instance()->AddPatientTo(desktop, std::move(patient))) return;
    CDStudy* study = nullptr;
    CUIViewingArea* area = desktop->GetViewingArea();
    CUIViewingMgr* mgr = desktop->GetViewingMgr();
    if (!record->FindStudy(uid, &study) || !study || !area || !mgr) return;
    mgr->GetStudyInfo(*study).SetDirectView(true);
    RG<CDStudy*> studies;
    // All studies of the record, not just the one that grew, since buttons and selection cover the
    // whole desktop.
    record->GetStudies(&studies);
    if (hadImages) {
        // The user goes on looking at the image on show.
        CUISeriesArea* series = area->GetActiveSeriesArea();
        CUIViewport* first = series ? series->GetViewportAt(0) : nullptr;
        CVImageContext* context = first ? first->GetImageContext() : nullptr;
        CDImage* image = context ? context->GetImage() : nullptr;
        area->UpdateButtons(studies);
        // An image can only have come from a series area, so series needs no test of its own here.
        // A series area with a context stack is left alone.
        if (image && !series->GetContextStack()) series->SelectFrame(image, 0);
        return;
    }
    // A study with no images yet leaves the layout untouched. Its first images, arriving with a
    // later load, still find hadImages false and open it then.
    if (study->GetImageCount() == 0) return;
    // The first images of the study: shown as a freshly opened study is.
    mgr->TSubject<CUIMsgSelectStudy>::NotifyObservers(CUIMsgSelectStudy{studies});
    desktop->SetScope(desktop->GetScope(), studies.GetSize() > 1 ? SCOPE_ALL : SCOPE_STUDY);
    auto* viewer = dynamic_cast<CViewDeskTop*>(desktop);
    // The hanging protocols go by the active desktop's record.
    if (studies.GetSize() == 1 && desktop == CViewModuleInfo::Instance()->GetActiveDeskTop())
        NViewLoad::ApplyHangingProtocols(RGR<IRisBase>(), nullptr);
    if (CReportArea* reports = viewer ? viewer->GetReportArea() : nullptr) reports->FinishReports();
}
