// CSPS_Server: the server half of the print service's session. A print
// service program derives its session from it and supplies one handler per
// request; the session reads each request whole (a block that does not read
// is refused with code 1 and reaches no handler), calls its handler once
// and answers with exactly one block: the data answer, or a return message
// whose code is 0 or why the request failed. A handler that fails sets the
// thread's last error (NPlat) first; one that sets none answers 1.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "svcbridge/print/psrecords.h"
#include "svcbridge/protocol.h"

class CSPS_Server : public CSProtocol {
public:
    static constexpr const wchar_t* kProtocolName = L"Print Service Protocol";
    // The code of a request that failed for no reason of its own.
    static constexpr unsigned long kGeneralFailure = 31;
    // The code of a request that is unknown or does not read.
    static constexpr unsigned long kRefused = 1;

    CSPS_Server();

    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override;

    // Output lists arrive empty.
    virtual bool GetDestS(RGQ<CSPSDest>* dests) = 0;
    virtual bool GetDest(const RG<CGUID>& uids, RGQ<CSPSDest>* dests) = 0;
    virtual bool UpdateDest(const RGQ<CSPSDest>& dests) = 0;
    virtual bool DelDest(CGUID uid) = 0;
    virtual bool AddQueue(const RGQ<CSPSQueue>& jobs) = 0;
    virtual bool GetQueue(CGUID uid, RGQ<CSPSQueue>* jobs) = 0;
    virtual bool UpdateQueueState(const RGQ<CSPSQueueChange>& changes) = 0;
    virtual bool GetLog(RGQ<CSPSLog>* log) = 0;
    virtual bool DelLog(const RG<CGUID>& uids) = 0;
    virtual bool GetPool(RG<CString>* pools) = 0;
    virtual bool UpdatePool(const RG<CString>& pools) = 0;
    virtual bool GetOngoingS(RG<CGUID>* jobs) = 0;
    virtual bool GetOngoing(CGUID uid, CSPSOngoingJob* job) = 0;

protected:
    ~CSPS_Server() override = default;

private:
    // Whether the request was carried out; a data answer, if any, in *reply.
    bool Dispatch(const OSTREL_ID* request, OSTREL_ID** reply);
};
