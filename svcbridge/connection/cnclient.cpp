/*
 * Turns calls into message exchanges over a pipe session: a method fills a request, sends it and
 * converts the reply into the caller's objects, returning false when the exchange fails. Ongoing
 * transmits and receives are also kept in two caches, fed by the service's events and by fetches
 * that some getters start. One timed lock guards both caches with their flags and times, and it is
 * not held while a request is out. Closing the session empties the caches. An import takes a path
 * of its own, since its answer is a status and may be long in coming.
 */
#include "svcbridge/connection/cnclient.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "fieldkit/blobfield.h"
#include "fieldkit/uidlist.h"
#include "svcbridge/connection/cnconvert.h"
#include "svcbridge/connection/importdata.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/generated/cnmessages.h"

#include <algorithm>
#include <chrono>
#include <utility>

using NGEventLog::CMessage;

namespace {

// The session's lock time-out for the caches.
constexpr std::chrono::milliseconds kCacheLockTimeout(2000);

// Holds the cache lock for a scope; logs the place where it could not be had.
class CCacheLock {
public:
    // Construction may end without the lock, so callers must test Held() before touching what it
    // guards. The place goes into the log entry alone, to tell the call sites apart.
    CCacheLock(NSvcBridge::CTimedMutex& mutex, int place) : m_mutex(mutex) { Lock(place); }
    ~CCacheLock() { Unlock(); }
    CCacheLock(const CCacheLock&) = delete;
    CCacheLock& operator=(const CCacheLock&) = delete;

    // May be called again after Unlock, as the cache fills do around their requests; while the
    // lock is held, a further call returns true without locking twice. The wait is limited to 2000
    // ms, so a long holder costs the caller a failed call, not a hang.
    bool Lock(int place) {
        if (!m_held) m_held = m_mutex.try_lock_for(kCacheLockTimeout);
        if (!m_held)
            NGEventLog::LogIf(NGEventLog::Error, 10756, [&] {
                return CMessage(L"failed to obtain lock in %1(%2)") << L".\\connection\\protocolcn" << place;
            });
        return m_held;
    }
    // Clearing m_held lets the destructor follow an early Unlock without unlocking the mutex a
    // second time.
    void Unlock() {
        if (m_held) m_mutex.unlock();
        m_held = false;
    }
    bool Held() const { return m_held; }

private:
    NSvcBridge::CTimedMutex& m_mutex;
    bool m_held = false;
};

// Copies the texts of a reply's list in order and drops what the target held. The target must not
// be null, so callers test their optional lists first.
template <class T>
void Replace(RG<CString>* target, const CD_OSTREL_VM<T>& list) {
    target->RemoveAll();
    for (int i = 0; i < list.GetSize(); ++i) target->Add(list[i]->GetText());
}

// Entry i of a reply's list; empty past its end.
template <class T>
CString TextAt(const CD_OSTREL_VM<T>& list, int i) {
    return i < list.GetSize() ? list[i]->GetText() : CString();
}

// Puts the info in place of the entry with its job, or appends it; Ended
// removes the entry.
template <class Info>
void ApplyEvent(std::vector<Info>* cache, const Info& info) {
    // Entries are matched by job UID. With jobs A and B cached, Progress for B overwrites B,
    // Progress for C gives A, B, C, and Ended for A then leaves B, C.
    const auto it = std::find_if(cache->begin(), cache->end(),
                                 [&](const Info& entry) { return entry.GetJobUID() == info.GetJobUID(); });
    switch (info.GetMode()) {
    case Info::Started:
    // Progress can be the first event seen of a job that was already running when the session
    // opened, so it adds an entry just as Started does.
    case Info::Progress:
        if (it != cache->end())
            *it = info;
        else
            cache->push_back(info);
        break;
    case Info::Ended:
        // The job may be unknown here, and erasing the end iterator would be undefined behaviour.
        if (it != cache->end()) cache->erase(it);
        break;
    default: break;
    }
}

} // namespace

// Integer division rounds down to 992: 992 * 66 is 65472, while 993 * 66 would be 65538 and pass
// 65536.
const int CSCN_CIClient::kMaxImagesPerJob = 65536 / 66;

