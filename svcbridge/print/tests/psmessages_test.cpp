// The print service's messages as blocks: the catalogue's constants, worked
// blocks byte for byte, the refusals of every class (another version logged
// under its own id, another code or a short block silently), a long text
// over its limit, and records whose slots reach past the block.
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/tests/blocktesting.h"
#include "svcbridge/generated/psmessages.h"
#include "svcbridge/print/psconvert.h"
#include "svcbridge/tests/messagetesting.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

using NTest::Append;
using NTest::CBytes;
using NTest::SWorked;
using NTest::Text;
using NTest::U32;
using NTest::Write;

struct SConstants {
    const char* className;
    const char* code;
    std::uint32_t version;
    unsigned long fixed;
    unsigned long length;
    int readLogId;
};

const SConstants kConstants[] = {
    {"CDMOD_PSReqDestS_02", "PQDL", 0x20001, 12, 16, 11286},
    {"CDMOD_PSRetDestS_02", "PRDL", 0x20001, 20, 24, 11288},
    {"CDMOD_PSReqDest_02", "PQPD", 0x20001, 20, 24, 11282},
    {"CDMOD_PSRetDest_02", "PRPD", 0x20001, 20, 24, 11284},
    {"CDMOD_PSDelDest_01", "PDPD", 0x20000, 76, 80, 11290},
    {"CDMOD_PSUpdateDest_02", "PUPD", 0x20001, 20, 24, 11292},
    {"CDMOD_PSReqQueue_03", "PQJL", 0x20002, 76, 80, 11294},
    {"CDMOD_PSRetQueue_04", "PRJL", 0x20004, 20, 24, 11296},
    {"CDMOD_PSAddQueue_04", "PSPJ", 0x20004, 20, 24, 11298},
    {"CDMOD_PSUpdateQueueState_02", "PCJS", 0x20001, 20, 24, 11300},
    {"CDMOD_PSReqLog_03", "PQPL", 0x20002, 12, 16, 11302},
    {"CDMOD_PSRetLog_03", "PRPL", 0x20002, 20, 24, 11304},
    {"CDMOD_PSUpdatePool_01", "PULP", 0x20000, 20, 24, 11306},
    {"CDMOD_PSReqPool_01", "PQLP", 0x20000, 12, 16, 11308},
    {"CDMOD_PSRetPool_01", "PRLP", 0x20000, 20, 24, 11310},
    {"CDMOD_PSDelLog_01", "PDLE", 0x20000, 20, 24, 11312},
    {"CDMOD_PSReqOngoingS_01", "PQOL", 0x20000, 12, 16, 11314},
    {"CDMOD_PSRetOngoingS_01", "PROL", 0x20000, 20, 24, 11316},
    {"CDMOD_PSReqOngoing_01", "PQOP", 0x20000, 76, 80, 11318},
    {"CDMOD_PSRetOngoing_01", "PROP", 0x20000, 28, 32, 11320},
};

const NSvcBridge::SMessageEntry& Entry(const char* className) {
    const auto& catalogue = NSvcBridge::kPrintMessages;
    const auto entry = std::find_if(std::begin(catalogue), std::end(catalogue),
                                    [&](const auto& e) { return std::string(e.className) == className; });
    if (entry == std::end(catalogue)) throw std::runtime_error(className);
    return *entry;
}

