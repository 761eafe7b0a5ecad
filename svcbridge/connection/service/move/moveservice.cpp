/*
 * Carries out one import as a blocking call and tells the sink about it: one start event, one for
 * each pending response and one at the end. If there is a register of own moves, the import is
 * enclosed between its Begin and End.
 */
#include "svcbridge/connection/service/move/moveservice.h"

#include "basecraft/eventlog.h"
#include "svcbridge/connection/cneventinfo.h"
#include "tagstream/tags.h"

#include <algorithm>
#include <ctime>

namespace NCnMove {

NDcm::CStatus CCnMoveImports::ImportData(CString calledAeTitle, CString host, unsigned int port,
                                         CString receivingAeTitle, NDcm::CCommandRQ::EPriority priority,
                                         const NDcm::CSet& identifier, CGUID job) {
    SMoveRequest request;
    request.calledAeTitle = calledAeTitle;
    request.host = host;
    request.port = port;
    request.callingAeTitle = receivingAeTitle;
    request.moveDestination = receivingAeTitle;
    request.priority = priority;
    request.identifier = &identifier;

    CSCNReceiveEventInfo info;
    info.SetJobUID(job);
    info.SetStudyInstanceUID(identifier.GetUID(NDcm::tagStudyInstanceUID));
    info.SetSendingSystemName(calledAeTitle);
    info.SetStartTime(static_cast<std::int64_t>(std::time(nullptr)));
    // All events share one info object, so each also carries the values set for earlier ones.
    const auto tell = [&](CSCNReceiveEventInfo::EMode mode) {
        if (!m_sink) return;
        info.SetMode(mode);
        RG<unsigned char> block;
        info.GetEventData(&block);
        m_sink(CSCNReceiveEventInfo::kEventId, block);
    };
    tell(CSCNReceiveEventInfo::Started);
    // Begun before the import, as objects can arrive once the node has the request; 0 means no
    // ticket.
    const COwnMoves::Ticket ticket = m_own ? m_own->Begin({calledAeTitle, host, receivingAeTitle}) : 0;
    NDcm::CStatus status = m_imports.Import(request, job, [&](const SMoveProgress& progress) {
        // Absent counts are -1 and are taken as 0. With 6 completed, 1 failed, 1 with a warning
        // and 2 remaining, 8 of 10 are done, 80 percent.
        const int done = std::max(progress.completed, 0) + std::max(progress.failed, 0) + std::max(progress.warning, 0);
        const int total = done + std::max(progress.remaining, 0);
        info.SetJobCount(total);
        info.SetCurrentJob(done);
        info.SetCompletion(total > 0 ? done * 100 / total : 0);
        tell(CSCNReceiveEventInfo::Progress);
    });
    // The objects of the move are on the device before it is reported.
    if (ticket != 0 && !m_own->End(ticket, kReleaseWaitMs) && IsSuccessOrWarning(status.GetValue())) {
        status.SetValue(kStatusProcessingFailure, calledAeTitle + L": the moved objects could not be stored");
        NGEventLog::Log(NGEventLog::Error, 11193,
                        NGEventLog::CMessage(L"C-MOVE from %1: the moved objects could not be stored") << calledAeTitle);
    }
    info.SetStatus(status.GetValue());
    if (status.GetValue() == 0) info.SetCompletion(100);
    tell(CSCNReceiveEventInfo::Ended);
    return status;
}

} // namespace NCnMove
