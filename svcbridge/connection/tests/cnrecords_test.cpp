// The connection records and the two progress blocks: the blocks byte for
// byte and back, texts at and past the width of their fields, the records'
// defaults, the destination copy, and each record through its message
// block and back.
#include "fieldkit/littleendian.h"
#include "svcbridge/connection/cnconvert.h"
#include "svcbridge/connection/cneventinfo.h"
#include "svcbridge/connection/cnrecords.h"
#include "svcbridge/generated/cnmessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// UTF-8 of exactly width bytes, of one-, two- and three-byte characters.
std::string FullUtf8(std::size_t width) {
    static const char* const pieces[] = {"\xE6\xBC\xA2", "\xC3\xA9", "k", "\xD0\x96"};
    std::string text;
    for (int i = 0; text.size() < width; ++i) {
        const std::string piece = pieces[i % 4];
        text += text.size() + piece.size() <= width ? piece : std::string(1, 'z');
    }
    return text;
}

CSCNTransmitEventInfo FullTransmitInfo() {
    CSCNTransmitEventInfo info;
    info.SetMode(CSCNTransmitEventInfo::Progress);
    info.SetJobUID(CGUID(CString::FromUtf8(std::string(64, '7') + "1234")));
    info.SetName(CString::FromUtf8(FullUtf8(68)));
    info.SetStartTime(0x123456789ALL);
    info.SetCompletion(-5);
    info.SetEstimatedCompletion(-0x100000000LL);
    info.SetStatus(CNSvc_AJ_Sending);
    info.SetPatientName(CString::FromUtf8(FullUtf8(67)));
    info.SetPatientID(L"PID-1");
    info.SetStudyID(CString::FromUtf8("\xE6\xBC\xA2"));
    info.SetStudyDescription(CString::FromUtf8(FullUtf8(68)));
    for (int i = 0; i < 4; ++i) info.m_further[i] = 0xA0000000u + i;
    info.m_further5 = 55;
    info.m_further6 = 66;
    info.m_furtherFlag = 1;
    return info;
}

TEST(ConnectionEventInfos, TransmitBlockRoundTripsByteForByte) {
    const CSCNTransmitEventInfo info = FullTransmitInfo();
    RG<unsigned char> block;
    info.GetEventData(&block);
    ASSERT_EQ(block.GetSize(), 472);
    ASSERT_EQ(CSCNTransmitEventInfo::GetEventDataSize(), 472u);
    const unsigned char* b = block.GetData();
    for (int unused : {140, 141, 142, 143, 172, 173, 174, 175, 469, 470, 471}) EXPECT_EQ(b[unused], 0) << unused;
    EXPECT_EQ(NFieldKit::GetU32(b), 3u);
    EXPECT_EQ(NFieldKit::GetU64(b + 144), 0x123456789AULL);
    EXPECT_EQ(NFieldKit::GetU32(b + 152), 0xA0000000u);
    EXPECT_EQ(NFieldKit::GetU32(b + 184), 32u);
    EXPECT_EQ(NFieldKit::GetU32(b + 464), 66u);
    EXPECT_EQ(b[468], 1);
    // A 68-byte text fills its field without a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 72), 68), FullUtf8(68));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 4), 68), std::string(64, '7') + "1234");

    const CSCNTransmitEventInfo back(b);
    EXPECT_TRUE(back == info);
    RG<unsigned char> again;
    back.GetEventData(&again);
    EXPECT_TRUE(again == block);
}

TEST(ConnectionEventInfos, TransmitTextsTooLongAreCutAtACharacter) {
    CSCNTransmitEventInfo info;
    // 66 one-byte characters and one of three bytes: 69 bytes, the last character cannot fit.
    info.SetName(CString::FromUtf8(std::string(66, 'a') + "\xE6\xBC\xA2"));
    RG<unsigned char> block;
    info.GetEventData(&block);
    const unsigned char* b = block.GetData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 72), 68), std::string(66, 'a') + std::string(2, '\0'));
    EXPECT_EQ(b[140], 0);
    EXPECT_EQ(CSCNTransmitEventInfo(b).GetName(), CString::FromUtf8(std::string(66, 'a')));
}

