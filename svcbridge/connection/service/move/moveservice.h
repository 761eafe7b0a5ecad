// NCnMove::CCnMoveImports: the connection service's imports as its session
// asks for them (NCnService::ICnImports): each import moved by C-MOVE to the
// receiving AE title, its progress sent to every client as receive events
// of the import's job.
#pragma once

#include "svcbridge/connection/service/move/moveimports.h"
#include "svcbridge/connection/service/move/ownmoves.h"
#include "svcbridge/connection/service/servicejobs.h"

namespace NCnMove {

class CCnMoveImports : public NCnService::ICnImports {
public:
    // sink: where the receive events go.
    explicit CCnMoveImports(NCnService::CEventSink sink) : m_sink(std::move(sink)) {}
    // Where the service's storage SCP finds the running moves, whose
    // associations it syncs at their end; each import then ends only once
    // they were synced (a failure when they could not be). Set before the
    // first import.
    void SetOwnMoves(COwnMoves* own) { m_own = own; }
    // How long an import waits at its end for the associations of its
    // sub-operations: beyond the storage SCP's limit of silence.
    static constexpr unsigned kReleaseWaitMs = 150000;

    // The receiving AE title is the move destination and the workstation's
    // AE title towards the node. Events of the job: Started, Progress with
    // each pending response (job count the sub-operations in all, current
    // job those done, completion in percent), Ended with the status.
    NDcm::CStatus ImportData(CString calledAeTitle, CString host, unsigned int port, CString receivingAeTitle,
                             NDcm::CCommandRQ::EPriority priority, const NDcm::CSet& identifier, CGUID job) override;
    bool StopImport(CGUID job) override { return m_imports.Cancel(job); }

private:
    NCnService::CEventSink m_sink;
    CMoveImports m_imports;
    COwnMoves* m_own = nullptr;
};

} // namespace NCnMove
