// The readable dump: the line format of a data set with a nested item, the
// escapes of the writer, and the dump into the log without patient data.
#include "tagstream/dump.h"

#include "platform/file.h"
#include "tagstream/other.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace NDcm;

namespace {

// gtest builds a new fixture for each test, so every test gets its own directory and log and can
// reuse the same file names.
class Dumps : public ::testing::Test {
protected:
    // What the callback writes into a dump over a file, read back.
    template <class F>
    std::string DumpToFile(const CSet* set, F write) {
        // The callback gets a live dump over a new file. The inner block ends that dump before the
        // file is read back, so the text compared is what remains after the dump is destroyed.
        const std::string path = m_dir / "dump.txt";
        {
            // Handed to the dump as a raw pointer and not deleted here.
            auto* file = new CFile;
            EXPECT_TRUE(file->Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite));
            CDump dump(file, set);
            write(dump);
        }
        return NTest::ReadFile(path);
    }

    // The dump lines in the log: message id 0.
    std::vector<std::string> DumpLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : NTest::ReadLines(m_dir / "log.txt")) {
            // The marker is eight characters long (colon, five zeros, bracket, space), hence the 8
            // below. Lines with another message id lack it and are skipped.
            const auto at = line.find(":00000] ");
            if (at != std::string::npos) lines.push_back(line.substr(at + 8));
        }
        return lines;
    }

    // Must stand before m_log, whose initializer uses it. Members are destroyed in reverse order,
    // so the capture ends before the directory object does.
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// A small set of each kind of value, a name with a character outside ASCII and an item.
std::unique_ptr<CSet> Fixture() {
    auto set = std::make_unique<CSet>();
    set->InsertValue(tagSpecificCharacterSet, L"ISO_IR 100");
    set->InsertValue(tagModality, L"CT");
    // 13 characters, and 13 bytes in the Latin-1 set named above, which is the length the dump
    // shows. In UTF-8 it would be 15.
    set->InsertValue(tagPatientName, L"M\u00FCller^J\u00FCrgen");
    set->InsertValue(tagPatientID, L"4711");
    set->InsertValue(CTag(0x0010, 0x0030), L"19600229");
    set->InsertValue(CTag(0x0020, 0x0032), L"1\\2\\3");
    set->InsertValue(tagRows, 512u);
    // 20 letters and a terminator. The length 20 given below leaves the terminator out.
    const BYTE bytes[] = "ABCDEFGHIJKLMNOPQRST";
    set->InsertValue(CTag(0x0042, 0x0011), std::make_unique<COther>(20, bytes));
    auto item = std::make_unique<CSet>();
    item->InsertValue(CTag(0x0008, 0x1150), L"1.2.840.10008.1.2.2");
    item->InsertValue(tagPatientName, L"Doe^John");
    auto sequence = std::make_unique<CSequence>();
    sequence->InsertSet(0, std::move(item));
    // Inserted last, yet dumped as number 3, because the set is walked in tag order and not in
    // order of insertion.
    set->InsertValue(tagReferencedImageSequence, std::move(sequence));
    return set;
}

TEST_F(Dumps, DataSetLineByLine) {
    const auto set = Fixture();
    // Single text and number values are padded to 20 columns before the tab: "CT" gets 18 blanks,
    // the escaped name of 19 characters gets one. The sequence, the three-valued position and the
    // bytes get no padding. 4294967295 is 0xFFFFFFFF, the undefined length. The position's second
    // bracket is its number of values, and the item's lines are indented by four blanks and closed
    // by an empty line.
    EXPECT_EQ(DumpToFile(set.get(), [&](CDump& d) { set->Dump(&d); }),
              "set with 9 elements\r\n"
              "-------------------\r\n"
              "1: (0008, 0005), CS, [10]: ISO_IR 100          \t// Specific Character Set\r\n"
              "2: (0008, 0060), CS, [2]: CT                  \t// Modality\r\n"
              "3: (0008, 1140), SQ, [4294967295]: \t// Referenced Image Sequence\r\n"
              "    sequence with 1 item\r\n"
              "    set with 2 elements\r\n"
              "    -------------------\r\n"
              "    1: (0008, 1150), UI, [19]: 1.2.840.10008.1.2.2 [ExplicitBigEndian]\t// Referenced SOP Class UID\r\n"
              "    2: (0010, 0010), PN, [8]: Doe^John            \t// Patient's Name\r\n"
              "\r\n"
              "4: (0010, 0010), PN, [13]: M[FC]ller^J[FC]rgen \t// Patient's Name\r\n"
              "5: (0010, 0020), LO, [4]: 4711                \t// Patient ID\r\n"
              "6: (0010, 0030), DA, [8]: 19600229            \t// Patient's Birth Date\r\n"
              "7: (0020, 0032), DS, [5]: [3]: 1\\2\\3\t// Image Position (Patient)\r\n"
              "8: (0028, 0010), US, [2]: 512 /* 0x200 */     \t// Rows\r\n"
              "9: (0042, 0011), OB, [20]: ABCDEFGHIJKLMNOP...\t// Encapsulated Document\r\n");
}

