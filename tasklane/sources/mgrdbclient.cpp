/*
 * Runs a list's queries and item requests over one CDBClient per source. The constructors only
 * record sources or take ready clients; Open creates the clients and, if asked, connects them, and
 * Query passes their filtered results to the sink. Requests for a loader, saver, deleter or fetch
 * go to the clients in order until one accepts. m_lock guards the client list and the owner, and
 * m_openLock is taken inside it, never the other way round. Methods that use Lock fail after
 * kLockTimeout, whereas Open and ForgetOwner wait.
 */
#include "tasklane/sources/mgrdbclient.h"

#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "modelcore/studyloader.h"
#include "orderlink/rislist.h"
#include "orderlink/studydeleter.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/set.h"
#include "tagstream/validator.h"
#include "tasklane/lists/querypreparation.h"
#include "svcbridge/database/localclient.h"
#include "tasklane/sources/addresult.h"

namespace {

constexpr NDcm::CTag kEventKey{0x3109, 0x10EF};

} // namespace

CMgrDBClient::CMgrDBClient(IRisList* owner, const CSource& source) : m_owner(owner) {
    m_sources.Add(std::make_unique<CSource>(source));
}

// Keeps its own copies of the sources, so the caller's list may go. No client exists until Open or
// GetSingleClient.
CMgrDBClient::CMgrDBClient(IRisList* owner, const RGQ<CSource>& sources, int rankBase)
    : m_owner(owner), m_rankBase(rankBase) {
    for (int i = 0; i < sources.GetSize(); ++i) m_sources.Add(std::make_unique<CSource>(*sources[i]));
}

// Shares clients that exist already. With no sources recorded, GetSingleClient answers null and
// the destructor leaves the clients alone.
CMgrDBClient::CMgrDBClient(const RGR<CDBClient>& clients) {
    for (const auto& client : clients) m_clients.Add(client.get());
}

CMgrDBClient::~CMgrDBClient() {
    if (m_sources.IsEmpty()) return;
    // Items may hold references to these clients, so they can outlive the manager; they are
    // detached here, not closed.
    for (const auto& client : m_clients)
        if (client->IsOpen()) client->DetachList();
}

// The guard belongs to the caller, so the lock lasts until the caller's scope ends. On a timeout
// it holds nothing, and the log names the caller's line.
bool CMgrDBClient::Lock(std::unique_lock<NSvcBridge::CTimedMutex>* guard, int line) {
    *guard = std::unique_lock<NSvcBridge::CTimedMutex>(m_lock, std::defer_lock);
    if (guard->try_lock_for(kLockTimeout)) return true;
    NGEventLog::LogIf(NGEventLog::Error, 10756, [&] {
        return NGEventLog::CMessage(L"failed to obtain lock in %1(%2)") << L"DBClient" << line;
    });
    return false;
}

// Clears the key first because Query reuses one key set for all clients: a value set for a
// database service must not travel on to a DICOM node. Any other mode leaves the key out.
void CMgrDBClient::PutEventKey(NDcm::CSet* query, int mode, bool databaseService) {
    query->RemoveValue(kEventKey);
    if (!databaseService) return;
    if (mode == eventsNone) query->InsertValue(kEventKey, L"EVENTS_NONE");
    if (mode == eventsAll) query->InsertValue(kEventKey, L"EVENTS_ALL");
}

bool CMgrDBClient::Open(bool connect) {
    // The manager lock first, as GetSingleClient holds it: a rebuild of the
    // client list never runs beside a reader of it.
    std::lock_guard guard(m_lock);
    return OpenLocked(connect);
}

// The caller holds m_lock. When each source has its client, those are reopened in place and keep
// their UIDs; otherwise the list is rebuilt from the first source.
bool CMgrDBClient::OpenLocked(bool connect) {
    std::lock_guard open(m_openLock);
    if (m_clients.GetSize() == m_sources.GetSize()) {
        for (const auto& client : m_clients) {
            if (!client->HasViewPermission() && !client->Authenticate()) return false;
            if (!client->IsOpen() && !client->Open()) return false;
        }
        return true;
    }
    m_clients.RemoveAll();
    for (int j = 0; j < m_sources.GetSize(); ++j)
        if (!AddClient(j, connect)) return false;
    return true;
}

bool CMgrDBClient::AddClient(int index, bool connect) {
    const CSource& source = *m_sources[index];
    if (!source.IsValid()) return false;
    // The rank continues from the base: with a base of 10, the source at index 2 gets rank 12.
    ref_ptr<CDBClient> client(new CDBClient(m_owner, source, index + m_rankBase));
    // Added only once connected, so a failure leaves fewer clients than sources: IsOpen then says
    // false, and the next Open rebuilds. Without connect the client is added closed.
    if (connect && (!client->Authenticate() || !client->Open())) return false;
    m_clients.Add(client.get());
    return true;
}

bool CMgrDBClient::IsOpen() {
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (!Lock(&guard, __LINE__)) return false;
    // A source whose client could not be added is not open either.
    if (!m_sources.IsEmpty() && m_clients.GetSize() != m_sources.GetSize()) return false;
    for (const auto& client : m_clients)
        if (!client->IsOpen()) return false;
    // No clients at all counts as closed, though the loop above found nothing closed.
    return !m_clients.IsEmpty();
}

