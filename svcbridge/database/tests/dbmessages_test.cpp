// The database service's messages as blocks: the worked sizes and offsets
// of their layouts in one table, and for every class of the catalogue its
// slots, a byte-exact round trip, the refusal of another version (logged
// under the class's own id) and of a block one byte short (silent).
#include "fieldkit/littleendian.h"
#include "fieldkit/tests/blocktesting.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/generated/dbmessages.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The raw block goes straight into its owner, whatever Write returned. A failed write is reported
// but does not stop the caller, which then compares what was produced.
std::string Write(const CDModule& message) {
    OSTREL_ID* raw = nullptr;
    EXPECT_EQ(message.Write(&raw), 1);
    const COstrelBlock block(raw);
    return NTest::BlockBytes(block.get());
}

// Adds an empty element and returns it for filling in. The list owns the element, so the pointer
// is good only as long as the list keeps it. Calls can be nested to build a study, its series and
// their images.
template <class T>
T* Append(RGQ<T>* list) {
    return list->GetAt(list->Add(std::make_unique<T>()));
}

// Fills the list and nothing else. Where a list is optional, its presence bit has to be set
// separately, or the UIDs are not written.
void AddUids(CD_OSTREL_VM<CD_OSTREL_UI>* list, std::initializer_list<const wchar_t*> uids) {
    for (const wchar_t* uid : uids) list->Add(std::make_unique<CD_OSTREL_UI>(uid));
}

std::string U32(std::uint32_t value) { return NTest::CBytes().U32(value).Str(); }
// Gives a slot of the full width, with the text at its start and zeros behind it, so a comparison
// also covers the unused rest.
std::string Text(const std::string& text, std::size_t width) { return NTest::CBytes().Text(text, width).Str(); }

// As long as a UID slot, so it leaves no room for a terminator and shows where the slot ends.
const std::string kUid64 = "1.2.826.0.1.3680043.8.498.12345678901234567890123456789012345678";

// An offset from the start of the block and the bytes that must stand there.
struct SExpect {
    std::size_t at;
    std::string bytes;
};

// The block is built when its case runs, so a failure inside Write appears under the name of that
// case.
struct SWorked {
    const char* name;
    std::function<std::string()> block;
    std::size_t size;
    std::vector<SExpect> expect;
};

