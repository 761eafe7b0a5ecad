// The connection service's messages as blocks: the class constants of the
// whole catalogue against the layout tables, worked blocks byte for byte,
// and for every class a full-width round trip, the refusal of another
// version (logged under the class's own id) and of a short block or another
// code (silent).
#include "fieldkit/littleendian.h"
#include "fieldkit/tests/blocktesting.h"
#include "svcbridge/generated/cnmessages.h"
#include "svcbridge/tests/messagetesting.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using NTest::Append;
using NTest::CBytes;
using NTest::SExpect;
using NTest::SWorked;
using NTest::Text;
using NTest::U32;
using NTest::Write;

// The element type is deduced from the list, so one helper serves lists of different widths. Each
// text becomes a new T whose ownership passes to the list, in the order given; that order is the
// order of the elements in the written block.
template <class T>
void AddTexts(CD_OSTREL_VM<T>* list, std::initializer_list<const char*> texts) {
    for (const char* text : texts) list->Add(std::make_unique<T>(CString::FromUtf8(text)));
}

std::string Zeros(std::size_t count) { return std::string(count, '\0'); }

// UTF-8 of exactly width bytes, of one-, two- and three-byte characters.
std::string FullText(std::size_t width, int seed) {
    // The pieces are three, two, one, two and three bytes long, so a width counted in characters
    // instead of bytes shows up as a wrong length.
    static const char* const pieces[] = {"\xE6\xBC\xA2", "\xC3\xA9", "k", "\xD0\x96", "\xE3\x81\x82"};
    std::string text;
    // The seed picks the starting piece, so neighbouring slots get different texts and swapped
    // slots don't compare equal by accident.
    for (int i = seed; text.size() < width; ++i) {
        const std::string piece = pieces[i % 5];
        // A piece that would overrun the width is replaced by one ASCII letter, so a character is
        // never cut in half and the loop ends at exactly width bytes. With width 4 and seed 0, the
        // three-byte piece goes in first, the two-byte one would make 5, and so 'b' fills the last
        // byte.
        text += text.size() + piece.size() <= width ? piece : std::string(1, char('a' + i % 26));
    }
    return text;
}

// ---- the catalogue's constants, as the layout tables give them -------

struct SConstants {
    // Must match the catalogue entry's className exactly, since the test finds the entry by this
    // name and not by position.
    const char* className;
    const char* code;
    std::uint32_t version;
    // End of the last fixed field, counted from the start of the block and including the 12-byte
    // head. This is the H of the comments below, the least length a reader accepts.
    unsigned long fixed;
    // Where lists and long texts begin: the fixed size rounded up to a multiple of 8. 1708 gives
    // 1712 with a gap of four zero bytes, while 1712 stays 1712 and has no gap.
    unsigned long variable;
    // Id for a refused read. The write id is not listed because the test derives it as this value
    // plus one.
    int readLogId;
};

