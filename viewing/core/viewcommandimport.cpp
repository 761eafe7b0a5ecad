/*
 * Imports what is still missing of one study while that study is already being viewed. The
 * constructor reads the worklist items and the loaded patient up front, Queue hands the command to
 * the processor, and the processor's thread then goes through DoExecute, Run and Import. Import
 * asks the origin for its instances, takes away those already loaded and gives the remainder to a
 * data importer; when the origin gives no usable answer, the selected items stand in. CancelImport
 * and DetachImport reach the running transfer through the importer and flag kept under
 * m_importLock. Failures with a text for the user go through Fail, which stores it in the command
 * state.
 */
#include "viewing/core/viewcommandimport.h"

#include "authority/audittrail.h"
#include "basecraft/crashhandler_guard.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/logperfcounter.h"
#include "basecraft/mdlogger.h"
#include "basecraft/messages.h"
#include "basecraft/cmdprocessor/cmdprocessor.h"
#include "common/services/commonutils.h"
#include "common/services/lvselectionutils.h"
#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "modelcore/nonimageiod.h"
#include "modelcore/treevisitor.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risbase.h"
#include "orderlink/risitems.h"
#include "platform/ui/resources.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/database/dataimporter.h"
#include "svcbridge/database/dbimport.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/directview.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/viewdesktop.h"

#include <set>
#include <string>
#include <unordered_set>

namespace {

constexpr NDcm::CTag kLevel{0x0008, 0x0052};
// A result of exactly this size counts as cut off, so 1000 series are the most that QueryInstances
// accepts.
constexpr int kMaxSeriesAnswers = 1001, kMaxImageAnswers = 50001;
constexpr int kLogImportFailed = 32264;

// The texts of the command's state.
constexpr unsigned kTextNothingTaken = 15086, kTextImport = 15141, kTextCancelled = 15142, kTextStarting = 15143,
                   kTextNoConnectionService = 15144, kTextNoSource = 15145, kTextImporting = 15146,
                   kTextRefused = 15147, kTextImportFailed = 15148;
// The protocol errors that say the origin refused the transfer.
constexpr unsigned long kErrorRefused1 = 11, kErrorRefused2 = 41;

CString ImportText(unsigned id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

// The instance UIDs of every object of a tree.
class CInstanceCollector : public CDTreeVisitor {
public:
    // Non-image objects are gathered along with images; left out, they would look missing to
    // Import and be requested again.
    RG<CGUID> m_uids;

private:
    bool OnImage(CDImage* image) override {
        m_uids.Add(image->GetInstanceUID());
        return true;
    }
    bool OnNonImageIOD(CDNonImageIOD* object) override {
        m_uids.Add(object->GetInstanceUID());
        return true;
    }
};

// Ends the loading display of the active viewer desktop once delivered on
// the user-interface thread: nothing was left to import.
class CMsgImportSkipped : public CGMsgBase {
public:
    void Send() override {
        // The message owns itself: it is made with new in Import and freed when Send returns,
        // whether or not a viewer desktop is found.
        std::unique_ptr<CMsgImportSkipped> self(this);
        // The desktop is looked up at delivery, not at posting, because the active one may have
        // changed or gone by then; the cast gives null for another kind of desktop.
        if (auto* viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop()))
            viewer->ShowLoadProgress(1, 1);
    }
};

// An absent or unreadable count becomes 0, which Import takes as no count from the worklist and
// therefore asks the origin.
int ReadCount(const NDcm::CSet& set, NDcm::CTag tag) {
    int count = 0;
    return set.GetValue(tag, &count) ? count : 0;
}

// Keeps the order of first appearance and drops invalid UIDs: A, B, A leaves A, B. The set does
// the lookup, so the list is never searched.
void AddNew(RG<CGUID>* list, std::set<std::wstring>* seen, const CGUID& uid) {
    if (uid.IsValid() && seen->insert(uid.ToString().GetString()).second) list->Add(uid);
}

CGCounter* ImportCounter() {
    // Registered with the logger for the life of the process.
    static CGCounter* counter = new CGCounter(L"DirectViewFromRemoteView", false, true);
    return counter;
}

} // namespace