// The lists and long texts of a message lie in a variable area behind its fixed part. The fixed
// part refers to them by two numbers, an offset counted from the start of that area and a count,
// which for a text is its length in bytes. The cases write sizes as sums where the parts matter.
TEST(DatabaseMessages, WorkedSizesAndOffsets) {
    static_assert(sizeof(kUid64) > 0);
    ASSERT_EQ(kUid64.size(), 64u);
    const SWorked cases[] = {
        {"DDel without UIDs",
         [] {
             // The presence byte is at 12 and the UID runs from 13 to 76. The 11 zeros from 77 are
             // 3 bytes of padding and the empty reference at 80, and the variable area would start
             // at 88.
             CDMOD_DeleteData_02 m;
             m.m_studyInstanceUid = CString::FromUtf8(kUid64);
             return Write(m);
         },
         88,
         {{8, U32(0x20001)}, {12, std::string(1, '\0')}, {13, kUid64}, {77, std::string(11, '\0')}}},
        {"DDel with three UIDs",
         [] {
             CDMOD_DeleteData_02 m;
             m.m_studyInstanceUid = CString(L"1.2.3");
             AddUids(&m.m_uids, {L"1.1", L"1.2", L"1.3"});
             // Sets the lowest bit of the byte at 12. The three UIDs then add 3 * 64 bytes to the
             // 88, which gives 280, with the last one at 88 + 128 = 216.
             m.SetPresent(CDMOD_DeleteData_02::bitUids, true);
             return Write(m);
         },
         280,
         {{12, std::string(1, '\1')},
          {13, Text("1.2.3", 64)},
          {80, U32(0) + U32(3)},
          {88, Text("1.1", 64)},
          {216, Text("1.3", 64)}}},
        {"DAdd with two UIDs",
         [] {
             // The two-byte flag at 340 is followed by two bytes of padding, so the UIDs start at
             // 344. With 2 * 64 bytes the block ends at 472.
             CDMOD_AddData_01 m;
             m.m_path = CString(L"/tmp/in");
             AddUids(&m.m_uids, {L"1.2.3.1", L"1.2.3.2"});
             m.m_flag = 1u;
             return Write(m);
         },
         472,
         {{12, Text("/tmp/in", 256)},
          {268, U32(0) + U32(2)},
          {340, NTest::CBytes().U16(1).Zero(2).Str()},
          {344, Text("1.2.3.1", 64)},
          {408, Text("1.2.3.2", 64)}}},
        {"DGHi with two key pairs",
         [] {
             // An entry takes 584 bytes, so two of them behind the first 24 bytes make 1192. The
             // second entry's first value is at 24 + 584 + 64 = 672.
             CDMOD_GetHistory_01 m;
             for (const wchar_t* key : {L"A", L"B"}) {
                 auto* item = Append(&m.m_entries);
                 item->m_value2 = CString(CString(key) + L"1");
                 item->m_value6 = CString(key) + L"2";
             }
             return Write(m);
         },
         1192,
         {{12, U32(0) + U32(2)},
          {24 + 64, Text("A1", 16)},
          {24 + 160, Text("A2", 16)},
          {672, Text("B1", 16)},
          {24 + 584 + 160, Text("B2", 16)}}},
        {"DOpe of the local database",
         [] {
             // The kind is written without a presence bit. The absent name still occupies its 64
             // bytes at 116, and the end at 180 is rounded up to 184.
             CDMOD_Open_01 m;
             m.m_kind = CString(L"LOCAL");
             return Write(m);
         },
         184,
         {{12, std::string(1, '\0') + Text("LOCAL", 16)}, {116, std::string(64, '\0')}}},
        {"DOpe of a named database",
         [] {
             CDMOD_Open_01 m;
             m.m_databaseName = CString(L"archive");
             // The name's bit is 0x08 in the byte at 12. The block is no longer than the one
             // without a name, because the slot is there in both.
             m.SetPresent(CDMOD_Open_01::bitDatabaseName, true);
             return Write(m);
         },
         184,
         {{12, std::string(1, '\x08') + std::string(16, '\0')}, {116, Text("archive", 64)}}},
        {"RDQu without results", [] { return Write(CDMOD_RetQuery_01()); }, 24, {{12, U32(0) + U32(0)}}},
        {"RDQu: one study, one series, two images",
         [] {
             // The area starts at 24 and holds a study of 840 bytes, a series of 112 and two
             // images of 82. The references inside them count from the start of the area too, not
             // from their parent: the series is at 840 and the images at 840 + 112 = 952. The
             // images' 164 bytes are rounded up to 168, which makes 24 + 952 + 168 = 1144.
             CDMOD_RetQuery_01 m;
             auto* series = Append(&Append(&m.m_studies)->m_series);
             Append(&series->m_images)->m_sopInstanceUid = CString(L"1.1");
             Append(&series->m_images)->m_sopInstanceUid = CString(L"1.2");
             return Write(m);
         },
         1144,
         {{12, U32(0) + U32(1)},
          {24 + 812, U32(840) + U32(1)},
          {24 + 840 + 100, U32(952) + U32(2)},
          {24 + 952 + 13, Text("1.1", 64)},
          {24 + 952 + 82 + 13, Text("1.2", 64)}}},
        {"a series of three images",
         [] {
             CDMOD_RetQuery_01 m;
             auto* series = Append(&Append(&m.m_studies)->m_series);
             // The list is rounded as a whole. Rounding each 82-byte image to 88 would give 264
             // instead of 248.
             for (int i = 0; i < 3; ++i) Append(&series->m_images);
             // The images' 246 bytes move the running offset by 248.
             EXPECT_EQ(series->m_images.GetBufferSize(), 248u);
             return Write(m);
         },
         24 + 840 + 112 + 248,
         {{24 + 840 + 100, U32(952) + U32(3)}}},
        {"DImp with two UIDs and one",
         [] {
             // Both lists share the area at 1408. The second starts behind the 2 * 64 bytes of the
             // first, hence its offset of 128, and three UIDs end at 1600.
             CDMOD_Import_01 m;
             AddUids(&m.m_uids1, {L"1.1", L"1.2"});
             AddUids(&m.m_uids2, {L"2.1"});
             return Write(m);
         },
         1600,
         {{76, U32(0) + U32(2) + U32(128) + U32(1)}, {1408 + 128, Text("2.1", 64)}}},
        {"SOrL with ABC and h",
         [] {
             // A text's count includes its terminating zero, 4 for ABC and 2 for h, but each takes
             // a multiple of 8 bytes in the area. That puts h at offset 8 and the end at 224 + 16
             // = 240.
             CDMOD_SetOriginLock_01 m;
             m.m_aeTitle = CString(L"ABC");
             m.m_hostName = CString(L"h");
             m.m_lock = 1u;
             return Write(m);
         },
         240,
         {{12, U32(0) + U32(4) + U32(8) + U32(2) + U32(1)}, {224, Text("ABC", 8) + Text("h", 8)}}},
        {"SOrL releasing", [] { return Write(CDMOD_SetOriginLock_01()); }, 240, {{28, U32(0) + std::string(64, '\0')}}},
        {"ROrL",
         [] {
             // The fields follow one another without gaps: the error at 16, the user at 18, the
             // computer at 82, the time at 146. They end at 172, and four more bytes complete the
             // 176.
             CDMOD_RetOriginLock_02 m;
             m.m_error = 0xFFFFu;
             m.m_userName = CString(L"user");
             m.m_computerName = CString(L"host");
             m.m_dateTime = CString(L"20240102030405");
             return Write(m);
         },
         176,
         {{16, NTest::CBytes().U16(0xFFFF).Str() + Text("user", 64) + Text("host", 64) + Text("20240102030405", 26)},
          {172, std::string(4, '\0')}}},
        {"RDWL of the older sessions", [] { return Write(CDMOD_RetWriteLock_03()); }, 432, {{8, U32(0x20000)}}},
        {"RDWL",
         [] {
             // The result is at 172, behind the same run of fields as in ROrL. The revision at 8
             // tells this form from the 432-byte one above.
             CDMOD_RetWriteLock_04 m;
             m.m_userName = CString(L"user");
             m.m_result = 7u;
             return Write(m);
         },
         176,
         {{8, U32(0x20001)}, {18, Text("user", 64)}, {172, U32(7)}}},
        {"DRCQ with three names",
         [] {
             // Names of 16 bytes lie next to each other from 40, so three of them end at 88.
             CDMOD_RetCompressQuery_01 m;
             for (const wchar_t* name : {L"JPEG", L"J2K", L"NONE"})
                 m.m_names.Add(std::make_unique<CD_OSTREL_CHAR<16>>(name));
             return Write(m);
         },
         88,
         {{12, U32(0) + U32(3)}, {40, Text("JPEG", 16) + Text("J2K", 16) + Text("NONE", 16)}}},
        {"DMai",
         [] { return Write(CDMOD_StartMaintenance_01()); },
         16,
         {{0, "DMai" + U32(16) + U32(0x20000) + U32(0)}}},
        {"a change block without a data set",
         [] {
             // This block has no message head. The action at 256 is 3 for an addition, and the one
             // UID given stands in both UID fields.
             const CSDB_EventChange event(L"LOCAL", CSDB_EventData::actionAdd, CGUID(L"1.2.3"));
             return std::string(reinterpret_cast<const char*>(event.GetData()), event.GetDataSize());
         },
         400,
         {{256, U32(3) + Text("1.2.3", 68) + Text("1.2.3", 68) + U32(400)}}},
    };
    for (const SWorked& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string block = c.block();
        // Fatal on purpose of the comparisons below: taking a piece of a block that is too short
        // would throw. It ends the whole test, so the cases after a wrong size do not run.
        ASSERT_EQ(block.size(), c.size);
        // A message's head gives its size (the change block keeps it at 396).
        if (c.size != 400) {
            // The size 400 marks the change block here; no message in the table has it.
            EXPECT_EQ(NFieldKit::GetU32(block.data() + 4), c.size);
        }
        for (const SExpect& e : c.expect)
            EXPECT_EQ(NTest::Difference(block.substr(e.at, e.bytes.size()), e.bytes), "") << "at " << e.at;
    }
}

