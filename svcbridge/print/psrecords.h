// The records in which callers of the print service hand it destinations,
// jobs, job changes and log entries and get them back, and in which the
// print server's handlers see them. Plain values; what each numbered member
// means is the print service's own business, the protocol only carries it.
#pragma once

#include "basecraft/memfile_sharedbuf.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/oledatetime.h"
#include "svcbridge/serviceerror.h"

// A print destination.
struct CSPSDest {
    CString m_uid;
    CString m_text1;
    CString m_text2;
    CString m_text3;
    int m_number1 = 0;
    RG<CString> m_list1; // texts of up to 64 bytes
    RG<CString> m_list2;
    RG<CString> m_list3;
    int m_number2 = 0;
    int m_number3 = 0;
    bool m_flag1 = false;
    bool m_flag2 = false;
    bool m_flag3 = false;
    int m_number4 = 0;
    RG<CString> m_list4;
};

// A job of the print queue.
struct CSPSQueue {
    CString m_uid;
    CString m_text1;
    CString m_uid2;
    CString m_text2;
    CString m_text3;
    CString m_text4;
    RG<CString> m_list1; // texts of up to 256 bytes
    CString m_longText;  // up to 10240 bytes of UTF-8
    CString m_text5;
    bool m_flag1 = false;
    bool m_flag2 = false;
    COleDateTime m_time1;
    int m_number1 = 0;
    bool m_flag3 = false;
    bool m_flag4 = false;
    int m_number2 = 0; // only its low 16 bits travel
    int m_number3 = 0;
    int m_number4 = 0;
    int m_number5 = 0;
    // The job's bytes; none travels as an empty field.
    ref_ptr<CSharedBuf> m_data;
    CSError m_error;
};

// A change of a queued job's state.
struct CSPSQueueChange {
    CString m_uid;
    int m_number1 = 0;
    int m_number2 = 0;
};

// An entry of the print log.
struct CSPSLog {
    CString m_uid;
    CString m_text1;
    CString m_uid2;
    CString m_text2;
    CString m_text3;
    RG<CString> m_list1; // texts of up to 256 bytes
    CString m_longText;
    CString m_text4;
    bool m_flag1 = false;
    bool m_flag2 = false;
    bool m_flag3 = false;
    int m_number1 = 0; // only its low 16 bits travel
    int m_number2 = 0; // only its low 16 bits travel
    COleDateTime m_time1;
    COleDateTime m_time2;
    int m_number3 = 0;
    int m_number4 = 0;
    int m_number5 = 0;
    CString m_text5;
};

// The progress numbers of a running job.
struct CSPSOngoingJob {
    int m_number1 = 0;
    int m_number2 = 0;
    int m_number3 = 0;
    int m_number4 = 0;
};
