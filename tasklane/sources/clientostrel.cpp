#include "tasklane/sources/clientostrel.h"

#include "basecraft/eventlog.h"
#include "caseshelf/loadstrategy.h"
#include "fieldkit/littleendian.h"
#include "modelcore/studyloader.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislist.h"
#include "orderlink/rlocation.h"
#include "orderlink/studydeleter.h"
#include "svcbridge/database/dbevents.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/sources/sourceutils.h"

namespace {

constexpr NDcm::CTag kLevel{0x0008, 0x0052};
constexpr NDcm::CTag kAction{0x3109, 0x10EF};
constexpr NDcm::CTag kReplacedStudy{0x3109, 0x1037};
constexpr NDcm::CTag kStudiesOfPatient{0x3109, 0x1035};
constexpr NDcm::CTag kStudiesOfPatientPlain{0x3109, 0x0035};
constexpr NDcm::CTag kStudyPath{0x3109, 0x1001};
constexpr int kLocationMedia = 4;
constexpr int kOpenTimeoutMs = 1000;
// Where a change block holds its action.
constexpr std::size_t kActionAt = 256;

// The database name at the head of an event block, as far as the block goes.
CString EventDatabase(const void* data, unsigned long size) {
    const char* text = static_cast<const char*>(data);
    const unsigned long limit = size < CSDB_Event::kSize ? size : CSDB_Event::kSize;
    unsigned long n = 0;
    while (n < limit && text[n]) ++n;
    return CString::FromLatin1(std::string_view(text, n));
}

// Translates the set in place through the RIS layer, when an
// implementation offers the translation.
void Translate(NDcm::CSet* set) {
    IRisAccess* access = NRRisFacade::Access();
    if (!access || !RIS_SUCCEEDED(access->IsTransactionImplemented(RIS_T_PROCESS_DCMSET))) return;
    access->Transaction(RIS_T_PROCESS_DCMSET, *set, set);
}

// The action of a change block, read as the number it is: the service may
// send one that names no action.
CString ActionText(const void* block) {
    switch (NFieldKit::GetU32(static_cast<const unsigned char*>(block) + kActionAt)) {
    case CSDB_EventData::actionRemove: return L"REMOVE";
    case CSDB_EventData::actionChange: return L"CHANGE";
    case CSDB_EventData::actionAdd: return L"ADD";
    default: return CString();
    }
}

} // namespace

CClientOstrel::CClientOstrel(IRisList* owner, const CSource& source, const CGUID& clientUid, int rank)
    : CSDB_Local_Client(CString(), nullptr), m_clientUid(clientUid), m_source(source), m_rank(rank),
      m_ownerList(owner), m_ownerListUid(owner ? owner->GetUID() : CGUID(CString())) {
    if (source.GetType() == L"OSTREL_QR") SetProtocolName(L"OSTREL-DBS-QR");
}

CClientOstrel::~CClientOstrel() = default;

bool CClientOstrel::HasViewPermission() { return NConnectionQuery::HasViewPermission(); }

bool CClientOstrel::Authenticate() { return NConnectionQuery::Authenticate(); }

bool CClientOstrel::IsOpen() { return GetStatus() == statusOpen; }

bool CClientOstrel::Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int maxReplies) {
    return CSDB_Local_Client::Query(keys, results, maxReplies);
}

std::unique_ptr<CDStudySaver> CClientOstrel::CreateStudySaver(const CDStudy&) { return nullptr; }

std::unique_ptr<CRStudyDeleter> CClientOstrel::CreateStudyDeleter(ref_ptr<IRisBase> item) {
    item = ref_ptr<IRisBase>();
    return nullptr;
}

bool CClientOstrel::Fetch(const RGR<IRisStudy>&) { return false; }

bool CClientOstrel::Open() {
    if (!HasViewPermission()) return false;
    if (IsOpen()) return true;
    const CString pipe = NSource::GetFullPipename(m_source);
    bool opened = CSProtocol::Open(typeNamedPipe, pipe.GetString(), kOpenTimeoutMs) != 0;
    if (opened && !m_source.GetID().IsEmpty() && !OpenDatabase(m_source.GetID())) {
        CSProtocol::Close();
        opened = false;
    }
    if (!opened) {
        NGEventLog::LogIf(NGEventLog::Warning, 12720, [&] {
            return NGEventLog::CMessage(L"Could not open connection: %1") << m_source.GetString();
        });
        return false;
    }
    if (m_source.GetType() == L"KXS" && GetProtocolVersionCommon() < 3) {
        NGEventLog::LogIf(NGEventLog::Error, 12719, [&] {
            return NGEventLog::CMessage(L"A shared database server must be version 6.0 or higher: %1")
                   << m_source.GetString();
        });
        // A refused server is not kept open: the next Open tries it again
        // instead of finding an open session and answering true.
        CSProtocol::Close();
        return false;
    }
    SetLocal(true);
    return true;
}

bool CClientOstrel::Close() {
    {
        std::lock_guard guard(m_ownerLock);
        if (m_ownerList) m_ownerList->RemoveAll();
    }
    if (!IsOpen()) return false;
    // Not under the owner lock: closing waits for the session's worker,
    // which may be waiting for that lock to deliver an event.
    CSProtocol::Close();
    NDcm::CSet event;
    NConnectionQuery::PutEventUids(&event, m_ownerListUid, m_clientUid);
    ref_ptr<IRisList> list;
    {
        std::lock_guard guard(m_ownerLock);
        if (m_ownerList && m_ownerList->TryAddRef()) {
            list = ref_ptr<IRisList>(m_ownerList);
            m_ownerList->Release();
            NConnectionQuery::RaiseListEvent(event, list);
        }
    }
    DetachList();
    return true;
}

