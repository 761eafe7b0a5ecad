// The message base: recognising a block by code and version, refusing
// blocks that are short, inconsistent or reach past their end (the fields
// keep their values), optional fields, and failed writes.
#include "fieldkit/charfield.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/stringfield.h"
#include "fieldkit/tests/blocktesting.h"
#include "fieldkit/vmfield.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <functional>

using NTest::CTestMessage;

namespace {

// The result of Write is ignored here, so a test of failed writes calls message.Write itself. The
// returned string is a copy and does not depend on the block afterwards.
std::string Write(const CDModule& message) {
    OSTREL_ID* raw = nullptr;
    message.Write(&raw);
    const COstrelBlock block(raw);
    return NTest::BlockBytes(block.get());
}

class Messages : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(Messages, CodesAndVersions) {
    const CTestMessage init("Init", 0x20000);
    EXPECT_EQ(init.HasID(nullptr), 0);
    EXPECT_EQ(init.HasID("Init"), 1);
    EXPECT_EQ(init.HasID("Inix"), 0);
    EXPECT_EQ(init.GetIDTagForLogging(), L"Init");
    // A code longer than 4 characters is cut to the 4 that fit a block head.
    EXPECT_EQ(CTestMessage("RDDSK").GetIDTagForLogging(), L"RDDS");