CSCN_CIClient::CSCN_CIClient() : CSProtocol(true) {}

CSCN_CIClient::~CSCN_CIClient() = default;

CString CSCN_CIClient::ReadPipeName() {
    CGKey key;
    // A key that cannot be opened is no error: the default pipe is used, the same name that is
    // handed on below as the setting's default.
    if (!key.OpenVestral(L"Services", false, false)) return kDefaultPipe;
    return key.GetTagCString(kPipeSetting, kDefaultPipe, true, false);
}

// ---- events and caches -------------------------------------------------

bool CSCN_CIClient::OnEventEx(unsigned long id, void* data, unsigned long size) {
    if (id == CSCNTransmitEventInfo::kEventId) {
        // The info's constructor gets only the pointer and cannot check the length itself, so the
        // size must match exactly before it runs. On a mismatch the event is logged and the cache
        // stays as it was.
        if (size == CSCNTransmitEventInfo::GetEventDataSize() && data)
            OnEvent(CSCNTransmitEventInfo(data));
        else
            NGEventLog::LogIf(NGEventLog::Warning, 11018,
                              [] { return CMessage(L"No info for ongoing transmit event"); });
    } else if (id == CSCNReceiveEventInfo::kEventId) {
        if (size == CSCNReceiveEventInfo::GetEventDataSize() && data)
            OnEvent(CSCNReceiveEventInfo(data));
        else
            NGEventLog::LogIf(NGEventLog::Warning, 11019,
                              [] { return CMessage(L"No info for ongoing receive event"); });
    }
    // The base class gets the event whether it was cached, malformed or of another kind, and its
    // answer is the result; a cache update that failed on the lock does not show in it.
    return CSProtocol::OnEventEx(id, data, size);
}

// Returns false when the lock could not be had in time; the event is then not applied to the
// cache.
bool CSCN_CIClient::OnEvent(const CSCNTransmitEventInfo& info) {
    CCacheLock lock(m_cacheLock, 451);
    if (!lock.Held()) return false;
    m_transmitFilled = true;
    m_transmitTime = COstrelTick::GetCurrent();
    ApplyEvent(&m_transmitCache, info);
    return true;
}

bool CSCN_CIClient::OnEvent(const CSCNReceiveEventInfo& info) {
    CCacheLock lock(m_cacheLock, 476);
    if (!lock.Held()) return false;
    m_receiveFilled = true;
    m_receiveTime = COstrelTick::GetCurrent();
    ApplyEvent(&m_receiveCache, info);
    return true;
}

// A filled cache is not fetched anew, so without this a session opened again would answer with the
// jobs of the earlier connection. If the lock cannot be had, both caches stay and the result is
// false.
bool CSCN_CIClient::OnClose() {
    CCacheLock lock(m_cacheLock, 510);
    if (!lock.Held()) return false;
    m_transmitFilled = m_receiveFilled = false;
    m_transmitTime = m_receiveTime = COstrelTick();
    m_transmitCache.clear();
    m_receiveCache.clear();
    return true;
}

// Fills the transmit cache with one request for the job list and one more for each job, so three
// running jobs cost four exchanges. Nothing is returned: callers look at m_transmitFilled
// afterwards, under the lock, to learn whether the cache can answer.
void CSCN_CIClient::InitCacheTransmit() {
    CCacheLock lock(m_cacheLock, 528);
    if (!lock.Held() || m_transmitFilled) return;
    m_transmitCache.clear();
    // The requests below wait for the service. Were the lock kept, an OnEvent arriving meanwhile
    // could run into its time-out and miss its update.
    lock.Unlock();
    RG<CGUID> jobs;
    // This exit does not set the filled flag, so a later caller can try the fetch again.
    if (!GetOngoingTransmListUncached(&jobs)) return;
    std::vector<CSCNTransmitEventInfo> fetched;
    // A job whose record cannot be fetched, for example because it ended after the list was made,
    // is left out instead of failing the whole fill.
    for (const CGUID& job : jobs)
        if (auto info = GetOngoingTransmissionUncached(job)) fetched.push_back(std::move(*info));
    // Without the lock the fetched entries are dropped, and the cache is left as the events made
    // it.
    if (!lock.Lock(560)) return;
    // Events that came meanwhile are older than what was just fetched.
    m_transmitCache.swap(fetched);
    m_transmitFilled = true;
    m_transmitTime = COstrelTick::GetCurrent();
}

