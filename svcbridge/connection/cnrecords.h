// The records that the connection service's client and server sessions
// exchange: the service's transmission parameters, destinations, origins,
// transmissions, receives, the short rows of their tables and a send-job
// request. Plain values; rows whose meaning is the service's keep neutral
// names and pass through unchanged.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "svcbridge/serviceenums.h"

#include <cstdint>

// Values fixed by the service; an import is stopped with 1.
enum CNSvc_ActivityType : int { CNSvc_AT_Import = 1 };

// Values fixed by the service, carried as a 32-bit number.
enum CNSvc_ReceiveFormat : int {};

// A DICOM destination. Numbered members keep the service's own meaning.
struct CSCNDestination {
    CGUID m_uid;
    CString m_text1; // 64 bytes
    CString m_text2; // 256
    CString m_text3; // 64
    CString m_text4; // 64
    CString m_text5; // 16
    CString m_text6; // 64
    CString m_text7; // 256
    CString m_text8; // 256
    CString m_text9; // 256
    CString m_text10; // 64
    CString m_text11; // 64
    CString m_text12; // 16
    CString m_text15; // 64
    std::uint32_t m_number10 = 0;
    CGUID m_furtherUid1;
    CGUID m_furtherUid2;
    std::uint32_t m_number8 = 0;
    std::uint32_t m_number9 = 0;
    CString m_text14; // 64
    std::uint32_t m_number11 = 0;
    // The options, copied only on request.
    std::uint32_t m_number1 = 0;
    std::uint32_t m_number2 = 0;
    std::uint32_t m_number3 = 2;
    std::uint32_t m_number4 = 2;
    std::uint32_t m_number5 = 3;
    CString m_text13; // 16
    // Cleared when a send job is delayed.
    bool m_flag1 = false;
    // Seconds since 1970; only the low 32 bits travel.
    std::int64_t m_sendTime = 0;
    std::uint32_t m_number7 = 0;
    bool m_flag2 = false;
    bool m_flag3 = false;
    bool m_flag4 = false;

    // Copies the settings; the UID and the options only when asked to.
    void CopyFrom(const CSCNDestination& other, bool withUid, bool withOptions);
};

// One transmission job: a destination part (whose UID is the job's own)
// and the job's members.
struct CSCNTransmission : CSCNDestination {
    CGUID m_destinationUid;
    RG<CGUID> m_uids;
    std::int64_t m_submissionTime = 0; // seconds since 1970, UTC
    std::uint32_t m_value1 = 0;
    std::int64_t m_value2 = 0;
    std::int64_t m_value3 = 0;
    std::uint32_t m_value4 = 0;
    std::int64_t m_value5 = 0;
    std::int64_t m_value6 = 0;
    CString m_text16; // 256
    std::uint32_t m_jobStatus = CNSvc_JobError;
    std::uint32_t m_value7 = 0;
    CGUID m_studyUid;
    CString m_text17; // 16
    // Empty: the whole study.
    RG<CGUID> m_imageUids;
    CString m_jobText1; // 64
    CString m_jobText2; // 64
    CString m_jobText3; // 64
    CString m_jobText4; // 64
    CString m_jobText5; // 16
    CString m_text18; // 64
    CString m_longText;
    std::uint32_t m_value8 = 1;
};

// A request to send a study, or some of its images, to destinations by name.
struct CSCNSubmitJob {
    CSCNSubmitJob();
    ~CSCNSubmitJob();

    RG<CString> m_destinations;
    CGUID m_studyUid;
    RG<CGUID> m_imageUids;
    CString m_text1;
    CString m_text2;
    CString m_text3;
    CString m_text4;
    CString m_text5;
    int SendSynchronous;
    unsigned int Delay; // seconds
    int m_overrideOptions;
    std::uint32_t m_number4;
    std::uint32_t m_number5;
    CString m_text13;
};

// A node that sends to this system or is queried by it.
struct CSCNOrigin {
    CGUID m_uid;
    CString m_name; // 64: the label it is listed under
    CString m_text2; // 256
    CString m_text3; // 64
    CString m_text4; // 64
    CString m_text5; // 16
    CString m_hostName; // 64
    CString m_aeTitle; // 64
    std::uint32_t m_port = 0;
    CString m_longText;
    CString m_text6; // 16
    std::uint32_t m_number1 = 0;
    bool m_flag1 = false;
};

// A reception job.
struct CSCNReceive {
    CGUID m_uid;
    CString m_text1; // 64
    CString m_text2; // 256
    CString m_text3; // 64
    CString m_text4; // 64
    CString m_text5; // 16
    CString m_text6; // 64
    CString m_text7; // 64
    std::uint32_t m_number1 = 0;
    std::uint32_t m_number2 = 0;
    std::uint32_t m_number3 = 0;
    std::uint32_t m_number4 = 3;
    std::int64_t m_number5 = 0;
    std::uint32_t m_number6 = 0;
    CString m_text8; // 64
    CString m_text9; // 64
    CString m_text10; // 64
    CString m_text11; // 64
    CString m_text12; // 16
    CString m_longText;
    std::uint32_t m_number7 = 0;
};

// The transmission parameters of the service.
struct CSCNTransmitParam {
    CString m_text1; // 64
    CString m_text2; // 256
    CString m_text3; // 64
    CString m_text4; // 256
    CString m_text5; // 256
    CString m_text6; // 256
    CString m_text7; // 16
    std::uint32_t m_number1 = 2;
    std::uint32_t m_number2 = 3;
    CString m_text8; // 64
    CString m_text9; // 64
    std::uint32_t m_number3 = 0;
    std::uint32_t m_number4 = 0;
};

// One row of a transmission table.
struct CSCNTransmissionShort {
    CString m_uid;
    CString m_name;
    std::int64_t m_startTime = 0;
    int m_completion = 0;
    std::int64_t m_value1 = 0;
    std::int64_t m_value2 = 0;
    std::int64_t m_value3 = 0;
    int m_estimatedCompletion = 0;
    std::uint32_t m_status = 8;
    std::uint32_t m_value4 = 0;
    CString m_patientName;
    CString m_patientId;
    CString m_studyId;
    CString m_studyDescription;
    std::uint32_t m_value5 = 2;
    std::uint32_t m_value6 = 0;
    bool m_flag = false;
};

// One row of the receive table.
struct CSCNReceiveShort {
    CString m_uid;
    CString m_name;
    std::uint32_t m_value1 = 0;
    std::uint32_t m_value2 = 0;
    std::int64_t m_value3 = 0;
    std::uint32_t m_value4 = 0;
    CString m_text1;
    CString m_text2;
};