// Every class: its constants, its empty block read back and written again
// byte for byte, and its refusals.
TEST(PrintMessages, EveryClassWithItsConstantsAndRefusals) {
    NTest::CTempDir dir;
    const NTest::CLogCapture log(dir / "log.txt");
    ASSERT_EQ(std::size(NSvcBridge::kPrintMessages), std::size(kConstants));
    for (const SConstants& c : kConstants) {
        SCOPED_TRACE(c.className);
        const NSvcBridge::SMessageEntry& entry = Entry(c.className);
        EXPECT_EQ(std::string(entry.code, 4), c.code);
        EXPECT_EQ(entry.version, c.version);
        EXPECT_EQ(entry.fixedSize, c.fixed);
        EXPECT_EQ(entry.variableStart, c.length);
        EXPECT_EQ(entry.readLogId, c.readLogId);
        EXPECT_EQ(entry.writeLogId, c.readLogId + 1);

        const std::string block = Write(*entry.make());
        ASSERT_EQ(block.size(), c.length);
        EXPECT_EQ(block.substr(0, 12), CBytes().Head(c.code, c.length, c.version).Str());
        // More bytes available than the block has: its own length is read.
        auto message = entry.make();
        unsigned long length = block.size() + 40;
        ASSERT_EQ(message->Read(block.data(), &length, nullptr), 1);
        EXPECT_EQ(length, block.size());
        EXPECT_EQ(Write(*message), block);

        NTest::ExpectOtherVersionRefused(entry, block, entry.version ^ 0x7, log);
        std::string renamed = block;
        renamed[1] = 'x';
        length = renamed.size();
        EXPECT_EQ(entry.make()->Read(renamed.data(), &length, nullptr), 0);
        length = c.fixed - 1;
        EXPECT_EQ(entry.make()->Read(block.data(), &length, nullptr), 0);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(log.Logged(entry.readLogId).size(), 1u);
        EXPECT_TRUE(log.Logged(entry.writeLogId).empty());
    }
    const struct {
        const char* name;
        unsigned long fixed;
    } records[] = {{"CDSEQ_PSDest_02", 316},
                   {"CDSEQ_PSQueue_04", 512},
                   {"CDSEQ_PSLog_03", 496},
                   {"CDSEQ_PSQueueChange_01", 72},
                   {"CDSEQ_PSPool_01", 8}};
    ASSERT_EQ(std::size(NSvcBridge::kPrintMessagesRecords), std::size(records));
    for (std::size_t i = 0; i < std::size(records); ++i) {
        EXPECT_EQ(std::string(NSvcBridge::kPrintMessagesRecords[i].className), records[i].name);
        EXPECT_EQ(NSvcBridge::kPrintMessagesRecords[i].make()->GetFixedSize(), records[i].fixed);
    }
}

// ---- worked blocks ---------------------------------------------------

const std::string kUid = "1.2.826.0.1.3680043.2.1125";

void FillDest(CDSEQ_PSDest_02* d, int i) {
    CSPSDest dest;
    dest.m_uid = CString::FromUtf8(kUid + "." + std::to_string(i));
    dest.m_text1 = L"Laser";
    dest.m_number1 = -2;
    dest.m_list2.Add(L"A4");
    dest.m_flag2 = true;
    dest.m_number4 = 0x01020304;
    NSvcBridge::ToWire(dest, d);
}

// A destination record as FillDest makes it, its list slot pointing at listAt.
std::string Dest(int i, std::uint32_t listAt) {
    return CBytes()
        .Text(kUid + "." + std::to_string(i), 64)
        .Text("Laser", 64)
        .Zero(128)
        .U32(0xFFFFFFFEu)
        // the empty lists at the running offset
        .U32(listAt)
        .U32(0)
        .U32(listAt)
        .U32(1)
        .U32(listAt + 64)
        .U32(0)
        .U32(0)
        .U32(0)
        .U32(0)
        .U32(1)
        .U32(0)
        .U32(0x01020304)
        .U32(listAt + 64)
        .U32(0)
        .Str();
}

std::string Dests(int count) {
    CDMOD_PSRetDestS_02 m;
    for (int i = 0; i < count; ++i) FillDest(Append(&m.m_dests), i);
    return Write(m);
}

// The job's short number, its flags and its time in a "PSPJ".
std::string Job(int shortNumber) {
    CSPSQueue job;
    job.m_number2 = shortNumber;
    job.m_flag1 = true;
    job.m_flag4 = true;
    job.m_number5 = 5;
    CDMOD_PSAddQueue_04 m;
    NSvcBridge::ToWire(job, Append(&m.m_jobs));
    return Write(m);
}