// Holds m_lock to the end, so a slow source can make other callers time out. A false answer does
// not mean an empty sink: results of earlier clients stay there.
bool CMgrDBClient::Query(const NDcm::CSet& query, IAddResult* sink) {
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (!Lock(&guard, __LINE__)) return false;
    NDcm::CSet keys;
    // The edits below, such as the user name and the event key, go into this copy and leave the
    // caller's query as it was.
    keys.Copy(query);
    const NQueryPrep::CDateTimeFilter filter(&keys);
    NQueryPrep::ReplaceQueryVariable(&keys, L"%USERNAME%", NGUserInfo::GetUserNameW());
    NDcm::CCharsetInfo charsets;
    if (!NDcmValidator::ValidateCharsetInfo(&charsets, keys)) return false;
    keys.SetCharsetInfo(charsets);
    for (int i = 0; i < m_clients.GetSize(); ++i) {
        const ref_ptr<CDBClient> client(m_clients[i]);
        PutEventKey(&keys, m_eventMode, static_cast<bool>(client->GetLocalClient()));
        RGQ<NDcm::CSet> results;
        if (!client->Query(keys, &results)) {
            // Closed on failure, so that a later Open sees the client as closed and connects it
            // again.
            client->Close();
            NGEventLog::LogIf(NGEventLog::Error, 12725, NGEventLog::CMessage(L"Could not query database service"));
            return false;
        }
        // Asked right after the query, since the answer concerns the client's last one. The owner
        // may be null.
        if (client->IsLimitedQueryResult() && m_owner) m_owner->SetLimitedQueryResult();
        for (auto& result : results.Items()) {
            // Results that fail the date and time filter are skipped without counting as an error.
            if (!filter.Match(*result)) continue;
            if (!sink->AddResult(result, client.get())) {
                NGEventLog::LogIf(NGEventLog::Error, 12726, NGEventLog::CMessage(L"Could not add result to list"));
                return false;
            }
        }
    }
    return true;
}

ref_ptr<CDBClient> CMgrDBClient::GetSingleClient() {
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (!Lock(&guard, __LINE__)) return nullptr;
    if (m_sources.GetSize() != 1) return nullptr;
    if (!m_clients.IsEmpty() && m_clients[0]->IsOpen()) return ref_ptr<CDBClient>(m_clients[0]);
    // OpenLocked and not Open, because m_lock is already held here.
    if (!OpenLocked(true) || m_clients.IsEmpty()) return nullptr;
    return ref_ptr<CDBClient>(m_clients[0]);
}

// The references keep the clients alive after the lock is released, even if Open rebuilds the
// list. An empty answer can also mean that the lock timed out.
std::vector<ref_ptr<CDBClient>> CMgrDBClient::GetClients() {
    std::vector<ref_ptr<CDBClient>> clients;
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (!Lock(&guard, __LINE__)) return clients;
    for (const auto& client : m_clients) clients.emplace_back(client.get());
    return clients;
}

// UIDs are generated with each CDBClient, so one taken before a rebuild finds nothing afterwards.
ref_ptr<CDBClient> CMgrDBClient::FindClient(const CGUID& uid) {
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (!Lock(&guard, __LINE__)) return nullptr;
    for (const auto& client : m_clients)
        if (client->GetUID() == uid) return client;
    return nullptr;
}

std::unique_ptr<CDStudyLoader> CMgrDBClient::CreateStudyLoader(ref_ptr<IRisBase> item) {
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (!Lock(&guard, __LINE__)) return nullptr;
    for (const auto& client : m_clients)
        if (auto loader = client->CreateStudyLoader(item)) return loader;
    return nullptr;
}

std::unique_ptr<CDStudySaver> CMgrDBClient::CreateStudySaver(const CDStudy& study) {
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (!Lock(&guard, __LINE__)) return nullptr;
    for (const auto& client : m_clients)
        if (auto saver = client->CreateStudySaver(study)) return saver;
    return nullptr;
}

std::unique_ptr<CRStudyDeleter> CMgrDBClient::CreateStudyDeleter(ref_ptr<IRisBase> item) {
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (!Lock(&guard, __LINE__)) return nullptr;
    for (const auto& client : m_clients)
        if (auto deleter = client->CreateStudyDeleter(item)) return deleter;
    return nullptr;
}

bool CMgrDBClient::Fetch(const RGR<IRisStudy>& studies) {
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (!Lock(&guard, __LINE__)) return false;
    // The first client that accepts takes the whole batch; the studies are not divided among
    // clients.
    for (const auto& client : m_clients)
        if (client->Fetch(studies)) return true;
    return false;
}

void CMgrDBClient::ForgetOwner() {
    // Waits for the lock however long it takes: giving up would leave the
    // clients pointing at a list that is about to be destroyed.
    std::lock_guard guard(m_lock);
    // Cleared under the lock that Query holds while it uses the owner, so a running query finishes
    // first and a later one finds null. The clients stay in the list.
    m_owner = nullptr;
    for (const auto& client : m_clients) client->ForgetOwner();
}
