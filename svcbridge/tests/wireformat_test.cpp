// The worked examples of the block layout, byte for byte: typed messages
// laid out by the general rule, the fields with variable data, and the
// core messages of the sessions. Each block read back into a fresh message
// of its kind writes the same bytes again.
#include "basecraft/gkey.h"
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/blobfield.h"
#include "fieldkit/tests/blocktesting.h"
#include "fieldkit/uidlist.h"
#include "fieldkit/vmfield.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/wireformat.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

using NTest::CBytes;
using NTest::CTestMessage;
using NTest::Difference;

namespace {

// Passed to head for the core messages, whose version differs from the 0x10001 that head takes by
// default.
constexpr std::uint32_t kCore = NSvcBridge::kCoreMessageVersion;

// The raw pointer that Write fills is wrapped at once, and the block's own length must agree with
// the size the message works out for itself, so a case can fail here even when its bytes match.
// The checks are of the non-fatal kind: after a failed Write the function goes on, which is why a
// null block counts as length 0.
std::string Written(const CDModule& message) {
    OSTREL_ID* raw = nullptr;
    EXPECT_EQ(message.Write(&raw), 1);
    const COstrelBlock block(raw);
    EXPECT_EQ(block ? block->GetLength() : 0, message.GetSize());
    return NTest::BlockBytes(block.get());
}

// Reads the bytes into the message and writes it again.
std::string Rewritten(CDModule* message, const std::string& bytes) {
    // The length goes in as the number of bytes at hand and comes back as what Read accounts for,
    // so the second check catches a message that stops short of the end of the block.
    unsigned long length = bytes.size();
    EXPECT_EQ(message->Read(bytes.data(), &length, nullptr), 1);
    EXPECT_EQ(length, bytes.size());
    return Written(*message);
}

// One worked example: write gives the bytes of a filled message, expected is the same layout put
// together by hand, and rewrite takes the bytes through an empty message and back. Cases fills the
// members by position, so their order here must match the braces there.
struct SCase {
    const char* name;
    std::function<std::string()> write;
    std::function<std::string(const std::string&)> rewrite;
    std::string expected;
};

// The message is made inside the returned function, so each call reads into an object that has
// never held values. A field that Read passed over would then show up as wrong bytes in the second
// writing.
template <class M>
std::function<std::string(const std::string&)> Into() {
    return [](const std::string& bytes) {
        M fresh;
        return Rewritten(&fresh, bytes);
    };
}

// Adds a test message's fields, with their values or empty.
using FFields = std::function<void(CTestMessage*, bool values)>;

// An empty test message of the same fields reads the block.
std::function<std::string(const std::string&)> IntoFresh(FFields fields) {
    // The field builder is copied into the closure, because it is called after IntoFresh has
    // returned. Called with false, it adds the same fields in the same order but leaves them
    // without values, so whatever is written again can only have come from the bytes.
    return [fields](const std::string& bytes) {
        CTestMessage fresh;
        fields(&fresh, false);
        return Rewritten(&fresh, bytes);
    };
}

// The field is added whether or not it gets a value, since the layout depends on which fields
// there are and in what order.
template <class F>
void AddText(CTestMessage* m, bool values, const char* text) {
    F& field = m->Add<F>();
    if (values) field = CString(text);
}

// V is deduced from the argument, so the callers write their literals in the signedness of the
// field: 7u for an unsigned number, -2 for a signed one.
template <class T, class V>
void AddNumber(CTestMessage* m, bool values, V value) {
    auto& field = m->Add<T>();
    if (values) field = value;
}

// Ten fixed fields and no variable data. After the 12-byte head the first two texts end at 140,
// the four numbers of 4 bytes at 156 and the last four texts at 412; the block is then rounded up
// to a multiple of 8, which gives 416.
void Layout416(CTestMessage* m, bool values) {
    AddText<CD_OSTREL_UI>(m, values, "1.2.3");
    AddText<CD_OSTREL_CHAR<64>>(m, values, "Station");
    AddNumber<CD_OSTREL_NR<unsigned int, unsigned int>>(m, values, 7u);
    AddNumber<CD_OSTREL_NR<int, int>>(m, values, -2);
    AddNumber<CD_OSTREL_NR<int, int>>(m, values, 3);
    AddNumber<CD_OSTREL_NR<unsigned int, unsigned int>>(m, values, 0x01020304u);
    AddText<CD_OSTREL_PN>(m, values, "Doe^John");
    AddText<CD_OSTREL_CHAR<64>>(m, values, "x");
    AddText<CD_OSTREL_CHAR<64>>(m, values, "y");
    AddText<CD_OSTREL_CHAR<64>>(m, values, "z");
}

// The argument 0 ties the list to presence bit 0. Filling the list and marking it present are two
// separate steps, and the block with the list needs both.
void OptionalUids(CTestMessage* m, bool values) {
    auto& uids = m->Add<CD_OSTREL_VM<CD_OSTREL_UI>>(0);
    if (values) {
        uids.Add(std::make_unique<CD_OSTREL_UI>(L"1.2"));
        m->SetPresent(0, true);
    }
}

// The four texts are sized to bring the date-time to 400: 12 for the head, then 256 + 64 + 64 + 4.
// Its slot of 26 bytes is no multiple of 4, which forces padding before the number that follows.
void DateTimeAt400(CTestMessage* m, bool values) {
    AddText<CD_OSTREL_CHAR<256>>(m, values, "a");
    AddText<CD_OSTREL_CHAR<64>>(m, values, "b");
    AddText<CD_OSTREL_CHAR<64>>(m, values, "c");
    AddText<CD_OSTREL_CHAR<4>>(m, values, "d");
    AddText<CD_OSTREL_DT>(m, values, "20040315123005");
    AddNumber<CD_OSTREL_NR<unsigned int, unsigned int>>(m, values, 9u);
}

// The text is exactly as long as the field's limit of 10240 characters; the closing NUL comes on
// top of that.
void LongText(CTestMessage* m, bool values) {
    auto& text = m->Add<CD_OSTREL_STRING<_OSTREL_LT, 10240>>();
    if (values) text = CString(L'a', 10240);
}

// The empty second text still takes room: its slot counts 1 byte for the NUL, and its data is
// rounded up to 8 bytes like that of any other text in the list.
void ShortTexts(CTestMessage* m, bool values) {
    auto& texts = m->Add<CD_OSTREL_VM<CD_OSTREL_STRING<_OSTREL_ST, 1024>>>();
    if (!values) return;
    texts.Add(std::make_unique<CD_OSTREL_STRING<_OSTREL_ST, 1024>>(L"ab"));
    texts.Add(std::make_unique<CD_OSTREL_STRING<_OSTREL_ST, 1024>>(L""));
}

// Blob data is padded to an even length, not to 8 as the texts are. The first slot therefore reads
// offset 0 and length 5, the second offset 6 and length 2, and the data ends after 8 bytes. The
// slot keeps the true length, so the padding byte is not taken for data.
void Blobs(CTestMessage* m, bool values) {
    auto& first = m->Add<CD_OSTREL_OB>();
    auto& second = m->Add<CD_OSTREL_OB>();
    if (!values) return;
    // The buffer is made with a size but no source data and is filled through its writable
    // pointer. The count given to memcpy leaves out the NUL that ends the literal.
    auto* a = new CSharedBufNew(true, nullptr, 5);
    std::memcpy(a->GetWritableData(), "\x01\x02\x03\x04\x05", 5);
    first.SetBuf(a);
    auto* b = new CSharedBufNew(true, nullptr, 2);
    std::memcpy(b->GetWritableData(), "\x0A\x0B", 2);
    second.SetBuf(b);
}

// The entries hold functions rather than finished bytes, so no message is written until the test
// calls them, with the name of the case already in its trace.
std::vector<SCase> Cases() {
    std::vector<SCase> cases;
    // Makes the write half of a case from a field builder, which it calls with true. The builder
    // is captured by value because the closure outlives this function.
    auto test = [](FFields fields) {
        return [fields] {
            CTestMessage m;
            fields(&m, true);
            return Written(m);
        };
    };
    // The length is that of the whole block, its 12-byte head included. Sums such as 24 + 64 keep
    // the fixed part and the variable data apart.
    auto head = [](const char* code, std::uint32_t length, std::uint32_t version = 0x10001) {
        return CBytes().Head(code, length, version);
    };

    // Slots at 12, 76, 140, 144, 148, 152, 156, 220, 284 and 348; E 412, V 416.
    cases.push_back({"Message of 416 bytes", test(Layout416), IntoFresh(Layout416),
                     head("Test", 416)
                         .Text("1.2.3", 64)
                         .Text("Station", 64)
                         .U32(7)
                         .U32(0xFFFFFFFE)
                         .U32(3)
                         .U32(0x01020304)
                         .Text("Doe^John", 64)
                         .Text("x", 64)
                         .Text("y", 64)
                         .Text("z", 64)
                         .Zero(4)
                         .Str()});
    // The presence byte at 12, the list's slot at 16 (aligned to 4), V 24.
    cases.push_back({"Optional list present", test(OptionalUids), IntoFresh(OptionalUids),
                     head("Test", 24 + 64).Text("\x01").Zero(3).U32(0).U32(1).Text("1.2", 64).Str()});
    // The writer made by test passes true, so this lambda ignores the flag and passes false
    // itself: the list exists but is neither filled nor marked present. The 12 zero bytes are the
    // presence byte, 3 bytes of padding and the list's slot of 8.
    cases.push_back({"Optional list absent", test([](CTestMessage* m, bool) { OptionalUids(m, false); }),
                     IntoFresh(OptionalUids), head("Test", 24).Zero(12).Str()});
    // A 26-character date-time slot at 400 ends at 426; the number after it starts at 428.
    cases.push_back({"Date-time slot at 400", test(DateTimeAt400), IntoFresh(DateTimeAt400),
                     head("Test", 432)
                         .Text("a", 256)
                         .Text("b", 64)
                         .Text("c", 64)
                         .Text("d", 4)
                         .Text("20040315123005", 26)
                         .Zero(2)
                         .U32(9)
                         .Str()});
    // 10,240 characters: 10,241 bytes with the NUL, the offset advanced by 10,248.
    cases.push_back({"Long text of 10240 characters", test(LongText), IntoFresh(LongText),
                     head("Test", 24 + 10248).U32(0).U32(10241).Zero(4).Text(std::string(10240, 'a'), 10248).Str()});
    // Element slots (16, 3) and (24, 1); "ab" at 16, the empty text's NUL at 24; 32 bytes in all.
    cases.push_back(
        {"Short-text list ab and empty", test(ShortTexts), IntoFresh(ShortTexts),
         head("Test", 24 + 32).U32(0).U32(2).Zero(4).U32(16).U32(3).U32(24).U32(1).Text("ab", 8).Zero(8).Str()});
    // A 5-byte blob reserves 6: the next blob's data starts 6 bytes later.
    cases.push_back({"Blob of 5 bytes", test(Blobs), IntoFresh(Blobs),
                     head("Test", 32 + 8)
                         .U32(0)
                         .U32(5)
                         .U32(6)
                         .U32(2)
                         .Zero(4)
                         .Text("\x01\x02\x03\x04\x05", 6)
                         .Text("\x0A\x0B")
                         .Str()});

    // The presence byte at 12 pushes the protocol id to 13, since text needs no alignment; it ends
    // at 29, and 3 bytes of padding bring the version to 32. The four texts of 64 start at 36 and
    // end at 292, rounded up to 296. The extra text has a value but is not marked present, so its
    // slot is written as zeros and only bit 0, the user name's, is set.
    cases.push_back({"Init",
                     [] {
                         CDMOD_Init_01 m;
                         m.m_protocolId = CString(L"Vestral");
                         m.m_protocolVersion = 0x30001u;
                         m.m_serverName = CString(L"dbserver");
                         m.m_computerName = CString(L"ws-17");
                         m.m_userName = CString(L"alice");
                         m.SetPresent(CDMOD_Init_01::bitUserName, true);
                         m.m_extraText = CString(L"not sent");
                         return Written(m);
                     },
                     Into<CDMOD_Init_01>(),
                     head("Init", 296, kCore)
                         .Text("\x01")
                         .Text("Vestral", 16)
                         .Zero(3)
                         .U32(0x30001)
                         .Text("dbserver", 64)
                         .Text("ws-17", 64)
                         .Text("alice", 64)
                         .Zero(64)
                         .Zero(4)
                         .Str()});
    // No optional fields, so no presence byte: the protocol id starts at 12 and ends at 28, where
    // the version is aligned without padding. The two texts then end at 160, already a multiple of
    // 8.
    cases.push_back({"RIni",
                     [] {
                         CDMOD_RetInit_01 m;
                         m.m_protocolId = CString(L"Vestral");
                         m.m_protocolVersion = 0x30001u;
                         m.m_serverName = CString(L"dbserver");
                         m.m_description = CString(L"Study database");
                         return Written(m);
                     },
                     Into<CDMOD_RetInit_01>(),
                     head("RIni", 160, kCore)
                         .Text("Vestral", 16)
                         .U32(0x30001)
                         .Text("dbserver", 64)
                         .Text("Study database", 64)
                         .Str()});
    // A message without fields is still longer than its head: 12 is rounded up to 16, and the 4
    // bytes of padding are written as zeros.
    cases.push_back({"Clos", [] { return Written(CDMOD_Close_01()); }, Into<CDMOD_Close_01>(),
                     head("Clos", 16, kCore).Zero(4).Str()});
    cases.push_back({"GETC", [] { return Written(CDMOD_GetClients_01()); }, Into<CDMOD_GetClients_01>(),
                     head("GETC", 16, kCore).Zero(4).Str()});
    // The id of the close event is 0xFFFFFFFF, and it fills the 4 bytes that are padding in a
    // message without fields.
    cases.push_back({"Even",
                     [] {
                         CDMOD_Event_01 m;
                         m.m_eventId = NSvcBridge::kEventClose;
                         return Written(m);
                     },
                     Into<CDMOD_Event_01>(), head("Even", 16, kCore).U32(0xFFFFFFFF).Str()});
    // The data follows the id directly and is not padded: 16 + 5 = 21. There is no rewrite,
    // because the typed event holds only the id and would write 16 bytes again, without the data.
    cases.push_back({"Even with 5 bytes of data",
                     [] { return NTest::BlockBytes(NSvcBridge::MakeEventBlock(0x10001, "hello", 5).get()); }, nullptr,
                     head("Even", 21, kCore).U32(0x10001).Text("hello").Str()});
    // Same shape as the event: one number at 12, here 1200, that ends the block at 16. Only the
    // code in the head tells such messages apart.
    cases.push_back({"Retu",
                     [] {
                         CDMOD_Return_01 m;
                         m.m_value = 1200u;
                         return Written(m);
                     },
                     Into<CDMOD_Return_01>(), head("Retu", 16, kCore).U32(1200).Str()});
    cases.push_back({"Simp",
                     [] {
                         CDMOD_Simple_01 m;
                         m.m_value = 5u;
                         return Written(m);
                     },
                     Into<CDMOD_Simple_01>(), head("Simp", 16, kCore).U32(5).Str()});
    // Two lists whose slots hold an offset and a count of elements. Elements of fixed width lie
    // one after another with no slots of their own, so the two user names take 2 * 64 = 128 bytes
    // and the computer names start at offset 128.
    cases.push_back({"RGET",
                     [] {
                         CDMOD_Ret_GetClients_01 m;
                         m.m_userNames.Add(std::make_unique<CD_OSTREL_CHAR<64>>(L"alice"));
                         m.m_userNames.Add(std::make_unique<CD_OSTREL_CHAR<64>>(L"bob"));
                         m.m_computerNames.Add(std::make_unique<CD_OSTREL_CHAR<64>>(L"ws-1"));
                         m.m_computerNames.Add(std::make_unique<CD_OSTREL_CHAR<64>>(L"ws-2"));
                         return Written(m);
                     },
                     Into<CDMOD_Ret_GetClients_01>(),
                     head("RGET", 32 + 256, kCore)
                         .U32(0)
                         .U32(2)
                         .U32(128)
                         .U32(2)
                         .Zero(4)
                         .Text("alice", 64)
                         .Text("bob", 64)
                         .Text("ws-1", 64)
                         .Text("ws-2", 64)
                         .Str()});
    // Offsets count from the start of the variable data at 96, also those inside a list. The
    // single UID takes bytes 0 to 63, so the texts' element slots start at 64 and take 16 bytes;
    // "ab" then lies at 80 and the empty text at 88. In the short-text case above, where the list
    // comes first, the same two texts lie at 16 and 24.
    cases.push_back({"Rout",
                     [] {
                         CDMOD_Route_01 m;
                         m.m_uid = CString(L"1.2.3");
                         m.m_uids.Add(std::make_unique<CD_OSTREL_UI>(L"1.2.3.4"));
                         m.m_texts.Add(std::make_unique<CD_OSTREL_STRING<_OSTREL_ST, 1024>>(L"ab"));
                         m.m_texts.Add(std::make_unique<CD_OSTREL_STRING<_OSTREL_ST, 1024>>(L""));
                         return Written(m);
                     },
                     Into<CDMOD_Route_01>(),
                     head("Rout", 96 + 96, kCore)
                         .Text("1.2.3", 64)
                         .U32(0)
                         .U32(1)
                         .U32(64)
                         .U32(2)
                         .Zero(4)
                         .Text("1.2.3.4", 64)
                         .U32(80)
                         .U32(3)
                         .U32(88)
                         .U32(1)
                         .Text("ab", 8)
                         .Zero(8)
                         .Str()});
    return cases;
}

TEST(WireFormat, WorkedExamplesByteForByte) {
    for (const SCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The bytes actually written, not the expected ones, are handed to rewrite below, so a
        // wrong layout can fail both checks of its case.
        const std::string bytes = c.write();
        EXPECT_EQ(Difference(bytes, c.expected), "");
        // An empty function marks a case that cannot be written again from its typed message.
        if (c.rewrite) {
            EXPECT_EQ(Difference(c.rewrite(bytes), c.expected), "");
        }
    }
}

// The code comes first, then the version in hexadecimal without a prefix. A block streamed this
// way is what the log text about an unknown version contains, as the last test here checks.
TEST(WireFormat, HeadOfALogLine) {
    OSTREL_ID* raw = nullptr;
    CDMOD_Init_01().Write(&raw);
    const COstrelBlock block(raw);
    std::wostringstream text;
    text << *block;
    EXPECT_EQ(text.str(), L"Init        20000");
}

} // namespace

