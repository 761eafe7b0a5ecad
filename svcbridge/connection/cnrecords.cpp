/*
 * Copies connection records to and from the messages that carry them, member by member, and copies
 * one destination onto another in selectable parts. ToMessage and FromMessage of a record have to
 * list the same fields, since a member missing on one side is lost without any error. A
 * transmission is a destination with further members, so both go through DestinationTo and
 * DestinationFrom before their own fields are handled. FromMessage does not clear the record
 * first: a member that has no field in the message keeps what it held.
 */
#include "svcbridge/connection/cnrecords.h"

#include "fieldkit/uidlist.h"
#include "svcbridge/connection/cnconvert.h"
#include "svcbridge/generated/cnmessages.h"

// Copies in three groups: the UID on request, the next group without condition, the options on
// request. With both flags false the target keeps its identity and its options and takes over the
// rest. A new member of the record has to be placed in one of the groups, or it is left behind.
void CSCNDestination::CopyFrom(const CSCNDestination& o, bool withUid, bool withOptions) {
    // Without this the target goes on naming its own destination, although its texts now come from
    // o.
    if (withUid) m_uid = o.m_uid;
    m_text1 = o.m_text1;
    m_text2 = o.m_text2;
    m_text3 = o.m_text3;
    m_text4 = o.m_text4;
    m_text5 = o.m_text5;
    m_text6 = o.m_text6;
    m_text7 = o.m_text7;
    m_text8 = o.m_text8;
    m_text9 = o.m_text9;
    m_text10 = o.m_text10;
    m_text11 = o.m_text11;
    m_text12 = o.m_text12;
    // The numbering does not show the group: m_text14 and m_text15 are copied here, m_text13 only
    // with the options.
    m_text15 = o.m_text15;
    m_number10 = o.m_number10;
    m_furtherUid1 = o.m_furtherUid1;
    m_furtherUid2 = o.m_furtherUid2;
    m_number8 = o.m_number8;
    m_number9 = o.m_number9;
    m_text14 = o.m_text14;
    m_number11 = o.m_number11;
    // Example: CopyFrom(o, true, false) takes the UID and m_number8 from o, but leaves m_number7
    // and m_sendTime as they were.
    if (!withOptions) return;
    m_number1 = o.m_number1;
    m_number2 = o.m_number2;
    m_number3 = o.m_number3;
    m_number4 = o.m_number4;
    m_number5 = o.m_number5;
    m_text13 = o.m_text13;
    m_flag1 = o.m_flag1;
    m_sendTime = o.m_sendTime;
    m_number7 = o.m_number7;
    m_flag2 = o.m_flag2;
    m_flag3 = o.m_flag3;
    m_flag4 = o.m_flag4;
}

// Sets these members to 0, so that a job whose caller fills in only some of them carries no stray
// values.
CSCNSubmitJob::CSCNSubmitJob() : SendSynchronous(0), Delay(0), m_overrideOptions(0), m_number4(0), m_number5(0) {}

// Defined here and not in the class, so the code that destroys the members is generated in this
// file.
CSCNSubmitJob::~CSCNSubmitJob() = default;

namespace NSvcBridge {
namespace {

// Converting by way of unsigned types makes the cut well defined for negative values too:
// 0x100000005 gives 5, and -1 gives 0xFFFFFFFF, which comes back as 4294967295 and not as -1.
std::uint32_t Low(std::int64_t value) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)); }
// Sends exactly 0 or 1. A field that arrives as 2 reads as set and would go out again as 1.
std::uint32_t Flag(bool value) { return value ? 1u : 0u; }

