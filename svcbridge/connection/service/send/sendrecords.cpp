/*
 * Maps a send job from the queue onto the records that session clients read. Both record builders
 * take their status from the same mapping, so the short row and the full transmission of one job
 * agree. The functions only read the job they are given, so the object counts and UIDs are right
 * only when it was loaded with its objects.
 */
#include "svcbridge/connection/service/send/sendrecords.h"

namespace NCnSend {

CNSvc_JobStatus ToJobStatus(EJobState state) {
    switch (state) {
    case jobRunning: return CNSvc_JobInTransmission;
    case jobDone: return CNSvc_JobSent;
    case jobFailed: return CNSvc_JobError;
    case jobStopped: return CNSvc_JobCanceled;
    case jobQueued:
    case jobWaiting: break;
    }
    // Queued and waiting jobs leave the switch and land here, as would a value outside the enum.
    return CNSvc_JobSubmitted;
}

CSCNTransmissionShort ToShortRow(const SJob& job) {
    CSCNTransmissionShort row;
    row.m_uid = job.m_uid.ToString();
    row.m_name = job.m_name;
    row.m_startTime = job.m_started;
    const int total = static_cast<int>(job.m_objects.size());
    const int sent = job.CountObjects(objectDone);
    // Whole per cent, rounded down: 1 of 3 objects sent gives 33. Failed objects do not count as
    // progress, and a job without objects gives 0 instead of dividing by zero.
    row.m_completion = total ? 100 * sent / total : 0;
    row.m_value1 = sent;
    row.m_value2 = job.CountObjects(objectFailed);
    row.m_value3 = total;
    row.m_estimatedCompletion = -1;
    row.m_status = ToJobStatus(job.m_state);
    row.m_value4 = static_cast<std::uint32_t>(job.m_priority);
    row.m_patientName = job.m_patientName;
    row.m_patientId = job.m_patientId;
    row.m_studyId = job.m_studyId;
    row.m_studyDescription = job.m_studyDescription;
    return row;
}

CSCNTransmission ToTransmission(const SJob& job) {
    CSCNTransmission t;
    t.m_uid = job.m_uid;
    t.m_text1 = job.m_destination.m_name;
    // The destination part reads as a destination record does: AE title,
    // host, port and the transfer syntaxes it takes, separated by "\".
    t.m_text3 = job.m_destination.m_calledAe;
    t.m_text4 = job.m_destination.m_host;
    t.m_number10 = job.m_destination.m_port;
    // The separator goes in only once the text holds something, so two syntaxes A and B read
    // "A\B".
    for (const CGUID& syntax : job.m_destination.m_transferSyntaxes)
        t.m_text7 += (t.m_text7.IsEmpty() ? CString() : CString(L"\\")) + syntax.ToString();
    t.m_destinationUid = job.m_destination.m_uid;
    t.m_submissionTime = job.m_submitted;
    t.m_sendTime = job.m_nextTry;
    t.m_jobStatus = ToJobStatus(job.m_state);
    t.m_studyUid = job.m_studyUid;
    for (const SObject& object : job.m_objects) t.m_imageUids.Add(object.m_sopInstance);
    t.m_text16 = job.m_error;
    t.m_jobText1 = job.m_name;
    return t;
}

} // namespace NCnSend