namespace {

// Texts of the session's own fixed layouts, in the ANSI code page of the settings.
class SessionTexts : public ::testing::Test {
protected:
    // Points the settings root into the test's own directory, so that the code page set by a test
    // does not reach the settings the environment named before. The old value is kept for
    // TearDown.
    void SetUp() override {
        const char* root = std::getenv("LUMIVUE_ROOT");
        m_oldRoot = root ? root : "";
        ::setenv("LUMIVUE_ROOT", (m_dir / "root").c_str(), 1);
    }
    void TearDown() override { ::setenv("LUMIVUE_ROOT", m_oldRoot.c_str(), 1); }

    // ASSERT macros return from the function they stand in, so this helper must return void, and a
    // failure here ends the helper but not the test that called it.
    static void SetCodePage(DWORD codePage) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagDWORD(L"AnsiCodePage", codePage));
    }

    NTest::CTempDir m_dir;
    // Must be declared after m_dir: members are constructed in order, and the log's path is taken
    // from the directory. Destruction runs the other way, so the log goes before its directory
    // does.
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    std::string m_oldRoot;
};

TEST_F(SessionTexts, FieldsOfFixedWidth) {
    char block[32] = {};
    // 16 characters fill the field; the padding after it ends the text.
    NSvcBridge::PutAnsiText(block, 16, L"VestralProtocolX");
    // The explicit length 17 makes the comparison include the NUL at index 16, which shows that
    // the full field did not write past its end.
    EXPECT_EQ(std::string(block, 17), std::string("VestralProtocolX\0", 17));
    // Reading with a width of 32 goes beyond the 16 characters and stops at the first NUL.
    EXPECT_EQ(NSvcBridge::GetAnsiText(block, 32), L"VestralProtocolX");
    // A longer text is cut to the field.
    char name[80] = {};
    NSvcBridge::PutAnsiText(name, 64, CString(L'n', 70));
    // A field filled to the last byte holds no NUL; here the width alone ends the text.
    EXPECT_EQ(NSvcBridge::GetAnsiText(name, 64), CString(L'n', 64));
    // The byte after the field is still the zero it was set to.
    EXPECT_EQ(name[64], '\0');
}

