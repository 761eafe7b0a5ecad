// NCnSend: the send queue's jobs as the records that the connection
// service's session answers its clients with: the job status, the short
// row of a transmission table and the transmission record.
#pragma once

#include "svcbridge/connection/cnrecords.h"
#include "svcbridge/connection/service/send/sendjob.h"

namespace NCnSend {

// Queued and waiting jobs are submitted, a running one in transmission, a
// done one sent, a failed one in error, a stopped one cancelled.
CNSvc_JobStatus ToJobStatus(EJobState state);

// UID, name, start time, completion (per cent of the objects sent), the
// numbers of objects sent, failed and in all, estimated completion (-1:
// unknown), status, priority and the patient and study texts.
CSCNTransmissionShort ToShortRow(const SJob& job);

// The job with its destination's texts (name, called and calling AE title,
// host), the study, the objects' instance UIDs, submission time and status.
CSCNTransmission ToTransmission(const SJob& job);

} // namespace NCnSend
