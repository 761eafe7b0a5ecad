// NCnService::CReceiveTable: the connection service's receive jobs, one per
// association that sends to it: the rows of the receive table (kept while
// the service runs, the newest 1,000), the running ones with their progress,
// and the receive events sent to every client as they start, grow and end.
//
// A receive row (CSCNReceive) holds: text 1 the sender's name (its origin's
// label, else its AE title), text 3 its AE title, text 4 its host, text 6 the
// last study received, number 1 the objects stored, number 2 the objects
// refused, number 3 the end status (0 done, else the first refusal's DICOM
// status), number 5 the start time (seconds since 1970), number 6 1 once the
// association ended. Its short row: name, objects stored, refused, start
// time, end status, AE title, host.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "svcbridge/connection/cneventinfo.h"
#include "svcbridge/connection/cnrecords.h"
#include "svcbridge/connection/service/servicejobs.h"

#include <deque>
#include <mutex>

namespace NCnService {

class CReceiveTable {
public:
    // Where receive events go.
    explicit CReceiveTable(CEventSink sink) : m_sink(std::move(sink)) {}

    // A new running job; its UID.
    CGUID Start(const CString& name, const CString& aeTitle, const CString& host);
    // One object of the job stored (or refused with its status).
    void Stored(const CGUID& job, const CGUID& study, unsigned long bytes);
    void Refused(const CGUID& job, unsigned short status);
    void End(const CGUID& job);
    // Whether a client asked to stop the job.
    bool IsStopped(const CGUID& job);

    bool Stop(const CGUID& job);
    bool Modify(const CSCNReceive& receive);
    bool GetList(RG<CGUID>* uids, RG<CString>* names);
    bool Get(const CGUID& uid, CSCNReceive* receive);
    bool GetSeq(RGQ<CSCNReceiveShort>* rows);
    bool GetOngoing(RGQ<CSCNReceiveEventInfo>* receives);

private:
    struct SJob {
        CSCNReceive row;
        bool running = false;
        bool stopped = false;
    };
    SJob* Find(const CGUID& uid);
    void Tell(const SJob& job, CSCNReceiveEventInfo::EMode mode, const CGUID& study, unsigned long bytes);
    static CSCNReceiveEventInfo Info(const SJob& job);

    CEventSink m_sink;
    std::mutex m_lock;
    std::deque<SJob> m_jobs;
};

} // namespace NCnService