// Fields 1-31 and 33-34 of both "CMDe" and "CMTr"; the fields that differ
// (32 of "CMDe", 57 of "CMTr") are their callers'.
template <class M>
void DestinationTo(const CSCNDestination& r, M* m) {
    // A template fits both messages because their shared fields have the same names. UIDs travel
    // as text.
    m->m_uid = r.m_uid.ToString();
    m->m_text1 = r.m_text1;
    m->m_text2 = r.m_text2;
    m->m_text3 = r.m_text3;
    m->m_text4 = r.m_text4;
    m->m_text5 = r.m_text5;
    m->m_text6 = r.m_text6;
    m->m_text7 = r.m_text7;
    m->m_text8 = r.m_text8;
    m->m_text9 = r.m_text9;
    m->m_text10 = r.m_text10;
    m->m_text11 = r.m_text11;
    m->m_text12 = r.m_text12;
    m->m_number1 = r.m_number1;
    m->m_number2 = r.m_number2;
    m->m_number3 = r.m_number3;
    m->m_number4 = r.m_number4;
    m->m_number5 = r.m_number5;
    m->m_text13 = r.m_text13;
    m->m_flag1 = Flag(r.m_flag1);
    // The names differ here: m_sendTime of the record is m_number6 of the message. DestinationFrom
    // has to make the same switch.
    m->m_number6 = Low(r.m_sendTime);
    m->m_flag2 = Flag(r.m_flag2);
    m->m_number7 = r.m_number7;
    m->m_number8 = r.m_number8;
    m->m_flag3 = Flag(r.m_flag3);
    m->m_flag4 = Flag(r.m_flag4);
    m->m_number9 = r.m_number9;
    m->m_text14 = r.m_text14;
    // Has no member in the record; 0 is sent and DestinationFrom does not read it back.
    m->m_reserved = 0u;
    m->m_text15 = r.m_text15;
    m->m_number10 = r.m_number10;
    m->m_furtherUid1 = r.m_furtherUid1.ToString();
    m->m_furtherUid2 = r.m_furtherUid2.ToString();
}

// The inverse of DestinationTo, with the same fields in the same order, which makes the two easy
// to compare after a change.
template <class M>
void DestinationFrom(const M& m, CSCNDestination* r) {
    // UIDs go through ToUID, while the texts are taken as they are.
    r->m_uid = ToUID(m.m_uid);
    r->m_text1 = m.m_text1.GetText();
    r->m_text2 = m.m_text2.GetText();
    r->m_text3 = m.m_text3.GetText();
    r->m_text4 = m.m_text4.GetText();
    r->m_text5 = m.m_text5.GetText();
    r->m_text6 = m.m_text6.GetText();
    r->m_text7 = m.m_text7.GetText();
    r->m_text8 = m.m_text8.GetText();
    r->m_text9 = m.m_text9.GetText();
    r->m_text10 = m.m_text10.GetText();
    r->m_text11 = m.m_text11.GetText();
    r->m_text12 = m.m_text12.GetText();
    r->m_number1 = m.m_number1.GetValue();
    r->m_number2 = m.m_number2.GetValue();
    r->m_number3 = m.m_number3.GetValue();
    r->m_number4 = m.m_number4.GetValue();
    r->m_number5 = m.m_number5.GetValue();
    r->m_text13 = m.m_text13.GetText();
    // Tests against 0 and not for 1, so any other number counts as set.
    r->m_flag1 = m.m_flag1.GetValue() != 0;
    // Only 32 bits were sent, so a time beyond them does not come back whole.
    r->m_sendTime = m.m_number6.GetValue();
    r->m_flag2 = m.m_flag2.GetValue() != 0;
    r->m_number7 = m.m_number7.GetValue();
    r->m_number8 = m.m_number8.GetValue();
    r->m_flag3 = m.m_flag3.GetValue() != 0;
    r->m_flag4 = m.m_flag4.GetValue() != 0;
    r->m_number9 = m.m_number9.GetValue();
    r->m_text14 = m.m_text14.GetText();
    r->m_text15 = m.m_text15.GetText();
    r->m_number10 = m.m_number10.GetValue();
    r->m_furtherUid1 = ToUID(m.m_furtherUid1);
    r->m_furtherUid2 = ToUID(m.m_furtherUid2);
}

} // namespace

// The shared part first, then the one field whose position differs between the two messages.
void ToMessage(const CSCNDestination& r, CDMOD_ModDestination_03* m) {
    DestinationTo(r, m);
    m->m_number11 = r.m_number11;
}

// m_number11 must be read here, as DestinationFrom leaves it untouched.
void FromMessage(const CDMOD_ModDestination_03& m, CSCNDestination* r) {
    DestinationFrom(m, r);
    r->m_number11 = m.m_number11.GetValue();
}

