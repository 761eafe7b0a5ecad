/*
 * Turns transmission requests and database triggers into jobs of a persistent send queue and
 * answers questions about those jobs. A request is resolved in two steps, the destination from the
 * settings and then the object files from the study's folder, before its job is submitted and the
 * engine woken. Auto-transmit and the engine work on the same queue through plain pointers, so the
 * queue is built before them. An operation that turns a request down returns false with the
 * thread's last error set.
 */
#include "svcbridge/connection/service/cntransmissions.h"

#include "basecraft/eventlog.h"
#include "platform/lasterror.h"
#include "platform/ospath.h"
#include "svcbridge/connection/cntrigger.h"
#include "svcbridge/connection/service/cnsettings.h"
#include "svcbridge/connection/service/send/objectfile.h"
#include "svcbridge/connection/service/send/sendrecords.h"
#include "svcbridge/database/localclient.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace NCnService {

namespace {

constexpr int kLogNotSubmitted = 32710;
constexpr int kStudyLookupTimeoutMs = 30000;
// The thread's last errors: a record that is not there, a request that
// cannot be carried out.
constexpr unsigned long kNoSuchJob = 2;
constexpr unsigned long kBadRequest = 87;

// Returns false in every case, so that a caller can set the error and fail in one expression, also
// behind an || as in StopTransmission.
bool Refuse(unsigned long code) {
    NPlat::SetLastError(code);
    return false;
}

// Splits a list of UIDs separated by backslashes. With "1.2\1.3" the first part ends at 3, the
// second search starts at 4, finds nothing and is cut to the size 7, and from = 8 ends the loop.
// Empty parts are skipped, so an empty text gives an empty list.
RG<CGUID> SplitSyntaxes(const CString& text) {
    RG<CGUID> uids;
    const std::string all = text.ToUtf8();
    std::size_t from = 0;
    while (from <= all.size()) {
        const std::size_t end = std::min(all.find('\\', from), all.size());
        if (end > from) uids.Add(CGUID(CString::FromUtf8(all.substr(from, end - from))));
        from = end + 1;
    }
    return uids;
}

bool Named(const RG<CGUID>& images, const CGUID& uid) {
    for (const CGUID& image : images)
        if (image == uid) return true;
    return false;
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

} // namespace

bool FindDestination(const CGUID& uid, NCnSend::SDestination* out) {
    for (const CSCNDestination& d : ReadDestinations()) {
        if (d.m_uid != uid) continue;
        out->m_uid = d.m_uid;
        out->m_name = d.m_text1;
        out->m_calledAe = d.m_text3;
        out->m_host = d.m_text4;
        out->m_port = d.m_number10;
        out->m_callingAe = ReadTransmitParam().m_text1;
        out->m_transferSyntaxes = SplitSyntaxes(d.m_text7);
        out->m_compressionParameters = d.m_text13;
        out->m_retries = d.m_number4;
        // A value in seconds wins; without one the minutes are converted, so 5 becomes 300
        // seconds.
        if (!ReadRetrySeconds(uid, &out->m_retryInterval)) out->m_retryInterval = 60 * d.m_number5;
        return true;
    }
    return false;
}

// Fills in only the study UID and the objects, so a destination already set in the job stays. The
// job is untouched when the study's folder cannot be learned.
bool FindStudyObjects(const CString& databasePipe, const CGUID& study, const RG<CGUID>& images, NCnSend::SJob* out) {
    CString folder;
    {
        // The client lives in this block alone: the connection is closed before the folder is
        // walked and its files are opened.
        ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(CString()));
        if (!client->OpenOstrelConnection(databasePipe, kStudyLookupTimeoutMs)) return false;
        const bool known = client->GetFilename(study, &folder);
        client->Close();
        if (!known || folder.IsEmpty()) return false;
    }
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    // The constructor reports into the error code, so a folder that cannot be opened gives an
    // empty walk and in the end false. A DICOMDIR is an index of other files, not an object to
    // send.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NPlat::OsPath(folder), error))
        if (entry.is_regular_file(error) && entry.path().filename() != "DICOMDIR") paths.push_back(entry.path());
    // Directory iteration has no defined order; sorting gives the job the same object order for
    // the same files.
    std::sort(paths.begin(), paths.end());
    out->m_studyUid = study;
    out->m_objects.clear();
    for (const std::filesystem::path& path : paths) {
        NCnSend::SObjectFile file;
        CString why;
        const CString name = CString::FromUtf8(path.string());
        // A file that does not open as an object is passed over, and the reason is not kept. The
        // instance UID is known only from the opened file, which is why the filter by image
        // follows.
        if (!NCnSend::OpenObjectFile(name, &file, &why)) continue;
        if (!images.IsEmpty() && !Named(images, file.m_sopInstance)) continue;
        NCnSend::SObject object;
        object.m_path = name;
        object.m_sopClass = file.m_sopClass;
        object.m_sopInstance = file.m_sopInstance;
        out->m_objects.push_back(object);
    }
    // One object is enough for true; a named instance without a file is simply absent from the
    // job.
    return !out->m_objects.empty();
}