// Works like InitCacheTransmit, except that a single request brings the complete entries, so no
// exchange per job follows.
void CSCN_CIClient::InitCacheReceive() {
    CCacheLock lock(m_cacheLock, 574);
    if (!lock.Held() || m_receiveFilled) return;
    m_receiveCache.clear();
    lock.Unlock();
    RGQ<CSCNReceiveEventInfo> receives;
    if (!GetOngoingReceiveSeqUncached(&receives)) return;
    std::vector<CSCNReceiveEventInfo> fetched;
    for (int i = 0; i < receives.GetSize(); ++i) fetched.push_back(*receives[i]);
    if (!lock.Lock(593)) return;
    m_receiveCache.swap(fetched);
    m_receiveFilled = true;
    m_receiveTime = COstrelTick::GetCurrent();
}

// Does not start a cache fill, unlike the two getters that follow: it reads the UIDs from a filled
// cache, or else sends the list request alone and leaves the cache unfilled. If the lock cannot be
// had, it fails without asking the service.
bool CSCN_CIClient::GetOngoingTransmList(RG<CGUID>* jobs) {
    jobs->RemoveAll();
    {
        CCacheLock lock(m_cacheLock, 683);
        if (!lock.Held()) return false;
        if (m_transmitFilled) {
            for (const auto& entry : m_transmitCache) jobs->Add(entry.GetJobUID());
            return true;
        }
    }
    return GetOngoingTransmListUncached(jobs);
}

// A job missing from a filled cache is not taken as ended: the search falls through to a request
// for that one job. The record fetched this way goes to the caller and not into the cache. The
// info is written only on success.
bool CSCN_CIClient::GetOngoingTransmission(CGUID job, CSCNTransmitEventInfo* info) {
    InitCacheTransmit();
    {
        CCacheLock lock(m_cacheLock, 728);
        if (!lock.Held()) return false;
        if (m_transmitFilled) {
            for (const auto& entry : m_transmitCache)
                if (entry.GetJobUID() == job) {
                    *info = entry;
                    return true;
                }
        }
    }
    auto fetched = GetOngoingTransmissionUncached(job);
    if (!fetched) return false;
    *info = *fetched;
    return true;
}

bool CSCN_CIClient::GetOngoingReceiveSeq(RGQ<CSCNReceiveEventInfo>* receives) {
    InitCacheReceive();
    // GetOngoingReceiveSeqUncached only appends, so the old entries must go here; after a failure
    // the caller holds an empty list.
    receives->RemoveAll();
    {
        CCacheLock lock(m_cacheLock, 782);
        if (!lock.Held()) return false;
        if (m_receiveFilled) {
            for (const auto& entry : m_receiveCache) receives->Add(std::make_unique<CSCNReceiveEventInfo>(entry));
            return true;
        }
    }
    // Reached when the cache could not be filled. The inner scope has ended by now, so the lock is
    // not held during this exchange.
    return GetOngoingReceiveSeqUncached(receives);
}

bool CSCN_CIClient::GetOngoingTransmListUncached(RG<CGUID>* jobs) {
    CDMOD_RetOngTransmList_01 reply;
    if (!SendAndReceiveMsg(CDMOD_GetOngTransmList_01(), &reply)) return false;
    ConvertToRgUid(jobs, reply.m_uids);
    return true;
}

std::unique_ptr<CSCNTransmitEventInfo> CSCN_CIClient::GetOngoingTransmissionUncached(CGUID job) {
    CDMOD_GetOngTransmission_01 request;
    request.m_uid = job.ToString();
    CDMOD_RetOngTransmission_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return nullptr;
    return std::make_unique<CSCNTransmitEventInfo>(reply);
}