// The transmission is passed to DestinationTo as the destination it derives from. Its m_uid is set
// there; m_destinationUid below is a separate member.
void ToMessage(const CSCNTransmission& r, CDMOD_ModTransmission_03* m) {
    DestinationTo(r, m);
    m->m_destinationUid = r.m_destinationUid.ToString();
    // In both list conversions the target is the first argument; here it is the field of the
    // message.
    ConvertFromRgUid(&m->m_uids, r.m_uids);
    // Among the members that follow, this one and m_value2, 3, 5 and 6 are cut to 32 bits;
    // m_value1, 4, 7 and 8 are passed as they stand.
    m->m_submissionTime = Low(r.m_submissionTime);
    m->m_value1 = r.m_value1;
    m->m_value2 = Low(r.m_value2);
    m->m_value3 = Low(r.m_value3);
    m->m_value4 = r.m_value4;
    m->m_value5 = Low(r.m_value5);
    m->m_value6 = Low(r.m_value6);
    m->m_text16 = r.m_text16;
    m->m_jobStatus = r.m_jobStatus;
    m->m_value7 = r.m_value7;
    m->m_studyUid = r.m_studyUid.ToString();
    m->m_text17 = r.m_text17;
    ConvertFromRgUid(&m->m_imageUids, r.m_imageUids);
    m->m_jobText1 = r.m_jobText1;
    m->m_jobText2 = r.m_jobText2;
    m->m_jobText3 = r.m_jobText3;
    m->m_jobText4 = r.m_jobText4;
    m->m_jobText5 = r.m_jobText5;
    m->m_text18 = r.m_text18;
    m->m_longText = r.m_longText;
    m->m_value8 = r.m_value8;
    // The same member as in a destination, but at another field number of this message, which is
    // why DestinationTo leaves it out.
    m->m_number11 = r.m_number11;
}

// Fills the destination part and then the transmission's own members, so one call restores the
// whole record as far as the message carries it.
void FromMessage(const CDMOD_ModTransmission_03& m, CSCNTransmission* r) {
    DestinationFrom(m, r);
    r->m_destinationUid = ToUID(m.m_destinationUid);
    // Now the record's list is the target. The image UIDs further down are converted the same way.
    ConvertToRgUid(&r->m_uids, m.m_uids);
    // The high half is 0 after this, whatever the sender's record held.
    r->m_submissionTime = m.m_submissionTime.GetValue();
    r->m_value1 = m.m_value1.GetValue();
    r->m_value2 = m.m_value2.GetValue();
    r->m_value3 = m.m_value3.GetValue();
    r->m_value4 = m.m_value4.GetValue();
    r->m_value5 = m.m_value5.GetValue();
    r->m_value6 = m.m_value6.GetValue();
    r->m_text16 = m.m_text16.GetText();
    r->m_jobStatus = m.m_jobStatus.GetValue();
    r->m_value7 = m.m_value7.GetValue();
    r->m_studyUid = ToUID(m.m_studyUid);
    r->m_text17 = m.m_text17.GetText();
    ConvertToRgUid(&r->m_imageUids, m.m_imageUids);
    r->m_jobText1 = m.m_jobText1.GetText();
    r->m_jobText2 = m.m_jobText2.GetText();
    r->m_jobText3 = m.m_jobText3.GetText();
    r->m_jobText4 = m.m_jobText4.GetText();
    r->m_jobText5 = m.m_jobText5.GetText();
    r->m_text18 = m.m_text18.GetText();
    r->m_longText = m.m_longText.GetText();
    r->m_value8 = m.m_value8.GetValue();
    r->m_number11 = m.m_number11.GetValue();
}

// An origin is no destination and shares no template with one. It has no member that goes through
// Low, and one flag.
void ToMessage(const CSCNOrigin& r, CDMOD_ModOrigin_03* m) {
    m->m_uid = r.m_uid.ToString();
    m->m_name = r.m_name;
    m->m_text2 = r.m_text2;
    m->m_text3 = r.m_text3;
    m->m_text4 = r.m_text4;
    m->m_text5 = r.m_text5;
    m->m_hostName = r.m_hostName;
    m->m_aeTitle = r.m_aeTitle;
    m->m_port = r.m_port;
    m->m_longText = r.m_longText;
    m->m_text6 = r.m_text6;
    m->m_number1 = r.m_number1;
    m->m_flag1 = Flag(r.m_flag1);
}