// Several classes share a code and differ only in version, such as the three CMDe rows with
// 0x20000, 0x20001 and 0x20002. The suffix of a class name doesn't give its version:
// CDMOD_RetTranSeq_01 carries 0x20001.
const SConstants kConstants[] = {
    {"CDMOD_GetTransmParam_01", "CGTP", 0x20000, 12, 16, 11049},
    {"CDMOD_RetTransmParam_01", "CRTP", 0x20000, 1328, 1328, 11051},
    {"CDMOD_GetOngTransmList_01", "CTLG", 0x20000, 12, 16, 11053},
    {"CDMOD_RetOngTransmList_01", "CTLR", 0x20000, 20, 24, 11055},
    {"CDMOD_GetOngTransmission_01", "CTRG", 0x20000, 76, 80, 11057},
    {"CDMOD_RetOngTransmission_01", "CTRR", 0x20000, 412, 416, 11059},
    {"CDMOD_GetOngReceiveSeq_01", "CGOS", 0x20000, 12, 16, 11061},
    {"CDMOD_RetOngReceiveSeq_01", "CROS", 0x20000, 20, 24, 11063},
    {"CDMOD_StopTransmReceive_01", "CSTR", 0x20000, 80, 80, 11065},
    {"CDMOD_IdenTransmitter_01", "CIDT", 0x20000, 780, 784, 11031},
    {"CDMOD_VerifyFormat_01", "CVFo", 0x20000, 16, 16, 11033},
    {"CDMOD_ReqTransmDetails_01", "CQTD", 0x20000, 344, 344, 11035},
    {"CDMOD_RetTransmDetails_01", "CRTD", 0x20000, 532, 536, 11037},
    {"CDMOD_RequestCRC_01", "CQCR", 0x20000, 268, 272, 11039},
    {"CDMOD_ReturnCRC_01", "CRCR", 0x20000, 16, 16, 11041},
    {"CDMOD_GiveClearance_01", "CGiC", 0x20000, 268, 272, 11043},
    {"CDMOD_DeleteFile_01", "CDFI", 0x20000, 268, 272, 11045},
    {"CDMOD_ProgressUpdate_01", "CPrU", 0x20000, 20, 24, 11047},
    {"CDMOD_ModDestination_01", "CMDe", 0x20000, 1708, 1712, 11067},
    {"CDMOD_ModDestination_02", "CMDe", 0x20001, 1712, 1712, 11069},
    {"CDMOD_ModDestination_03", "CMDe", 0x20002, 1852, 1856, 11071},
    {"CDMOD_GetDestList_01", "CGDL", 0x20000, 12, 16, 11073},
    {"CDMOD_RetDestList_01", "CRDL", 0x20000, 28, 32, 11075},
    {"CDMOD_GetDestination_01", "CGDe", 0x20000, 76, 80, 11077},
    {"CDMOD_GetDestList_02", "CGDL", 0x20001, 12, 16, 11079},
    {"CDMOD_RetDestList_02", "CRDL", 0x20001, 52, 56, 11081},
    {"CDMOD_ModOrigin_01", "CMOr", 0x20000, 684, 688, 11083},
    {"CDMOD_ModOrigin_02", "CMOr", 0x20001, 700, 704, 11085},
    {"CDMOD_ModOrigin_03", "CMOr", 0x20002, 704, 704, 11087},
    {"CDMOD_GetOrigList_01", "CGOL", 0x20000, 12, 16, 11089},
    {"CDMOD_RetOrigList_01", "CROL", 0x20000, 28, 32, 11091},
    {"CDMOD_GetOrigList_02", "CGOL", 0x20001, 12, 16, 11093},
    {"CDMOD_RetOrigList_02", "CROL", 0x20001, 52, 56, 11095},
    {"CDMOD_GetOrigin_01", "CGOr", 0x20000, 76, 80, 11097},
    {"CDMOD_ModTransmission_01", "CMTr", 0x20000, 2420, 2424, 11099},
    {"CDMOD_ModTransmission_02", "CMTr", 0x20001, 2424, 2424, 11101},
    {"CDMOD_ModTransmission_03", "CMTr", 0x20002, 2652, 2656, 11103},
    {"CDMOD_GetTranList_01", "CGTL", 0x20000, 16, 16, 11105},
    {"CDMOD_RetTranList_01", "CRTL", 0x20000, 32, 32, 11107},
    {"CDMOD_GetTransmission_01", "CGTr", 0x20000, 80, 80, 11109},
    {"CDMOD_GetTranSeq_01", "CGTS", 0x20000, 16, 16, 11111},
    {"CDMOD_RetTranSeq_01", "CRTS", 0x20001, 24, 24, 11113},
    {"CDMOD_ModReceive_01", "CMRe", 0x20000, 976, 976, 11115},
    {"CDMOD_GetRecvList_01", "CGRL", 0x20000, 12, 16, 11117},
    {"CDMOD_RetRecvList_01", "CRRL", 0x20000, 28, 32, 11119},
    {"CDMOD_GetReceive_01", "CGRe", 0x20000, 76, 80, 11121},
    {"CDMOD_GetRcvSeq_01", "CGRS", 0x20000, 12, 16, 11123},
    {"CDMOD_RetRcvSeq_01", "CRRS", 0x20000, 20, 24, 11125},
    {"CDMOD_GetTranStatus_01", "CGST", 0x20000, 16, 16, 11129},
    {"CDMOD_RetTranStatus_01", "CRST", 0x20000, 20, 24, 11131},
    {"CDMOD_UpdateForwardiaMgr_01", "UATM", 0x20000, 12, 16, 11127},
    {"CDMOD_ImportData_01", "IMPD", 0x4000, 476, 480, 11127},
};

