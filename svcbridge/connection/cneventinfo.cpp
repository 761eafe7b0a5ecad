/*
 * Turns progress reports of running transfers into fixed byte blocks and back, and moves them to
 * and from the generated messages. Numbers are written little-endian at fixed offsets; texts and
 * UIDs sit in 68-byte fields, UTF-8 in the transmit block and narrow in the receive block. Each
 * GetEventData is mirrored by the constructor from const void*, so an offset changed in one must
 * change in the other and in the process at the far end. The messages carry fewer members than the
 * blocks, and a report built from a message keeps the defaults for what is lacking.
 */
#include "svcbridge/connection/cneventinfo.h"

#include "fieldkit/ansicodepage.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/uidlist.h"
#include "svcbridge/generated/cnmessages.h"

#include <cstring>
#include <string>

using NFieldKit::GetU32;
using NFieldKit::GetU64;
using NFieldKit::PutU32;
using NFieldKit::PutU64;

namespace {

// Gives the steps between the offsets below: 4 + 68 = 72, 192 + 68 = 260.
constexpr std::size_t kTextField = 68;

// Grows or shrinks the array to size; bytes it gains are 0.
unsigned char* Sized(RG<unsigned char>* data, unsigned size) {
    // Only bytes that resize adds are set to 0; an array that arrives with content keeps it until
    // the caller writes over it.
    data->Vector().resize(size, 0);
    // Taken after the resize, which may move the storage.
    return data->GetData();
}

// The UTF-8 of text, cut at a character boundary so that it fits the field.
void PutUtf8(unsigned char* field, const CString& text) {
    // Clears the whole field, so a shorter text is followed by zeros only.
    std::memset(field, 0, kTextField);
    const std::string utf8 = text.ToUtf8();
    std::size_t length = utf8.size();
    // Example: 70 bytes with a two-byte character at 67 and 68. The cut at 68 finds a continuation
    // byte there, steps back to 67, finds the lead byte and stops, so 67 bytes are copied.
    if (length > kTextField) {
        length = kTextField;
        // Back off the continuation bytes of a character that would be split.
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(field, utf8.data(), length);
}

// Stops at the first zero byte or after 68 bytes, because a text of exactly 68 bytes fills the
// field without a terminator.
CString GetUtf8(const unsigned char* field) {
    const auto* text = reinterpret_cast<const char*>(field);
    return CString::FromUtf8(std::string_view(text, strnlen(text, kTextField)));
}

// The narrow text with its terminating zero; at most 67 characters go in.
void PutNarrow(unsigned char* field, const CString& text) {
    std::memset(field, 0, kTextField);
    const std::string narrow = NFieldKit::ToAnsi(text);
    // A text of 80 bytes gives 67, and the last byte keeps the 0 from memset.
    std::memcpy(field, narrow.data(), std::min(narrow.size(), kTextField - 1));
}

// A field that holds no terminator still ends at its last byte.
std::string GetNarrowBytes(const unsigned char* field) {
    const auto* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, kTextField));
}

CString GetNarrow(const unsigned char* field) {
    const std::string bytes = GetNarrowBytes(field);
    return NFieldKit::FromAnsi(bytes.data(), bytes.size());
}

// c_str() supplies the terminator even when all 68 bytes of the field are in use.
CGUID GetNarrowUid(const unsigned char* field) { return ToUID(GetNarrowBytes(field).c_str()); }

} // namespace

// ---- transmit ----------------------------------------------------------

CSCNTransmitEventInfo::CSCNTransmitEventInfo(const CDMOD_RetOngTransmission_01& reply)
    : m_mode(Started), m_jobUid(ToUID(reply.m_uid)), m_name(reply.m_name.GetText()),
      m_startTime(reply.m_startTime.GetValue()), m_completion(reply.m_completion.GetValue()),
      m_estimatedCompletion(reply.m_estimatedCompletion.GetValue()),
      m_status(CNSvc_ActiveJobStatus(reply.m_status.GetValue())), m_patientName(reply.m_patientName.GetText()),
      m_patientId(reply.m_patientId.GetText()), m_studyId(reply.m_studyId.GetText()),
      m_studyDescription(reply.m_studyDescription.GetText()) {}