// The row without a code page has to come first, because a value once set stays in the settings
// for the rows after it. The last row expects the same bytes as the first: an unusable code page
// gives the same result as none.
TEST_F(SessionTexts, TheAnsiCodePageOfTheSettings) {
    const struct {
        DWORD codePage; // 0: not set
        const wchar_t* text;
        const char* bytes;
    } cases[] = {
        {0, L"M\u00fcller", "M\xfcller"},
        {1250, L"Dvo\u0159\u00e1k", "Dvo\xf8\xe1k"},
        {1251, L"\u041f\u0435\u0442\u0440", "\xcf\xe5\xf2\xf0"},
        {99999, L"M\u00fcller", "M\xfcller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        if (c.codePage) SetCodePage(c.codePage);
        // Cleared for each row, so the plain string built from it below ends at the text just
        // written and not in remains of a longer one.
        char field[16] = {};
        NSvcBridge::PutAnsiText(field, 16, c.text);
        EXPECT_EQ(std::string(field), c.bytes);
        EXPECT_EQ(NSvcBridge::GetAnsiText(field, 16), c.text);
    }
    // A code page that the system cannot convert is reported and not used.
    EXPECT_FALSE(m_log.Logged(10949).empty());
    // The settings still hold the unusable code page 99999 here, and narrow text is converted all
    // the same.
    EXPECT_EQ(ToUID("1.2.3").ToString(), L"1.2.3");
}

TEST(CoreMessages, RecognisedByCodeAndVersion) {
    const NTest::CTempDir dir;
    const NTest::CLogCapture log(dir / "log.txt");
    OSTREL_ID* raw = nullptr;
    CDMOD_Init_01().Write(&raw);
    const COstrelBlock block(raw);
    // Only the version is changed, so the code still matches and the refusal can only come from
    // the version. Read then returns 0, reports a length of 0 and logs one line.
    block->SetVersion(0x20001);
    CDMOD_Init_01 init;
    unsigned long length = block->GetLength();
    EXPECT_EQ(init.Read(block.get(), &length, nullptr), 0);
    EXPECT_EQ(length, 0u);
    // Stops the test unless there is exactly one line, since the next check reads element 0.
    ASSERT_EQ(log.Logged(10934).size(), 1u);
    EXPECT_NE(log.Logged(10934)[0].find("Unknown version of module: Init        20001"), std::string::npos);

    // The typed event reads a block with data as far as its id.
    const COstrelBlock event = NSvcBridge::MakeEventBlock(0x10003, "hello", 5);
    CDMOD_Event_01 typed;
    // Set again before each Read, because the call overwrites it; the refused one above left it at
    // 0.
    length = 21;
    ASSERT_EQ(typed.Read(event.get(), &length, nullptr), 1);
    EXPECT_EQ(length, 21u);
    EXPECT_EQ(typed.m_eventId.GetValue(), 0x10003u);
    // Not as any other message.
    CDMOD_Return_01 other;
    // The block is long enough for this message and also has a number at 12, but its code is that
    // of an event, and that is enough for Read to refuse it.
    length = 21;
    EXPECT_EQ(other.Read(event.get(), &length, nullptr), 0);
}

} // namespace