TEST(ConnectionMessages, CatalogueHasEveryClassWithItsConstants) {
    const auto& catalogue = NSvcBridge::kConnectionMessages;
    // Equal sizes and a successful lookup of every distinct name below together prove that the
    // catalogue has no class beyond this table. A new message class therefore needs a row here as
    // well.
    ASSERT_EQ(std::size(catalogue), std::size(kConstants));
    for (const SConstants& c : kConstants) {
        SCOPED_TRACE(c.className);
        const auto entry = std::find_if(std::begin(catalogue), std::end(catalogue),
                                        [&](const auto& e) { return std::string(e.className) == c.className; });
        // Has to be fatal, because the lines below dereference the entry.
        ASSERT_NE(entry, std::end(catalogue));
        // The code is taken as exactly four bytes, so the comparison doesn't depend on a
        // terminator after it.
        EXPECT_EQ(std::string(entry->code, 4), c.code);
        EXPECT_EQ(entry->version, c.version);
        EXPECT_EQ(entry->fixedSize, c.fixed);
        EXPECT_EQ(entry->variableStart, c.variable);
        EXPECT_EQ(entry->readLogId, c.readLogId);
        // "IMPD" shares its pair with "UATM"; every other class has its own.
        EXPECT_EQ(entry->writeLogId, c.readLogId + 1);
        // The catalogue states the constants as data and the message object reports them through
        // its getters. Both are held against the same row, so the two can't drift apart.
        const auto message = entry->make();
        EXPECT_EQ(std::string(message->GetIDTag(), 4), c.code);
        EXPECT_EQ(message->GetVersion(), c.version);
        EXPECT_EQ(message->GetFixedAreaSize(), c.fixed);
        EXPECT_EQ(message->GetVariableAreaOffset(), c.variable);
        // The server picks the class by code and version together.
        OSTREL_ID head{};
        // Copies the four letters without the literal's terminator.
        std::memcpy(head.code, c.code, 4);
        head.SetVersion(c.version);
        // For a code with several classes, such as CMOr, a choice by code alone would return the
        // same class for all three rows, and the version would then be wrong for two of them.
        EXPECT_EQ(NSvcBridge::NewMessage(catalogue, head)->GetVersion(), c.version);
    }
    // These are the elements of record lists, not messages: they have no code, version or variable
    // area of their own, so only the fixed size is compared.
    const struct {
        const char* name;
        unsigned long fixed;
    } records[] = {{"CDSEQ_OngReceiveSeq_01", 156},
                   {"CDSEQ_OngReceiveSeq_02", 160},
                   {"CDSEQ_TransmissionSeq_01", 284},
                   {"CDSEQ_TransmissionSeq_02", 428},
                   {"CDSEQ_ReceiveSeq_01", 272}};
    ASSERT_EQ(std::size(NSvcBridge::kConnectionMessagesRecords), std::size(records));
    for (const auto& r : records) {
        const auto entry = std::find_if(std::begin(NSvcBridge::kConnectionMessagesRecords),
                                        std::end(NSvcBridge::kConnectionMessagesRecords),
                                        [&](const auto& e) { return std::string(e.className) == r.name; });
        ASSERT_NE(entry, std::end(NSvcBridge::kConnectionMessagesRecords)) << r.name;
        EXPECT_EQ(entry->fixedSize, r.fixed) << r.name;
        EXPECT_EQ(entry->make()->GetFixedSize(), r.fixed) << r.name;
    }
}

// ---- worked blocks ---------------------------------------------------

const std::string kUid = "1.2.840.113619.2.55.3";

// Fills one record with values that OngoingReceive(i) spells out as bytes; the two must be changed
// together. The index goes into the UID, the start time, the completion and the current job, so
// records written in the wrong order are noticed.
void FillOngoingReceive(CDSEQ_OngReceiveSeq_01* record, int i) {
    record->m_uid = CString::FromUtf8(kUid + "." + std::to_string(i));
    record->m_startTime = 0x61000000u + i;
    record->m_completion = 50 + i;
    record->m_estimatedCompletion = -1;
    record->m_status = 2u;
    record->m_jobCount = 3u;
    record->m_currentJob = static_cast<unsigned>(i);
    record->m_receiveFormat = 1u;
    record->m_sendingSystem = CString(L"MODALITY");
}