// The caller gives the mode, since it is not read from the item. The item's m_value1 to m_value6
// and m_flag are not read either, and the m_further members stay 0.
CSCNTransmitEventInfo::CSCNTransmitEventInfo(EMode mode, const CDSEQ_TransmissionSeq_02& item)
    : m_mode(mode), m_jobUid(ToUID(item.m_uid)), m_name(item.m_name.GetText()),
      m_startTime(item.m_startTime.GetValue()), m_completion(item.m_completion.GetValue()),
      m_estimatedCompletion(item.m_estimatedCompletion.GetValue()),
      m_status(CNSvc_ActiveJobStatus(item.m_status.GetValue())), m_patientName(item.m_patientName.GetText()),
      m_patientId(item.m_patientId.GetText()), m_studyId(item.m_studyId.GetText()),
      m_studyDescription(item.m_studyDescription.GetText()) {}

// No size comes with the pointer, so the caller has to compare the received size with
// GetEventDataSize() first.
CSCNTransmitEventInfo::CSCNTransmitEventInfo(const void* data) {
    const auto* b = static_cast<const unsigned char*>(data);
    // Any number is taken over as it stands: 7 names no enumerator, yet it is kept and written
    // back as 7.
    m_mode = EMode(static_cast<int>(GetU32(b)));
    m_jobUid = CGUID(GetUtf8(b + 4));
    m_name = GetUtf8(b + 72);
    // The name ends at 72 + 68 = 140; four bytes are skipped so that the 64-bit time starts at a
    // multiple of 8.
    m_startTime = static_cast<std::int64_t>(GetU64(b + 144));
    // Four numbers at 152, 156, 160 and 164, ending where the completion begins.
    for (int i = 0; i < 4; ++i) m_further[i] = GetU32(b + 152 + 4 * i);
    m_completion = static_cast<int>(GetU32(b + 168));
    // Bytes 172 to 175 are skipped for the same alignment.
    m_estimatedCompletion = static_cast<std::int64_t>(GetU64(b + 176));
    m_status = CNSvc_ActiveJobStatus(static_cast<int>(GetU32(b + 184)));
    m_further5 = GetU32(b + 188);
    m_patientName = GetUtf8(b + 192);
    m_patientId = GetUtf8(b + 260);
    m_studyId = GetUtf8(b + 328);
    m_studyDescription = GetUtf8(b + 396);
    m_further6 = GetU32(b + 464);
    m_furtherFlag = b[468];
}

// The writes do not follow the order of the offsets, which is harmless as no two fields overlap.
// The gaps at 140, 172 and 469 are not written here.
void CSCNTransmitEventInfo::GetEventData(RG<unsigned char>* data) const {
    unsigned char* b = Sized(data, GetEventDataSize());
    PutU32(b, static_cast<std::uint32_t>(m_mode));
    PutUtf8(b + 4, m_jobUid.ToString());
    PutUtf8(b + 72, m_name);
    PutUtf8(b + 192, m_patientName);
    PutUtf8(b + 260, m_patientId);
    PutUtf8(b + 328, m_studyId);
    PutUtf8(b + 396, m_studyDescription);
    PutU64(b + 144, static_cast<std::uint64_t>(m_startTime));
    for (int i = 0; i < 4; ++i) PutU32(b + 152 + 4 * i, m_further[i]);
    PutU32(b + 168, static_cast<std::uint32_t>(m_completion));
    PutU64(b + 176, static_cast<std::uint64_t>(m_estimatedCompletion));
    PutU32(b + 184, static_cast<std::uint32_t>(m_status));
    PutU32(b + 188, m_further5);
    PutU32(b + 464, m_further6);
    // The last used byte; three more fill the block up to 472.
    b[468] = m_furtherFlag;
}

// The mode and the m_further members have no field in the reply, so they do not survive a trip
// through it.
void CSCNTransmitEventInfo::FillReply(CDMOD_RetOngTransmission_01* reply) const {
    reply->m_uid = m_jobUid.ToString();
    reply->m_name = m_name;
    // Keeps the low half: 0x100000005 goes out as 5. The event block carries all 64 bits.
    reply->m_startTime = static_cast<unsigned>(static_cast<std::uint64_t>(m_startTime));
    reply->m_completion = m_completion;
    reply->m_estimatedCompletion = static_cast<int>(static_cast<std::uint32_t>(m_estimatedCompletion));
    reply->m_status = static_cast<unsigned>(m_status);
    reply->m_patientName = m_patientName;
    reply->m_patientId = m_patientId;
    reply->m_studyId = m_studyId;
    reply->m_studyDescription = m_studyDescription;
}