// A block of the class in which every slot carries something: texts
// filling their slots, numbers of no special value, integers as digits,
// empty references, and every presence bit set.
std::string FullBlock(const NSvcBridge::SMessageEntry& entry) {
    // Starts as the bare fixed part, all zero, so whatever is not filled below reads as empty.
    std::string block(entry.variableStart, '\0');
    std::memcpy(block.data(), entry.code, 4);
    NFieldKit::PutU32(block.data() + 4, static_cast<std::uint32_t>(block.size()));
    NFieldKit::PutU32(block.data() + 8, entry.version);
    // Sets all eight bits, so no optional slot is skipped when the message is written again.
    if (entry.flagBytes) block[12] = static_cast<char>(0xFF);
    for (int i = 0; i < entry.slotCount; ++i) {
        const unsigned long at = entry.slots[i];
        const unsigned long end = at + entry.widths[i];
        switch (entry.kinds[i]) {
        case 't':
            // The letter depends on the position and the slot, and 26 neighbouring bytes are all
            // different. A slot read one byte off is therefore noticed. Byte 13 of slot 0 gives
            // (91 + 0) % 26 = 13, an N.
            for (unsigned long b = at; b < end; ++b) block[b] = static_cast<char>('A' + (b * 7 + i) % 26);
            break;
        case 'i': std::memcpy(block.data() + at, "-1234", 5); break;
        case 's': {
            // A text of its own in the variable area, in slot order.
            const std::string text = std::string("text ") + char('a' + i);
            // The offset is taken before the text is appended, when the end of the block is where
            // the text will start.
            NFieldKit::PutU32(block.data() + at, static_cast<std::uint32_t>(block.size() - entry.variableStart));
            NFieldKit::PutU32(block.data() + at + 4, static_cast<std::uint32_t>(text.size() + 1));
            block += text;
            // Adds at least one zero, which serves as the terminator. The six characters of a text
            // such as "text a" get 2 zeros and fill 8 bytes; a text of 8 would get 8 more.
            block.resize(block.size() + 8 - text.size() % 8, '\0');
            // The head's size was set for the fixed part and has to grow with each text.
            NFieldKit::PutU32(block.data() + 4, static_cast<std::uint32_t>(block.size()));
            break;
        }
        case 'n':
            // Wraps at 256, so the bytes of a number differ from one another and a changed byte
            // order would show: byte 20 gives 261, stored as 5.
            for (unsigned long b = at; b < end; ++b) block[b] = static_cast<char>(b * 13 + 1);
            break;
        default: break;
        }
    }
    return block;
}

