// The records of query results, database lists and history entries: their
// presence bits and slots, nested lists, buffers that held other bytes, and
// lists of a received block that claim more than the block holds.
#include "fieldkit/littleendian.h"
#include "fieldkit/tests/blocktesting.h"
#include "svcbridge/generated/dbmessages.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The list owns the new record from the moment Add takes the unique_ptr. The returned pointer is
// borrowed, so callers can fill the record in place or append to its nested lists, as FillStudy
// does.
template <class T>
T* Append(RGQ<T>* list) {
    return list->GetAt(list->Add(std::make_unique<T>()));
}

// EXPECT_EQ stands here because the fatal ASSERT macros of GoogleTest compile only in functions
// that return void. The bytes are copied into the string before the local block goes, so the
// result can be kept, compared or spoiled freely.
std::string Write(const CDModule& message) {
    OSTREL_ID* raw = nullptr;
    EXPECT_EQ(message.Write(&raw), 1);
    const COstrelBlock block(raw);
    return NTest::BlockBytes(block.get());
}

// A study of the newer record with every field that travels, one series of
// all three optional fields and one image with rows and columns.
void FillStudy(CDSEQ_ResultStudy_02* study) {
    study->m_patientName = CString(L"Yamada^Tarou");
    study->m_studyInstanceUid = CString(L"1.2.3");
    study->m_studyFolder = CString(L"/store/1.2.3");
    study->m_patientSex = CString(L"F");
    // Setting a value does not mark it present in this helper: each optional field gets its value
    // and its bit in separate steps. The name, UID and folder above get no bit at all.
    study->SetPresent(CDSEQ_ResultStudy_02::bitPatientSex, true);
    study->m_locked = 1u;
    study->SetPresent(CDSEQ_ResultStudy_02::bitLocked, true);
    study->m_departmentName = CString(L"Radiologie");
    study->SetPresent(CDSEQ_ResultStudy_02::bitDepartmentName, true);
    study->m_numberOfInstances = 1u;
    study->SetPresent(CDSEQ_ResultStudy_02::bitNumberOfInstances, true);
    auto* series = Append(&study->m_series);
    series->m_modality = CString(L"CT");
    series->m_seriesNumber = 7;
    // Number of instances and columns are marked present without ever getting a value, so the
    // series also covers a set bit over an unfilled slot. All three bits together make the
    // presence byte 0x07 that the test checks.
    for (const int bit : {CDSEQ_ResultSeries_01::bitNumberOfInstances, CDSEQ_ResultSeries_01::bitRows,
                          CDSEQ_ResultSeries_01::bitColumns})
        series->SetPresent(bit, true);
    series->m_rows = 512u;
    auto* image = Append(&series->m_images);
    image->m_instanceNumber = -3;
    image->m_sopInstanceUid = CString(L"1.2.3.4.5");
    image->m_columns = 256u;
    image->SetPresent(CDSEQ_ResultImage_01::bitRows, true);
    image->SetPresent(CDSEQ_ResultImage_01::bitColumns, true);
}