// The expected bytes of record i in layout order: 64 for the UID, seven numbers of 4, and 64 for
// the system name, 156 in all. The estimated completion of -1 appears as 0xFFFFFFFF.
std::string OngoingReceive(int i) {
    return CBytes()
        .Text(kUid + "." + std::to_string(i), 64)
        .U32(0x61000000u + i)
        .U32(50 + i)
        .U32(0xFFFFFFFFu)
        .U32(2)
        .U32(3)
        .U32(i)
        .U32(1)
        .Text("MODALITY", 64)
        .Str();
}

std::string Receives(int count) {
    CDMOD_RetOngReceiveSeq_01 m;
    // Append adds an empty record to the message's list and returns it for filling. The pointer is
    // used up before the next Append, so it needn't stay valid while the list grows.
    for (int i = 0; i < count; ++i) FillOngoingReceive(Append(&m.m_receives), i);
    return Write(m);
}

TEST(ConnectionMessages, WorkedBlocks) {
    // Each case holds a name, a function that builds and writes a message, the size of the whole
    // block, and runs of expected bytes with their offsets from the block's start. The head is 12
    // bytes: code, total size, version. Positions stored inside a block count from the start of
    // the variable area instead, so the first list or long text has position 0. Records follow
    // each other unpadded and only the end of the list is filled up to a multiple of 8: two
    // records of 156 take 312 bytes, three take 468 and then 4 zeros.
    const SWorked cases[] = {
        {"CGTP: head and gap",
         [] { return Write(CDMOD_GetTransmParam_01()); },
         16,
         {{0, CBytes().Head("CGTP", 16, 0x20000).Zero(4).Str()}}},
        {"UATM: head and gap",
         [] { return Write(CDMOD_UpdateForwardiaMgr_01()); },
         16,
         {{0, CBytes().Head("UATM", 16, 0x20000).Zero(4).Str()}}},
        {"CGDL of the newer layout",
         [] { return Write(CDMOD_GetDestList_02()); },
         16,
         {{0, CBytes().Head("CGDL", 16, 0x20001).Zero(4).Str()}}},
        {"CTLR without running transmissions",
         [] { return Write(CDMOD_RetOngTransmList_01()); },
         24,
         {{0, CBytes().Head("CTLR", 24, 0x20000).U32(0).U32(0).Zero(4).Str()}}},
        {"CROS with one running receive: 156 bytes take 160",
         [] { return Receives(1); },
         184,
         {{0, CBytes().Head("CROS", 184, 0x20000).U32(0).U32(1).Zero(4).Str()},
          {24, OngoingReceive(0)},
          {180, Zeros(4)}}},
        {"CROS with two running receives",
         [] { return Receives(2); },
         336,
         {{12, U32(0) + U32(2)}, {24, OngoingReceive(0)}, {180, OngoingReceive(1)}}},
        {"CROS with three running receives in 472 bytes",
         [] { return Receives(3); },
         24 + 472,
         {{12, U32(0) + U32(3)}, {24 + 312, OngoingReceive(2)}, {24 + 468, Zeros(4)}}},
        {"CMDe of the newest layout: flags as 0 or 1, the reserved number 0, the gap",
         [] {
             // The last text starts at 1788 and ends at 1852, which is the fixed size, so four
             // zero bytes follow up to 1856. The number at 1552 stays 0 because it is reserved and
             // nothing here sets it.
             CDMOD_ModDestination_03 m;
             m.m_uid = CString::FromUtf8(kUid);
             m.m_text1 = CString(L"PACS");
             m.m_number1 = 104u;
             m.m_flag2 = 1u;
             m.m_number6 = 0x6578AB00u;
             m.m_number11 = 1u;
             m.m_text15 = CString(L"last");
             m.m_furtherUid2 = CString(L"1.2.3.4");
             return Write(m);
         },
         1856,
         {{0, CBytes().Head("CMDe", 1856, 0x20002).Text(kUid, 64).Text("PACS", 64).Str()},
          {1516, U32(104)},
          {1552, U32(0) + U32(0x6578AB00u) + U32(1)},
          {1648, U32(0) + Text("last", 64)},
          {1720, U32(1)},
          {1788, Text("1.2.3.4", 64) + Zeros(4)}}},
        {"CMDe of the middle layout: no gap",
         [] {
             // The last number starts at 1708 and ends at 1712, already a multiple of 8, so the
             // block ends right there.
             CDMOD_ModDestination_02 m;
             m.m_number8 = 8u;
             m.m_number11 = 11u;
             return Write(m);
         },
         1712,
         {{0, CBytes().Head("CMDe", 1712, 0x20001).Str()}, {1568, U32(8)}, {1708, U32(11)}}},
        {"CMDe of the first layout: H 1708 and a gap",
         [] {
             // Offset 1568 holds a text here but a number in the middle layout, and the last
             // number sits at 1704 instead of 1708. The same code therefore can't be read without
             // looking at the version.
             CDMOD_ModDestination_01 m;
             m.m_text14 = CString(L"t14");
             m.m_number11 = 11u;
             return Write(m);
         },
         1712,
         {{0, CBytes().Head("CMDe", 1712, 0x20000).Str()}, {1568, Text("t14", 64)}, {1704, U32(11) + Zeros(4)}}},
        {"CMOr of the newest layout with an empty long text",
         [] {
             // An empty long text is not absent: its slot says position 0 and length 1, for the
             // terminator, and that single zero byte is padded to 8. Hence 704 + 8 = 712 bytes.
             CDMOD_ModOrigin_03 m;
             m.m_aeTitle = CString(L"ORTHANC");
             m.m_port = 4242u;
             m.m_flag1 = 1u;
             return Write(m);
         },
         712,
         {{0, CBytes().Head("CMOr", 712, 0x20002).Str()},
          {604, Text("ORTHANC", 64) + U32(4242) + U32(0) + U32(1)},
          {700, U32(1) + Zeros(8)}}},
        {"CMOr of the middle layout: gap 700 to 703",
         [] {
             // The length in the slot counts the terminator, so "abc" gives 4. The number at 696
             // ends at 700, four gap bytes lead to 704, and the text takes 8 bytes there.
             CDMOD_ModOrigin_02 m;
             m.m_number1 = 7u;
             m.m_longText = CString(L"abc");
             return Write(m);
         },
         712,
         {{0, CBytes().Head("CMOr", 712, 0x20001).Str()},
          {672, U32(0) + U32(4)},
          {696, U32(7) + Zeros(4) + Text("abc", 8)}}},
        {"CMOr of the first layout: gap 684 to 687",
         [] {
             // The slot at 672 reads (0, 1) for the empty text and the number 7 follows at 680.
             // The twelve zeros after it are the gap of 4 and the padded terminator of 8.
             CDMOD_ModOrigin_01 m;
             m.m_number1 = 7u;
             return Write(m);
         },
         696,
         {{0, CBytes().Head("CMOr", 696, 0x20000).Str()}, {672, U32(0) + U32(1) + U32(7) + Zeros(4 + 8)}}},
        {"CMTr as constructed",
         [] { return Write(CDMOD_ModTransmission_03()); },
         2664,
         {{0, CBytes().Head("CMTr", 2664, 0x20002).Zero(2636 - 12).U32(0).U32(1).Zero(2664 - 2644).Str()}}},
        {"CMTr of a send job: the destination's UID behind its slots, images as a list",
         [] {
             // The variable area holds the list first and the long text after it. Two UIDs of 64
             // bytes put the text at position 128, and "note" with its terminator has length 5 but
             // occupies 8 bytes: 2656 + 128 + 8 = 2792. A list slot holds position and element
             // count, a long text's slot position and byte length.
             CDMOD_ModTransmission_03 m;
             m.m_number10 = 10u;
             m.m_destinationUid = CString(L"1.9");
             m.m_furtherUid1 = CString(L"1.9.1");
             m.m_submissionTime = 0x6578AB00u;
             m.m_jobStatus = 256u;
             m.m_studyUid = CString::FromUtf8(kUid);
             AddTexts(&m.m_imageUids, {"1.1", "1.2"});
             m.m_jobText5 = CString(L"fifth");
             m.m_longText = CString(L"note");
             m.m_value8 = 1u;
             m.m_number11 = 1u;
             return Write(m);
         },
         2656 + 128 + 8,
         {{1716, U32(10) + Text("1.9", 64) + Text("1.9.1", 64)},
          {1912, U32(0) + U32(0) + U32(0x6578AB00u)},
          {2204, U32(256) + U32(0) + Text(kUid, 64)},
          {2292, U32(0) + U32(2)},
          {2556, Text("fifth", 16)},
          {2636, U32(128) + U32(5) + U32(1) + U32(1) + Zeros(4)},
          {2656, Text("1.1", 64) + Text("1.2", 64) + Text("note", 8)}}},
        {"CMRe with an empty long text",
         [] {
             // The fixed size of 976 is already a multiple of 8, so the eight zeros after the last
             // number are the empty long text alone, with no gap before them.
             CDMOD_ModReceive_01 m;
             m.m_number5 = 0xFFFFFFFFu;
             m.m_number7 = 21u;
             return Write(m);
         },
         984,
         {{0, CBytes().Head("CMRe", 984, 0x20000).Str()},
          {684, U32(0xFFFFFFFFu)},
          {964, U32(0) + U32(1) + U32(21) + Zeros(8)}}},
        {"CRDL of the newer layout with three destinations",
         [] {
             // Five lists of three lie one after the other. Elements are 64 bytes wide except in
             // the third list, where they take 256: the positions are 0, 192, 384, 384 + 768 =
             // 1152 and 1344, and the end is 1536, or 1592 with the 56 bytes in front. An empty
             // list, as in the next two cases, has the slot (0, 0) and takes no room, unlike an
             // empty long text.
             CDMOD_RetDestList_02 m;
             AddTexts(&m.m_uids, {"1.1", "1.2", "1.3"});
             AddTexts(&m.m_names, {"A", "B", "C"});
             AddTexts(&m.m_texts2, {"a2", "b2", "c2"});
             AddTexts(&m.m_texts3, {"a3", "b3", "c3"});
             AddTexts(&m.m_texts4, {"a4", "b4", "c4"});
             return Write(m);
         },
         1592,
         {{0, CBytes().Head("CRDL", 1592, 0x20001).Str()},
          {12, U32(0) + U32(3) + U32(192) + U32(3) + U32(384) + U32(3) + U32(1152) + U32(3) + U32(1344) + U32(3)},
          {56, Text("1.1", 64)},
          {56 + 192 + 128, Text("C", 64)},
          {56 + 384 + 256, Text("b2", 256)},
          {56 + 1344 + 128, Text("c4", 64)}}},
        {"CRDL of the newer layout without destinations",
         [] { return Write(CDMOD_RetDestList_02()); },
         56,
         {{0, CBytes().Head("CRDL", 56, 0x20001).Zero(44).Str()}}},
        {"CRDL of the first layout without destinations",
         [] { return Write(CDMOD_RetDestList_01()); },
         32,
         {{0, CBytes().Head("CRDL", 32, 0x20000).Zero(20).Str()}}},
        {"CRTS with one transmission behind the reserved number",
         [] {
             // The reserved number at 12 pushes the list slot to 16, so the fixed part ends at 24
             // without a gap. The record of 428 bytes is padded to 432. An estimate of -2 is
             // written as 0xFFFFFFFE.
             CDMOD_RetTranSeq_01 m;
             auto* record = Append(&m.m_transmissions);
             record->m_uid = CString(L"1.5");
             record->m_estimatedCompletion = -2;
             record->m_status = 32u;
             record->m_studyDescription = CString(L"CT HEAD");
             record->m_flag = 1u;
             return Write(m);
         },
         24 + 432,
         {{0, CBytes().Head("CRTS", 456, 0x20001).U32(0).U32(0).U32(1).Str()},
          {24, Text("1.5", 64)},
          {24 + 148, U32(0xFFFFFFFEu) + U32(32)},
          {24 + 352, Text("CT HEAD", 64)},
          {24 + 424, U32(1) + Zeros(4)}}},
        {"CSTR: the activity and the job",
         [] {
             // The number and the 64-byte UID follow the head directly: 12 + 4 + 64 = 80, with
             // neither gap nor variable area.
             CDMOD_StopTransmReceive_01 m;
             m.m_activityType = 1u;
             m.m_uid = CString::FromUtf8(kUid);
             return Write(m);
         },
         80,
         {{0, CBytes().Head("CSTR", 80, 0x20000).U32(1).Text(kUid, 64).Str()}}},
        {"IMPD without a data set: the blob slot (0, 0)",
         [] {
             // With no data set attached, the blob's position and length at 404 are both 0 and the
             // block ends at the variable start. The UID behind the slot runs from 412 to 476, and
             // the gap of four bytes completes 480.
             CDMOD_ImportData_01 m;
             m.m_aeTitle = CString(L"LUMIVUE");
             m.m_port = 104u;
             m.m_priority = 2u;
             m.m_uid = CString(L"1.7");
             return Write(m);
         },
         480,
         {{0, CBytes().Head("IMPD", 480, 0x4000).Text("LUMIVUE", 64).Str()},
          {332, U32(104)},
          {400, U32(2) + U32(0) + U32(0) + Text("1.7", 64) + Zeros(4)}}},
    };
    for (const SWorked& c : cases) NTest::ExpectWorked(c);
}

