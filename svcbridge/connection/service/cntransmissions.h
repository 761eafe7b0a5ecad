// NCnService::CCnTransmissions: the connection service's transmissions: the
// session's transmission operations over the persistent send queue and its
// workers, each job's destination taken from the service's settings and
// its objects from the study's folder that the database service names,
// progress sent to every client, and auto-transmit fed by the triggers.
#pragma once

#include "svcbridge/connection/service/send/autotransmit.h"
#include "svcbridge/connection/service/send/sendengine.h"
#include "svcbridge/connection/service/send/sendqueue.h"
#include "svcbridge/connection/service/servicejobs.h"

#include <memory>

namespace NCnService {

// A destination of the settings by its UID as a job's connection values,
// sent with the service's own AE title; false when none has the UID.
bool FindDestination(const CGUID& uid, NCnSend::SDestination* out);

// The objects of the study that the database service keeps (its folder's
// Part 10 files, only the instances named when any are); false when the
// service does not know the study or none of them is there.
bool FindStudyObjects(const CString& databasePipe, const CGUID& study, const RG<CGUID>& images, NCnSend::SJob* out);

class CCnTransmissions : public ICnTransmissions {
public:
    // The queue is kept in the spool folder ("sendqueue.db"; transcoded
    // copies below "send"); throws NPlat::CSqliteError when it cannot be
    // opened. Starts the workers.
    CCnTransmissions(const CString& databasePipe, const CString& spoolDir, CEventSink sink);
    ~CCnTransmissions() override;

    bool ModifyTransmission(const CSCNTransmission& transmission) override;
    bool GetTransmissionList(CNSvc_TransmTblType table, RG<CGUID>* uids, RG<CString>* names) override;
    bool GetTransmission(CNSvc_TransmTblType table, CGUID uid, CSCNTransmission* transmission) override;
    bool GetTransmissionSeq(CNSvc_TransmTblType table, RGQ<CSCNTransmissionShort>* rows) override;
    bool GetTransmissionStatus(CNSvc_TransmTblType table, int* count1, int* count2) override;
    bool GetOngoingTransmList(RG<CGUID>* jobs) override;
    bool GetOngoingTransmission(CGUID job, CSCNTransmitEventInfo* info) override;
    bool StopTransmission(CGUID job) override;
    bool UpdateForwardiaMgr() override;

    // A trigger of the database service: the jobs its protocols ask for.
    std::vector<CGUID> OnTrigger(const CGUID& study, const RG<CGUID>& images, unsigned int kind, const CGUID& origin);

private:
    CString m_databasePipe;
    std::unique_ptr<NCnSend::CSendQueue> m_queue;
    std::unique_ptr<NCnSend::CAutoTransmit> m_auto;
    std::unique_ptr<NCnSend::CSendEngine> m_engine;
};

} // namespace NCnService