CViewCommandImport::CViewCommandImport(IRisListCtrl* listCtrl, IRisBase* studyItem, const RGR<IRisBase>& items,
                                       CDPatient* patient)
    : CRCmd(listCtrl, nullptr), m_studyItem(studyItem), m_items(items) {
    // Without a patient the known list stays empty, and Import may then skip its query altogether.
    if (patient) {
        CInstanceCollector collector;
        collector.VisitPatient(patient);
        m_knownInstances = collector.m_uids;
    }
    if (m_studyItem) {
        const NDcm::CSet& study = m_studyItem->GetDcmSet();
        m_studyUID = CGUID(study.GetString(NDcm::tagStudyInstanceUID));
        m_displayName = study.GetString(NDcm::tagPatientName);
        if (m_displayName.IsEmpty()) m_displayName = m_studyUID.ToString();
    }
    // What the worklist promises: a selected series its instances, an image
    // itself, otherwise the whole study.
    IRisBase* first = m_items.IsEmpty() ? nullptr : m_items[0];
    // The first item alone picks the source of the count. With an image selected from a study of
    // 300 instances the result is 1, not 300.
    if (first && first->GetItemType() == RIS_ITEM_SERIES)
        m_itemsExpected = ReadCount(first->GetDcmSet(), NDcm::tagNumberOfSeriesRelatedInstances);
    else if (first && first->GetItemType() == RIS_ITEM_IMAGE)
        m_itemsExpected = 1;
    else if (m_studyItem)
        m_itemsExpected = ReadCount(m_studyItem->GetDcmSet(), NDcm::tagNumberOfStudyRelatedInstances);

    // An image adds its own UID and that of its parent series, so two images of one series give
    // two instances and one series.
    std::set<std::wstring> series, instances;
    for (const ref_ptr<IRisBase>& item : m_items) {
        if (!item) continue;
        if (item->GetItemType() == RIS_ITEM_SERIES) {
            AddNew(&m_itemSeries, &series, CGUID(item->GetDcmSet().GetString(NDcm::tagSeriesInstanceUID)));
        } else if (item->GetItemType() == RIS_ITEM_IMAGE) {
            const CGUID instance(item->GetDcmSet().GetString(NDcm::tagSOPInstanceUID));
            if (instance.IsValid()) AddNew(&m_itemInstances, &instances, instance);
            auto* image = dynamic_cast<IRisImage*>(item.get());
            if (const ref_ptr<IRisSeries> parent = image ? image->GetSeries() : ref_ptr<IRisSeries>())
                AddNew(&m_itemSeries, &series, CGUID(parent->GetDcmSet().GetString(NDcm::tagSeriesInstanceUID)));
        }
    }
    SetState(std::make_unique<CRCmdState>(1, INFINITE_TICK, ImportText(kTextImport), RCMD_PROP_EXCLUSIVE, 0));
}

CViewCommandImport::~CViewCommandImport() = default;

// Repeated calls after a success do nothing. A negative result from the processor leaves m_queued
// false, so a later call tries again.
bool CViewCommandImport::Queue() {
    if (m_queued) return true;
    // The fallback title and the study's client must be set before AddCommand, since the worker
    // may start at once and reads both without a lock.
    m_fallbackAETitle = CViewModuleInfo::Instance()->GetRetrieveAETitle();
    if (m_studyItem) m_studyClient = NLVSelectionUtils::GetClientQR(m_studyItem.get());
    m_queued = NDirectView::Processor().AddCommand(ref_ptr<CGCmd>(this)) >= 0;
    return m_queued;
}

void CViewCommandImport::CancelImport() {
    // A finished import has nothing left at the service to stop.
    if (m_finished) return;
    // The shared pointer is copied under the lock and used after it. That keeps the importer alive
    // if the worker drops m_importer meanwhile, and the call to the service does not hold up the
    // worker.
    std::shared_ptr<CSDB_QR_Client::CDataImporter> importer;
    {
        // Under the lock, so that an importer made meanwhile sees the cancel.
        std::lock_guard guard(m_importLock);
        if (m_queued) CancelExecution();
        importer = m_importer;
    }
    if (importer) importer->Cancel();
}

// Has an effect only once an importer exists. The flag is set before Disconnect, so when the
// transfer returns unsuccessfully the worker already knows it was let go and reports no error.
void CViewCommandImport::DetachImport() {
    std::shared_ptr<CSDB_QR_Client::CDataImporter> importer;
    {
        std::lock_guard guard(m_importLock);
        importer = m_importer;
        if (importer) m_detached = true;
    }
    if (importer) importer->Disconnect();
}

CGUID CViewCommandImport::GetJobUID() const {
    std::lock_guard guard(m_importLock);
    return m_jobUID;
}

bool CViewCommandImport::DoExecute() {
    CLogPerfCounter3 timing;
    bool succeeded = false;
    // The result stays false unless Run returns true, so a run that ends early inside the guard is
    // counted as failed, as are cancelled and detached ones.
    NGCrashHandler::RunGuarded([&] { succeeded = Run(); });
    if (succeeded)
        ImportCounter()->Succeeded(timing.GetTiming());
    else
        ImportCounter()->Failed();
    return succeeded;
}