bool CSCN_CIClient::GetOngoingReceiveSeqUncached(RGQ<CSCNReceiveEventInfo>* receives) {
    CDMOD_RetOngReceiveSeq_01 reply;
    if (!SendAndReceiveMsg(CDMOD_GetOngReceiveSeq_01(), &reply)) return false;
    for (int i = 0; i < reply.m_receives.GetSize(); ++i)
        receives->Add(std::make_unique<CSCNReceiveEventInfo>(*reply.m_receives[i]));
    return true;
}

// ---- records and lists ---------------------------------------------------

bool CSCN_CIClient::GetTransmissionParam(CSCNTransmitParam* param) {
    CDMOD_RetTransmParam_01 reply;
    if (!SendAndReceiveMsg(CDMOD_GetTransmParam_01(), &reply)) return false;
    NSvcBridge::FromMessage(reply, param);
    return true;
}

bool CSCN_CIClient::StopTransmReceive(CNSvc_ActivityType type, CGUID job) {
    CDMOD_StopTransmReceive_01 request;
    request.m_activityType = static_cast<unsigned>(type);
    request.m_uid = job.ToString();
    return SendAndReceiveMsg(request, nullptr);
}

// The same message type carries a destination both ways, as the request here and as the reply in
// GetDestination. Origins, transmissions and receives follow this pattern, so changing such a
// message affects reading and writing alike.
bool CSCN_CIClient::ModifyDestination(const CSCNDestination& destination) {
    CDMOD_ModDestination_03 request;
    NSvcBridge::ToMessage(destination, &request);
    return SendAndReceiveMsg(request, nullptr);
}

// The first two lists are required, the three further ones may be null. All given lists are
// cleared before the request, so a failed exchange leaves them empty.
bool CSCN_CIClient::GetDestinationList(RG<CGUID>* uids, RG<CString>* names, RG<CString>* texts2, RG<CString>* texts3,
                                       RG<CString>* texts4) {
    RG<CString>* further[] = {texts2, texts3, texts4};
    uids->RemoveAll();
    names->RemoveAll();
    for (RG<CString>* list : further)
        if (list) list->RemoveAll();
    CDMOD_RetDestList_02 reply;
    if (!SendAndReceiveMsg(CDMOD_GetDestList_02(), &reply)) return false;
    // The UIDs set the length and TextAt fills up shorter text lists, so one index fits all of
    // them: with three UIDs and two names, the third name is empty.
    for (int i = 0; i < reply.m_uids.GetSize(); ++i) {
        uids->Add(ToUID(*reply.m_uids[i]));
        names->Add(TextAt(reply.m_names, i));
        if (texts2) texts2->Add(TextAt(reply.m_texts2, i));
        if (texts3) texts3->Add(TextAt(reply.m_texts3, i));
        if (texts4) texts4->Add(TextAt(reply.m_texts4, i));
    }
    return true;
}

bool CSCN_CIClient::GetDestination(CGUID uid, CSCNDestination* destination) {
    CDMOD_GetDestination_01 request;
    request.m_uid = uid.ToString();
    CDMOD_ModDestination_03 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    NSvcBridge::FromMessage(reply, destination);
    return true;
}

// A default CGUID is the answer to an empty name, to a failed list request and to a name that is
// not found; only the first two are logged.
CGUID CSCN_CIClient::GetDestinationUID(CString name) {
    if (name.IsEmpty()) {
        NGEventLog::LogIf(NGEventLog::Error, 11020, [] { return CMessage(L"Cannot query with empty name"); });
        return CGUID();
    }
    RG<CGUID> uids;
    RG<CString> names;
    if (!GetDestinationList(&uids, &names)) {
        NGEventLog::LogIf(NGEventLog::Error, 11021,
                          [] { return CMessage(L"GetDestinationUID: GetDestinationList failed"); });
        return CGUID();
    }
    // The first match in the service's order wins when names repeat. Indexing names by the UID
    // count relies on GetDestinationList keeping both lists equally long.
    for (int i = 0; i < uids.GetSize(); ++i)
        if (names[i] == name) return uids[i];
    return CGUID();
}

