// The connection service's jobs behind its session: the transmissions
// (sending) and the imports (C-MOVE), each built apart and handed to the
// session at the program's start; a missing one is answered as a failure.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "svcbridge/connection/cneventinfo.h"
#include "svcbridge/connection/cnrecords.h"
#include "svcbridge/serviceenums.h"
#include "tagstream/net/command.h"
#include "tagstream/status.h"

#include <functional>

namespace NDcm {
class CSet;
}

namespace NCnService {

// Where the jobs send their progress (a transmit or receive event block
// with its id): to every client session of the service.
using CEventSink = std::function<void(unsigned long id, const RG<unsigned char>& block)>;

// The transmission queue. Each call answers as the session's operation of
// the same name does: false with the thread's last error set on failure.
class ICnTransmissions {
public:
    virtual ~ICnTransmissions() = default;

    // Adds a job (an empty UID: a new one) or changes the job of that UID.
    virtual bool ModifyTransmission(const CSCNTransmission& transmission) = 0;
    virtual bool GetTransmissionList(CNSvc_TransmTblType table, RG<CGUID>* uids, RG<CString>* names) = 0;
    virtual bool GetTransmission(CNSvc_TransmTblType table, CGUID uid, CSCNTransmission* transmission) = 0;
    virtual bool GetTransmissionSeq(CNSvc_TransmTblType table, RGQ<CSCNTransmissionShort>* rows) = 0;
    // The jobs of the table: how many in all and how many failed.
    virtual bool GetTransmissionStatus(CNSvc_TransmTblType table, int* count1, int* count2) = 0;
    virtual bool GetOngoingTransmList(RG<CGUID>* jobs) = 0;
    virtual bool GetOngoingTransmission(CGUID job, CSCNTransmitEventInfo* info) = 0;
    // Stops a running or queued transmission; false when none has the UID.
    virtual bool StopTransmission(CGUID job) = 0;
    // Reads the auto-transmit rules again.
    virtual bool UpdateForwardiaMgr() = 0;
};

// The imports from a DICOM node.
class ICnImports {
public:
    virtual ~ICnImports() = default;

    // Runs the import to its end: success, cancel (0xFE00) or the failure.
    virtual NDcm::CStatus ImportData(CString calledAeTitle, CString host, unsigned int port, CString receivingAeTitle,
                                     NDcm::CCommandRQ::EPriority priority, const NDcm::CSet& identifier, CGUID job) = 0;
    // Stops the running import of the job; false when none has the UID.
    virtual bool StopImport(CGUID job) = 0;
};

// Where the session finds the jobs; null until they are wired in.
struct SCnJobs {
    ICnTransmissions* transmissions = nullptr;
    ICnImports* imports = nullptr;
};

} // namespace NCnService
