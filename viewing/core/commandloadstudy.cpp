#include "viewing/core/commandloadstudy.h"

#include "basecraft/eventlog.h"
#include "basecraft/lockswait.h"
#include "basecraft/uithreadinvoker.h"
#include "common/services/lvlistfacade.h"
#include "modelcore/fileutil.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"
#include "viewing/core/markunchanged.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewingdbclient.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/viewdesktop.h"

#include <utility>

namespace {

using NGEventLog::CMessage;
using CStep = NMessageImpl::NTemplates::CUIThreadInvoker<bool, CCommandLoadStudy>;

constexpr int kLogLiveLoadUnreadable = 32191;
// The lock a study awaited from its origin is taken with.
constexpr EDB_LockType kAwaitedStudyLockType = EDB_LockType{3};
const wchar_t* const kLiveLoadStatusNew = L"NEW";

// Only touched on the user-interface thread.
CCommandLoadStudy::OfferObserver& Observer() {
    static CCommandLoadStudy::OfferObserver s_observer;
    return s_observer;
}

} // namespace

CCommandLoadStudy::CCommandLoadStudy(const CGUID& studyUID, const RG<CGUID>& sopUIDs, const CString& aeTitle,
                                     const CString& hostName, const RG<CString>& fileNames,
                                     ref_ptr<CViewing_DB_Client> client)
    : CGCmd(std::make_unique<CGCmdState>(0, COstrelTick(0), CString(), 0)), m_studyUID(studyUID), m_sopUIDs(sopUIDs),
      m_aeTitle(aeTitle), m_hostName(hostName), m_fileNames(fileNames), m_client(std::move(client)) {}

CCommandLoadStudy::~CCommandLoadStudy() = default;

void CCommandLoadStudy::SetOfferObserver(OfferObserver observer) { Observer() = std::move(observer); }

void CCommandLoadStudy::CancelExecution() {
    CGCmd::CancelExecution();
    m_cancelWake.SetEvent();
}

bool CCommandLoadStudy::DoExecute() {
    bool admitted = false;
    if (!CStep::Invoke(&CCommandLoadStudy::Admit, this, &admitted) || !admitted) return false;
    ReadFiles();
    for (;;) {
        bool done = false;
        // Not run: the processor is ending.
        if (!CStep::Invoke(&CCommandLoadStudy::Offer, this, &done)) return false;
        if (done) return true;
        // Another operation holds the desktop: offered again after a pause,
        // which a cancel or the processor's end cuts short.
        VestralWaitForSingleObject(m_cancelWake.m_hObject, COstrelTick(kRetryMs), false);
        if (IsCanceled() || VestralIsTerminateEventSignaled()) return false;
    }
}

void CCommandLoadStudy::ReadFiles() {
    for (const CString& file : m_fileNames) {
        if (IsCanceled()) return;
        std::unique_ptr<CDPatient> read = NDFileUtil::CreateInstancePatient(file);
        // Only the study the event names joins the viewer: it is the one that was checked.
        if (read && (read->GetStudyCount() != 1 || read->GetStudy(0)->GetInstanceUID() != m_studyUID)) read.reset();
        if (!read) {
            NGEventLog::LogIf(NGEventLog::Error, kLogLiveLoadUnreadable,
                              [&] { return CMessage(L"Could not load new data: %1") << file; });
            continue;
        }
        if (!m_tree)
            m_tree = std::move(read);
        else
            m_tree->Merge(read.get());
    }
    if (!m_tree) return;
    for (int i = 0; i < m_tree->GetStudyCount(); ++i) m_tree->GetStudy(i)->SetSummaryStatus(kLiveLoadStatusNew);
    CDMarkUnchanged unchanged;
    unchanged.VisitPatient(m_tree.get());
}

// ---- on the user-interface thread ----

bool CCommandLoadStudy::IsShown(CViewedPatients** record) const {
    *record = nullptr;
    if (!m_client || !m_client->GetDeskTop()) return false;
    *record = CViewModuleInfo::Instance()->GetViewedPatients(m_client->GetDeskTop());
    return m_client->IsActive() && *record && (*record)->ContainsStudy(m_studyUID);
}

bool CCommandLoadStudy::TakeImportLock(CViewedPatients* record) const {
    // Awaited: the desktop waits for its origin's data and this sender is that origin.
    if (!record || record->GetCount() > 0 || !record->IsOriginLocked(m_aeTitle, m_hostName)) return false;
    // Each command of the study asks; the record keeps one lock, which it gives back once.
    if (record->FindLock(m_studyUID)) return true;
    auto lock = std::make_unique<CAutoWriteLock>(ref_ptr<CSDB_QR_Client>(CLVListFacade::LocalDBClient().get()),
                                                 m_studyUID, kAwaitedStudyLockType);
    if (lock->GetWriteLock(nullptr)) record->AddLock(std::move(lock));
    return true;
}

bool CCommandLoadStudy::Admit(CCommandLoadStudy* command) {
    CViewedPatients* record = nullptr;
    if (command->IsShown(&record)) return true;
    return command->TakeImportLock(record);
}

bool CCommandLoadStudy::Offer(CCommandLoadStudy* command) {
    const auto tell = [](bool taken) {
        if (Observer()) Observer()(taken);
        return taken;
    };
    auto* viewer = command->m_client ? dynamic_cast<CViewDeskTop*>(command->m_client->GetDeskTop()) : nullptr;
    if (viewer) {
        // Held by the desktop and by this copy; anyone else means an operation is under way.
        const ref_ptr<CRefObject> current = viewer->GetCurrentItem();
        if (current && current->GetRefCount() > 2) return tell(false);
    }
    CViewedPatients* record = nullptr;
    if (command->IsCanceled() || !(command->IsShown(&record) || command->TakeImportLock(record))) return tell(true);
    if (!command->m_client->IsActive()) return tell(true);
    if (command->m_tree) command->m_client->AddLoadedPatient(std::move(command->m_tree));
    return tell(true);
}
