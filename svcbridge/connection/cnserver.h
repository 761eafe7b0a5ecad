// CSCN_CIServer: the server half of the connection service's client
// protocol. The connection service program derives its session from it and
// supplies one operation per request; the session reads each request,
// calls its operation once and answers with exactly one block: the typed
// reply, or a return message whose code is 0 or why the request failed.
// An operation that fails sets the thread's last error (NPlat) first.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "svcbridge/connection/cneventinfo.h"
#include "svcbridge/connection/cnrecords.h"
#include "svcbridge/protocol.h"
#include "tagstream/net/command.h"
#include "tagstream/status.h"

namespace NDcm {
class CSet;
}

class CSCN_CIServer : public CSProtocol {
public:
    static constexpr const wchar_t* kProtocolName = L"Connection Service Protocol - Client Interface";
    // The code of a request that failed for no reason of its own.
    static constexpr unsigned long kGeneralFailure = 31;

    CSCN_CIServer();

    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override;

    virtual bool GetTransmissionParam(CSCNTransmitParam* param) = 0;
    virtual bool GetOngoingTransmList(RG<CGUID>* jobs) = 0;
    virtual bool GetOngoingTransmission(CGUID job, CSCNTransmitEventInfo* info) = 0;
    virtual bool GetOngoingReceiveSeq(RGQ<CSCNReceiveEventInfo>* receives) = 0;
    virtual bool StopTransmReceive(CNSvc_ActivityType type, CGUID job) = 0;
    virtual bool ModifyDestination(const CSCNDestination& destination) = 0;
    // Each text list holds one entry per UID.
    virtual bool GetDestinationList(RG<CGUID>* uids, RG<CString>* names, RG<CString>* texts2, RG<CString>* texts3,
                                    RG<CString>* texts4) = 0;
    virtual bool GetDestination(CGUID uid, CSCNDestination* destination) = 0;
    virtual bool ModifyOrigin(const CSCNOrigin& origin) = 0;
    // The fourth text list holds the AE titles.
    virtual bool GetOriginList(RG<CGUID>* uids, RG<CString>* texts1, RG<CString>* texts2, RG<CString>* texts3,
                               RG<CString>* aeTitles) = 0;
    virtual bool GetOrigin(CGUID uid, CSCNOrigin* origin) = 0;
    virtual bool ModifyTransmission(const CSCNTransmission& transmission) = 0;
    virtual bool GetTransmissionList(CNSvc_TransmTblType table, RG<CGUID>* uids, RG<CString>* names) = 0;
    virtual bool GetTransmission(CNSvc_TransmTblType table, CGUID uid, CSCNTransmission* transmission) = 0;
    virtual bool GetTransmissionSeq(CNSvc_TransmTblType table, RGQ<CSCNTransmissionShort>* rows) = 0;
    virtual bool GetTransmissionStatus(CNSvc_TransmTblType table, int* count1, int* count2) = 0;
    virtual bool ModifyReceive(const CSCNReceive& receive) = 0;
    virtual bool GetReceiveList(RG<CGUID>* uids, RG<CString>* names) = 0;
    virtual bool GetReceive(CGUID uid, CSCNReceive* receive) = 0;
    virtual bool GetReceiveSeq(RGQ<CSCNReceiveShort>* rows) = 0;
    virtual bool UpdateForwardiaMgr() = 0;
    // Success, cancel (0xFE00) or the failure status of the import.
    virtual NDcm::CStatus ImportData(CString calledAeTitle, CString host, unsigned int port, CString receivingAeTitle,
                                     NDcm::CCommandRQ::EPriority priority, const NDcm::CSet& identifier, CGUID job) = 0;

private:
    bool OnMsgX(OSTREL_ID* request, OSTREL_ID** reply);
};
