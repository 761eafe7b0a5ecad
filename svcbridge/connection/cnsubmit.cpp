// Send jobs: one transmission per named destination, built from the
// destination's stored settings, handed to the service one after another.
#include "basecraft/eventlog.h"
#include "svcbridge/connection/cnclient.h"
#include <chrono>

using NGEventLog::CMessage;

bool CSCN_CIClient::SubmitJob(const CSCNSubmitJob& job) {
    if (job.SendSynchronous != 0 && job.Delay > 0) {
        NGEventLog::LogIf(NGEventLog::Error, 11023,
                          [] { return CMessage(L"SendSynchronous and Delay specified: choose either"); });
        return false;
    }
    for (const CString& name : job.m_destinations) {
        RG<CGUID> uids;
        RG<CString> names;
        // Asked anew for every name: destinations may change meanwhile.
        if (!GetDestinationList(&uids, &names)) {
            NGEventLog::LogIf(NGEventLog::Error, 11024, [] { return CMessage(L"GetDestinationList failed"); });
            return false;
        }
        CGUID destinationUid;
        for (int i = 0; i < uids.GetSize(); ++i)
            if (names[i] == name) destinationUid = uids[i];
        if (!destinationUid.IsValid()) {
            NGEventLog::LogIf(NGEventLog::Error, 11025,
                              [&] { return CMessage(L"Cannot find destination %1") << name; });
            return false;
        }
        CSCNDestination destination;
        if (!GetDestination(destinationUid, &destination)) {
            NGEventLog::LogIf(NGEventLog::Error, 11026,
                              [&] { return CMessage(L"GetDestination failed for destination %1") << name; });
            return false;
        }
        CSCNTransmission transmission;
        transmission.CopyFrom(destination, true, true);
        transmission.m_uid = CGUID();
        transmission.m_destinationUid = destinationUid;
        transmission.m_studyUid = job.m_studyUid;
        if (job.m_imageUids.GetSize() > kMaxImagesPerJob) {
            NGEventLog::LogIf(NGEventLog::Error, 11027, [] {
                return CMessage(L"Too many images specified for Send Job (maximum is %1. Whole study will be sent.")
                       << kMaxImagesPerJob;
            });
        } else {
            transmission.m_imageUids.Append(job.m_imageUids);
        }
        transmission.m_jobText1 = job.m_text1;
        transmission.m_jobText2 = job.m_text2;
        transmission.m_jobText3 = job.m_text3;
        transmission.m_jobText4 = job.m_text4;
        transmission.m_jobText5 = job.m_text5;
        transmission.m_submissionTime =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        transmission.m_jobStatus = job.SendSynchronous != 0 ? CNSvc_JobSendSynchronous : CNSvc_JobSubmitted;
        if (job.Delay > 0) {
            transmission.m_sendTime = transmission.m_submissionTime + job.Delay;
            transmission.m_flag1 = false;
        }
        if (job.m_overrideOptions != 0) {
            transmission.m_number4 = job.m_number4;
            transmission.m_number5 = job.m_number5;
            transmission.m_text13 = job.m_text13;
        }
        transmission.m_number11 = 1;
        transmission.m_value8 = 1;
        if (!ModifyTransmission(transmission)) {
            NGEventLog::LogIf(NGEventLog::Error, 11028, [] { return CMessage(L"ModifyTransmission failed"); });
            return false;
        }
    }
    return true;
}