void CClientOstrel::DetachList() {
    // An event being delivered finishes before the caller goes on.
    std::lock_guard guard(m_ownerLock);
}

void CClientOstrel::ForgetOwner() {
    std::lock_guard guard(m_ownerLock);
    m_ownerList = nullptr;
}

bool CClientOstrel::OnClose() {
    CSDB_Local_Client::OnClose();
    NDcm::CSet event;
    NConnectionQuery::PutEventUids(&event, m_ownerListUid, m_clientUid);
    NConnectionQuery::RaiseListEvent(event, ref_ptr<IRisList>());
    return true;
}

bool CClientOstrel::FillChangeEvent(const void* data, unsigned long size, NDcm::CSet* event) {
    if (!CSDB_EventData::IsValidData(data, size)) return true;
    if (!CSDB_EventChange::GetDcmSet(data, size, event)) event->RemoveAll();
    Translate(event);
    if (event->GetString(kLevel).Trim() == L"PATIENT") {
        const NDcm::CValue* value = event->FindValue(kStudiesOfPatient, event);
        if (!value) value = event->FindValue(kStudiesOfPatientPlain, event);
        const NDcm::CSequence* studies = value ? value->GetSequence() : nullptr;
        if (!studies) return false;
        if (studies->GetSize() > 0) Translate(&const_cast<NDcm::CSequence*>(studies)->GetAt(0));
    }
    const CString action = ActionText(data);
    event->InsertValue(kAction, action);
    if (action == L"CHANGE") event->InsertValue(kReplacedStudy, CSDB_EventData::GetStudyUIDReplaced(data));
    const CGUID study = CSDB_EventData::GetStudyUID(data);
    event->InsertValue(NDcm::tagStudyInstanceUID, study);
    NGEventLog::LogIf(NGEventLog::Information, 12721, [&] {
        return NGEventLog::CMessage(L"Received OSTREL_EVENT_DB_CHANGED for study %1 (%2, %3,%4)")
               << study.ToString() << CSDB_EventData::GetID(data) << m_ownerListUid.ToString() << m_source.GetType();
    });
    return true;
}

bool CClientOstrel::OnEventEx(unsigned long event, void* data, unsigned long size) {
    if (!data) return false;
    CString opened;
    GetDBInfo(&opened);
    if (EventDatabase(data, size) != opened) return false;
    m_eventThread = std::this_thread::get_id();
    const int delivered = Deliver(event, data, size);
    m_eventThread = std::thread::id();
    if (delivered >= 0) return delivered != 0;
    return CSDB_Local_Client::OnEventEx(event, data, size);
}

int CClientOstrel::Deliver(unsigned long event, void* data, unsigned long size) {
    // Released after the owner lock: a last reference destroys the list,
    // which lets go of this client through ForgetOwner.
    ref_ptr<IRisList> list;
    std::lock_guard guard(m_ownerLock);
    // Under the owner lock: a list that ForgetOwner let go never hears of
    // the event.
    if (!m_ownerList) return 0;
    NDcm::CSet set;
    if (event == OSTREL_EVENT_DB_CHANGED) {
        if (!FillChangeEvent(data, size, &set)) return 1;
        NConnectionQuery::PutEventUids(&set, m_ownerListUid, m_clientUid);
    } else if (event == OSTREL_EVENT_DB_FOLDER) {
        set.InsertValue(NDcm::CTag(0x3109, 0x10EE), m_ownerListUid);
    } else {
        return -1;
    }
    // A list whose last reference is gone is being destroyed: it is not
    // revived for the event.
    if (m_ownerList->TryAddRef()) {
        list = ref_ptr<IRisList>(m_ownerList);
        m_ownerList->Release();
        NConnectionQuery::RaiseListEvent(set, list);
    }
    return -1;
}

void CClientOstrel::Destroy() {
    // Closed here rather than by the session base, so that the list hears
    // of it as from Close.
    auto finish = [this] {
        if (IsOpen()) Close();
        CSDB_Local_Client::Destroy();
    };
    // The last reference went on the session's own worker thread, with the
    // list an event was handed to: that thread cannot wait for its own end,
    // so the session is closed and freed from another one once it has ended.
    if (m_eventThread.load() == std::this_thread::get_id()) {
        std::thread(finish).detach();
        return;
    }
    finish();
}

std::unique_ptr<CDStudyLoader> CClientOstrel::CreateStudyLoader(ref_ptr<IRisBase> item) {
    // The item's reference goes before the answer, whatever it is.
    ref_ptr<IRisBase> held = std::move(item);
    if (!held) return nullptr;
    const CGUID study = held->GetDcmSet().GetUID(NDcm::tagStudyInstanceUID);
    if (!CGUID::IsValidDicomUID(study)) return nullptr;
    CString path = held->GetDcmSet().GetString(kStudyPath);
    if (path.IsEmpty()) {
        if (!GetFilename(study, &path)) path = study.ToString();
    } else if (auto* location = dynamic_cast<IRLocation*>(held.get()); location && location->IsLocation(kLocationMedia, false)) {
        return nullptr;
    }
    return std::make_unique<NCaseShelf::CLoadStrategy>(path, false, false);
}