TEST_F(Dumps, WriterEscapes) {
    EXPECT_EQ(DumpToFile(nullptr,
                         [](CDump& d) {
                             // Characters outside ASCII become their hex code in brackets. The VR
                             // is written low byte first: 0xE9 is above ASCII and comes out as a
                             // plus and 0xE9 - 0x80 = 0x69, "i"; 0x41 is "A".
                             d << L"a\u00E9\u5C71|" << static_cast<EVR>(0x41E9) << L"|";
                             const unsigned char bytes[] = {'A', 0, 0x7F};
                             // Raw bytes use angle brackets, so they can't be confused with the
                             // escaped characters of a text.
                             d.DumpBytes(3, bytes);
                             // The overload decides the form: unsigned int is decimal with hex in
                             // the comment, unsigned long is eight hex digits with decimal in the
                             // comment, and int is plain.
                             d << L"|" << 7u << L"|" << 7ul << L"|" << -7 << L"|" << 0.5 << L"|" << tagRows;
                         }),
              "a[E9][5C71]|+iA|A<00><7F>|7 /* 0x7 */|0x00000007 /* 7 */|-7|0.500000|(0028, 0010)");
    EXPECT_EQ(CDump::StrNumber(1, L"item"), L"1 item");
    EXPECT_EQ(CDump::StrNumber(2, L"item"), L"2 items");
    EXPECT_EQ(CDump::StrNumber(0, L"element"), L"0 elements");
    // Without a set an element's length is its VR's fixed size times its values.
    CSet set;
    // One US value of two bytes, so the length is 2 * 1. The element alone has neither the running
    // number nor the line end that the dump of a set puts around it.
    set.InsertValue(tagRows, 512u);
    EXPECT_EQ(DumpToFile(nullptr, [&](CDump& d) { d << *set.begin(); }),
              "(0028, 0010), US, [2]: 512 /* 0x200 */     \t// Rows");
}

TEST_F(Dumps, IntoTheLogWithoutPatientData) {
    const auto set = Fixture();
    CDump::LogDcmSet(NGEventLog::Information, *set);
    const std::vector<std::string> lines = DumpLines();
    // Two heading lines, nine elements and six lines for the sequence: its count, the item's two
    // heading lines, its two elements and the empty line that closes it. That empty line counts
    // and is lines[10].
    ASSERT_EQ(lines.size(), 17u); // every dump line, no empty one after the last line end
    EXPECT_EQ(lines[0], "set with 9 elements");
    EXPECT_EQ(lines[9], "    2: (0010, 0010), PN, [8]: /* withheld */      \t// Patient's Name");
    EXPECT_EQ(lines[11], "4: (0010, 0010), PN, [13]: /* withheld */      \t// Patient's Name");
    EXPECT_EQ(lines[12], "5: (0010, 0020), LO, [4]: /* withheld */      \t// Patient ID");
    EXPECT_EQ(lines[13], "6: (0010, 0030), DA, [8]: /* withheld */      \t// Patient's Birth Date");
    EXPECT_EQ(lines[16], "9: (0042, 0011), OB, [20]: ABCDEFGHIJKLMNOP...\t// Encapsulated Document");
    // The whole log is searched, not just the dump lines, so a value that got out through another
    // message would fail here too.
    const std::string log = m_log.Text();
    for (const char* secret : {"ller", "J[FC]rgen", "Doe", "4711", "19600229"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;

    // Nothing is dumped for a kind that is not logged.
    g_logstrm.SetLevel(CGLogStream::LOW);
    CDump::LogDcmSet(NGEventLog::Information, *set);
    // The count covers the whole log, so still 17 means that the second call added nothing.
    EXPECT_EQ(DumpLines().size(), lines.size());
}

} // namespace
