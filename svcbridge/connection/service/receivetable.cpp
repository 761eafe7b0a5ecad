/*
 * Keeps the receive jobs in one deque under m_lock and reports their start, each stored object and
 * their end to the sink. Start returns the UID by which the later calls find their job. Stop only
 * sets a flag that IsStopped reads back; the job counts as running until End. Find and Tell take
 * no lock themselves and need the caller to hold it, so the sink runs under m_lock and must not
 * call back into the table.
 */
#include "svcbridge/connection/service/receivetable.h"

#include "svcbridge/connection/service/cnsettings.h"

#include <ctime>

namespace NCnService {

namespace {

constexpr std::size_t kKeptJobs = 1000;

} // namespace

CGUID CReceiveTable::Start(const CString& name, const CString& aeTitle, const CString& host) {
    SJob job;
    job.row.m_uid = NewUid();
    job.row.m_text1 = name;
    job.row.m_text3 = aeTitle;
    job.row.m_text4 = host;
    job.row.m_number4 = 0;
    job.row.m_number5 = static_cast<std::int64_t>(std::time(nullptr));
    job.running = true;
    std::lock_guard guard(m_lock);
    m_jobs.push_back(job);
    // The oldest ended jobs leave first.
    while (m_jobs.size() > kKeptJobs) {
        // The search runs from the oldest job and passes over running ones: with 1,001 jobs of
        // which the first is still running, the second goes if it has ended.
        auto ended = m_jobs.begin();
        while (ended != m_jobs.end() && ended->running) ++ended;
        // With every job running nothing can be removed, so the table may grow past kKeptJobs.
        if (ended == m_jobs.end()) break;
        m_jobs.erase(ended);
    }
    // The new job is marked running, so the trimming above cannot have removed it and back() is
    // still this job.
    Tell(m_jobs.back(), CSCNReceiveEventInfo::Started, CGUID(), 0);
    return job.row.m_uid;
}

void CReceiveTable::Stored(const CGUID& job, const CGUID& study, unsigned long bytes) {
    std::lock_guard guard(m_lock);
    SJob* found = Find(job);
    if (!found) return;
    ++found->row.m_number1;
    // Kept as text in the row, from which End takes the study for its closing event.
    found->row.m_text6 = study.ToString();
    Tell(*found, CSCNReceiveEventInfo::Progress, study, static_cast<int>(bytes));
}

void CReceiveTable::Refused(const CGUID& job, unsigned short status) {
    std::lock_guard guard(m_lock);
    SJob* found = Find(job);
    if (!found) return;
    ++found->row.m_number2;
    // Zero stands for no refusal yet, so only the first status is kept: refusals with 5 and then 7
    // leave number 2 at 2 and number 3 at 5.
    if (found->row.m_number3 == 0) found->row.m_number3 = status;
}

void CReceiveTable::End(const CGUID& job) {
    std::lock_guard guard(m_lock);
    SJob* found = Find(job);
    if (!found) return;
    found->running = false;
    found->row.m_number6 = 1;
    Tell(*found, CSCNReceiveEventInfo::Ended, CGUID(found->row.m_text6), 0);
}

bool CReceiveTable::IsStopped(const CGUID& job) {
    std::lock_guard guard(m_lock);
    const SJob* found = Find(job);
    // A job no longer in the table reads as not stopped.
    return found && found->stopped;
}

bool CReceiveTable::Stop(const CGUID& job) {
    std::lock_guard guard(m_lock);
    SJob* found = Find(job);
    // An ended job cannot be stopped, and the false tells the caller that no request was recorded.
    if (!found || !found->running) return false;
    found->stopped = true;
    return true;
}

bool CReceiveTable::Modify(const CSCNReceive& receive) {
    std::lock_guard guard(m_lock);
    if (SJob* found = Find(receive.m_uid)) {
        // Only the row is replaced; the running and stopped flags stay as they were, so an edit
        // neither ends nor revives a job.
        found->row = receive;
        return true;
    }
    // An added row is not running: GetOngoing leaves it out, and a later Start may trim it like an
    // ended job.
    SJob job;
    job.row = receive;
    if (!job.row.m_uid.IsValid()) job.row.m_uid = NewUid();
    m_jobs.push_back(job);
    return true;
}

bool CReceiveTable::GetList(RG<CGUID>* uids, RG<CString>* names) {
    std::lock_guard guard(m_lock);
    // Both lists are filled under one lock, so the entries added at the same step belong to the
    // same job.
    for (const SJob& job : m_jobs) {
        uids->Add(job.row.m_uid);
        names->Add(job.row.m_text1);
    }
    return true;
}

bool CReceiveTable::Get(const CGUID& uid, CSCNReceive* receive) {
    std::lock_guard guard(m_lock);
    const SJob* found = Find(uid);
    if (!found) return false;
    *receive = found->row;
    return true;
}

bool CReceiveTable::GetSeq(RGQ<CSCNReceiveShort>* rows) {
    std::lock_guard guard(m_lock);
    for (const SJob& job : m_jobs) {
        auto row = std::make_unique<CSCNReceiveShort>();
        row->m_uid = job.row.m_uid.ToString();
        row->m_name = job.row.m_text1;
        row->m_value1 = job.row.m_number1;
        row->m_value2 = job.row.m_number2;
        // The short row's order differs from the full row's: the start time (number 5) comes
        // before the end status (number 3).
        row->m_value3 = job.row.m_number5;
        row->m_value4 = job.row.m_number3;
        row->m_text1 = job.row.m_text3;
        row->m_text2 = job.row.m_text4;
        rows->Add(std::move(row));
    }
    return true;
}

bool CReceiveTable::GetOngoing(RGQ<CSCNReceiveEventInfo>* receives) {
    std::lock_guard guard(m_lock);
    for (const SJob& job : m_jobs)
        if (job.running) {
            auto info = std::make_unique<CSCNReceiveEventInfo>(Info(job));
            // The mode is Started however far the job has come; the counts set by Info show its
            // progress.
            info->SetMode(CSCNReceiveEventInfo::Started);
            receives->Add(std::move(info));
        }
    return true;
}

// The pointer is good only while the caller holds m_lock, since Start and Modify change the deque.
CReceiveTable::SJob* CReceiveTable::Find(const CGUID& uid) {
    for (SJob& job : m_jobs)
        if (job.row.m_uid == uid) return &job;
    return nullptr;
}

CSCNReceiveEventInfo CReceiveTable::Info(const SJob& job) {
    CSCNReceiveEventInfo info;
    info.SetJobUID(job.row.m_uid);
    info.SetStartTime(job.row.m_number5);
    info.SetStatus(static_cast<int>(job.row.m_number3));
    // Both counts are the objects stored so far, as the row holds no expected total.
    info.SetJobCount(static_cast<int>(job.row.m_number1));
    info.SetCurrentJob(static_cast<int>(job.row.m_number1));
    info.SetSendingSystemName(job.row.m_text1);
    return info;
}

void CReceiveTable::Tell(const SJob& job, CSCNReceiveEventInfo::EMode mode, const CGUID& study, unsigned long bytes) {
    if (!m_sink) return;
    CSCNReceiveEventInfo info = Info(job);
    info.SetMode(mode);
    info.SetStudyInstanceUID(study);
    info.SetBytesReceived(static_cast<int>(bytes));
    RG<unsigned char> block;
    info.GetEventData(&block);
    m_sink(CSCNReceiveEventInfo::kEventId, block);
}

} // namespace NCnService