    // CheckTag compares as C strings, HasID all 4 bytes.
    const CTestMessage shortCode("In");
    OSTREL_ID head{};
    // The X after the terminator is invisible to a C string comparison but is one of the 4 bytes
    // HasID looks at, so the two disagree on this head.
    std::memcpy(head.code, "In\0X", 4);
    EXPECT_EQ(shortCode.CheckTag(&head), 1);
    EXPECT_EQ(shortCode.HasID(head.code), 0);
    std::memcpy(head.code, "Init", 4);
    EXPECT_EQ(shortCode.CheckTag(&head), 0);
    head.SetVersion(0x20000);
    EXPECT_EQ(init.CheckVersion(&head), 1);
    head.SetVersion(0x20001);
    EXPECT_EQ(init.CheckVersion(&head), 0);
}

TEST_F(Messages, AMessageWithoutFields) {
    const CTestMessage bare;
    const std::string block = Write(bare);
    // The head is 12 bytes, 4 each for code, length and version; Write adds 4 zero bytes after the
    // fixed area, which makes 16.
    EXPECT_EQ(block, NTest::CBytes().Head("Test", 16, 0x10001).Zero(4).Str());
    // Its fixed area is the head: 12 bytes are enough to read.
    CTestMessage reader;
    unsigned long length = 12;
    std::string twelve = block.substr(0, 12);
    // The head must state the shortened length too, since a head that claims more than the bytes
    // given is refused.
    NFieldKit::PutU32(twelve.data() + 4, 12);
    EXPECT_EQ(reader.Read(twelve.data(), &length, nullptr), 1);
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(reader.IsRead(), 1);

    reader.SetRetired(1);
    const CTestMessage copy(reader);
    EXPECT_EQ(copy.IsRead(), 1);
    EXPECT_EQ(copy.GetRetired(), 1);
}

TEST_F(Messages, ABlockOfExactlyItsFixedAreaIsRead) {
    CTestMessage m;
    m.Add<CD_OSTREL_CHAR<8>>() = CString(L"20040315");
    std::string block = Write(m);
    ASSERT_EQ(block.size(), 24u);
    // 24 bytes are the head's 12, the date's 8 and 4 more. Cutting those last 4 leaves the fixed
    // area alone, the shortest block that can be read.
    block.resize(20);
    NFieldKit::PutU32(block.data() + 4, 20);
    CTestMessage reader;
    auto& date = reader.Add<CD_OSTREL_CHAR<8>>();
    unsigned long length = 20;
    ASSERT_EQ(reader.Read(block.data(), &length, nullptr), 1);
    EXPECT_EQ(date.GetText(), L"20040315");
}

TEST_F(Messages, AnAbsentOptionalFieldIsZeroAndNotRead) {
    CTestMessage m;
    m.Add<CD_OSTREL_CHAR<16>>(0) = CString(L"not sent");
    const std::string block = Write(m);
    // The 20 zeros are the field's 16-byte slot and the 4 bytes after the fixed area: the text was
    // set, but its presence bit was not.
    EXPECT_EQ(block, NTest::CBytes().Head("Test", 32, 0x10001).Zero(20).Str());

    CTestMessage reader;
    auto& text = reader.Add<CD_OSTREL_CHAR<16>>(0);
    text = CString(L"kept");
    // Set beforehand so that the check below shows the read clearing the bit, while the field's
    // text stays.
    reader.SetPresent(0, true);
    unsigned long length = block.size();
    ASSERT_EQ(reader.Read(block.data(), &length, nullptr), 1);
    EXPECT_EQ(text.GetText(), L"kept");
    EXPECT_FALSE(reader.IsPresent(0));
}

// A message of a text and a list of long texts, to be refused in ways
// that must leave both fields as they were.
struct SRefusal {
    const char* name;
    // Damages a copy of the good block, the length passed to Read, or both.
    std::function<void(std::string* block, unsigned long* length)> spoil;
    // The log line of the refusal, or none.
    const char* logged;
};

TEST_F(Messages, RefusedBlocksChangeNothing) {
    CTestMessage sent;
    sent.Add<CD_OSTREL_CHAR<16>>() = CString(L"sent");
    auto& texts = sent.Add<CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_ST, 1024>>>();
    texts.Add(std::make_unique<CD_OSTREL_STRING<_OSTREL_ST, 1024>>(L"ab"));
    const std::string good = Write(sent);
    // The text at 12, the list's slot at 28, V at 40, the list's 16 bytes.
    ASSERT_EQ(good.size(), 40u + 16u);

    // The fixed area is 12 + 16 + 8 = 36 bytes and the whole block 56, so lengths of 35, 55 and 30
    // each miss one bound. The PutU32 positions are the version at 8, the list's offset at 28 and
    // count at 32, and the text's offset at 40. A text offset of 16 is just past the list's 16
    // bytes. Too short a block and a foreign code are refused without a log line, the rest with
    // one.
    const SRefusal cases[] = {
        {"shorter than the fixed area", [](std::string*, unsigned long* n) { *n = 35; }, nullptr},
        {"another code", [](std::string* b, unsigned long*) { (*b)[0] = 'X'; }, nullptr},
        {"another version", [](std::string* b, unsigned long*) { NFieldKit::PutU32(b->data() + 8, 0x10002); },
         "Unknown version of module: Test        10002"},
        {"head longer than the block", [](std::string*, unsigned long* n) { *n = 55; },
         "Inconsistent block of module: Test        10001"},
        {"head shorter than the fixed area",
         [](std::string* b, unsigned long*) { NFieldKit::PutU32(b->data() + 4, 30); }, "Inconsistent block of module"},
        {"list count past the end", [](std::string* b, unsigned long*) { NFieldKit::PutU32(b->data() + 32, 3); },
         "Inconsistent block of module"},
        {"text offset past the end", [](std::string* b, unsigned long*) { NFieldKit::PutU32(b->data() + 32 + 8, 16); },
         "Inconsistent block of module"},
        {"list offset past the end", [](std::string* b, unsigned long*) { NFieldKit::PutU32(b->data() + 28, 9); },
         "Inconsistent block of module"},
    };
    for (const SRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = good;
        unsigned long length = block.size();
        c.spoil(&block, &length);
        CTestMessage reader;
        auto& text = reader.Add<CD_OSTREL_CHAR<16>>();
        text = CString(L"kept");
        auto& list = reader.Add<CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_ST, 1024>>>();
        // The log gathers lines over all cases, so only the growth since this point belongs to the
        // current one.
        const std::size_t before = m_log.Logged(20001).size();
        EXPECT_EQ(reader.Read(block.data(), &length, nullptr), 0);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(reader.IsRead(), 0);
        // The first field's slot is sound in the cases that damage only the list, so Read must
        // find the later fault before it changes this text.
        EXPECT_EQ(text.GetText(), L"kept");
        EXPECT_EQ(list.GetSize(), 0);
        const auto lines = m_log.Logged(20001);
        if (c.logged) {
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
        } else {
            EXPECT_EQ(lines.size(), before);
        }
    }
    // The good block itself.
    CTestMessage reader;
    auto& text = reader.Add<CD_OSTREL_CHAR<16>>();
    auto& list = reader.Add<CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_ST, 1024>>>();
    // Bytes after the block are allowed: Read goes by the head's length and sets length from 156
    // to the 56 it used.
    unsigned long length = good.size() + 100;
    std::string longer = good + std::string(100, 'z');
    ASSERT_EQ(reader.Read(longer.data(), &length, nullptr), 1);
    EXPECT_EQ(length, good.size());
    EXPECT_EQ(text.GetText(), L"sent");
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0]->GetText(), L"ab");
}

TEST_F(Messages, AFieldThatCannotBeWrittenFailsTheBlock) {
    CTestMessage m;
    m.Add<CD_OSTREL_CHAR<16>>() = CString(L"x");
    // 1000 characters are below the limit of 1024, but each takes 2 bytes in UTF-8, and 2000 bytes
    // are above it.
    m.Add<CD_OSTREL_STRING<_OSTREL_ST, 1024>>() = CString(L'\u00e9', 1000);
    OSTREL_ID* raw = nullptr;
    EXPECT_EQ(m.Write(&raw), 0);
    // The block is the caller's all the same.
    const COstrelBlock block(raw);
    ASSERT_NE(block, nullptr);
    // The failure is logged twice: once by the field under 10522, and once for the whole block
    // under 20002, the second id CTestMessage passes to its base. Refused reads use the first,
    // 20001.
    EXPECT_EQ(m_log.Logged(10522).size(), 1u);
    ASSERT_EQ(m_log.Logged(20002).size(), 1u);
    EXPECT_NE(m_log.Logged(20002)[0].find("Could not write all data of block: Test        10001"), std::string::npos);
}

} // namespace
