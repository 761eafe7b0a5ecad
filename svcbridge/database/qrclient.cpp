/*
 * Answers study queries in one of two modes, chosen by m_serviceMode: as messages over the pipe
 * session to the database service, or as a find request to a stored DICOM node. Whatever form the
 * service's reply takes, QueryOstrel turns it into a flat list of attribute sets, one per hit.
 * Opening a connection or a database drops the folder list and the freshness of the disk-space
 * figures, which are otherwise reused between calls. The node, the folder list and the disk
 * figures each have their own lock, and none of these is held while a request is outstanding.
 */
#include "svcbridge/database/qrclient.h"

#include "basecraft/eventlog.h"
#include "platform/tick.h"
#include "svcbridge/connection/importdata.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/dicomfind.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/generated/dbmessages.h"
#include "svcbridge/wireformat.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"

#include <chrono>
#include <cstring>

namespace {

constexpr NDcm::CTag kQrLevel{0x0008, 0x0052};
// A private tag that QueryOstrel strips from results when the session speaks kQrProtocol; clients
// of another protocol keep it.
constexpr NDcm::CTag kQrFolder{0x3109, 0x1001};
const wchar_t* const kQrProtocol = L"OSTREL-DBS-QR";
constexpr auto kQrCacheLockTimeout = std::chrono::milliseconds(2000);

void LogProtocolMessageFailure(int id) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(L"Could not create Protocol message"));
}

// Compares exactly four code bytes, without a terminator, and then the version, because each reply
// version is read by its own message class.
bool IsQrBlock(const OSTREL_ID* block, const char* code, std::uint32_t version) {
    return std::memcmp(block->code, code, 4) == 0 && block->GetVersion() == version;
}

template <class M>
bool ReadReply(M* message, const OSTREL_ID* reply) {
    unsigned long length = reply->GetLength();
    return message->Read(reply, &length, nullptr) != 0;
}

// One set per study, series or image of the tree, in the tree's order.
void Flatten(const CD_OSTREL_SQ<CDSEQ_ResultStudy_02>& studies, const CString& studyLevel, RGQ<NDcm::CSet>* results) {
    using namespace NSvcBridge::NQueryKeys;
    // Writes the level after the attributes are in and hands the set over to results.
    const auto append = [&](std::unique_ptr<NDcm::CSet> set, const wchar_t* level) {
        PutText(set.get(), kQrLevel, level);
        results->Add(std::move(set));
    };
    // Only the deepest entries become sets. A study with one empty series and one series of three
    // images gives one SERIES set and three IMAGE sets, but no STUDY set.
    for (int s = 0; s < studies.GetSize(); ++s) {
        const CDSEQ_ResultStudy_02& study = *studies[s];
        // A study without series is itself the hit. Its level comes from the caller, since answers
        // to a PATIENT query arrive as study entries too.
        if (study.m_series.GetSize() == 0) {
            auto set = std::make_unique<NDcm::CSet>();
            AddStudyAttributes(study, set.get());
            append(std::move(set), studyLevel.GetString());
            continue;
        }
        for (int r = 0; r < study.m_series.GetSize(); ++r) {
            const CDSEQ_ResultSeries_01& series = *study.m_series[r];
            if (series.m_images.GetSize() == 0) {
                auto set = std::make_unique<NDcm::CSet>();
                AddSeriesAttributes(series, set.get());
                AddStudyAttributes(study, set.get());
                append(std::move(set), L"SERIES");
                continue;
            }
            for (int i = 0; i < series.m_images.GetSize(); ++i) {
                // Study and series attributes are copied into each image's set, so a hit can be
                // used without its parents.
                auto set = std::make_unique<NDcm::CSet>();
                AddImageAttributes(*series.m_images[i], set.get());
                AddStudyAttributes(study, set.get());
                AddSeriesAttributes(series, set.get());
                append(std::move(set), L"IMAGE");
            }
        }
    }
}

} // namespace

CSDB_QR_Client::CSDB_QR_Client(const CString& name, ISWaitCursor* target)
    : CSProtocol(true), m_target(target), m_name(name) {
    SetProtocolName(kQrProtocol);
    // The highest version this side speaks; QueryOstrel goes by the version common to both sides
    // when it picks the request form.
    SetProtocolVersionSelf(4);
}

CSDB_QR_Client::CSDB_QR_Client(const CString& name, ISWaitCursor* target, const wchar_t* description)
    : CSProtocol(true, description), m_target(target), m_name(name) {
    // A derived client starts with the same name; OnOpen and the end of QueryOstrel behave
    // differently once the protocol name is another one.
    SetProtocolName(kQrProtocol);
    SetProtocolVersionSelf(4);
}