TEST(ConnectionEventInfos, WritingKeepsBytesOfAFilledArrayThatNoMemberHolds) {
    RG<unsigned char> block;
    block.Vector().assign(472, 0xEE);
    CSCNTransmitEventInfo().GetEventData(&block);
    EXPECT_EQ(block[140], 0xEE);
    EXPECT_EQ(block[4], 0);
}

TEST(ConnectionEventInfos, ReceiveBlockRoundTripsWithNarrowTerminatedTexts) {
    CSCNReceiveEventInfo info(CSCNReceiveEventInfo::Started, CGUID(L"1.2.840.10008.1"), 4096);
    info.SetJobUID(CGUID(CString(std::wstring(67, L'9').c_str())));
    info.SetStartTime(0x1FFFFFFFFLL);
    info.SetCompletion(40);
    info.SetEstimatedCompletion(-1);
    info.SetStatus(7);
    info.SetJobCount(3);
    info.SetCurrentJob(2);
    info.SetReceiveFormat(CNSvc_ReceiveFormat(5));
    info.SetSendingSystemName(CString(std::wstring(66, L'x').c_str()) + CString(L"\u00e9"));
    info.m_further = 99;
    RG<unsigned char> block;
    info.GetEventData(&block);
    ASSERT_EQ(block.GetSize(), 248);
    ASSERT_EQ(CSCNReceiveEventInfo::GetEventDataSize(), 248u);
    const unsigned char* b = block.GetData();
    EXPECT_EQ(b[76 + 67], 0);
    EXPECT_EQ(b[176 + 66], 0xE9); // Windows-1252
    EXPECT_EQ(b[176 + 67], 0);
    EXPECT_EQ(NFieldKit::GetU32(b + 72), 4096u);
    EXPECT_EQ(NFieldKit::GetU64(b + 144), 0x1FFFFFFFFULL);
    EXPECT_TRUE(CSCNReceiveEventInfo(b) == info);

    // 68 narrow characters lose the last one to the terminator; a character
    // outside the code page does not survive.
    info.SetSendingSystemName(CString(std::wstring(68, L'y').c_str()));
    info.GetEventData(&block);
    EXPECT_EQ(CSCNReceiveEventInfo(block.GetData()).GetSendingSystemName(), CString(std::wstring(67, L'y').c_str()));
    info.SetSendingSystemName(L"\u6f22");
    info.GetEventData(&block);
    EXPECT_NE(CSCNReceiveEventInfo(block.GetData()).GetSendingSystemName(), CString(L"\u6f22"));
}

TEST(ConnectionEventInfos, BytesReceivedHasTwoNames) {
    CSCNReceiveEventInfo info;
    info.SetBytesJobReceived(12);
    EXPECT_EQ(info.GetBytesReceived(), 12);
    info.SetBytesReceived(13);
    EXPECT_EQ(info.GetBytesJobReceived(), 13);
}

TEST(ConnectionEventInfos, InfosFromRepliesAndItems) {
    CDMOD_RetOngTransmission_01 reply;
    reply.m_uid = CString(L"1.2.3");
    reply.m_name = CString(L"job");
    reply.m_startTime = 0xFFFFFFF0u;
    reply.m_completion = 50;
    reply.m_estimatedCompletion = -1;
    reply.m_status = 32u;
    reply.m_patientName = CString(L"Doe^J");
    const CSCNTransmitEventInfo fromReply(reply);
    EXPECT_EQ(fromReply.GetMode(), CSCNTransmitEventInfo::Started);
    EXPECT_EQ(fromReply.GetStartTime(), 0xFFFFFFF0LL);
    EXPECT_EQ(fromReply.GetEstimatedCompletion(), -1);
    EXPECT_EQ(fromReply.GetJobUID(), CGUID(L"1.2.3"));
    EXPECT_EQ(fromReply.GetPatientName(), CString(L"Doe^J"));

    // The server fills the reply from the info: the same ten members come back.
    CDMOD_RetOngTransmission_01 refilled;
    fromReply.FillReply(&refilled);
    EXPECT_TRUE(CSCNTransmitEventInfo(refilled) == fromReply);

    CDSEQ_TransmissionSeq_02 item;
    item.m_uid = CString(L"4.5");
    item.m_estimatedCompletion = -2;
    item.m_studyDescription = CString(L"CT");
    const CSCNTransmitEventInfo fromItem(CSCNTransmitEventInfo::Ended, item);
    EXPECT_EQ(fromItem.GetMode(), CSCNTransmitEventInfo::Ended);
    EXPECT_EQ(fromItem.GetEstimatedCompletion(), -2);
    EXPECT_EQ(fromItem.GetStudyDescription(), CString(L"CT"));

    CSCNReceiveEventInfo receive;
    receive.SetJobUID(CGUID(L"7.8"));
    receive.SetStudyInstanceUID(CGUID(L"9.9"));
    receive.SetStartTime(100);
    receive.SetJobCount(4);
    receive.SetSendingSystemName(L"CT01");
    CDSEQ_OngReceiveSeq_01 receiveItem;
    receive.FillItem(&receiveItem);
    const CSCNReceiveEventInfo back(receiveItem);
    EXPECT_EQ(back.GetMode(), CSCNReceiveEventInfo::Started);
    EXPECT_FALSE(back.GetStudyInstanceUID().IsValid());
    EXPECT_EQ(back.GetJobUID(), CGUID(L"7.8"));
    EXPECT_EQ(back.GetJobCount(), 4);
    EXPECT_EQ(back.GetSendingSystemName(), CString(L"CT01"));
}