TEST(PrintMessages, WorkedBlocks) {
    const SWorked cases[] = {
        {"PULP replacing the pool with \"abc\" and an empty text",
         [] {
             CDMOD_PSUpdatePool_01 m;
             RG<CString> names;
             names.Add(L"abc");
             names.Add(L"");
             NSvcBridge::ToWire(names, &m.m_pools);
             return Write(m);
         },
         56,
         {{0, CBytes()
                  .Head("PULP", 56, 0x20000)
                  .U32(0)
                  .U32(2)
                  .Zero(4)
                  .U32(16)
                  .U32(4)
                  .U32(24)
                  .U32(1)
                  .Text("abc", 8)
                  .Zero(8)
                  .Str()}}},
        {"PRDL without destinations: the slot (0, 0)",
         [] { return Dests(0); },
         24,
         {{0, CBytes().Head("PRDL", 24, 0x20001).Zero(12).Str()}}},
        {"PRDL with one destination: 316 bytes and a 4-byte gap, then its list",
         [] { return Dests(1); },
         24 + 320 + 64,
         {{12, U32(0) + U32(1)}, {24, Dest(0, 320)}, {24 + 316, U32(0) + Text("A4", 64)}}},
        {"PRDL with two destinations: 632 bytes, no gap, then the lists in record order",
         [] { return Dests(2); },
         24 + 632 + 128,
         {{12, U32(0) + U32(2)},
          {24, Dest(0, 632)},
          {24 + 316, Dest(1, 696)},
          {24 + 632, Text("A4", 64) + Text("A4", 64)}}},
        {"PQPD asking for two destinations",
         [] {
             CDMOD_PSReqDest_02 m;
             m.m_uids.Add(std::make_unique<CD_OSTREL_UI>(CString(L"1.2")));
             m.m_uids.Add(std::make_unique<CD_OSTREL_UI>(CString(L"3.4")));
             return Write(m);
         },
         152,
         {{0, CBytes().Head("PQPD", 152, 0x20001).U32(0).U32(2).Zero(4).Text("1.2", 64).Text("3.4", 64).Str()}}},
        {"PROP with 1, 2, 3, 4",
         [] {
             CDMOD_PSRetOngoing_01 m;
             m.m_number1 = 1;
             m.m_number2 = 2;
             m.m_number3 = 3;
             m.m_number4 = 4;
             return Write(m);
         },
         32,
         {{0, CBytes().Head("PROP", 32, 0x20000).U32(1).U32(2).U32(3).U32(4).Zero(4).Str()}}},
        {"PQDL: head and gap", [] { return Write(CDMOD_PSReqDestS_02()); }, 16,
         {{0, CBytes().Head("PQDL", 16, 0x20001).Zero(4).Str()}}},
        {"PQPL: head and gap", [] { return Write(CDMOD_PSReqLog_03()); }, 16,
         {{0, CBytes().Head("PQPL", 16, 0x20002).Zero(4).Str()}}},
        {"PQLP: head and gap", [] { return Write(CDMOD_PSReqPool_01()); }, 16,
         {{0, CBytes().Head("PQLP", 16, 0x20000).Zero(4).Str()}}},
        {"PQOL: head and gap", [] { return Write(CDMOD_PSReqOngoingS_01()); }, 16,
         {{0, CBytes().Head("PQOL", 16, 0x20000).Zero(4).Str()}}},
        {"PDPD: a UID of all 64 bytes and the gap",
         [] {
             CDMOD_PSDelDest_01 m;
             m.m_uid = CString::FromUtf8(std::string(64, '7'));
             return Write(m);
         },
         80,
         {{0, CBytes().Head("PDPD", 80, 0x20000).Text(std::string(64, '7')).Zero(4).Str()}}},
        {"PQJL: the UID and the gap",
         [] {
             CDMOD_PSReqQueue_03 m;
             m.m_uid = CString(L"1.9");
             return Write(m);
         },
         80,
         {{0, CBytes().Head("PQJL", 80, 0x20002).Text("1.9", 64).Zero(4).Str()}}},
        {"PQOP: the UID and the gap",
         [] {
             CDMOD_PSReqOngoing_01 m;
             m.m_uid = CString(L"1.8");
             return Write(m);
         },
         80,
         {{0, CBytes().Head("PQOP", 80, 0x20000).Text("1.8", 64).Zero(4).Str()}}},
        {"PSPJ: a short number of 70000 as 4464, flags as 1, an empty long text, no buffer, the unset error",
         [] { return Job(70000); },
         // the job, its long text, the error's 8 bytes
         24 + 512 + 8 + 8,
         {{24 + 384, U32(512) + U32(0) + U32(512) + U32(1)},
          {24 + 464, CBytes().U16(1).U16(0).U32(0).U32(0).U16(0).U16(1).U16(4464).Zero(2).U32(0).U32(0).U32(5).Str()},
          {24 + 496, U32(520) + U32(0) + U32(520) + U32(8)},
          {24 + 520, U32(0xFFFFFFFFu) + U32(0)}}},
        {"PSPJ: a short number of -1 as 65535", [] { return Job(-1); }, 552, {{24 + 480, CBytes().U16(65535).Str()}}},
    };
    for (const SWorked& c : cases) NTest::ExpectWorked(c);

    // The short numbers come back without sign, a flag of 2 as set.
    std::string block = Job(70000);
    NFieldKit::PutU32(block.data() + 24 + 476, 2);
    CDMOD_PSAddQueue_04 back;
    unsigned long length = block.size();
    ASSERT_EQ(back.Read(block.data(), &length, nullptr), 1);
    CSPSQueue job;
    NSvcBridge::FromWire(*back.m_jobs[0], &job);
    EXPECT_EQ(job.m_number2, 4464);
    EXPECT_TRUE(job.m_flag3);
    EXPECT_TRUE(job.m_flag1);
    EXPECT_FALSE(job.m_flag2);
    EXPECT_FALSE(job.m_data);
    EXPECT_EQ(job.m_error.GetCode(), CSError::kNoCode);
    EXPECT_TRUE(job.m_error.GetTexts().IsEmpty());
}