CSDB_QR_Client::~CSDB_QR_Client() = default;

DWORD CSDB_QR_Client::GetTick() const { return NPlat::GetTickCount(); }

// On success the caller's guard owns the lock until it goes out of scope; on a time-out it owns
// nothing and the cache must not be touched. The site number only tells the log which call gave
// up: 1 is ForgetCaches, 2 and 3 are GetFolders, 4 is OnEventEx.
bool CSDB_QR_Client::LockCache(std::unique_lock<NSvcBridge::CTimedMutex>* guard, int site) {
    *guard = std::unique_lock<NSvcBridge::CTimedMutex>(m_cacheLock, std::defer_lock);
    if (guard->try_lock_for(kQrCacheLockTimeout)) return true;
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10756,
                        NGEventLog::CMessage(L"failed to obtain lock in %1(%2)") << L"database\\protocoldb_qr" << site);
    return false;
}

void CSDB_QR_Client::ForgetCaches() {
    {
        std::lock_guard guard(m_diskLock);
        // Zero means that no fresh answer is held, so the next whole-database request goes to the
        // service.
        m_diskSpaceTick = 0;
    }
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (LockCache(&guard, 1)) m_folders.RemoveAll();
}

bool CSDB_QR_Client::OpenOstrelConnection(const CString& pipe, int timeoutMs) {
    // The LOCAL open message needs a working pipe, so it is sent only after Open has returned 1.
    return Open(typeNamedPipe, pipe.GetString(), timeoutMs) == 1 && OpenLocal();
}

bool CSDB_QR_Client::OpenLocal() {
    CDMOD_Open_01 open;
    open.m_kind = CString(L"LOCAL");
    const bool ok = SendAndReceiveMsg(open, nullptr);
    // Service mode is entered whatever the answer was; the return value alone tells whether the
    // service accepted the message.
    m_serviceMode = true;
    ForgetCaches();
    return ok;
}

bool CSDB_QR_Client::OpenDICOMConnection(const CString& calledAETitle, const CString& host, unsigned long port,
                                         const CString& callingAETitle) {
    m_serviceMode = false;
    // Cleared before the node is replaced, so that GetStatus does not report the new node as open
    // on the strength of the old node's test.
    m_nodeReachable = false;
    ForgetCaches();
    // A node is replaced as a whole and never changed in place, so a thread that holds the former
    // one can go on reading it without the lock.
    auto node =
        std::make_shared<const CSDicomNode>(calledAETitle, host, static_cast<std::uint32_t>(port), callingAETitle);
    {
        std::lock_guard guard(m_nodeLock);
        m_node = node;
    }
    // Runs outside m_nodeLock, so GetDicomNode does not wait for the network.
    const bool reachable = NSvcBridge::TestFindConnection(*node);
    m_nodeReachable = reachable;
    if (!reachable) {
        NGEventLog::LogIf(NGEventLog::Information, 11173, [&] {
            return NGEventLog::CMessage(L"Could not establish a connection with: %1") << node->GetDescription();
        });
    }
    return reachable;
}

std::shared_ptr<const CSDicomNode> CSDB_QR_Client::GetDicomNode() const {
    std::lock_guard guard(m_nodeLock);
    return m_node;
}

CString CSDB_QR_Client::GetSystem() const {
    // One copy serves both the null test and the read; asking twice could meet two different
    // nodes.
    const auto node = GetDicomNode();
    return node ? node->GetHost() : CString();
}

CString CSDB_QR_Client::GetAETitle() const {
    const auto node = GetDicomNode();
    return node ? node->GetCalledAETitle() : CString();
}

unsigned CSDB_QR_Client::GetPortNumber() const {
    const auto node = GetDicomNode();
    return node ? node->GetPort() : 0xFFFFFFFFu;
}

bool CSDB_QR_Client::OpenDatabase(const CString& name) {
    if (!m_serviceMode) return false;
    CDMOD_Open_01 open;
    open.m_databaseName = name;
    // Marks the name as present in the message; OpenLocal sends the same message without it.
    open.SetPresent(CDMOD_Open_01::bitDatabaseName, true);
    const bool ok = SendAndReceiveMsg(open, nullptr);
    // After a failure the former name stays, and GetDBInfo goes on reporting it. The caches are
    // dropped either way.
    if (ok) m_databaseName = name;
    ForgetCaches();
    return ok;
}