TEST(ConnectionRecords, DefaultsOfTheRecords) {
    const CSCNTransmission transmission;
    EXPECT_EQ(transmission.m_jobStatus, 8u);
    EXPECT_EQ(transmission.m_value8, 1u);
    EXPECT_EQ(transmission.m_number3, 2u);
    EXPECT_EQ(transmission.m_number4, 2u);
    EXPECT_EQ(transmission.m_number5, 3u);
    EXPECT_EQ(CSCNTransmitParam().m_number1, 2u);
    EXPECT_EQ(CSCNTransmitParam().m_number2, 3u);
    EXPECT_EQ(CSCNReceive().m_number4, 3u);
    EXPECT_EQ(CSCNTransmissionShort().m_status, 8u);
    EXPECT_EQ(CSCNTransmissionShort().m_value5, 2u);
    const CSCNSubmitJob job;
    EXPECT_EQ(job.SendSynchronous, 0);
    EXPECT_EQ(job.Delay, 0u);
    EXPECT_EQ(job.m_overrideOptions, 0);
}

TEST(ConnectionRecords, DestinationCopyFollowsItsSwitches) {
    CSCNDestination source;
    source.m_uid = CGUID(L"1.1");
    source.m_text1 = L"NAME";
    source.m_number11 = 9;
    source.m_number4 = 77;
    source.m_text13 = L"opt";
    source.m_sendTime = 5;
    source.m_flag4 = true;

    struct SCase {
        bool withUid, withOptions;
    };
    for (const SCase c : {SCase{false, false}, SCase{true, false}, SCase{false, true}, SCase{true, true}}) {
        CSCNTransmission target;
        target.m_uid = CGUID(L"2.2");
        target.CopyFrom(source, c.withUid, c.withOptions);
        EXPECT_EQ(target.m_text1, CString(L"NAME"));
        EXPECT_EQ(target.m_number11, 9u);
        EXPECT_EQ(target.m_uid, CGUID(c.withUid ? L"1.1" : L"2.2"));
        EXPECT_EQ(target.m_number4, c.withOptions ? 77u : 2u);
        EXPECT_EQ(target.m_text13, CString(c.withOptions ? L"opt" : L""));
        EXPECT_EQ(target.m_sendTime, c.withOptions ? 5 : 0);
        EXPECT_EQ(target.m_flag4, c.withOptions);
    }
}

// Through the message's block and back.
template <class Message, class Record>
Record ThroughBlock(const Record& record) {
    Message out;
    NSvcBridge::ToMessage(record, &out);
    OSTREL_ID* block = nullptr;
    EXPECT_TRUE(out.Write(&block));
    COstrelBlock owned(block);
    Message in;
    unsigned long length = block->GetLength();
    EXPECT_TRUE(in.Read(block, &length, nullptr));
    Record back;
    NSvcBridge::FromMessage(in, &back);
    return back;
}

