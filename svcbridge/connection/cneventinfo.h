// The progress reports of running transfers that the connection service
// pushes to every client: a transmit event info (event 0x10004, a 472-byte
// block, texts in UTF-8) and a receive event info (event 0x10005, a
// 248-byte block, texts narrow and zero-terminated). The blocks cross
// process borders and are binding to the byte.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "svcbridge/connection/cnrecords.h"

#include <cstdint>

// Declared only, as they are used by reference and pointer here; the generated messages are needed
// just where the members are defined.
class CDMOD_RetOngTransmission_01;
class CDSEQ_TransmissionSeq_02;
class CDSEQ_OngReceiveSeq_01;

// A plain value that can be copied and compared. It is filled from a message, from an event block
// or through the setters, none of which check what they are given.
class CSCNTransmitEventInfo {
public:
    // The number itself is the first four bytes of the block, so the values must not be
    // renumbered.
    enum EMode : int { Started = 1, Ended = 2, Progress = 3 };
    static constexpr unsigned long kEventId = 0x10004;

    // Gives mode 0, which is none of the named modes, empty texts and zero numbers.
    CSCNTransmitEventInfo() = default;
    // Mode Started; fields 1-10 of the reply.
    explicit CSCNTransmitEventInfo(const CDMOD_RetOngTransmission_01& reply);
    // For a row of the transmission list; the same ten members are filled as from the reply.
    CSCNTransmitEventInfo(EMode mode, const CDSEQ_TransmissionSeq_02& item);
    // data: a block of GetEventDataSize() bytes.
    explicit CSCNTransmitEventInfo(const void* data);

    // The flag at 468 ends at 469, rounded up to a multiple of 8. A field added to the block must
    // change this number too.
    static unsigned int GetEventDataSize() { return 472; }
    // Resizes the array to 472 bytes itself, so the caller need not prepare it.
    void GetEventData(RG<unsigned char>* data) const;
    // Fields 1-10 of a reply, the 64-bit values by their low 32 bits.
    void FillReply(CDMOD_RetOngTransmission_01* reply) const;

    EMode GetMode() const { return m_mode; }
    void SetMode(EMode mode) { m_mode = mode; }
    CGUID GetJobUID() const { return m_jobUid; }
    void SetJobUID(CGUID uid) { m_jobUid = std::move(uid); }
    CString GetName() const { return m_name; }
    void SetName(CString name) { m_name = std::move(name); }
    std::int64_t GetStartTime() const { return m_startTime; }
    void SetStartTime(std::int64_t time) { m_startTime = time; }
    int GetCompletion() const { return m_completion; }
    void SetCompletion(int completion) { m_completion = completion; }
    std::int64_t GetEstimatedCompletion() const { return m_estimatedCompletion; }
    void SetEstimatedCompletion(std::int64_t value) { m_estimatedCompletion = value; }
    CNSvc_ActiveJobStatus GetStatus() const { return m_status; }
    void SetStatus(CNSvc_ActiveJobStatus status) { m_status = status; }
    CString GetPatientName() const { return m_patientName; }
    void SetPatientName(CString text) { m_patientName = std::move(text); }
    CString GetPatientID() const { return m_patientId; }
    void SetPatientID(CString text) { m_patientId = std::move(text); }
    CString GetStudyID() const { return m_studyId; }
    void SetStudyID(CString text) { m_studyId = std::move(text); }
    CString GetStudyDescription() const { return m_studyDescription; }
    void SetStudyDescription(CString text) { m_studyDescription = std::move(text); }

    // Compares every member, the mode and the m_further ones included: a Started and a Progress
    // report of the same job are unequal. To find a job, compare GetJobUID() instead.
    friend bool operator==(const CSCNTransmitEventInfo&, const CSCNTransmitEventInfo&) = default;

    // Members that the service sets; carried unchanged.
    std::uint32_t m_further[4] = {};
    // Stands at offset 188, between the status and the patient name.
    std::uint32_t m_further5 = 0;
    // Stands at offset 464, after the last text.
    std::uint32_t m_further6 = 0;
    // A single byte in the block, copied as a number, so a value such as 2 is kept and not turned
    // into 1.
    unsigned char m_furtherFlag = 0;

private:
    EMode m_mode = EMode(0);
    CGUID m_jobUid;
    CString m_name;
    // Full width in the event block, but only the low 32 bits reach a reply.
    std::int64_t m_startTime = 0;
    int m_completion = 0;
    // 64 bits wide, unlike the member of the same name in the receive report.
    std::int64_t m_estimatedCompletion = 0;
    // Cast from the number received without a range check.
    CNSvc_ActiveJobStatus m_status = CNSvc_AJ_Nil;
    CString m_patientName;
    CString m_patientId;
    CString m_studyId;
    CString m_studyDescription;
};