// ---- receive -----------------------------------------------------------

CSCNReceiveEventInfo::CSCNReceiveEventInfo(EMode mode, CGUID studyInstanceUid, int bytesReceived)
    : m_mode(mode), m_studyUid(std::move(studyInstanceUid)), m_bytesReceived(bytesReceived) {}

// The item has no byte count, so m_bytesReceived stays 0, as does m_further.
CSCNReceiveEventInfo::CSCNReceiveEventInfo(const CDSEQ_OngReceiveSeq_01& item)
    : m_mode(Started), m_jobUid(ToUID(item.m_uid)), m_startTime(item.m_startTime.GetValue()),
      m_completion(item.m_completion.GetValue()), m_estimatedCompletion(item.m_estimatedCompletion.GetValue()),
      m_status(static_cast<int>(item.m_status.GetValue())), m_jobCount(static_cast<int>(item.m_jobCount.GetValue())),
      m_currentJob(static_cast<int>(item.m_currentJob.GetValue())),
      m_receiveFormat(CNSvc_ReceiveFormat(item.m_receiveFormat.GetValue())),
      m_sendingSystem(item.m_sendingSystem.GetText()) {}

// The same precondition as for the transmit block, with 248 bytes. There are no gaps here: 76 + 68
// = 144 is already a multiple of 8.
CSCNReceiveEventInfo::CSCNReceiveEventInfo(const void* data) {
    const auto* b = static_cast<const unsigned char*>(data);
    m_mode = EMode(static_cast<int>(GetU32(b)));
    m_studyUid = GetNarrowUid(b + 4);
    m_bytesReceived = static_cast<int>(GetU32(b + 72));
    m_jobUid = GetNarrowUid(b + 76);
    m_startTime = static_cast<std::int64_t>(GetU64(b + 144));
    m_completion = static_cast<int>(GetU32(b + 152));
    // Four bytes here, against eight in the transmit block.
    m_estimatedCompletion = static_cast<int>(GetU32(b + 156));
    m_status = static_cast<int>(GetU32(b + 160));
    m_jobCount = static_cast<int>(GetU32(b + 164));
    m_currentJob = static_cast<int>(GetU32(b + 168));
    m_receiveFormat = CNSvc_ReceiveFormat(static_cast<int>(GetU32(b + 172)));
    m_sendingSystem = GetNarrow(b + 176);
    m_further = GetU32(b + 244);
}

// The fields cover all 248 bytes, so nothing that the array held before remains.
void CSCNReceiveEventInfo::GetEventData(RG<unsigned char>* data) const {
    unsigned char* b = Sized(data, GetEventDataSize());
    PutU32(b, static_cast<std::uint32_t>(m_mode));
    PutU32(b + 72, static_cast<std::uint32_t>(m_bytesReceived));
    PutU64(b + 144, static_cast<std::uint64_t>(m_startTime));
    PutU32(b + 152, static_cast<std::uint32_t>(m_completion));
    PutU32(b + 156, static_cast<std::uint32_t>(m_estimatedCompletion));
    PutU32(b + 160, static_cast<std::uint32_t>(m_status));
    PutU32(b + 164, static_cast<std::uint32_t>(m_jobCount));
    PutU32(b + 168, static_cast<std::uint32_t>(m_currentJob));
    PutU32(b + 172, static_cast<std::uint32_t>(m_receiveFormat));
    PutU32(b + 244, m_further);
    PutNarrow(b + 4, m_studyUid.ToString());
    PutNarrow(b + 76, m_jobUid.ToString());
    PutNarrow(b + 176, m_sendingSystem);
}

// Leaves out the mode, the study instance UID, the byte count and m_further.
void CSCNReceiveEventInfo::FillItem(CDSEQ_OngReceiveSeq_01* item) const {
    item->m_uid = m_jobUid.ToString();
    item->m_startTime = static_cast<unsigned>(static_cast<std::uint64_t>(m_startTime));
    item->m_completion = m_completion;
    item->m_estimatedCompletion = m_estimatedCompletion;
    item->m_status = static_cast<unsigned>(m_status);
    item->m_jobCount = static_cast<unsigned>(m_jobCount);
    item->m_currentJob = static_cast<unsigned>(m_currentJob);
    item->m_receiveFormat = static_cast<unsigned>(m_receiveFormat);
    item->m_sendingSystem = m_sendingSystem;
}