TEST(ConnectionRecords, TransmissionTravelsInItsMessage) {
    CSCNTransmission t;
    t.m_uid = CGUID(L"1.2.1");
    t.m_text2 = CString::FromUtf8(FullUtf8(256));
    t.m_number11 = 41;
    t.m_number10 = 31;
    t.m_furtherUid2 = CGUID(L"1.2.34");
    t.m_sendTime = 0x100000005LL; // only the low half travels
    t.m_flag1 = true;
    t.m_destinationUid = CGUID(L"1.2.32");
    t.m_uids = {CGUID(L"1.9"), CGUID(L"1.8")};
    t.m_imageUids = {CGUID(L"1.2.3.4.5")};
    t.m_jobStatus = CNSvc_JobSendSynchronous;
    t.m_jobText5 = L"fifth";
    t.m_longText = CString(std::wstring(5000, L'L').c_str());
    t.m_value8 = 56;
    t.m_value6 = -1;
    const CSCNTransmission back = ThroughBlock<CDMOD_ModTransmission_03>(t);
    EXPECT_EQ(back.m_uid, t.m_uid);
    EXPECT_EQ(back.m_text2, t.m_text2);
    EXPECT_EQ(back.m_number11, 41u);
    EXPECT_EQ(back.m_number10, 31u);
    EXPECT_EQ(back.m_furtherUid2, t.m_furtherUid2);
    EXPECT_EQ(back.m_sendTime, 5);
    EXPECT_TRUE(back.m_flag1);
    EXPECT_EQ(back.m_destinationUid, t.m_destinationUid);
    EXPECT_TRUE(back.m_uids == t.m_uids);
    EXPECT_TRUE(back.m_imageUids == t.m_imageUids);
    EXPECT_EQ(back.m_jobStatus, 256u);
    EXPECT_EQ(back.m_jobText5, CString(L"fifth"));
    EXPECT_EQ(back.m_longText, t.m_longText);
    EXPECT_EQ(back.m_value8, 56u);
    EXPECT_EQ(back.m_value6, 0xFFFFFFFFLL);

    // A destination puts its number 11 in field 32, a transmission in field 57.
    CSCNDestination d;
    d.m_number11 = 77;
    d.m_furtherUid1 = CGUID(L"3.3");
    CDMOD_ModDestination_03 message;
    NSvcBridge::ToMessage(d, &message);
    OSTREL_ID* block = nullptr;
    ASSERT_TRUE(message.Write(&block));
    COstrelBlock owned(block);
    EXPECT_EQ(NFieldKit::GetU32(reinterpret_cast<const unsigned char*>(block) + 1720), 77u);
    EXPECT_EQ(ThroughBlock<CDMOD_ModDestination_03>(d).m_furtherUid1, CGUID(L"3.3"));
}

TEST(ConnectionRecords, FlagsReadAnyNonZeroAsSetAndGoOutAsOne) {
    CDMOD_ModOrigin_03 message;
    message.m_flag1 = 7u;
    message.m_aeTitle = CString(L"ORTHANC");
    message.m_port = 4242u;
    CSCNOrigin origin;
    NSvcBridge::FromMessage(message, &origin);
    EXPECT_TRUE(origin.m_flag1);
    EXPECT_EQ(origin.m_aeTitle, CString(L"ORTHANC"));
    CDMOD_ModOrigin_03 out;
    NSvcBridge::ToMessage(origin, &out);
    EXPECT_EQ(out.m_flag1.GetValue(), 1u);
    EXPECT_EQ(ThroughBlock<CDMOD_ModOrigin_03>(origin).m_port, 4242u);

    CSCNReceive receive;
    receive.m_number5 = 0x700000001LL;
    receive.m_text12 = L"sixteen";
    const CSCNReceive r = ThroughBlock<CDMOD_ModReceive_01>(receive);
    EXPECT_EQ(r.m_number5, 1);
    EXPECT_EQ(r.m_text12, CString(L"sixteen"));
    EXPECT_EQ(r.m_number4, 3u);

    CSCNTransmitParam param;
    param.m_text9 = L"nine";
    param.m_number4 = 14;
    const CSCNTransmitParam p = ThroughBlock<CDMOD_RetTransmParam_01>(param);
    EXPECT_EQ(p.m_text9, CString(L"nine"));
    EXPECT_EQ(p.m_number4, 14u);
    EXPECT_EQ(p.m_number1, 2u);
}

} // namespace
