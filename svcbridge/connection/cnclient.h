// CSCN_CIClient: the workstation's client of the connection service. One
// method per request of the service (transmission parameters, destinations,
// origins, transmissions, receives, running transfers, stop, send jobs,
// imports); the running transfers are also kept in two caches that the
// service's progress events keep current once they are filled.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/ostreltick.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "svcbridge/connection/cneventinfo.h"
#include "svcbridge/connection/cnrecords.h"
#include "svcbridge/protocol.h"
#include "svcbridge/timedmutex.h"
#include "tagstream/net/command.h"
#include "tagstream/status.h"

#include <memory>
#include <vector>

namespace NDcm {
class CSet;
}

class CSCN_CIClient : public CSProtocol {
public:
    // The configuration value that names the service's pipe, and its default.
    static constexpr const wchar_t* kPipeSetting = L"ConnectClientInterface";
    static constexpr const wchar_t* kDefaultPipe = L"\\\\.\\pipe\\Ostrel2\\Connect\\ClientInterface";
    // At most this many image UIDs go into one send job: 65536 / 66.
    static const int kMaxImagesPerJob;
    // The status of an import that could not be asked for or got no answer.
    static constexpr int kImportFailed = 0x0110;

    CSCN_CIClient();

    // The service's pipe as configured ("Services", with registered names
    // expanded), the default when the key or the value is missing.
    static CString ReadPipeName();

    bool GetTransmissionParam(CSCNTransmitParam* param);
    bool GetOngoingTransmList(RG<CGUID>* jobs);
    bool GetOngoingTransmission(CGUID job, CSCNTransmitEventInfo* info);
    bool GetOngoingReceiveSeq(RGQ<CSCNReceiveEventInfo>* receives);
    bool StopTransmReceive(CNSvc_ActivityType type, CGUID job);
    bool ModifyDestination(const CSCNDestination& destination);
    // The further lists may be null.
    bool GetDestinationList(RG<CGUID>* uids, RG<CString>* names, RG<CString>* texts2 = nullptr,
                            RG<CString>* texts3 = nullptr, RG<CString>* texts4 = nullptr);
    bool GetDestination(CGUID uid, CSCNDestination* destination);
    // The first destination of that name (case counts); empty when none.
    CGUID GetDestinationUID(CString name);
    bool ModifyOrigin(const CSCNOrigin& origin);
    // The further lists may be null; the fourth holds the AE titles.
    bool GetOriginList(RG<CGUID>* uids, RG<CString>* texts1, RG<CString>* texts2 = nullptr,
                       RG<CString>* texts3 = nullptr, RG<CString>* aeTitles = nullptr);
    bool GetOrigin(CGUID uid, CSCNOrigin* origin);
    bool ModifyTransmission(const CSCNTransmission& transmission);
    bool GetTransmissionList(CNSvc_TransmTblType table, RG<CGUID>* uids, RG<CString>* names);
    bool GetTransmission(CNSvc_TransmTblType table, CGUID uid, CSCNTransmission* transmission);
    bool GetTransmissionSeq(CNSvc_TransmTblType table, RGQ<CSCNTransmissionShort>* rows);
    bool GetTransmissionStatus(CNSvc_TransmTblType table, int* count1, int* count2);
    // One transmission per destination name; false at the first failure,
    // the jobs handed over before it stay with the service.
    bool SubmitJob(const CSCNSubmitJob& job);
    bool ModifyReceive(const CSCNReceive& receive);
    bool GetReceiveList(RG<CGUID>* uids, RG<CString>* names);
    bool GetReceive(CGUID uid, CSCNReceive* receive);
    bool GetReceiveSeq(RGQ<CSCNReceiveShort>* rows);
    bool UpdateForwardiaMgr();
    // The DICOM status of the import: 0 success, 0xFE00 cancelled, else a failure.
    NDcm::CStatus ImportData(CString calledAeTitle, CString host, unsigned int port, CString receivingAeTitle,
                             NDcm::CCommandRQ::EPriority priority, const NDcm::CSet& identifier, CGUID job);

protected:
    ~CSCN_CIClient() override;

    using CSProtocol::OnEvent;
    bool OnClose() override;
    bool OnEventEx(unsigned long id, void* data, unsigned long size) override;
    // Keep the caches; a derived client learns of progress here.
    virtual bool OnEvent(const CSCNReceiveEventInfo& info);
    virtual bool OnEvent(const CSCNTransmitEventInfo& info);

private:
    void InitCacheTransmit();
    void InitCacheReceive();
    bool GetOngoingTransmListUncached(RG<CGUID>* jobs);
    std::unique_ptr<CSCNTransmitEventInfo> GetOngoingTransmissionUncached(CGUID job);
    bool GetOngoingReceiveSeqUncached(RGQ<CSCNReceiveEventInfo>* receives);

    NSvcBridge::CTimedMutex m_cacheLock;
    bool m_receiveFilled = false;
    COstrelTick m_receiveTime;
    std::vector<CSCNReceiveEventInfo> m_receiveCache;
    bool m_transmitFilled = false;
    COstrelTick m_transmitTime;
    std::vector<CSCNTransmitEventInfo> m_transmitCache;
};