// The test framework makes a new fixture for each catalogue entry, so the log starts empty and the
// counts below concern one class.
class Catalogue : public ::testing::TestWithParam<NSvcBridge::SMessageEntry> {
protected:
    // Must stay in front of the log, which is opened inside this directory during construction.
    // Members are destroyed in reverse order, so the capture ends before the directory object
    // does.
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// One test for all message classes, driven by the entry's description of the layout. The same
// object is first written empty, then read from a full block and written again.
TEST_P(Catalogue, LayoutRoundTripAndRefusals) {
    const NSvcBridge::SMessageEntry& entry = GetParam();
    const auto message = entry.make();
    EXPECT_EQ(std::string(message->GetIDTag(), 4), entry.code);
    EXPECT_EQ(message->GetVersion(), entry.version);
    EXPECT_EQ(message->GetFixedAreaSize(), entry.fixedSize);
    EXPECT_EQ(message->GetVariableAreaOffset(), entry.variableStart);
    EXPECT_EQ(message->GetSlotOffsets(), std::vector<unsigned long>(entry.slots, entry.slots + entry.slotCount));
    // Empty long texts keep their terminating zero, 8 bytes each.
    EXPECT_EQ(Write(*message).size(),
              entry.variableStart + 8 * std::count(entry.kinds, entry.kinds + entry.slotCount, 's'));

    // What it reads it writes again byte for byte, and reads again.
    const std::string block = FullBlock(entry);
    // Goes in as the number of bytes available and comes back as the number consumed, or 0 after a
    // refusal. It has to be set again before each read.
    unsigned long length = block.size();
    ASSERT_EQ(message->Read(block.data(), &length, nullptr), 1);
    EXPECT_EQ(length, block.size());
    EXPECT_EQ(message->IsRead(), 1);
    EXPECT_EQ(NTest::Difference(Write(*message), block), "");

    // Another version: refused under the class's read id.
    std::string other = block;
    // Just the revision is changed; code, size and contents stay right, so nothing else can cause
    // the refusal.
    NFieldKit::PutU32(other.data() + 8, entry.version + 0x100);
    length = other.size();
    EXPECT_EQ(entry.make()->Read(other.data(), &length, nullptr), 0);
    EXPECT_EQ(length, 0u);
    const auto lines = m_log.Logged(entry.readLogId);
    // Fatal, because the first line is looked at next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Unknown version of module: " + std::string(entry.code, 4)), std::string::npos) << lines[0];

    // One byte short of the fixed part: refused without a word.
    length = entry.fixedSize - 1;
    // The block itself is still complete; the length alone says that a byte is missing.
    EXPECT_EQ(entry.make()->Read(block.data(), &length, nullptr), 0);
    // Still the one line from the refused version, which shows that this refusal added none.
    EXPECT_EQ(m_log.Logged(entry.readLogId).size(), 1u);
    EXPECT_TRUE(m_log.Logged(entry.writeLogId).empty());
}

// The name becomes part of the test's name. The framework demands unique names of letters, digits
// and underscores, so two entries may not share a class name.
std::string EntryName(const ::testing::TestParamInfo<NSvcBridge::SMessageEntry>& info) { return info.param.className; }

// Takes its parameters from the table itself, so an entry added to the catalogue is tested without
// a change here.
INSTANTIATE_TEST_SUITE_P(Database, Catalogue, ::testing::ValuesIn(NSvcBridge::kDatabaseMessages), EntryName);

TEST(DatabaseMessages, ValuesComeBackFromTheirSlots) {
    CDMOD_GetWriteLock_03 request;
    // A UID that fills its slot has no zero behind it and must still come back without bytes of
    // the next field.
    request.m_studyInstanceUid = CString::FromUtf8(kUid64);
    request.m_requester = CString(L"Viewer");
    request.m_userName = CString(L"r\u00f6ntgen");
    request.m_computerName = CString(L"ws-1");
    request.m_lockType = 2u;
    const std::string block = Write(request);
    CDMOD_GetWriteLock_03 read;
    unsigned long length = block.size();
    ASSERT_EQ(read.Read(block.data(), &length, nullptr), 1);
    EXPECT_EQ(read.m_studyInstanceUid.GetText(), CString::FromUtf8(kUid64));
    EXPECT_EQ(read.m_userName.GetText(), L"r\u00f6ntgen");
    EXPECT_EQ(read.m_lockType.GetValue(), 2u);

    // A UID followed by blanks comes back without them; the flag value 2 stays 2.
    CDMOD_AddData_01 add;
    AddUids(&add.m_uids, {L"1.2.3  "});
    add.m_flag = 2u;
    const std::string added = Write(add);
    CDMOD_AddData_01 readAdd;
    length = added.size();
    ASSERT_EQ(readAdd.Read(added.data(), &length, nullptr), 1);
    ASSERT_EQ(readAdd.m_uids.GetSize(), 1);
    EXPECT_EQ(readAdd.m_uids[0]->GetText(), L"1.2.3");
    EXPECT_EQ(readAdd.m_flag.GetValue(), 2u);

    // An absent optional list reads as empty.
    CDMOD_DeleteData_02 del;
    AddUids(&del.m_uids, {L"1.1"});
    // The UID was added but its presence bit was not set. The block stays at the 88 bytes of the
    // fixed part, and the list is left out without an error.
    const std::string deleted = Write(del);
    EXPECT_EQ(deleted.size(), 88u);
    CDMOD_DeleteData_02 readDel;
    length = deleted.size();
    ASSERT_EQ(readDel.Read(deleted.data(), &length, nullptr), 1);
    EXPECT_EQ(readDel.m_uids.GetSize(), 0);
    EXPECT_FALSE(readDel.IsPresent(CDMOD_DeleteData_02::bitUids));
}

// Several classes share the code DQue, so the code alone does not choose one. The lookup needs the
// revision as well and returns null for 0x20002, although the revisions on both sides of it exist.
TEST(DatabaseMessages, ClassesAreFoundByCodeAndVersionTogether) {
    OSTREL_ID head{};
    // The code is four bytes without a terminator.
    std::memcpy(head.code, "DQue", 4);
    for (const auto& [version, name] : {std::pair{0x20000u, "CDMOD_Query_01"}, std::pair{0x20001u, "CDMOD_Query_02"},
                                        std::pair{0x20003u, "CDMOD_Query_03"}}) {
        head.SetVersion(version);
        const auto message = NSvcBridge::NewMessage(NSvcBridge::kDatabaseMessages, head);
        ASSERT_NE(message, nullptr) << name;
        EXPECT_EQ(message->GetVersion(), version);
    }
    head.SetVersion(0x20002);
    EXPECT_EQ(NSvcBridge::NewMessage(NSvcBridge::kDatabaseMessages, head), nullptr);

    // The fixed-key query is 616 bytes whatever it carries; as revision 1 it
    // is the never-sent class's, which the first one refuses.
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CDMOD_Query_01 query;
    query.m_level = CString(L"STUDY");
    query.m_patientName = CString(L"Doe*");
    std::string block = Write(query);
    ASSERT_EQ(block.size(), 616u);
    // Relabels the finished block and leaves its contents alone. The first class refuses it for
    // the number, and the second reads the same bytes as its own.
    NFieldKit::PutU32(block.data() + 8, 0x20001);
    unsigned long length = block.size();
    EXPECT_EQ(CDMOD_Query_01().Read(block.data(), &length, nullptr), 0);
    ASSERT_EQ(log.Logged(11198).size(), 1u);
    EXPECT_NE(log.Logged(11198)[0].find("Unknown version of module: DQue        20001"), std::string::npos);
    CDMOD_Query_02 second;
    // The refused read has set the length to 0, so it is restored before the next attempt.
    length = block.size();
    ASSERT_EQ(second.Read(block.data(), &length, nullptr), 1);
    EXPECT_EQ(second.m_patientName.GetText(), L"Doe*");
}

// The limit counts encoded bytes, not characters. Both texts have 1,024 characters, and just the
// two-byte last one goes over.
TEST(DatabaseMessages, ADatabaseTextOfMoreThan1024BytesFailsTheWrite) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    // 1023 ASCII characters and one of two bytes: 1,024 characters, 1,025 bytes.
    for (const int length : {1024, 1025}) {
        SCOPED_TRACE(length);
        const CString text = CString(L'x', 1023) + (length == 1024 ? L"y" : L"\u00e9");
        CDMOD_RetGetDatabaseList_01 m;
        Append(&m.m_databases)->m_name = CString(L"first");
        // The long text is in the middle entry, so reading the third one back also proves the
        // offsets behind it.
        Append(&m.m_databases)->m_description = text;
        Append(&m.m_databases)->m_name = CString(L"third");
        OSTREL_ID* raw = nullptr;
        const int written = m.Write(&raw);
        const COstrelBlock block(raw);
        // A failed write hands out a block as well, which is why the owner takes it before the
        // result is looked at.
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(written, length <= 1024 ? 1 : 0);
        if (written) {
            CDMOD_RetGetDatabaseList_01 read;
            unsigned long size = block->GetLength();
            ASSERT_EQ(read.Read(block.get(), &size, nullptr), 1);
            ASSERT_EQ(read.m_databases.GetSize(), 3);
            EXPECT_EQ(read.m_databases[1]->m_description.GetText(), text);
            EXPECT_EQ(read.m_databases[2]->m_name.GetText(), L"third");
        }
    }
    // Counted after both rounds: the text of exactly 1,024 bytes logged nothing, and the longer
    // one left one line under each of the two ids.
    EXPECT_EQ(log.Logged(10522).size(), 1u);
    ASSERT_EQ(log.Logged(11197).size(), 1u);
    EXPECT_NE(log.Logged(11197)[0].find("Could not write all data of block: RDgd"), std::string::npos);
}

} // namespace