// ---- refusals and limits -------------------------------------------------

TEST(PrintMessages, ReadersRefuseOtherVersionsCodesAndShortBlocks) {
    NTest::CTempDir dir;
    const NTest::CLogCapture log(dir / "log.txt");
    // "PRJL" of version 0x20003: logged under 11296.
    std::string jobs = Write(CDMOD_PSRetQueue_04());
    NFieldKit::PutU32(jobs.data() + 8, 0x20003);
    unsigned long length = jobs.size();
    EXPECT_EQ(CDMOD_PSRetQueue_04().Read(jobs.data(), &length, nullptr), 0);
    ASSERT_EQ(log.Logged(11296).size(), 1u);
    EXPECT_EQ(log.Logged(11296)[0].rfind("Unknown version of module: PRJL", 0), 0u) << log.Logged(11296)[0];
    // "PSPJ" offered to the same class, and a "PDPD" of 75 bytes: refused without a word.
    const std::string submit = Write(CDMOD_PSAddQueue_04());
    length = submit.size();
    EXPECT_EQ(CDMOD_PSRetQueue_04().Read(submit.data(), &length, nullptr), 0);
    const std::string remove = Write(CDMOD_PSDelDest_01());
    length = 75;
    EXPECT_EQ(CDMOD_PSDelDest_01().Read(remove.data(), &length, nullptr), 0);
    EXPECT_EQ(log.Logged(11296).size(), 1u);
    EXPECT_TRUE(log.Logged(11290).empty());
    EXPECT_TRUE(log.Logged(11298).empty());
}

