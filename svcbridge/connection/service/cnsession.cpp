/*
 * Answers a client's requests from the settings, from the receive table or through the jobs wired
 * into the shared SService. A session holds only the pointer to that SService, which must outlive
 * it, and keeps no copy of settings between requests. The receive table is used without a null
 * check and has to be set before the first session is served, while either job may be null and is
 * tested at each use. Where the session itself refuses, it returns false with the thread's last
 * error set; ImportData answers with a status instead.
 */
#include "svcbridge/connection/service/cnsession.h"

#include "basecraft/eventlog.h"
#include "platform/lasterror.h"
#include "svcbridge/connection/service/cnsettings.h"

namespace NCnService {

namespace {

constexpr int kLogNotServed = 32701;
constexpr int kLogSettingsNotWritten = 32702;
// The thread's last error of a record that is not there.
constexpr unsigned long kNotFound = 2;

// Always false, so that a refusal and its error code fit into one return expression.
bool Fail(unsigned long code) {
    NPlat::SetLastError(code);
    return false;
}

template <class T>
bool FindByUid(const std::vector<T>& records, const CGUID& uid, T* record) {
    // The entry is copied out because callers pass a temporary list that ends with their
    // statement. The first match wins, and without one the record stays as it was.
    for (const T& entry : records)
        if (entry.m_uid == uid) return *record = entry, true;
    return Fail(kNotFound);
}

} // namespace

// Callers write t && t->..., so a null result ends as false with the error already set here;
// operation only fills the log text.
ICnTransmissions* CCnSession::Transmissions(const wchar_t* operation) {
    if (m_service->jobs.transmissions) return m_service->jobs.transmissions;
    NGEventLog::Log(NGEventLog::Error, kLogNotServed,
                    NGEventLog::CMessage(L"%1: this connection service sends nothing") << operation);
    Fail(kGeneralFailure);
    return nullptr;
}

// Succeeds without stored settings too, since ReadTransmitParam falls back on a default AE title.
bool CCnSession::GetTransmissionParam(CSCNTransmitParam* param) {
    *param = ReadTransmitParam();
    return true;
}

bool CCnSession::GetOngoingTransmList(RG<CGUID>* jobs) {
    ICnTransmissions* t = Transmissions(L"GetOngoingTransmList");
    return t && t->GetOngoingTransmList(jobs);
}

bool CCnSession::GetOngoingTransmission(CGUID job, CSCNTransmitEventInfo* info) {
    ICnTransmissions* t = Transmissions(L"GetOngoingTransmission");
    return t && t->GetOngoingTransmission(job, info);
}

bool CCnSession::GetOngoingReceiveSeq(RGQ<CSCNReceiveEventInfo>* receives) {
    return m_service->receives->GetOngoing(receives);
}

bool CCnSession::StopTransmReceive(CNSvc_ActivityType type, CGUID job) {
    // An invalid UID is refused before any lookup, as a general failure and not as one not found.
    if (!job.IsValid()) return Fail(kGeneralFailure);
    if (type == CNSvc_AT_Import) {
        // Fail runs only when StopImport returns false, which is reported as an unknown job.
        if (m_service->jobs.imports) return m_service->jobs.imports->StopImport(job) || Fail(kNotFound);
        NGEventLog::Log(NGEventLog::Error, kLogNotServed,
                        NGEventLog::CMessage(L"StopTransmReceive: this connection service imports nothing"));
        return Fail(kGeneralFailure);
    }
    // A receive of that UID, else a transmission.
    if (m_service->receives->Stop(job)) return true;
    // Reached for any type but an import once no receive was stopped. With no transmissions wired
    // in, the client gets the general failure and a log entry, not kNotFound.
    ICnTransmissions* t = Transmissions(L"StopTransmReceive");
    return t && t->StopTransmission(job);
}

// The UID given to a new record is not passed back, so a client that sent none has to look it up
// in the list.
bool CCnSession::ModifyDestination(const CSCNDestination& destination) {
    if (WriteDestination(destination)) return true;
    NGEventLog::Log(NGEventLog::Error, kLogSettingsNotWritten,
                    NGEventLog::CMessage(L"the destination %1 could not be written") << destination.m_text1);
    return Fail(kGeneralFailure);
}

bool CCnSession::GetDestinationList(RG<CGUID>* uids, RG<CString>* names, RG<CString>* texts2, RG<CString>* texts3,
                                    RG<CString>* texts4) {
    for (const CSCNDestination& d : ReadDestinations()) {
        // The five lists are parallel: each record adds one entry to each, so an index means the
        // same destination in all of them. They are not emptied first, so entries the caller left
        // in them would stay in front.
        uids->Add(d.m_uid);
        names->Add(d.m_text1);
        texts2->Add(d.m_text2);
        texts3->Add(d.m_text3);
        texts4->Add(d.m_text4);
    }
    return true;
}

bool CCnSession::GetDestination(CGUID uid, CSCNDestination* destination) {
    return FindByUid(ReadDestinations(), uid, destination);
}

bool CCnSession::ModifyOrigin(const CSCNOrigin& origin) {
    if (WriteOrigin(origin)) return true;
    NGEventLog::Log(NGEventLog::Error, kLogSettingsNotWritten,
                    NGEventLog::CMessage(L"the origin %1 could not be written") << origin.m_name);
    return Fail(kGeneralFailure);
}

bool CCnSession::GetOriginList(RG<CGUID>* uids, RG<CString>* texts1, RG<CString>* texts2, RG<CString>* texts3,
                               RG<CString>* aeTitles) {
    for (const CSCNOrigin& o : ReadOrigins()) {
        // Parallel lists as for the destinations, but with other contents: the third text is an
        // origin's alias, where a destination has its AE title there.
        uids->Add(o.m_uid);
        texts1->Add(o.m_name);
        texts2->Add(o.m_text2);
        texts3->Add(o.m_text3);
        aeTitles->Add(o.m_aeTitle);
    }
    return true;
}

bool CCnSession::GetOrigin(CGUID uid, CSCNOrigin* origin) { return FindByUid(ReadOrigins(), uid, origin); }

bool CCnSession::ModifyTransmission(const CSCNTransmission& transmission) {
    ICnTransmissions* t = Transmissions(L"ModifyTransmission");
    return t && t->ModifyTransmission(transmission);
}

bool CCnSession::GetTransmissionList(CNSvc_TransmTblType table, RG<CGUID>* uids, RG<CString>* names) {
    ICnTransmissions* t = Transmissions(L"GetTransmissionList");
    return t && t->GetTransmissionList(table, uids, names);
}

bool CCnSession::GetTransmission(CNSvc_TransmTblType table, CGUID uid, CSCNTransmission* transmission) {
    ICnTransmissions* t = Transmissions(L"GetTransmission");
    return t && t->GetTransmission(table, uid, transmission);
}

bool CCnSession::GetTransmissionSeq(CNSvc_TransmTblType table, RGQ<CSCNTransmissionShort>* rows) {
    ICnTransmissions* t = Transmissions(L"GetTransmissionSeq");
    return t && t->GetTransmissionSeq(table, rows);
}

bool CCnSession::GetTransmissionStatus(CNSvc_TransmTblType table, int* count1, int* count2) {
    ICnTransmissions* t = Transmissions(L"GetTransmissionStatus");
    return t && t->GetTransmissionStatus(table, count1, count2);
}

bool CCnSession::ModifyReceive(const CSCNReceive& receive) { return m_service->receives->Modify(receive); }

bool CCnSession::GetReceiveList(RG<CGUID>* uids, RG<CString>* names) {
    return m_service->receives->GetList(uids, names);
}

bool CCnSession::GetReceive(CGUID uid, CSCNReceive* receive) {
    // A false from the table is taken as an unknown UID; the other receive calls pass the table's
    // result on without setting an error here.
    return m_service->receives->Get(uid, receive) || Fail(kNotFound);
}

bool CCnSession::GetReceiveSeq(RGQ<CSCNReceiveShort>* rows) { return m_service->receives->GetSeq(rows); }

bool CCnSession::UpdateForwardiaMgr() {
    ICnTransmissions* t = Transmissions(L"UpdateForwardiaMgr");
    return t && t->UpdateForwardiaMgr();
}

NDcm::CStatus CCnSession::ImportData(CString calledAeTitle, CString host, unsigned int port, CString receivingAeTitle,
                                     NDcm::CCommandRQ::EPriority priority, const NDcm::CSet& identifier, CGUID job) {
    if (m_service->jobs.imports)
        return m_service->jobs.imports->ImportData(calledAeTitle, host, port, receivingAeTitle, priority, identifier,
                                                   job);
    NGEventLog::Log(NGEventLog::Error, kLogNotServed,
                    NGEventLog::CMessage(L"ImportData: this connection service imports nothing (from %1)")
                        << calledAeTitle);
    // The refusal travels in the status value and its text, so the last error is not set on this
    // path.
    NDcm::CStatus status;
    status.SetValue(kGeneralFailure, L"this connection service imports nothing");
    return status;
}

CCnListener::CCnListener(const CString& pipe, SService* service) : CSClientMgrBase(pipe), m_service(service) {
    // The factory captures the pointer itself and makes a new session at each call, all of them on
    // the same SService.
    AddProtocol(CSCN_CIServer::kProtocolName, [service] { return new CCnSession(service); });
}

void CCnListener::Broadcast(unsigned long id, const RG<unsigned char>& block) {
    // The cast only meets the base's non-const parameter; the block still belongs to the caller.
    SendEventToAllClients(id, const_cast<unsigned char*>(block.GetData()), static_cast<unsigned long>(block.GetSize()),
                          nullptr);
}

} // namespace NCnService
