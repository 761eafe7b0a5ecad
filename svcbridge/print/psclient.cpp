#include "svcbridge/print/psclient.h"

#include "fieldkit/uidlist.h"
#include "svcbridge/generated/psmessages.h"
#include "svcbridge/print/psconvert.h"

#include <memory>

namespace {

void ToUidList(const RG<CString>& texts, CD_OSTREL_VM<CD_OSTREL_UI>* field) {
    for (const CString& text : texts) field->Add(std::make_unique<CD_OSTREL_UI>(text));
}

} // namespace

CSPS_Client::CSPS_Client() : CSProtocol(true) {}

bool CSPS_Client::GetDestS(RGQ<CSPSDest>* dests) {
    CDMOD_PSRetDestS_02 reply;
    if (!SendAndReceiveMsg(CDMOD_PSReqDestS_02(), &reply)) return false;
    NSvcBridge::FromWire(reply.m_dests, dests);
    return true;
}

bool CSPS_Client::GetDest(const RG<CString>& uids, RGQ<CSPSDest>* dests) {
    CDMOD_PSReqDest_02 request;
    ToUidList(uids, &request.m_uids);
    CDMOD_PSRetDest_02 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    NSvcBridge::FromWire(reply.m_dests, dests);
    return true;
}

bool CSPS_Client::UpdateDest(const RGQ<CSPSDest>& dests) {
    CDMOD_PSUpdateDest_02 request;
    NSvcBridge::ToWire(dests, &request.m_dests);
    return SendAndReceiveMsg(request, nullptr);
}

bool CSPS_Client::DelDest(CGUID uid) {
    CDMOD_PSDelDest_01 request;
    request.m_uid = uid.ToString();
    return SendAndReceiveMsg(request, nullptr);
}

bool CSPS_Client::AddQueue(const RGQ<CSPSQueue>& jobs) {
    CDMOD_PSAddQueue_04 request;
    NSvcBridge::ToWire(jobs, &request.m_jobs);
    return SendAndReceiveMsg(request, nullptr);
}

bool CSPS_Client::GetQueue(CGUID uid, RGQ<CSPSQueue>* jobs) {
    CDMOD_PSReqQueue_03 request;
    request.m_uid = uid.ToString();
    CDMOD_PSRetQueue_04 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    NSvcBridge::FromWire(reply.m_jobs, jobs);
    return true;
}

bool CSPS_Client::UpdateQueueState(const RGQ<CSPSQueueChange>& changes) {
    CDMOD_PSUpdateQueueState_02 request;
    NSvcBridge::ToWire(changes, &request.m_changes);
    return SendAndReceiveMsg(request, nullptr);
}

bool CSPS_Client::GetLog(RGQ<CSPSLog>* log) {
    CDMOD_PSRetLog_03 reply;
    if (!SendAndReceiveMsg(CDMOD_PSReqLog_03(), &reply)) return false;
    NSvcBridge::FromWire(reply.m_entries, log);
    return true;
}

bool CSPS_Client::DelLog(const RG<CString>& uids) {
    CDMOD_PSDelLog_01 request;
    ToUidList(uids, &request.m_uids);
    return SendAndReceiveMsg(request, nullptr);
}

bool CSPS_Client::GetPool(RG<CString>* pools) {
    CDMOD_PSRetPool_01 reply;
    if (!SendAndReceiveMsg(CDMOD_PSReqPool_01(), &reply)) return false;
    NSvcBridge::FromWire(reply.m_pools, pools);
    return true;
}

bool CSPS_Client::UpdatePool(const RG<CString>& pools) {
    CDMOD_PSUpdatePool_01 request;
    NSvcBridge::ToWire(pools, &request.m_pools);
    return SendAndReceiveMsg(request, nullptr);
}

bool CSPS_Client::GetOngoingS(RG<CGUID>* jobs) {
    CDMOD_PSRetOngoingS_01 reply;
    if (!SendAndReceiveMsg(CDMOD_PSReqOngoingS_01(), &reply)) return false;
    ConvertToRgUid(jobs, reply.m_uids);
    return true;
}

bool CSPS_Client::GetOngoing(CGUID uid, CSPSOngoingJob* job) {
    CDMOD_PSReqOngoing_01 request;
    request.m_uid = uid.ToString();
    CDMOD_PSRetOngoing_01 reply;
    if (!SendAndReceiveMsg(request, &reply)) return false;
    job->m_number1 = reply.m_number1;
    job->m_number2 = reply.m_number2;
    job->m_number3 = reply.m_number3;
    job->m_number4 = reply.m_number4;
    return true;
}