bool CSDB_QR_Client::OnOpen() {
    // Only a derived client with another protocol name gets the base handling and counts as local,
    // which IsLocalDatabase depends on.
    if (GetProtocolName() != kQrProtocol) {
        CSProtocol::OnOpen();
        SetLocal(true);
    }
    return true;
}

CSProtocol::EStatus CSDB_QR_Client::GetStatus() const {
    if (m_serviceMode) return CSProtocol::GetStatus();
    // A node that never passed a connection test is not open.
    return GetDicomNode() && m_nodeReachable ? statusOpen : statusClosed;
}

bool CSDB_QR_Client::SendAndReceiveMsg(const CDModule& request, CDModule* reply) {
    // Covers each exchange made through this method. QueryOstrel calls SendMsg directly and
    // therefore opens its own scope.
    CWaitCursorScope cursor(m_target);
    return CSProtocol::SendAndReceiveMsg(request, reply);
}

bool CSDB_QR_Client::GetDBInfo(CString* name) const {
    if (!m_serviceMode || m_databaseName.IsEmpty()) return false;
    *name = m_databaseName;
    return true;
}

bool CSDB_QR_Client::GetWriteLock(CGUID, CString, EDB_LockType, EDB_LockResult*, EDBError*, CString*, CString*,
                                  COleDateTime*) {
    return true;
}

bool CSDB_QR_Client::ReleaseWriteLock(CGUID) { return true; }

bool CSDB_QR_Client::GetOriginLock(CString, CString, CString, EDBError*, CString*, CString*, COleDateTime*) {
    return true;
}

bool CSDB_QR_Client::ReleaseOriginLock(CString, CString) { return true; }

bool CSDB_QR_Client::Query(const NDcm::CSet& query, RGQ<NDcm::CSet>* results, int maxResults) {
    if (!m_serviceMode) return QueryDICOM(query, results, maxResults);
    return QueryOstrel(query, results);
}

bool CSDB_QR_Client::QueryDICOM(const NDcm::CSet& query, RGQ<NDcm::CSet>* results, int maxResults) {
    const auto node = GetDicomNode();
    if (!node) return false;
    CWaitCursorScope cursor(m_target);
    // A negative final status leaves the session's error as it was; otherwise a failed query
    // stores the status there.
    const NSvcBridge::SFindOutcome outcome = NSvcBridge::FindOnNode(*node, query, results, maxResults);
    // The peer's refusal or failure is what callers read as the error.
    if (!outcome.m_ok && outcome.m_finalStatus >= 0) SetError(static_cast<unsigned long>(outcome.m_finalStatus));
    return outcome.m_ok;
}

bool CSDB_QR_Client::FillOBFromDcmSet(CD_OSTREL_OB* field, const NDcm::CSet& set) {
    return NSvcBridge::FillOBFromDcmSet(field, set);
}