TEST(DatabaseRecords, PresenceBitsSlotsAndNestedListsComeBack) {
    CDMOD_RetQuery_02 reply;
    FillStudy(Append(&reply.m_studies));
    // The bytes are checked at fixed offsets before anything is read back, since a writer and a
    // reader that shared one layout error would still agree with each other.
    const std::string block = Write(reply);
    // The study at 24, its series at 24 + 1416, the image behind the series.
    ASSERT_EQ(block.size(), 24u + 1416 + 112 + 88);
    const char* study = block.data() + 24;
    // Bits 0.1, 0.4, 2.0 and 3.4; the never-filled four (0.6, 0.7, 1.0, 1.1) clear.
    EXPECT_EQ(NTest::Difference(std::string(study, 4), std::string("\x12\x00\x01\x10", 4)), "");
    // No field that FillStudy sets lies in these 52 bytes, so the writer must have zeroed them.
    EXPECT_EQ(std::string(study + 512, 52), std::string(52, '\0'));
    // List offsets count from the byte behind the 24-byte head, not from the start of the block:
    // 1416 leads to block byte 24 + 1416 = 1440, where the series begins. The image list's 1416 +
    // 112 = 1528 leads to byte 1552 in the same way.
    EXPECT_EQ(NFieldKit::GetU32(study + 1012), 1416u);
    const char* series = block.data() + 24 + 1416;
    EXPECT_EQ(series[0], '\x07');
    EXPECT_EQ(NFieldKit::GetU32(series + 100), 1416u + 112);
    const char* image = series + 112;
    EXPECT_EQ(image[0], '\x03');
    // The instance number travels as text in a 12-byte slot right behind the presence byte, padded
    // with zeros.
    EXPECT_EQ(std::string(image + 1, 12), std::string("-3") + std::string(10, '\0'));

    CDMOD_RetQuery_02 read;
    unsigned long length = block.size();
    ASSERT_EQ(read.Read(block.data(), &length, nullptr), 1);
    ASSERT_EQ(read.m_studies.GetSize(), 1);
    const CDSEQ_ResultStudy_02& s = *read.m_studies[0];
    EXPECT_EQ(s.m_patientName.GetText(), L"Yamada^Tarou");
    EXPECT_TRUE(s.IsPresent(CDSEQ_ResultStudy_02::bitDepartmentName));
    EXPECT_FALSE(s.IsPresent(CDSEQ_ResultStudy_02::bitStudyDescription));
    EXPECT_EQ(s.m_departmentName.GetText(), L"Radiologie");
    EXPECT_EQ(s.m_locked.GetValue(), 1u);
    ASSERT_EQ(s.m_series.GetSize(), 1);
    EXPECT_EQ(s.m_series[0]->m_rows.GetValue(), 512u);
    EXPECT_EQ(s.m_series[0]->m_seriesNumber.GetValue(), 7);
    ASSERT_EQ(s.m_series[0]->m_images.GetSize(), 1);
    EXPECT_EQ(s.m_series[0]->m_images[0]->m_instanceNumber.GetValue(), -3);
    EXPECT_EQ(s.m_series[0]->m_images[0]->m_columns.GetValue(), 256u);
    // Writing the records just read must give the same block byte for byte, which also covers the
    // fields not compared one by one above.
    EXPECT_EQ(Write(read), block);
}

TEST(DatabaseRecords, WrittenOverOldBytesLeaveNoneOfThem) {
    // A database entry with an empty third text, then an image without its
    // optional fields, each written into bytes that held something else.
    std::vector<char> area(256, '\xCC');
    // The fixed part takes 88 bytes: 80 for the name, then the offset and length of a text stored
    // behind it. Writing therefore starts its tail at offset 88. The empty text still counts as
    // one byte and fills eight, which moves the offset to 96.
    CDSEQ_ResultDatabaseList_01 entry;
    entry.m_name = CString(L"LOCAL");
    unsigned long offset = 88;
    ASSERT_EQ(entry.Write(area.data(), area.data(), &offset), 1);
    EXPECT_EQ(offset, 96u);
    EXPECT_EQ(
        NTest::Difference(std::string(area.data(), 96), NTest::CBytes().Text("LOCAL", 80).U32(88).U32(1).Zero(8).Str()),
        "");

    // The area is filled again so that zeros left by the entry cannot pass for zeros written by
    // the image.
    std::fill(area.begin(), area.end(), '\xCC');
    CD_OSTREL_SQ<CDSEQ_ResultImage_01> images;
    Append(&images)->m_sopInstanceUid = CString(L"1.2");
    // The list's own eight bytes go into a separate slot, so the area receives the image alone: 13
    // zero bytes for presence bits and number, 64 for the UID and 11 for the rest, 88 in all.
    unsigned char slot[8];
    offset = 0;
    ASSERT_EQ(images.Write(slot, area.data(), &offset), 1);
    EXPECT_EQ(offset, 88u);
    EXPECT_EQ(NTest::Difference(std::string(area.data(), 88), NTest::CBytes().Zero(13).Text("1.2", 64).Zero(11).Str()),
              "");
}