bool CViewCommandImport::Run() {
    // Publishes the worklist's count as a provisional value. Import reads it to decide whether to
    // ask the origin and replaces it once the answers are in.
    SetExpectedCount(m_itemsExpected);
    if (!m_studyItem || !m_studyUID.IsValid()) return Fail(kTextNothingTaken);
    if (IsCanceled()) return Fail(kTextCancelled);
    return Import();
}

bool CViewCommandImport::Import() {
    SetItemText(kTextStarting);
    ref_ptr<CSCN_CIClient> connection;
    if (!NDirectView::ConnectToConnectionService(&connection)) return Fail(kTextNoConnectionService);
    ref_ptr<CSDB_QR_Client> client =
        NDirectView::GetRetrieveClient(m_studyClient, m_fallbackAETitle, connection.get());
    {
        std::lock_guard guard(m_importLock);
        m_client = client;
    }
    if (!client) {
        connection->Close();
        return Fail(kTextNoSource);
    }
    // Catches a cancel that came while the connection was being made. The early returns from here
    // on up close the connection themselves.
    if (IsCanceled()) {
        connection->Close();
        return Fail(kTextCancelled);
    }

    CSDBImport import;
    RGQ<NDcm::CSet> answers;
    // Without known instances but with a count from the worklist the load
    // brought nothing yet: the selection itself is what is missing.
    const bool ask = !(m_knownInstances.IsEmpty() && GetExpectedCount() != 0);
    // With 0 known and 120 promised there is no query; with 40 known, or with 0 known and 0
    // promised, there is. A failed query ends in the same branch as no query.
    if (ask && QueryInstances(&answers)) {
        std::unordered_set<std::wstring> known;
        for (int i = 0; i < m_knownInstances.GetSize(); ++i) known.insert(m_knownInstances[i].ToString().GetString());
        std::set<std::wstring> series, instances;
        for (int i = 0; i < answers.GetSize(); ++i) {
            const CGUID instance(answers[i]->GetString(NDcm::tagSOPInstanceUID));
            // Skips what the viewer already holds; the next line skips instances the origin names
            // twice. A series is therefore listed only if at least one of its instances is
            // missing.
            if (!instance.IsValid() || known.count(instance.ToString().GetString())) continue;
            if (!instances.insert(instance.ToString().GetString()).second) continue;
            AddNew(&import.m_seriesUids, &series, CGUID(answers[i]->GetString(NDcm::tagSeriesInstanceUID)));
            import.m_studyUid = m_studyUID;
            import.m_instanceUids.Add(instance);
        }
        // With 120 answers of which 40 are known, 80 are missing and the expected count is 80 + 40
        // = 120.
        SetExpectedCount(import.m_instanceUids.GetSize() + m_knownInstances.GetSize());
        if (import.m_instanceUids.IsEmpty()) {
            connection->Close();
            WriteLoadedAudit();
            // Success without a job: GetJobUID stays empty, and a later CancelImport returns at
            // once.
            m_finished = true;
            NGEventLog::LogIf(NGEventLog::Information, -1,
                              NGEventLog::CMessage(L"Importing data skipped, study already local"));
            (new CMsgImportSkipped)->Post();
            return true;
        }
    } else {
        import.m_studyUid = m_studyUID;
        // Both lists are empty when neither series nor images were selected; the request then
        // names just the study.
        CollectItemUIDs(&import);
    }

    if (!NDirectView::GetTransmissionParameters(&import, connection)) return Fail(kTextNoConnectionService);
    import.m_texts[1] = m_displayName;
    import.m_patientName = m_displayName;
    SetItemText(kTextImporting);

    // Needs its name: the registration lasts until Import returns and so spans the transfer, while
    // an unnamed temporary would end on this line.
    NLVCommonUtils::CRegisterImport registered(m_studyUID);
    const CGUID job = CGUID::GenerateUID(OSTREL_UID_DATA_JOB);
    std::shared_ptr<CSDB_QR_Client::CDataImporter> importer(client->CreateDataImporter(import, job).release());
    {
        // Publishing the importer and testing for a cancel share one lock with CancelImport. A
        // cancel is therefore either set before this block and seen here, or comes later and finds
        // m_importer to stop. Splitting the two steps would let a cancel slip between them.
        std::lock_guard guard(m_importLock);
        m_jobUID = job;
        m_importer = importer;
        // A cancel that came while the origin was asked: nothing is started.
        if (IsCanceled()) {
            m_importer.reset();
            // Fail takes the state lock while m_importLock is held, so code that holds the state
            // lock must not wait for m_importLock.
            return Fail(kTextCancelled);
        }
    }
    // Runs outside m_importLock, so that a cancel or detach can get in during the transfer. A
    // result of 0 means success.
    const bool imported = importer && importer->Import().GetValue() == 0;
    if (imported) {
        m_finished = true;
        WriteLoadedAudit();
        return true;
    }
    bool detached = false;
    {
        std::lock_guard guard(m_importLock);
        m_importer.reset();
        detached = m_detached;
    }
    // Let go on purpose: the service goes on with the transfer.
    if (detached) return false;
    NGEventLog::LogIf(NGEventLog::Error, kLogImportFailed, NGEventLog::CMessage(L"Error while importing data"));
    const unsigned long error = client->GetError();
    // A cancel takes precedence over the client's error: code 11 reads as refused, but as
    // cancelled if the user stopped the import.
    return Fail(IsCanceled() ? kTextCancelled
                             : (error == kErrorRefused1 || error == kErrorRefused2 ? kTextRefused : kTextImportFailed));
}

