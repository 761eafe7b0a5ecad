// NCnService::CCnSession: one client's session of the connection service:
// destinations, origins and transmission parameters from the service's
// settings, receives from its receive table, transmissions and imports
// handed to the jobs wired in (answered as failures, logged, while none
// is). CCnListener serves the sessions on the service's pipe and sends the
// progress events to every client.
#pragma once

#include "svcbridge/clientmgrbase.h"
#include "svcbridge/connection/cnserver.h"
#include "svcbridge/connection/service/receivetable.h"
#include "svcbridge/connection/service/servicejobs.h"

namespace NCnService {

// What every session of the process shares.
struct SService {
    SCnJobs jobs;
    CReceiveTable* receives = nullptr;
    // To every client; what the jobs wired in are handed.
    CEventSink broadcast;
};

class CCnSession : public CSCN_CIServer {
public:
    explicit CCnSession(SService* service) : m_service(service) {}

    bool GetTransmissionParam(CSCNTransmitParam* param) override;
    bool GetOngoingTransmList(RG<CGUID>* jobs) override;
    bool GetOngoingTransmission(CGUID job, CSCNTransmitEventInfo* info) override;
    bool GetOngoingReceiveSeq(RGQ<CSCNReceiveEventInfo>* receives) override;
    bool StopTransmReceive(CNSvc_ActivityType type, CGUID job) override;
    bool ModifyDestination(const CSCNDestination& destination) override;
    bool GetDestinationList(RG<CGUID>* uids, RG<CString>* names, RG<CString>* texts2, RG<CString>* texts3,
                            RG<CString>* texts4) override;
    bool GetDestination(CGUID uid, CSCNDestination* destination) override;
    bool ModifyOrigin(const CSCNOrigin& origin) override;
    bool GetOriginList(RG<CGUID>* uids, RG<CString>* texts1, RG<CString>* texts2, RG<CString>* texts3,
                       RG<CString>* aeTitles) override;
    bool GetOrigin(CGUID uid, CSCNOrigin* origin) override;
    bool ModifyTransmission(const CSCNTransmission& transmission) override;
    bool GetTransmissionList(CNSvc_TransmTblType table, RG<CGUID>* uids, RG<CString>* names) override;
    bool GetTransmission(CNSvc_TransmTblType table, CGUID uid, CSCNTransmission* transmission) override;
    bool GetTransmissionSeq(CNSvc_TransmTblType table, RGQ<CSCNTransmissionShort>* rows) override;
    bool GetTransmissionStatus(CNSvc_TransmTblType table, int* count1, int* count2) override;
    bool ModifyReceive(const CSCNReceive& receive) override;
    bool GetReceiveList(RG<CGUID>* uids, RG<CString>* names) override;
    bool GetReceive(CGUID uid, CSCNReceive* receive) override;
    bool GetReceiveSeq(RGQ<CSCNReceiveShort>* rows) override;
    bool UpdateForwardiaMgr() override;
    NDcm::CStatus ImportData(CString calledAeTitle, CString host, unsigned int port, CString receivingAeTitle,
                             NDcm::CCommandRQ::EPriority priority, const NDcm::CSet& identifier, CGUID job) override;

private:
    // The transmissions, or null after the refusal is logged and set.
    ICnTransmissions* Transmissions(const wchar_t* operation);

    SService* m_service;
};

class CCnListener : public CSClientMgrBase {
public:
    CCnListener(const CString& pipe, SService* service);

    // To every client session.
    void Broadcast(unsigned long id, const RG<unsigned char>& block);

protected:
    CSProtocol* CreateProtocol() override { return new CCnSession(m_service); }

private:
    SService* m_service;
};

} // namespace NCnService