CCnTransmissions::CCnTransmissions(const CString& databasePipe, const CString& spoolDir, CEventSink sink)
    : m_databasePipe(databasePipe) {
    NCnSend::SQueueStart start;
    m_queue = std::make_unique<NCnSend::CSendQueue>(spoolDir + L"/sendqueue.db", &start);
    m_auto = std::make_unique<NCnSend::CAutoTransmit>(
        m_queue.get(), &FindDestination,
        [pipe = databasePipe](const CGUID& study, const RG<CGUID>& images, NCnSend::SJob* out) {
            return FindStudyObjects(pipe, study, images, out);
        });
    m_auto->Reload();
    std::error_code error;
    std::filesystem::create_directories(NPlat::OsPath(spoolDir + L"/send"), error);
    m_engine = std::make_unique<NCnSend::CSendEngine>(m_queue.get(), spoolDir + L"/send",
                                                      [sink = std::move(sink)](const CSCNTransmitEventInfo& info) {
                                                          // An empty sink is allowed: the event is then
                                                          // dropped before its data block is built.
                                                          if (!sink) return;
                                                          RG<unsigned char> block;
                                                          info.GetEventData(&block);
                                                          sink(CSCNTransmitEventInfo::kEventId, block);
                                                      });
    // Started last, when the queue, the auto-transmit rules and the spool folder have been dealt
    // with.
    m_engine->Start();
}

// Members go in reverse order of declaration: engine, auto-transmit, queue. The queue has to stay
// the first of the three, or the others would be left with a dangling pointer while they are
// destroyed.
CCnTransmissions::~CCnTransmissions() = default;

// A trigger record of the database service goes to auto-transmit. Another
// record without a UID (or of a UID the queue does not hold) is a new job;
// one of a job in the queue can only cancel it.
bool CCnTransmissions::ModifyTransmission(const CSCNTransmission& transmission) {
    SCnTrigger trigger;
    // A trigger is answered with true even when no protocol asks for a job.
    if (ReadTriggerRecord(transmission, &trigger)) {
        OnTrigger(trigger.m_study, trigger.m_images, trigger.m_kind, trigger.m_origin);
        return true;
    }
    NCnSend::SJob existing;
    if (transmission.m_uid.IsValid() && m_queue->Get(transmission.m_uid, &existing)) {
        if (transmission.m_jobStatus == CNSvc_JobCanceled) return StopTransmission(transmission.m_uid);
        return Refuse(kBadRequest);
    }
    NCnSend::SJob job;
    if (!FindDestination(transmission.m_destinationUid, &job.m_destination)) {
        NGEventLog::Log(NGEventLog::Error, kLogNotSubmitted,
                        NGEventLog::CMessage(L"ModifyTransmission: no destination has the UID %1")
                            << transmission.m_destinationUid.ToString());
        return Refuse(kNoSuchJob);
    }
    if (!FindStudyObjects(m_databasePipe, transmission.m_studyUid, transmission.m_imageUids, &job)) {
        NGEventLog::Log(NGEventLog::Error, kLogNotSubmitted,
                        NGEventLog::CMessage(L"ModifyTransmission: the study %1 has no objects to send")
                            << transmission.m_studyUid.ToString());
        return Refuse(kNoSuchJob);
    }
    // May be an invalid UID for a new job; what counts is the UID that Submit returns.
    job.m_uid = transmission.m_uid;
    job.m_name = transmission.m_jobText1.IsEmpty() ? job.m_destination.m_name : transmission.m_jobText1;
    // The record's retry options, where they differ from the destination's.
    job.m_destination.m_retries = transmission.m_number4;
    CSCNDestination settings;
    for (const CSCNDestination& d : ReadDestinations())
        if (d.m_uid == transmission.m_destinationUid) settings = d;
    // The settings are read again because the job's destination holds only the resulting interval,
    // not the minutes. With 5 minutes in both places an interval of 20 seconds from the settings
    // stays; with 10 in the record it becomes 600 seconds.
    if (transmission.m_number5 != settings.m_number5) job.m_destination.m_retryInterval = 60 * transmission.m_number5;
    job.m_priority = static_cast<int>(transmission.m_number3);
    job.m_submitted = transmission.m_submissionTime ? transmission.m_submissionTime : Now();
    // A job submitted at 1000 with send time 1600 waits until 1600. A send time of 0, or one not
    // after the submission, leaves the job in its initial state.
    if (transmission.m_sendTime > job.m_submitted) {
        job.m_state = NCnSend::jobWaiting;
        job.m_nextTry = transmission.m_sendTime;
    }
    if (!m_queue->Submit(job).IsValid()) return Refuse(kBadRequest);
    // Only after Submit, so that the woken engine finds the job in the queue.
    m_engine->Wake();
    return true;
}