// Works in two levels, first the series of the study, then their images. On false, answers may
// hold a partial result, which Import ignores.
bool CViewCommandImport::QueryInstances(RGQ<NDcm::CSet>* answers) {
    ref_ptr<CSDB_QR_Client> client;
    {
        std::lock_guard guard(m_importLock);
        client = m_client;
    }
    if (!client) return false;
    NDcm::CSet seriesKeys;
    seriesKeys.InsertValue(kLevel, L"SERIES");
    seriesKeys.InsertValue(NDcm::tagStudyInstanceUID, m_studyUID);
    seriesKeys.InsertValue(NDcm::tagSeriesInstanceUID, CString());
    RGQ<NDcm::CSet> seriesAnswers;
    if (!client->Query(seriesKeys, &seriesAnswers, kMaxSeriesAnswers) || seriesAnswers.GetSize() == kMaxSeriesAnswers)
        return false;
    RG<CGUID> series;
    std::set<std::wstring> seen;
    for (int i = 0; i < seriesAnswers.GetSize(); ++i)
        AddNew(&series, &seen, CGUID(seriesAnswers[i]->GetString(NDcm::tagSeriesInstanceUID)));
    if (series.IsEmpty()) return false;

    // One query for all series is the default, kept when the key cannot be opened. Any other value
    // sends one query per series: 12 series take 12 queries instead of one.
    int multiple = 1;
    CGKey dicom;
    if (dicom.OpenVestral(L"DICOM", false, false)) dicom.GetTagInt(&multiple, L"QueryMultipleSeries");
    const auto imageQuery = [&](const RG<CGUID>& uids) {
        NDcm::CSet keys;
        keys.InsertValue(kLevel, L"IMAGE");
        keys.InsertValue(NDcm::tagStudyInstanceUID, m_studyUID);
        keys.InsertValue(NDcm::tagSeriesInstanceUID, uids);
        keys.InsertValue(NDcm::tagSOPInstanceUID, CString());
        // Answers pile up over the calls, so the size beforehand shows whether this query added
        // anything: 300 before and 300 after is a failure.
        const int before = answers->GetSize();
        if (!client->Query(keys, answers, kMaxImageAnswers)) return false;
        return answers->GetSize() != kMaxImageAnswers && answers->GetSize() > before;
    };
    if (multiple == 1) return imageQuery(series);
    for (int i = 0; i < series.GetSize(); ++i) {
        RG<CGUID> one;
        one.Add(series[i]);
        // One series without answers fails the whole query, since a partial list would make its
        // missing images look as if they did not exist.
        if (!imageQuery(one)) return false;
    }
    return true;
}

void CViewCommandImport::CollectItemUIDs(CSDBImport* import) const {
    import->m_seriesUids = m_itemSeries;
    import->m_instanceUids = m_itemInstances;
}

// Returns false in every case, so callers can set the text and leave in one statement.
bool CViewCommandImport::Fail(unsigned textId) {
    const auto lock = LockState();
    if (CRCmdState* state = GetStateEx()) state->SetError(ImportText(textId));
    return false;
}

void CViewCommandImport::SetItemText(unsigned textId) {
    const CString text = ImportText(textId);
    // The lock is taken before the state is fetched and held while it is changed, as in Fail; the
    // text is loaded beforehand to keep that time short.
    const auto lock = LockState();
    if (CRCmdState* state = GetStateEx()) state->SetItem(text);
}

// Called after a successful transfer and when nothing was missing, so a failed, cancelled or
// detached import leaves no such entry.
void CViewCommandImport::WriteLoadedAudit() const {
    CAuditTrail::Instance()->Write(
        CAuditTrailMessage(AUDIT_STUDY_LOADED, L"Study loaded for viewing", m_studyUID.ToString()));
}