bool CSDB_QR_Client::QueryOstrel(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    CWaitCursorScope cursor(m_target);
    const unsigned version = GetProtocolVersionCommon();
    OSTREL_ID* raw = nullptr;
    // The common version decides the form: at 2 the keys are spread over the fields of
    // CDMOD_Query_01, at 3 or 4 the whole key set travels as one binary field.
    if (version < 3) {
        CDMOD_Query_01 request;
        NSvcBridge::NQueryKeys::FillQuery01(query, &request);
        if (request.Write(&raw) == 0) {
            // No COstrelBlock owns the block yet, so this early exit has to free it by hand.
            OstrelFreeBlock(raw);
            LogProtocolMessageFailure(11177);
            return false;
        }
    } else {
        CDMOD_Query_03 request;
        if (!FillOBFromDcmSet(&request.m_keys, query)) return false;
        if (request.Write(&raw) == 0) {
            OstrelFreeBlock(raw);
            LogProtocolMessageFailure(11178);
            return false;
        }
    }
    // From here on the request block is freed on every return path.
    COstrelBlock block(raw);
    OSTREL_ID* answer = nullptr;
    // The session's time-out bounds the wait; when it passes the session ends
    // its connection, so that a late reply answers no later request.
    if (!SendMsg(block.get(), &answer, GetSessionTimeout())) return false;
    // Owns the reply until the function ends; answer stays the plain pointer used for reading it.
    COstrelBlock reply(answer);
    bool result = false;
    // A plain return message carries no hits, only an error value: zero makes the query succeed
    // with nothing added. A reply that matches none of the blocks below leaves result false.
    if (IsQrBlock(answer, "Retu", NSvcBridge::kCoreMessageVersion)) {
        CDMOD_Return_01 ret;
        if (ReadReply(&ret, answer)) {
            SetError(ret.m_value.GetValue());
            result = GetError() == 0;
        }
    } else if (IsQrBlock(answer, CDMOD_RetQuery_01::kCode, CDMOD_RetQuery_01::kVersion)) {
        CDMOD_RetQuery_01 ret;
        if (ReadReply(&ret, answer)) {
            CD_OSTREL_SQ<CDSEQ_ResultStudy_02> studies;
            for (int i = 0; i < ret.m_studies.GetSize(); ++i) {
                auto study = std::make_unique<CDSEQ_ResultStudy_02>();
                // The older tree is converted to the newer form first, so one Flatten serves both.
                NSvcBridge::NQueryKeys::MoveStudy01To02(ret.m_studies[i], study.get());
                studies.Add(std::move(study));
            }
            Flatten(studies, L"STUDY", results);
            result = true;
        }
    } else if (IsQrBlock(answer, CDMOD_RetQuery_02::kCode, CDMOD_RetQuery_02::kVersion)) {
        CDMOD_RetQuery_02 ret;
        if (ReadReply(&ret, answer)) {
            const bool patient = NSvcBridge::NQueryKeys::GetText(query, kQrLevel) == L"PATIENT";
            Flatten(ret.m_studies, patient ? L"PATIENT" : L"STUDY", results);
            result = true;
        }
    } else if (IsQrBlock(answer, CDMOD_RetQuery_03::kCode, CDMOD_RetQuery_03::kVersion)) {
        CDMOD_RetQuery_03 ret;
        if (ReadReply(&ret, answer)) {
            // Here the whole answer is a single serialized data set whose hits are the items of
            // one private sequence.
            NDcm::CSet set;
            if (!NSvcBridge::ReadDcmSetFromOB(ret.m_results, &set)) {
                // Results that cannot be read are no answer.
                if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                    NGEventLog::Log(NGEventLog::Error, 11142, NGEventLog::CMessage(L"failed to read data set"));
            } else {
                // The sequence's tag depends on the common version: version 4 looks under
                // 3111,11FF and version 2 under 3111,00FF. An answer without that sequence still
                // counts as success, with no hits.
                const NDcm::CTag tag = version > 2 ? NDcm::CTag(0x3111, 0x11FF) : NDcm::CTag(0x3111, 0x00FF);
                if (std::unique_ptr<NDcm::CSequence> sequence = set.RemoveSequence(tag, &set)) {
                    while (sequence->GetSize() > 0) results->Add(sequence->RemoveSet(0));
                }
                result = true;
            }
        }
    }
    // Goes over the caller's whole list, including sets that were in it before this query.
    if (GetProtocolName() == kQrProtocol) {
        for (int i = 0; i < results->GetSize(); ++i) results->GetAt(i)->RemoveValue(kQrFolder, results->GetAt(i));
    }
    return result;
}

bool CSDB_QR_Client::GetDiskSpace(unsigned long* v1, unsigned long* v2, unsigned long* v3, unsigned long* v4,
                                  const CString& folder) {
    if (!m_serviceMode) return false;
    const bool whole = folder.IsEmpty();
    bool cached = false;
    if (whole) {
        std::lock_guard guard(m_diskLock);
        // The unsigned difference survives the tick's wrap-around: stored at 0xFFFFFF00 and read
        // at 0x00000100, it gives 0x200, or 512 ms, which is still within the 5000 ms limit.
        cached = m_diskSpaceTick != 0 && DWORD(GetTick() - m_diskSpaceTick) < kDiskSpaceCacheMs;
    }
    if (!cached) {
        CDMOD_GetDiskSpace_01 request;
        request.m_location = folder;
        CDMOD_RetDiskSpace_01 reply;
        const bool ok = SendAndReceiveMsg(request, &reply);
        // Taken only after the exchange and released at the end of this block, so that the lock
        // further down can be taken again; std::mutex does not allow one thread to lock it twice.
        std::lock_guard guard(m_diskLock);
        if (ok) {
            *v1 = reply.m_value1.GetValue();
            *v2 = reply.m_value2.GetValue();
            *v3 = reply.m_value3.GetValue();
            *v4 = reply.m_value4.GetValue();
            if (whole) {
                const DWORD now = GetTick();
                // A real tick of 0 is stored as 1, because 0 stands for no fresh answer.
                m_diskSpaceTick = now != 0 ? now : 1;
                m_diskSpace[0] = *v1;
                m_diskSpace[1] = *v2;
                m_diskSpace[2] = *v3;
                m_diskSpace[3] = *v4;
                m_diskSpaceFetched = true;
            }
            return true;
        }
        // The next call asks the service again instead of waiting for the old answer to expire.
        m_diskSpaceTick = 0;
        // Figures that were never fetched are no answer.
        if (!whole || !m_diskSpaceFetched) return false;
    }
    // Reached with an answer younger than the limit, or after a failed whole-database request when
    // earlier figures exist.
    if (NGEventLog::IsBeingLogged(NGEventLog::Information))
        NGEventLog::Log(NGEventLog::Information, 11179, NGEventLog::CMessage(L"Using cached diskspace value"));
    // Another thread may have stored newer figures since the first check; the lock ensures that
    // all four come from the same answer.
    std::lock_guard guard(m_diskLock);
    *v1 = m_diskSpace[0];
    *v2 = m_diskSpace[1];
    *v3 = m_diskSpace[2];
    *v4 = m_diskSpace[3];
    return true;
}