// ---- every class ------------------------------------------------------

// A block of the class in which every slot is full: texts of exactly their
// width in UTF-8, numbers with all four bytes distinct and some high bits
// set, long texts of their own in the variable area, empty lists.
std::string FullBlock(const NSvcBridge::SMessageEntry& entry) {
    // Starts as zeros up to the variable area, so gaps, reserved numbers and slots that the switch
    // skips already have the value that a writer must give them.
    std::string block(entry.variableStart, '\0');
    std::memcpy(block.data(), entry.code, 4);
    NFieldKit::PutU32(block.data() + 8, entry.version);
    for (int i = 0; i < entry.slotCount; ++i) {
        const unsigned long at = entry.slots[i];
        switch (entry.kinds[i]) {
        case 't': {
            // Fills the whole width and leaves no terminator, so a reader that relied on one would
            // run into the next field.
            const std::string text = FullText(entry.widths[i], i);
            std::memcpy(block.data() + at, text.data(), text.size());
            break;
        }
        case 's': {
            const std::string text = FullText(13 + i, i);
            // The position must be stored before the text is appended, because the block's current
            // end is where the text will start.
            NFieldKit::PutU32(block.data() + at, static_cast<std::uint32_t>(block.size() - entry.variableStart));
            NFieldKit::PutU32(block.data() + at + 4, static_cast<std::uint32_t>(text.size() + 1));
            block += text;
            // Adds one to eight zeros, never none, so there is always a terminator and the next
            // text starts at a multiple of 8. A text of 13 bytes gets 3 zeros, one of 16 gets 8.
            block.resize(block.size() + 8 - text.size() % 8, '\0');
            break;
        }
        case 'n':
            // Slot 0 gets the bytes 81 91 A1 B1 in hexadecimal. Four different bytes reveal a
            // wrong byte order, and those above 0x7F reveal a sign extension. The slot index
            // shifts the values so that neighbouring numbers differ.
            for (unsigned long b = 0; b < 4; ++b) block[at + b] = static_cast<char>(0x81 + 16 * b + i);
            break;
        // Other kinds, lists among them, stay at position 0 and count 0.
        default: break;
        }
    }
    // The total size goes in last, since each long text has made the block longer.
    NFieldKit::PutU32(block.data() + 4, static_cast<std::uint32_t>(block.size()));
    return block;
}

