// CSPS_Client: a program's client of the print service. Each operation is
// one request and its answer on the open session; a false result leaves the
// output as it was and the service's code (or the transport's) as the
// session's error.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "svcbridge/print/psrecords.h"
#include "svcbridge/protocol.h"

class CSPS_Client : public CSProtocol {
public:
    CSPS_Client();

    bool GetDestS(RGQ<CSPSDest>* dests);
    bool GetDest(const RG<CString>& uids, RGQ<CSPSDest>* dests);
    bool UpdateDest(const RGQ<CSPSDest>& dests);
    bool DelDest(CGUID uid);
    bool AddQueue(const RGQ<CSPSQueue>& jobs);
    bool GetQueue(CGUID uid, RGQ<CSPSQueue>* jobs);
    bool UpdateQueueState(const RGQ<CSPSQueueChange>& changes);
    bool GetLog(RGQ<CSPSLog>* log);
    bool DelLog(const RG<CString>& uids);
    bool GetPool(RG<CString>* pools);
    bool UpdatePool(const RG<CString>& pools);
    bool GetOngoingS(RG<CGUID>* jobs);
    bool GetOngoing(CGUID uid, CSPSOngoingJob* job);

protected:
    ~CSPS_Client() override = default;
};