TEST(DatabaseRecords, ListsMeetDataSetsOnlyAsEmptyItems) {
    CD_OSTREL_SQ<CDSEQ_ResultHistory_01> history;
    Append(&history)->m_value10 = CString(L"kept in the record only");
    Append(&history);
    // Room for exactly two history records of 584 bytes each.
    std::vector<char> area(2 * 584);
    unsigned char slot[8];
    unsigned long offset = 0;
    ASSERT_EQ(history.Write(slot, area.data(), &offset), 1);

    const NDcm::CTag tag(0x00081250);
    NDcm::CSet set;
    CD_OSTREL_SQ<CDSEQ_ResultHistory_01> read;
    // Reading with a set and a tag also puts a sequence into the set, with one item per record.
    // The items stay without elements, so the text is found in the record only.
    ASSERT_EQ(read.Read(slot, {area.data(), offset}, &set, tag), 1);
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(read[0]->m_value10.GetText(), L"kept in the record only");
    const NDcm::CSequence* items = set.GetSequence(tag);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->GetSize(), 2);
    EXPECT_EQ(items->GetAt(0).begin(), items->GetAt(0).end());

    // From a data set: no sequence, an empty one, one of two items (which
    // the records do not read).
    int empty = -1;
    // The result tells whether the tag is there, and the last argument whether it holds no items.
    // A missing sequence gives 0 and 1, and it also clears the two records left from the read
    // above.
    EXPECT_EQ(read.ReadFromDICOM(NDcm::CSet(), tag, &empty), 0);
    EXPECT_EQ(read.GetSize(), 0);
    EXPECT_EQ(empty, 1);
    NDcm::CSet none;
    none.InsertValue(tag, std::make_unique<NDcm::CSequence>());
    EXPECT_EQ(read.ReadFromDICOM(none, tag, &empty), 1);
    EXPECT_EQ(empty, 1);
    // Two items give two records again, but default ones: the text read earlier must not survive
    // in them.
    EXPECT_EQ(read.ReadFromDICOM(set, tag, &empty), 1);
    EXPECT_EQ(empty, 0);
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_TRUE(read[0]->m_value10.GetText().IsEmpty());
}

struct SHostile {
    const char* name;
    std::function<void(std::string*)> spoil;
};

TEST(DatabaseRecords, ListsThatClaimMoreThanTheBlockAreRefused) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CDMOD_RetQuery_01 reply;
    for (int i = 0; i < 2; ++i) {
        auto* series = Append(&Append(&reply.m_studies)->m_series);
        Append(&series->m_images);
    }
    const std::string good = Write(reply);
    // The studies, then each study's series followed by that series' image.
    ASSERT_EQ(good.size(), 24u + 2 * 840 + 2 * (112 + 88));
    // Each case changes only a few bytes of the good block. Behind the head lie 2 * 840 + 400 =
    // 2080 bytes; studies at offset 404 would end at 404 + 1680 = 2084, four bytes too far. The
    // image count 0x40000000 times 88 is a multiple of 2^32, so a 32-bit product would be 0 and
    // seem to fit.
    const SHostile cases[] = {
        {"a count of 2^32 - 1 studies", [](std::string* b) { NFieldKit::PutU32(b->data() + 16, 0xFFFFFFFFu); }},
        {"studies that run past the end", [](std::string* b) { NFieldKit::PutU32(b->data() + 12, 404); }},
        {"an image list past the end",
         [](std::string* b) { NFieldKit::PutU32(b->data() + 24 + 1680 + 100, static_cast<std::uint32_t>(b->size())); }},
        {"an image count times its size beyond 32 bits",
         [](std::string* b) { NFieldKit::PutU32(b->data() + 24 + 1680 + 104, 0x40000000u); }},
        {"series lists that overlap: each fits, together they claim more than the block",
         [](std::string* b) {
             // Three series at offset 1680 end at 1680 + 3 * 112 = 2016, within the 2080 bytes.
             // Both studies together claim 672 bytes of series, though only 400 lie behind the
             // studies, so checking each list alone would let them through.
             for (const std::size_t study : {24u, 24u + 840}) {
                 NFieldKit::PutU32(b->data() + study + 812, 1680);
                 NFieldKit::PutU32(b->data() + study + 816, 3);
             }
         }},
    };
    for (const SHostile& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = good;
        c.spoil(&block);
        CDMOD_RetQuery_01 read;
        unsigned long length = block.size();
        // The log grows over all cases, so each one is measured against the count before it: a
        // refusal logs exactly one entry, zeroes the length and leaves no studies behind.
        const std::size_t before = log.Logged(11204).size();
        EXPECT_EQ(read.Read(block.data(), &length, nullptr), 0);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(read.m_studies.GetSize(), 0);
        ASSERT_EQ(log.Logged(11204).size(), before + 1);
        EXPECT_NE(log.Logged(11204).back().find("RDQu"), std::string::npos);
    }
    // The unspoiled block must still read, which shows that the refusals above come from the
    // changed bytes.
    CDMOD_RetQuery_01 read;
    unsigned long length = good.size();
    ASSERT_EQ(read.Read(good.data(), &length, nullptr), 1);
    EXPECT_EQ(read.m_studies.GetSize(), 2);
}

} // namespace