// The counterpart for receives, with a layout of its own: the two blocks share neither offsets nor
// text encoding, so a block must be read by the class that its event id names.
class CSCNReceiveEventInfo {
public:
    enum EMode : int { Started = 1, Ended = 2, Progress = 3 };
    static constexpr unsigned long kEventId = 0x10005;

    CSCNReceiveEventInfo() = default;
    // Sets just these three; the job UID stays empty and the other numbers 0.
    CSCNReceiveEventInfo(EMode mode, CGUID studyInstanceUid, int bytesReceived);
    // Mode Started; the study instance UID stays empty.
    explicit CSCNReceiveEventInfo(const CDSEQ_OngReceiveSeq_01& item);
    // data: a block of GetEventDataSize() bytes.
    explicit CSCNReceiveEventInfo(const void* data);

    // The last field, m_further, starts at 244 and takes four bytes.
    static unsigned int GetEventDataSize() { return 248; }
    void GetEventData(RG<unsigned char>* data) const;
    // Fields 1-9 of a running-receive item.
    void FillItem(CDSEQ_OngReceiveSeq_01* item) const;

    EMode GetMode() const { return m_mode; }
    void SetMode(EMode mode) { m_mode = mode; }
    CGUID GetStudyInstanceUID() const { return m_studyUid; }
    void SetStudyInstanceUID(CGUID uid) { m_studyUid = std::move(uid); }
    int GetBytesReceived() const { return m_bytesReceived; }
    void SetBytesReceived(int bytes) { m_bytesReceived = bytes; }
    // Reads the same member as GetBytesReceived(); there is one count, so setting it through
    // either setter changes what both getters return.
    int GetBytesJobReceived() const { return m_bytesReceived; }
    void SetBytesJobReceived(int bytes) { m_bytesReceived = bytes; }
    CGUID GetJobUID() const { return m_jobUid; }
    void SetJobUID(CGUID uid) { m_jobUid = std::move(uid); }
    std::int64_t GetStartTime() const { return m_startTime; }
    void SetStartTime(std::int64_t time) { m_startTime = time; }
    int GetCompletion() const { return m_completion; }
    void SetCompletion(int value) { m_completion = value; }
    int GetEstimatedCompletion() const { return m_estimatedCompletion; }
    void SetEstimatedCompletion(int value) { m_estimatedCompletion = value; }
    int GetStatus() const { return m_status; }
    void SetStatus(int value) { m_status = value; }
    int GetJobCount() const { return m_jobCount; }
    void SetJobCount(int value) { m_jobCount = value; }
    int GetCurrentJob() const { return m_currentJob; }
    void SetCurrentJob(int value) { m_currentJob = value; }
    CNSvc_ReceiveFormat GetReceiveFormat() const { return m_receiveFormat; }
    void SetReceiveFormat(CNSvc_ReceiveFormat value) { m_receiveFormat = value; }
    CString GetSendingSystemName() const { return m_sendingSystem; }
    void SetSendingSystemName(CString name) { m_sendingSystem = std::move(name); }

    // Here too every member counts, so a report whose byte count alone has moved on is unequal to
    // the one before.
    friend bool operator==(const CSCNReceiveEventInfo&, const CSCNReceiveEventInfo&) = default;

    // Set by the service; carried unchanged.
    std::uint32_t m_further = 0;

private:
    EMode m_mode = EMode(0);
    // Travels in the event block only; a report built from a running-receive item has none.
    CGUID m_studyUid;
    int m_bytesReceived = 0;
    CGUID m_jobUid;
    // Cut to its low 32 bits by FillItem, but whole in the block.
    std::int64_t m_startTime = 0;
    int m_completion = 0;
    int m_estimatedCompletion = 0;
    // A plain number, where the transmit report has an enumeration.
    int m_status = 0;
    int m_jobCount = 0;
    int m_currentJob = 0;
    CNSvc_ReceiveFormat m_receiveFormat = CNSvc_ReceiveFormat(0);
    CString m_sendingSystem;
};