using Catalogue = NTest::CCatalogueTest;

// Runs once for each catalogue entry. The alias Catalogue gives the suite its name, so the
// instantiation at the end must use the same one.
TEST_P(Catalogue, FullSlotsRoundTripAndRefusals) {
    const NSvcBridge::SMessageEntry& entry = GetParam();
    // What it reads it writes again byte for byte.
    const std::string block = FullBlock(entry);
    auto message = entry.make();
    // Offers more bytes than the block has. Read must take the end from the size in the head and
    // hand that back through length, here 100 less than it was given.
    unsigned long length = block.size() + 100;
    ASSERT_EQ(message->Read(block.data(), &length, nullptr), 1);
    EXPECT_EQ(length, block.size());
    // Compares the whole block, so a slot missing from the class, or read into one field and
    // written from another, shows as a difference.
    EXPECT_EQ(NTest::Difference(Write(*message), block), "");
    EXPECT_EQ(message->GetSize(), block.size());

    // Another version: refused under the class's read id.
    NTest::ExpectOtherVersionRefused(entry, block, entry.version ^ 0x3, m_log);
    // A fatal assertion inside the helper leaves only the helper. Without this line the test would
    // go on with checks that build on its result.
    if (HasFatalFailure()) return;

    // Another code, or one byte short of H: refused without a word.
    std::string renamed = block;
    // The alternative letter guarantees a change even for a code that ends in 'x'.
    renamed[3] = renamed[3] == 'x' ? 'y' : 'x';
    length = renamed.size();
    EXPECT_EQ(entry.make()->Read(renamed.data(), &length, nullptr), 0);
    // The block itself is intact and only the length given is too small, so the refusal can come
    // from nothing but the length. Read also sets length to 0.
    length = entry.fixedSize - 1;
    EXPECT_EQ(entry.make()->Read(block.data(), &length, nullptr), 0);
    EXPECT_EQ(length, 0u);
    // Still the one entry from the refused version: the two refusals above have added nothing, and
    // reading never logs under the write id.
    EXPECT_EQ(m_log.Logged(entry.readLogId).size(), 1u);
    EXPECT_TRUE(m_log.Logged(entry.writeLogId).empty());
}