// The port is taken over without a range check, as are the other numbers.
void FromMessage(const CDMOD_ModOrigin_03& m, CSCNOrigin* r) {
    r->m_uid = ToUID(m.m_uid);
    r->m_name = m.m_name.GetText();
    r->m_text2 = m.m_text2.GetText();
    r->m_text3 = m.m_text3.GetText();
    r->m_text4 = m.m_text4.GetText();
    r->m_text5 = m.m_text5.GetText();
    r->m_hostName = m.m_hostName.GetText();
    r->m_aeTitle = m.m_aeTitle.GetText();
    r->m_port = m.m_port.GetValue();
    r->m_longText = m.m_longText.GetText();
    r->m_text6 = m.m_text6.GetText();
    r->m_number1 = m.m_number1.GetValue();
    r->m_flag1 = m.m_flag1.GetValue() != 0;
}

// Of the numbers only m_number5 is cut to 32 bits; the others are assigned directly.
void ToMessage(const CSCNReceive& r, CDMOD_ModReceive_01* m) {
    m->m_uid = r.m_uid.ToString();
    m->m_text1 = r.m_text1;
    m->m_text2 = r.m_text2;
    m->m_text3 = r.m_text3;
    m->m_text4 = r.m_text4;
    m->m_text5 = r.m_text5;
    m->m_text6 = r.m_text6;
    m->m_text7 = r.m_text7;
    m->m_number1 = r.m_number1;
    m->m_number2 = r.m_number2;
    m->m_number3 = r.m_number3;
    m->m_number4 = r.m_number4;
    m->m_number5 = Low(r.m_number5);
    m->m_number6 = r.m_number6;
    m->m_text8 = r.m_text8;
    m->m_text9 = r.m_text9;
    m->m_text10 = r.m_text10;
    m->m_text11 = r.m_text11;
    m->m_text12 = r.m_text12;
    m->m_longText = r.m_longText;
    m->m_number7 = r.m_number7;
}

// Reads the same 21 fields that ToMessage writes.
void FromMessage(const CDMOD_ModReceive_01& m, CSCNReceive* r) {
    r->m_uid = ToUID(m.m_uid);
    r->m_text1 = m.m_text1.GetText();
    r->m_text2 = m.m_text2.GetText();
    r->m_text3 = m.m_text3.GetText();
    r->m_text4 = m.m_text4.GetText();
    r->m_text5 = m.m_text5.GetText();
    r->m_text6 = m.m_text6.GetText();
    r->m_text7 = m.m_text7.GetText();
    r->m_number1 = m.m_number1.GetValue();
    r->m_number2 = m.m_number2.GetValue();
    r->m_number3 = m.m_number3.GetValue();
    r->m_number4 = m.m_number4.GetValue();
    // Comes back with its low 32 bits only: 0x200000001 arrives as 1.
    r->m_number5 = m.m_number5.GetValue();
    r->m_number6 = m.m_number6.GetValue();
    r->m_text8 = m.m_text8.GetText();
    r->m_text9 = m.m_text9.GetText();
    r->m_text10 = m.m_text10.GetText();
    r->m_text11 = m.m_text11.GetText();
    r->m_text12 = m.m_text12.GetText();
    r->m_longText = m.m_longText.GetText();
    r->m_number7 = m.m_number7.GetValue();
}

// These parameters have no UID, no flag and no value that is cut.
void ToMessage(const CSCNTransmitParam& r, CDMOD_RetTransmParam_01* m) {
    m->m_text1 = r.m_text1;
    m->m_text2 = r.m_text2;
    m->m_text3 = r.m_text3;
    m->m_text4 = r.m_text4;
    m->m_text5 = r.m_text5;
    m->m_text6 = r.m_text6;
    m->m_text7 = r.m_text7;
    m->m_number1 = r.m_number1;
    m->m_number2 = r.m_number2;
    m->m_text8 = r.m_text8;
    // Sent as 0 and skipped on reading, as in the destination messages.
    m->m_reserved = 0u;
    m->m_text9 = r.m_text9;
    m->m_number3 = r.m_number3;
    m->m_number4 = r.m_number4;
}