bool CSDB_QR_Client::GetFolders(RG<CString>* folders) {
    if (!m_serviceMode) return false;
    RG<CString> copy;
    {
        std::unique_lock<NSvcBridge::CTimedMutex> guard;
        if (!LockCache(&guard, 2)) return false;
        // Works on a copy, so the lock is free during the exchange and OnEventEx can get at the
        // list.
        copy = m_folders;
    }
    // Empty also covers a service that has no folders; such a service is asked on every call.
    if (copy.IsEmpty()) {
        CDMOD_GetFolders_01 request;
        CDMOD_RetFolders_01 reply;
        if (!SendAndReceiveMsg(request, &reply)) return false;
        for (int i = 0; i < reply.m_folders.GetSize(); ++i) copy.Add(reply.m_folders[i]->GetText());
        std::unique_lock<NSvcBridge::CTimedMutex> guard;
        if (!LockCache(&guard, 3)) return false;
        m_folders = copy;
    }
    *folders = copy;
    return true;
}

bool CSDB_QR_Client::GetDatabaseList(RGQ<CSDatabase>* databases) {
    if (!m_serviceMode) return false;
    CDMOD_GetDatabaseList_01 request;
    CDMOD_RetGetDatabaseList_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    // Cleared only once the reply is in, so a failed request leaves the caller's list as it was.
    databases->RemoveAll();
    for (int i = 0; i < reply.m_databases.GetSize(); ++i) {
        const CDSEQ_ResultDatabaseList_01& item = *reply.m_databases[i];
        auto entry = std::make_unique<CSDatabase>();
        entry->m_name = item.m_name.GetText();
        entry->m_kind = item.m_kind.GetText();
        entry->m_description = item.m_description.GetText();
        databases->Add(std::move(entry));
    }
    return true;
}

bool CSDB_QR_Client::Echo() {
    if (!m_serviceMode) {
        const auto node = GetDicomNode();
        if (!node) return false;
        CWaitCursorScope cursor(m_target);
        const bool reachable = NSvcBridge::TestFindConnection(*node);
        // Replaces the outcome of the earlier test, so an Echo can turn the client from closed to
        // open in GetStatus, or back.
        m_nodeReachable = reachable;
        return reachable;
    }
    CDMOD_Echo_01 request;
    return SendAndReceiveMsg(request, nullptr);
}

bool CSDB_QR_Client::OnEventEx(unsigned long id, void* data, unsigned long size) {
    // Other events and malformed folder blocks are passed over as handled, without touching the
    // cache.
    if (id != OSTREL_EVENT_DB_FOLDER || !CSDB_EventFolder::IsValid(data, size)) return true;
    std::unique_lock<NSvcBridge::CTimedMutex> guard;
    if (!LockCache(&guard, 4)) return false;
    // A list not yet fetched must stay empty: adding a single name would make GetFolders take it
    // for the complete list.
    if (m_folders.IsEmpty()) return true;
    const CSDB_EventFolder block(data);
    const CString removed = block.GetRemoved();
    if (!removed.IsEmpty()) {
        for (int i = 0; i < m_folders.GetSize(); ++i) {
            if (m_folders[i] == removed) {
                m_folders.RemoveAt(i);
                // Only the first match goes, and the loop ends because RemoveAt has changed the
                // list it runs over.
                break;
            }
        }
    }
    // An event may carry both names: a list of A and B with A removed and C added becomes B and C.
    const CString added = block.GetAdded();
    if (!added.IsEmpty()) m_folders.Add(added);
    return true;
}