bool CCnTransmissions::GetTransmissionList(CNSvc_TransmTblType table, RG<CGUID>* uids, RG<CString>* names) {
    // Both lists grow in step, so the same position in each belongs to the same job.
    for (const NCnSend::SJob& job : m_queue->Jobs(table)) {
        uids->Add(job.m_uid);
        names->Add(job.m_name);
    }
    return true;
}

bool CCnTransmissions::GetTransmission(CNSvc_TransmTblType table, CGUID uid, CSCNTransmission* transmission) {
    NCnSend::SJob job;
    if (!m_queue->Get(uid, &job)) return Refuse(kNoSuchJob);
    // Relies on the order of the state values: those up to jobWaiting are pending. A job asked for
    // in the wrong table is reported as not there, although the queue holds it.
    const bool pending = job.m_state <= NCnSend::jobWaiting;
    if (pending != (table == CNSvc_TT_Pending)) return Refuse(kNoSuchJob);
    *transmission = NCnSend::ToTransmission(job);
    return true;
}

bool CCnTransmissions::GetTransmissionSeq(CNSvc_TransmTblType table, RGQ<CSCNTransmissionShort>* rows) {
    for (const NCnSend::SJob& job : m_queue->Jobs(table, true))
        rows->Add(std::make_unique<CSCNTransmissionShort>(NCnSend::ToShortRow(job)));
    return true;
}

bool CCnTransmissions::GetTransmissionStatus(CNSvc_TransmTblType table, int* count1, int* count2) {
    m_queue->Count(table, count1, count2);
    return true;
}

bool CCnTransmissions::GetOngoingTransmList(RG<CGUID>* jobs) {
    for (const CGUID& job : m_engine->GetRunning()) jobs->Add(job);
    return true;
}

bool CCnTransmissions::GetOngoingTransmission(CGUID job, CSCNTransmitEventInfo* info) {
    return m_engine->GetProgress(job, info) || Refuse(kNoSuchJob);
}

bool CCnTransmissions::StopTransmission(CGUID job) { return m_engine->Stop(job) || Refuse(kNoSuchJob); }

bool CCnTransmissions::UpdateForwardiaMgr() {
    // No protocol (or no study database here) is no fault of the request.
    m_auto->Reload();
    return true;
}

std::vector<CGUID> CCnTransmissions::OnTrigger(const CGUID& study, const RG<CGUID>& images, unsigned int kind,
                                               const CGUID& origin) {
    std::vector<CGUID> jobs = m_auto->OnTrigger(study, images, kind, origin);
    // The database service found a protocol for it: one written since the
    // last reload.
    if (jobs.empty() && m_auto->Reload()) jobs = m_auto->OnTrigger(study, images, kind, origin);
    if (!jobs.empty()) m_engine->Wake();
    return jobs;
}

} // namespace NCnService