TEST(PrintMessages, ALongTextOverItsLimitFailsTheWholeMessage) {
    NTest::CTempDir dir;
    const NTest::CLogCapture log(dir / "log.txt");
    CDMOD_PSAddQueue_04 m;
    Append(&m.m_jobs)->m_longText = CString::FromUtf8(std::string(10240, 'x'));
    OSTREL_ID* block = nullptr;
    ASSERT_EQ(m.Write(&block), 1);
    OstrelFreeBlock(block);
    // 10240 characters, 10241 bytes.
    Append(&m.m_jobs)->m_longText = CString::FromUtf8(std::string(10239, 'y') + "\xC3\xA9");
    block = nullptr;
    EXPECT_EQ(m.Write(&block), 0);
    // What was made of the block is the caller's to free.
    OstrelFreeBlock(block);
    ASSERT_EQ(log.Logged(11299).size(), 1u);
    EXPECT_EQ(log.Logged(11299)[0].rfind("Could not write all data of block: PSPJ", 0), 0u) << log.Logged(11299)[0];
    // The pool and the log entries fail the same way.
    CDMOD_PSRetPool_01 pool;
    Append(&pool.m_pools)->m_text = CString::FromUtf8("\xE6\xBC\xA2" + std::string(10238, 'z'));
    block = nullptr;
    EXPECT_EQ(pool.Write(&block), 0);
    OstrelFreeBlock(block);
    EXPECT_EQ(log.Logged(11311).size(), 1u);
}

// A record's list, long-text and byte-block slots must stay inside the
// block, or the whole message is refused: each case moves one slot of a
// good block past its end.
TEST(PrintMessages, RecordSlotsPastTheBlockFailTheRead) {
    CDMOD_PSRetDestS_02 dests;
    FillDest(Append(&dests.m_dests), 0);
    CDMOD_PSUpdatePool_01 pool;
    Append(&pool.m_pools)->m_text = L"abc";
    CDMOD_PSRetLog_03 log;
    Append(&log.m_entries)->m_list1.Add(std::make_unique<CD_OSTREL_CHAR<256>>(CString(L"line")));
    CDMOD_PSAddQueue_04 jobs;
    CSPSQueue job;
    static const char bytes[] = "0123456789";
    auto* buffer = new CSharedBufNew(true, nullptr, sizeof bytes);
    std::memcpy(buffer->GetWritableData(), bytes, sizeof bytes);
    job.m_data = buffer;
    NSvcBridge::ToWire(job, Append(&jobs.m_jobs));

    const struct {
        const char* name;
        std::string block;
        std::function<std::unique_ptr<CDModule>()> reader;
        std::size_t slot;
        std::uint32_t value;
    } cases[] = {
        {"destination list offset", Write(dests), [] { return std::make_unique<CDMOD_PSRetDestS_02>(); }, 24 + 268,
         0x7FFFFFF0u},
        {"destination list count", Write(dests), [] { return std::make_unique<CDMOD_PSRetDestS_02>(); }, 24 + 272,
         1000000},
        {"pool text offset", Write(pool), [] { return std::make_unique<CDMOD_PSUpdatePool_01>(); }, 24, 4096},
        {"pool text length", Write(pool), [] { return std::make_unique<CDMOD_PSUpdatePool_01>(); }, 28, 9000},
        {"log line count", Write(log), [] { return std::make_unique<CDMOD_PSRetLog_03>(); }, 24 + 324, 3},
        {"log long text length", Write(log), [] { return std::make_unique<CDMOD_PSRetLog_03>(); }, 24 + 332,
         0xFFFFFFFFu},
        {"job data offset", Write(jobs), [] { return std::make_unique<CDMOD_PSAddQueue_04>(); }, 24 + 496,
         0xFFFFFFF8u},
        {"job data count", Write(jobs), [] { return std::make_unique<CDMOD_PSAddQueue_04>(); }, 24 + 500, 100000},
        {"job error count", Write(jobs), [] { return std::make_unique<CDMOD_PSAddQueue_04>(); }, 24 + 508, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long length = c.block.size();
        ASSERT_EQ(c.reader()->Read(c.block.data(), &length, nullptr), 1);
        std::string broken = c.block;
        NFieldKit::PutU32(broken.data() + c.slot, c.value);
        length = broken.size();
        EXPECT_EQ(c.reader()->Read(broken.data(), &length, nullptr), 0);
    }
}

} // namespace