bool CSCN_CIClient::ModifyOrigin(const CSCNOrigin& origin) {
    CDMOD_ModOrigin_03 request;
    NSvcBridge::ToMessage(origin, &request);
    return SendAndReceiveMsg(request, nullptr);
}

// In contrast to GetDestinationList, a failed exchange leaves the lists as they were, and each
// text list takes its own length from the reply, without filling up. Check an index against the
// list it is used on. The first two lists are required, the others may be null.
bool CSCN_CIClient::GetOriginList(RG<CGUID>* uids, RG<CString>* texts1, RG<CString>* texts2, RG<CString>* texts3,
                                  RG<CString>* aeTitles) {
    CDMOD_RetOrigList_02 reply;
    if (!SendAndReceiveMsg(CDMOD_GetOrigList_02(), &reply)) return false;
    ConvertToRgUid(uids, reply.m_uids);
    Replace(texts1, reply.m_texts1);
    if (texts2) Replace(texts2, reply.m_texts2);
    if (texts3) Replace(texts3, reply.m_texts3);
    if (aeTitles) Replace(aeTitles, reply.m_aeTitles);
    return true;
}

bool CSCN_CIClient::GetOrigin(CGUID uid, CSCNOrigin* origin) {
    CDMOD_GetOrigin_01 request;
    request.m_uid = uid.ToString();
    CDMOD_ModOrigin_03 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    NSvcBridge::FromMessage(reply, origin);
    return true;
}

bool CSCN_CIClient::ModifyTransmission(const CSCNTransmission& transmission) {
    CDMOD_ModTransmission_03 request;
    NSvcBridge::ToMessage(transmission, &request);
    return SendAndReceiveMsg(request, nullptr);
}

bool CSCN_CIClient::GetTransmissionList(CNSvc_TransmTblType table, RG<CGUID>* uids, RG<CString>* names) {
    CDMOD_GetTranList_01 request;
    request.m_table = static_cast<unsigned>(table);
    CDMOD_RetTranList_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    ConvertToRgUid(uids, reply.m_uids);
    Replace(names, reply.m_names);
    return true;
}

bool CSCN_CIClient::GetTransmission(CNSvc_TransmTblType table, CGUID uid, CSCNTransmission* transmission) {
    // An invalid UID fails at once, without an exchange, and the caller's transmission stays
    // untouched.
    if (!uid.IsValid()) {
        NGEventLog::LogIf(NGEventLog::Error, 11022, [] { return CMessage(L"Cannot query with empty UID"); });
        return false;
    }
    CDMOD_GetTransmission_01 request;
    request.m_uid = uid.ToString();
    request.m_table = static_cast<unsigned>(table);
    CDMOD_ModTransmission_03 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    NSvcBridge::FromMessage(reply, transmission);
    return true;
}

bool CSCN_CIClient::GetTransmissionSeq(CNSvc_TransmTblType table, RGQ<CSCNTransmissionShort>* rows) {
    CDMOD_GetTranSeq_01 request;
    request.m_table = static_cast<unsigned>(table);
    CDMOD_RetTranSeq_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    // Cleared only once the reply is in, so a failed exchange leaves the caller's earlier rows in
    // place.
    rows->RemoveAll();
    for (int i = 0; i < reply.m_transmissions.GetSize(); ++i) {
        auto row = std::make_unique<CSCNTransmissionShort>();
        NSvcBridge::FromMessage(*reply.m_transmissions[i], row.get());
        rows->Add(std::move(row));
    }
    return true;
}

// Both pointers are required. The counts are written only after a good reply and keep their
// earlier values when the result is false.
bool CSCN_CIClient::GetTransmissionStatus(CNSvc_TransmTblType table, int* count1, int* count2) {
    CDMOD_GetTranStatus_01 request;
    request.m_table = static_cast<unsigned>(table);
    CDMOD_RetTranStatus_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    *count1 = static_cast<int>(reply.m_number1.GetValue());
    *count2 = static_cast<int>(reply.m_number2.GetValue());
    return true;
}