// Everything but the reserved field is taken over.
void FromMessage(const CDMOD_RetTransmParam_01& m, CSCNTransmitParam* r) {
    r->m_text1 = m.m_text1.GetText();
    r->m_text2 = m.m_text2.GetText();
    r->m_text3 = m.m_text3.GetText();
    r->m_text4 = m.m_text4.GetText();
    r->m_text5 = m.m_text5.GetText();
    r->m_text6 = m.m_text6.GetText();
    r->m_text7 = m.m_text7.GetText();
    r->m_number1 = m.m_number1.GetValue();
    r->m_number2 = m.m_number2.GetValue();
    r->m_text8 = m.m_text8.GetText();
    r->m_text9 = m.m_text9.GetText();
    r->m_number3 = m.m_number3.GetValue();
    r->m_number4 = m.m_number4.GetValue();
}

// Fills one row of the list. The CSCNTransmitEventInfo constructor that takes such an item reads
// part of the same fields, so a change here also reaches the progress reports built from it.
void ToMessage(const CSCNTransmissionShort& r, CDSEQ_TransmissionSeq_02* m) {
    // A UID is plain text in the short records, so it is copied without conversion in both
    // directions, unlike in the full ones.
    m->m_uid = r.m_uid;
    m->m_name = r.m_name;
    // The start time and m_value1 to m_value3 are cut to 32 bits; m_value4 to m_value6 are not.
    m->m_startTime = Low(r.m_startTime);
    m->m_completion = r.m_completion;
    m->m_value1 = Low(r.m_value1);
    m->m_value2 = Low(r.m_value2);
    m->m_value3 = Low(r.m_value3);
    // Assigned directly, whereas FillReply of the transmit report has to narrow its 64-bit member
    // of this name.
    m->m_estimatedCompletion = r.m_estimatedCompletion;
    m->m_status = r.m_status;
    m->m_value4 = r.m_value4;
    m->m_patientName = r.m_patientName;
    m->m_patientId = r.m_patientId;
    m->m_studyId = r.m_studyId;
    m->m_studyDescription = r.m_studyDescription;
    m->m_value5 = r.m_value5;
    m->m_value6 = r.m_value6;
    m->m_flag = Flag(r.m_flag);
}

// Takes the UID as text, so one that is not well formed is kept as it came; whoever needs a CGUID
// has to convert it.
void FromMessage(const CDSEQ_TransmissionSeq_02& m, CSCNTransmissionShort* r) {
    r->m_uid = m.m_uid.GetText();
    r->m_name = m.m_name.GetText();
    r->m_startTime = m.m_startTime.GetValue();
    r->m_completion = m.m_completion.GetValue();
    r->m_value1 = m.m_value1.GetValue();
    r->m_value2 = m.m_value2.GetValue();
    r->m_value3 = m.m_value3.GetValue();
    r->m_estimatedCompletion = m.m_estimatedCompletion.GetValue();
    r->m_status = m.m_status.GetValue();
    r->m_value4 = m.m_value4.GetValue();
    r->m_patientName = m.m_patientName.GetText();
    r->m_patientId = m.m_patientId.GetText();
    r->m_studyId = m.m_studyId.GetText();
    r->m_studyDescription = m.m_studyDescription.GetText();
    r->m_value5 = m.m_value5.GetValue();
    r->m_value6 = m.m_value6.GetValue();
    r->m_flag = m.m_flag.GetValue() != 0;
}

// A row of the receive list; m_value3 is the one value cut to 32 bits.
void ToMessage(const CSCNReceiveShort& r, CDSEQ_ReceiveSeq_01* m) {
    m->m_uid = r.m_uid;
    m->m_name = r.m_name;
    m->m_value1 = r.m_value1;
    m->m_value2 = r.m_value2;
    m->m_value3 = Low(r.m_value3);
    m->m_value4 = r.m_value4;
    m->m_text1 = r.m_text1;
    m->m_text2 = r.m_text2;
}

// Mirrors the eight fields above, with the UID again left as text.
void FromMessage(const CDSEQ_ReceiveSeq_01& m, CSCNReceiveShort* r) {
    r->m_uid = m.m_uid.GetText();
    r->m_name = m.m_name.GetText();
    r->m_value1 = m.m_value1.GetValue();
    r->m_value2 = m.m_value2.GetValue();
    r->m_value3 = m.m_value3.GetValue();
    r->m_value4 = m.m_value4.GetValue();
    r->m_text1 = m.m_text1.GetText();
    r->m_text2 = m.m_text2.GetText();
}

} // namespace NSvcBridge