// A block of the message with another version in its head.
std::string Versioned(const CDModule& message, std::uint32_t version) {
    // Only the version in the head changes, and the block keeps the size of its own layout. A
    // relabelled block is therefore long enough to get as far as the version check, which a real
    // block of a shorter layout might not be.
    std::string block = Write(message);
    NFieldKit::PutU32(block.data() + 8, version);
    return block;
}

// The versions that peers of older releases send; a block of an older
// layout that is shorter than H is refused before its version is looked at.
TEST(ConnectionMessages, OlderVersionsOfACodeAreLoggedUnderTheReadersId) {
    NTest::CTempDir dir;
    // The directory is declared before the capture and so is destroyed after it, which keeps the
    // log's place in existence for as long as the capture lives.
    const NTest::CLogCapture log(dir / "log.txt");
    const struct {
        std::function<std::string()> block;
        std::function<std::unique_ptr<CDMessage>()> reader;
        // Each case needs an id of its own, because all of them share one log and the loop expects
        // exactly one line under the id.
        int id;
    } cases[] = {
        {[] { return Versioned(CDMOD_ModTransmission_03(), 0x20001); },
         [] { return std::make_unique<CDMOD_ModTransmission_03>(); }, 11103},
        {[] { return Versioned(CDMOD_ModDestination_03(), 0x20000); },
         [] { return std::make_unique<CDMOD_ModDestination_03>(); }, 11071},
        {[] { return Write(CDMOD_ModOrigin_02()); }, [] { return std::make_unique<CDMOD_ModOrigin_03>(); }, 11087},
        {[] { return Versioned(CDMOD_RetTranSeq_01(), 0x20000); },
         [] { return std::make_unique<CDMOD_RetTranSeq_01>(); }, 11113},
        {[] { return Versioned(CDMOD_ImportData_01(), 0x20000); },
         [] { return std::make_unique<CDMOD_ImportData_01>(); }, 11127},
        {[] { return Write(CDMOD_GetDestList_01()); }, [] { return std::make_unique<CDMOD_GetDestList_02>(); }, 11079},
    };
    for (const auto& c : cases) {
        const std::string block = c.block();
        unsigned long length = block.size();
        EXPECT_EQ(c.reader()->Read(block.data(), &length, nullptr), 0);
        ASSERT_EQ(log.Logged(c.id).size(), 1u) << c.id;
        // The block's code, and its version in hexadecimal.
        const std::string line = log.Logged(c.id)[0];
        char version[16];
        // Takes the expected version from the block and not from the reader: the log has to name
        // what arrived. It is printed without a prefix, for example 20001.
        std::snprintf(version, sizeof version, "%x", NFieldKit::GetU32(block.data() + 8));
        EXPECT_NE(line.find("Unknown version of module: " + block.substr(0, 4) + " "), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - std::strlen(version)), version) << line;
    }
    const std::string older = Write(CDMOD_ModDestination_01());
    unsigned long shortLength = older.size();
    // The block has 1712 bytes and this reader needs 1852, so it is refused for its length. The
    // one line under 11071 is the one that the loop's second case left there.
    EXPECT_EQ(CDMOD_ModDestination_03().Read(older.data(), &shortLength, nullptr), 0);
    EXPECT_EQ(log.Logged(11071).size(), 1u);

    // A block of another code is refused without a word, though long enough.
    const std::string request = Write(CDMOD_GetDestination_01());
    unsigned long length = request.size();
    EXPECT_EQ(CDMOD_GetDestList_01().Read(request.data(), &length, nullptr), 0);
    EXPECT_TRUE(log.Logged(11073).empty());
}

// Names each run after its class, so a failure shows the message instead of an index. GoogleTest
// accepts only unique names of letters, digits and underscores here, which the class names
// satisfy.
std::string EntryName(const ::testing::TestParamInfo<NSvcBridge::SMessageEntry>& info) { return info.param.className; }

INSTANTIATE_TEST_SUITE_P(Connection, Catalogue, ::testing::ValuesIn(NSvcBridge::kConnectionMessages), EntryName);

} // namespace