bool CSCN_CIClient::ModifyReceive(const CSCNReceive& receive) {
    CDMOD_ModReceive_01 request;
    NSvcBridge::ToMessage(receive, &request);
    return SendAndReceiveMsg(request, nullptr);
}

bool CSCN_CIClient::GetReceiveList(RG<CGUID>* uids, RG<CString>* names) {
    CDMOD_RetRecvList_01 reply;
    if (!SendAndReceiveMsg(CDMOD_GetRecvList_01(), &reply)) return false;
    ConvertToRgUid(uids, reply.m_uids);
    Replace(names, reply.m_names);
    return true;
}

bool CSCN_CIClient::GetReceive(CGUID uid, CSCNReceive* receive) {
    CDMOD_GetReceive_01 request;
    request.m_uid = uid.ToString();
    CDMOD_ModReceive_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    NSvcBridge::FromMessage(reply, receive);
    return true;
}

// As in GetTransmissionSeq, earlier rows survive a failed exchange and are replaced as a whole by
// a good one.
bool CSCN_CIClient::GetReceiveSeq(RGQ<CSCNReceiveShort>* rows) {
    CDMOD_RetRcvSeq_01 reply;
    if (!SendAndReceiveMsg(CDMOD_GetRcvSeq_01(), &reply)) return false;
    rows->RemoveAll();
    for (int i = 0; i < reply.m_receives.GetSize(); ++i) {
        auto row = std::make_unique<CSCNReceiveShort>();
        NSvcBridge::FromMessage(*reply.m_receives[i], row.get());
        rows->Add(std::move(row));
    }
    return true;
}

bool CSCN_CIClient::UpdateForwardiaMgr() { return SendAndReceiveMsg(CDMOD_UpdateForwardiaMgr_01(), nullptr); }

// ---- import --------------------------------------------------------------

NDcm::CStatus CSCN_CIClient::ImportData(CString calledAeTitle, CString host, unsigned int port,
                                        CString receivingAeTitle, NDcm::CCommandRQ::EPriority priority,
                                        const NDcm::CSet& identifier, CGUID job) {
    // The import is one blocking exchange whose outcome comes back as a DICOM status. The failures
    // met on this side, an identifier that cannot be encoded, a request that cannot be written or
    // sent and an answer that cannot be read, are reported as kImportFailed.
    NDcm::CStatus status;
    CDMOD_ImportData_01 request;
    request.m_aeTitle = calledAeTitle;
    request.m_hostName = host;
    request.m_port = port;
    request.m_text = receivingAeTitle;
    request.m_priority = static_cast<unsigned>(priority);
    request.m_uid = job.ToString();
    // An import without its identifier would fetch the wrong data: nothing is sent.
    if (!NSvcBridge::FillOBFromDcmSet(&request.m_data, identifier)) {
        status.SetValue(kImportFailed, CString());
        return status;
    }
    // The service's return code is the import's DICOM status; an exchange
    // that brings no return code is a failure of its own, whatever an
    // earlier request left as the session's error.
    OSTREL_ID* written = nullptr;
    const bool built = request.Write(&written) != 0;
    const COstrelBlock block(written);
    OSTREL_ID* answer = nullptr;
    // The service answers when the import has ended, which for a large
    // study takes far longer than any session time-out; a cancel drops the
    // session and so ends the wait.
    if (!built || !SendMsgUntilDone(block.get(), &answer)) {
        status.SetValue(kImportFailed, CString());
        return status;
    }
    const COstrelBlock received(answer);
    CDMOD_Return_01 ret;
    unsigned long length = received->GetLength();
    // A DICOM status has 16 bits, so 0xFFFF still passes and 0x10000 counts as a failed import.
    // Read is tested first because m_value holds no answer until it has succeeded.
    if (!ret.Read(received.get(), &length, nullptr) || ret.m_value.GetValue() > 0xFFFF) {
        status.SetValue(kImportFailed, CString());
        return status;
    }
    // The code is set whether it reports success or failure, so that the session's error belongs
    // to this import and not to an earlier request.
    SetError(ret.m_value.GetValue());
    status.SetValue(static_cast<int>(ret.m_value.GetValue()), CString());
    return status;
}
