// The exchange of program variables with a data set: one function of
// Transfer calls stores a class's members and loads them again; a load
// that finds a value missing or of the wrong count clears valid, one that
// finds a value of another kind leaves the variable and valid alone; what
// is stored is what dcmdump finds in the file written from the set.
#include "basecraft/guidts.h"
#include "basecraft/vecmath.h"
#include "platform/oledatetime.h"
#include "tagstream/dcmdx.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/tests/part10files.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace NDcm;

namespace {

// A class that persists its members through one exchange function.
struct SMembers {
    CString name = L"Doe^John";
    CGUID study = CGUID(L"1.2.826.0.1.3680043.2.1143.7");
    // A list starts empty and gets its values in the constructor, so an object made to be loaded
    // into already holds them before the load.
    RG<CString> imageType;
    int instance = 7;
    RG<int> aspect;
    unsigned int bitsAllocated = 16;
    RG<unsigned int> matrix;
    double thickness = 2.5;
    RG<double> spacing;
    COleDateTime contentDate = COleDateTime(2023, 11, 5, 0, 0, 0);
    bool signedPixels = true;
    // cx is exchanged with the first tag Exchange names and cy with the second, so 640 ends up in
    // 0028,0011 and 480 in 0028,0010.
    CSize size = CSize(640, 480);
    // The low byte is the first value stored: 0x30, 0x20, 0x10 become 48\32\16. A load puts them
    // together again in the same order.
    unsigned long color = 0x00102030;
    CVector position = CVector(-125.5, 0.25, 80);
    // Both vectors share one tag of six values, row first. Swapping them would still load cleanly,
    // but with the directions exchanged.
    CVector row = CVector(1, 0, 0), column = CVector(0, 0.5, -1);
    COleDateTime studyTime = COleDateTime(2024, 2, 29, 10, 20, 30);
    // An index into the table in Exchange, not a stored number: 1 is written as the text MR.
    int modality = 1;

    SMembers() {
        imageType.Add(L"ORIGINAL");
        imageType.Add(L"PRIMARY");
        aspect.Add(4);
        aspect.Add(3);
        // 0 and 256 check that a zero inside a list is kept and that a value too big for one byte
        // survives.
        matrix.Add(0);
        matrix.Add(256);
        spacing.Add(0.5);
        spacing.Add(0.25);
    }

    // Serves both directions. The flag given to the CDcmDX decides: false copies the members into
    // its set, true copies the set into the members, which is why each call passes an address. A
    // member added here is thus stored and loaded by the same line and cannot differ in its tag.
    void Exchange(CDcmDX* dx) {
        // No count is passed with the table, so it has to stay an array. New texts belong at the
        // end, since a member holds only the position and moving an entry would change what a
        // stored index means.
        static const wchar_t* modalities[] = {L"CT", L"MR", L"US"};
        dx->Transfer(tagPatientName, &name);
        dx->Transfer(tagStudyInstanceUID, &study);
        dx->Transfer(CTag(0x0008, 0x0008), &imageType);
        dx->Transfer(CTag(0x0020, 0x0013), &instance);
        dx->Transfer(CTag(0x0028, 0x0034), &aspect);
        dx->Transfer(tagBitsAllocated, &bitsAllocated);
        dx->Transfer(CTag(0x0018, 0x1310), &matrix);
        dx->Transfer(CTag(0x0018, 0x0050), &thickness);
        dx->Transfer(CTag(0x0028, 0x0030), &spacing);
        dx->Transfer(CTag(0x0008, 0x0023), &contentDate);
        dx->Transfer(CTag(0x0028, 0x0103), &signedPixels);
        dx->Transfer(CTag(0x0028, 0x0011), CTag(0x0028, 0x0010), &size);
        dx->Transfer(CTag(0x0070, 0x0247), &color);
        dx->Transfer(CTag(0x0020, 0x0032), &position);
        dx->Transfer(CTag(0x0020, 0x0037), &row, &column);
        // One moment is split over two tags, the day under the first and the time of day under the
        // second. Both are needed for a load to count as valid.
        dx->Transfer(tagStudyDate, tagStudyTime, &studyTime);
        dx->TransferEnum(tagModality, modalities, &modality);
    }
};

// The order of the members matters: m_log is built from a path inside m_dir, and destruction runs
// backwards, so the log goes before the folder that holds its file.
class DcmDX : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// Takes one object the whole way: members to set, set to file, file checked by dcmdump, file to a
// second set, and that set into a second object compared with the first.
TEST_F(DcmDX, MembersStoredWrittenAndLoaded) {
    SMembers stored;
    CSet set;
    CDcmDX store(&set, false);
    stored.Exchange(&store);
    EXPECT_TRUE(store.IsValid());

    // These identifiers go into the file's meta header, group 0002, which the dump below filters
    // out.
    PART10INFO info;
    info.m_sopClassUID = CGUID(L"1.2.840.10008.5.1.4.1.1.7");
    info.m_sopInstanceUID = CGUID(L"1.2.3.4");
    const std::string path = m_dir / "members.dcm";
    ASSERT_TRUE(NTest::WritePart10(set, info, uidTSExplicitLittleEndian, path));
    std::string out;
    // sed keeps the tag, the type and the value and cuts the remark that dcmdump adds after #. The
    // status of a pipeline is that of its last command: grep returns 1 when no line is left, so an
    // empty dump fails here, before the texts are compared.
    ASSERT_EQ(
        NTest::Run(
            "dcmdump -q '" + path +
                "' | sed -n 's/^(\\(....,....\\)) \\(..\\) \\([^#]*[^ #]\\) *#.*/\\1 \\2 \\3/p' | grep -v '^0002'",
            &out),
        0);
    // The lines rise by tag whatever the order of calls in Exchange, so a reordering there leaves
    // this text alone. Numbers appear in their shortest form: 80 rather than 80.0, and true as 1.
    EXPECT_EQ(out, "0008,0008 CS [ORIGINAL\\PRIMARY]\n"
                   "0008,0020 DA [20240229]\n"
                   "0008,0023 DA [20231105]\n"
                   "0008,0030 TM [102030]\n"
                   "0008,0060 CS [MR]\n"
                   "0010,0010 PN [Doe^John]\n"
                   "0018,0050 DS [2.5]\n"
                   "0018,1310 US 0\\256\n"
                   "0020,000d UI [1.2.826.0.1.3680043.2.1143.7]\n"
                   "0020,0013 IS [7]\n"
                   "0020,0032 DS [-125.5\\0.25\\80]\n"
                   "0020,0037 DS [1\\0\\0\\0\\0.5\\-1]\n"
                   "0028,0010 US 480\n"
                   "0028,0011 US 640\n"
                   "0028,0030 DS [0.5\\0.25]\n"
                   "0028,0034 IS [4\\3]\n"
                   "0028,0100 US 16\n"
                   "0028,0103 US 1\n"
                   "0070,0247 US 48\\32\\16\n");

    CSet read;
    PART10INFO readInfo;
    ASSERT_TRUE(NTest::ReadPart10(path, &read, &readInfo));
    SMembers loaded;
    // A new SMembers already equals the stored one. These members are set to something else first,
    // so that their checks below pass only if the load really wrote them.
    loaded.name = L"";
    loaded.bitsAllocated = 0;
    loaded.color = 0;
    loaded.position = CVector();
    loaded.studyTime = COleDateTime();
    loaded.modality = 0;
    loaded.signedPixels = false;
    CDcmDX load(&read, true);
    loaded.Exchange(&load);
    EXPECT_TRUE(load.IsValid());
    EXPECT_EQ(loaded.name, stored.name);
    EXPECT_EQ(loaded.study, stored.study);
    // The constructor had put two texts here before the load, so a size of 2 shows that a load
    // replaces a list; appending would give 4.
    EXPECT_EQ(loaded.imageType.GetSize(), 2);
    EXPECT_EQ(loaded.bitsAllocated, 16u);
    EXPECT_EQ(loaded.matrix[1], 256u);
    EXPECT_EQ(loaded.spacing[1], 0.25);
    EXPECT_TRUE(loaded.contentDate == stored.contentDate);
    EXPECT_TRUE(loaded.signedPixels);
    EXPECT_EQ(loaded.size, stored.size);
    EXPECT_EQ(loaded.color, 0x00102030ul);
    EXPECT_EQ(loaded.position[0], -125.5);
    // The last of the six values under 0020,0037, which shows that the second vector takes values
    // four to six.
    EXPECT_EQ(loaded.column[2], -1.0);
    EXPECT_TRUE(loaded.studyTime == stored.studyTime);
    EXPECT_EQ(loaded.modality, 1);
}

// Loads and stores of single members: what the variable and valid become.
TEST_F(DcmDX, EdgeCases) {
    // Returns a function that runs later, in the loop over the cases. The numbers are copied into
    // a vector because the array behind an initializer_list is gone once the full expression ends.
    auto us = [](std::initializer_list<unsigned int> list) {
        return [values = std::vector<unsigned int>(list)](CSet* set) {
            RG<unsigned int> list;
            for (unsigned int v : values) list.Add(v);
            set->InsertValue(CTag(0x0070, 0x0247), list);
        };
    };
    // Captures the tag and the pointer by value. The text itself is not copied until the function
    // runs, so callers have to pass something that lives that long, as string literals do.
    auto text = [](CTag tag, const wchar_t* value) {
        return [=](CSet* set) { set->InsertValue(tag, CString(value)); };
    };
    auto none = [](CSet*) {};
    const CTag color(0x0070, 0x0247);
    const struct {
        const char* name;
        std::function<void(CSet*)> fill;
        // Runs one Transfer on a local variable and returns that variable as text, so that one
        // table can cover variables of many types.
        std::function<std::string(CDcmDX*)> exchange; // the variable afterwards
        std::string variable;
        bool valid;
    } cases[] = {
        {"int from a missing tag", none,
         [](CDcmDX* dx) {
             // The starting value differs from what a load could give, so a 9 afterwards means
             // that the variable was not written.
             int v = 9;
             dx->Transfer(CTag(0x0020, 0x0013), &v);
             return std::to_string(v);
         },
         "9", false},
        {"int from a CS text", text(tagModality, L"CT"),
         [](CDcmDX* dx) {
             // A text that is no number leaves valid set. Only the unchanged variable tells the
             // caller that nothing was loaded.
             int v = 9;
             dx->Transfer(tagModality, &v);
             return std::to_string(v);
         },
         "9", true},
        {"int from two values", text(CTag(0x0028, 0x0034), L"4\\3"),
         [](CDcmDX* dx) {
             // Two values for a single int count as a value of another kind: valid stays set. The
             // colour and vector cases below treat a wrong count differently and clear it.
             int v = 9;
             dx->Transfer(CTag(0x0028, 0x0034), &v);
             return std::to_string(v);
         },
         "9", true},
        {"bool from a missing tag", none,
         [](CDcmDX* dx) {
             bool v = true;
             dx->Transfer(CTag(0x0028, 0x0103), &v);
             return std::to_string(v);
         },
         "1", false},
        {"bool from US 5", us({5}),
         [&](CDcmDX* dx) {
             // Nonzero is true, not just 1, so 5 prints as 1.
             bool v = false;
             dx->Transfer(color, &v);
             return std::to_string(v);
         },
         "1", true},
        {"bool from US 0", us({0}),
         [&](CDcmDX* dx) {
             bool v = true;
             dx->Transfer(color, &v);
             return std::to_string(v);
         },
         "0", true},
        {"colour from 255, 0, 16", us({255, 0, 16}),
         [&](CDcmDX* dx) {
             // The first value goes into the low byte: 255 + 0 * 256 + 16 * 65536 is 0x001000FF.
             unsigned long v = 7;
             dx->Transfer(color, &v);
             return std::to_string(v);
         },
         std::to_string(0x001000FF), true},
        {"colour cut to bytes", us({256 + 1, 2, 3}),
         [&](CDcmDX* dx) {
             // Each value is cut to its low byte before it is placed, so 257 becomes 1 and nothing
             // spills into the neighbouring byte, giving 0x00030201.
             unsigned long v = 7;
             dx->Transfer(color, &v);
             return std::to_string(v);
         },
         std::to_string(0x00030201), true},
        {"colour from a missing tag", none,
         [&](CDcmDX* dx) {
             // Unlike an int, a colour is reset to 0 when its tag is absent. With two values, as
             // in the next case, it keeps its 7.
             unsigned long v = 7;
             dx->Transfer(color, &v);
             return std::to_string(v);
         },
         "0", false},
        {"colour from two values", us({1, 2}),
         [&](CDcmDX* dx) {
             unsigned long v = 7;
             dx->Transfer(color, &v);
             return std::to_string(v);
         },
         "7", false},
        {"vector from a missing tag", none,
         [](CDcmDX* dx) {
             // An absent tag zeroes the vector: the sum drops from 6 to 0.
             CVector v(1, 2, 3);
             dx->Transfer(CTag(0x0020, 0x0032), &v);
             return std::to_string(v[0] + v[1] + v[2]);
         },
         "0.000000", false},
        {"vector from two values", text(CTag(0x0020, 0x0032), L"1\\2"),
         [](CDcmDX* dx) {
             CVector v(1, 2, 3);
             dx->Transfer(CTag(0x0020, 0x0032), &v);
             return std::to_string(v[2]);
         },
         "3.000000", false},
        {"two vectors from three values", text(CTag(0x0020, 0x0037), L"1\\0\\0"),
         [](CDcmDX* dx) {
             // Three values are too few for two vectors, and neither is touched: 5 + 6 is 11.
             // Filling the first one alone would give 1 + 6.
             CVector a(5, 5, 5), b(6, 6, 6);
             dx->Transfer(CTag(0x0020, 0x0037), &a, &b);
             return std::to_string(a[0] + b[0]);
         },
         "11.000000", false},
        {"size from one tag of two", text(CTag(0x0028, 0x0011), L"320"),
         [](CDcmDX* dx) {
             // The parts load one by one: the width becomes 320, the height keeps its 2, and the
             // absent second tag clears valid.
             CSize v(1, 2);
             dx->Transfer(CTag(0x0028, 0x0011), CTag(0x0028, 0x0010), &v);
             return std::to_string(v.cx) + "x" + std::to_string(v.cy);
         },
         "320x2", false},
        {"date and time, the time missing", text(tagStudyDate, L"20240229"),
         [](CDcmDX* dx) {
             COleDateTime v;
             dx->Transfer(tagStudyDate, tagStudyTime, &v);
             return std::to_string(v.GetYear()) + "-" + std::to_string(v.GetHour());
         },
         "2024-0", false},
        {"date and time, the date no date",
         [](CSet* s) {
             s->InsertValue(tagStudyDate, CString(L"2024"));
             s->InsertValue(tagStudyTime, CString(L"1020"));
         },
         [](CDcmDX* dx) {
             // The variable does not keep its old moment: its status becomes 1, which is
             // COleDateTime::invalid.
             COleDateTime v(2000, 1, 1, 0, 0, 0);
             dx->Transfer(tagStudyDate, tagStudyTime, &v);
             return std::to_string(v.GetStatus());
         },
         "1", false},
        {"date and time lists of two lengths",
         [](CSet* s) {
             s->InsertValue(tagStudyDate, CString(L"20240229\\20240301"));
             s->InsertValue(tagStudyTime, CString(L"102030"));
         },
         [](CDcmDX* dx) {
             RG<COleDateTime> v;
             // Two dates and one time cannot be paired, so the list keeps its single entry from
             // 2000 rather than being filled in part.
             v.Add(COleDateTime(2000, 1, 1, 0, 0, 0));
             dx->Transfer(tagStudyDate, tagStudyTime, &v);
             return std::to_string(v.GetSize()) + " " + std::to_string(v[0].GetYear());
         },
         "1 2000", false},
        {"date and time lists",
         [](CSet* s) {
             s->InsertValue(tagStudyDate, CString(L"20240229\\20240301"));
             s->InsertValue(tagStudyTime, CString(L"102030\\235959"));
         },
         [](CDcmDX* dx) {
             // Dates and times pair up by position: the second entry is 20240301 with 235959,
             // hence day 1 and second 59.
             RG<COleDateTime> v;
             dx->Transfer(tagStudyDate, tagStudyTime, &v);
             return std::to_string(v.GetSize()) + " " + std::to_string(v[1].GetDay()) + " " +
                    std::to_string(v[1].GetSecond());
         },
         "2 1 59", true},
        {"text from a missing tag", none,
         [](CDcmDX* dx) {
             CString v = L"x";
             dx->Transfer(tagPatientName, &v);
             return v.ToUtf8();
         },
         "x", false},
        {"enumeration, loaded in another case", text(tagModality, L"c"),
         [](CDcmDX* dx) {
             // The comparison minds upper and lower case: c does not match C, the index stays 0
             // and valid is cleared.
             static const wchar_t* t[] = {L"A", L"B", L"C"};
             int i = 0;
             dx->TransferEnum(tagModality, t, &i);
             return std::to_string(i);
         },
         "0", false},
        {"enumeration, loaded", text(tagModality, L"C"),
         [](CDcmDX* dx) {
             static const wchar_t* t[] = {L"A", L"B", L"C"};
             int i = 0;
             dx->TransferEnum(tagModality, t, &i);
             return std::to_string(i);
         },
         "2", true},
        {"invalidated", none,
         [](CDcmDX* dx) {
             // Clears valid without any transfer, for callers that find a fault of their own.
             // There is no variable to report, hence the empty text.
             dx->Invalidate(tagModality);
             return std::string();
         },
         "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSet set;
        c.fill(&set);
        // A new set and a new exchange for each case, so that a cleared valid cannot carry over to
        // the next one.
        CDcmDX dx(&set, true);
        // This line performs the exchange, so valid can be looked at only after it.
        EXPECT_EQ(c.exchange(&dx), c.variable);
        EXPECT_EQ(dx.IsValid(), c.valid);
    }
}

TEST_F(DcmDX, DateAndTimeStoredApart) {
    CSet set;
    COleDateTime when(2024, 2, 29, 10, 20, 30);
    CDcmDX store(&set, false);
    store.Transfer(tagStudyDate, tagStudyTime, &when);
    EXPECT_EQ(set.GetString(tagStudyDate), L"20240229");
    EXPECT_EQ(set.GetString(tagStudyTime), L"102030");
    COleDateTime back;
    CDcmDX load(&set, true);
    load.Transfer(tagStudyDate, tagStudyTime, &back);
    EXPECT_TRUE(load.IsValid());
    EXPECT_TRUE(back == when);
}

// Only the status is changed after default construction, so the rest of the expected value is that
// of a default moment.
COleDateTime Invalid() {
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    return invalid;
}

TEST_F(DcmDX, ADateAndATimeMakeOneMoment) {
    NDcm::CSet set;
    COleDateTime stored(2024, 2, 29, 10, 20, 30);
    NDcm::CDcmDX store(&set, false);
    store.Transfer(NDcm::tagStudyDate, NDcm::tagStudyTime, &stored);
    EXPECT_TRUE(store.IsValid());
    EXPECT_EQ(set.GetString(NDcm::tagStudyDate), L"20240229");
    EXPECT_EQ(set.GetString(NDcm::tagStudyTime), L"102030");

    const struct {
        const wchar_t* date;
        const wchar_t* time;
        bool valid;
        // The OLE scale counts days from 30 December 1899, so a time without a date falls on that
        // day. 2024 is a leap year and 2023 is not, which is what separates the first row from the
        // last.
        COleDateTime expected;
    } cases[] = {
        {L"20240229", L"102030", true, COleDateTime(2024, 2, 29, 10, 20, 30)},
        // A missing part counts as the zero of its scale, and the exchange fails.
        {L"20240229", nullptr, false, COleDateTime(2024, 2, 29, 0, 0, 0)},
        {nullptr, L"102030", false, COleDateTime(1899, 12, 30, 10, 20, 30)},
        // A day that does not exist makes no moment at all.
        {L"20230229", L"102030", false, Invalid()},
    };
    for (const auto& c : cases) {
        NDcm::CSet in;
        // A null leaves the tag out of the set altogether, which is a different case from a tag
        // with an empty value.
        if (c.date) in.InsertValue(NDcm::tagStudyDate, CString(c.date));
        if (c.time) in.InsertValue(NDcm::tagStudyTime, CString(c.time));
        COleDateTime loaded;
        NDcm::CDcmDX load(&in, true);
        load.Transfer(NDcm::tagStudyDate, NDcm::tagStudyTime, &loaded);
        EXPECT_EQ(load.IsValid(), c.valid) << CString(c.date ? c.date : L"-").ToUtf8();
        // Checked for failed loads too: the variable is written even where valid is cleared, so
        // callers must ask IsValid before they use it.
        EXPECT_EQ(loaded, c.expected) << CString(c.date ? c.date : L"-").ToUtf8();
    }

    // An invalid moment has no day to write: nothing is stored.
    NDcm::CSet untouched;
    COleDateTime invalid = Invalid();
    NDcm::CDcmDX refuse(&untouched, false);
    refuse.Transfer(NDcm::tagStudyDate, NDcm::tagStudyTime, &invalid);
    EXPECT_FALSE(refuse.IsValid());
    // The time of day is held back as well. Storing it alone would leave a set that loads as a
    // moment in 1899.
    EXPECT_TRUE(untouched.IsEmpty());
}

// An enumeration stores the text at its index, or nothing for an index
// outside the table.
TEST_F(DcmDX, EnumerationStored) {
    static const wchar_t* table[] = {L"A", L"B", L"C"};
    const struct {
        // 3 is the first index past the three entries and -1 the first below them; both ends have
        // to be checked before the table is read.
        int index;
        const wchar_t* stored; // null: nothing
    } cases[] = {{0, L"A"}, {1, L"B"}, {2, L"C"}, {3, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CSet set;
        // A copy is needed because the table is const, while TransferEnum takes an address it
        // writes to when loading.
        int index = c.index;
        CDcmDX store(&set, false);
        store.TransferEnum(tagModality, table, &index);
        EXPECT_EQ(store.IsValid(), c.stored != nullptr);
        if (c.stored)
            EXPECT_EQ(set.GetString(tagModality), c.stored);
        else
            EXPECT_TRUE(set.IsEmpty());
    }
}

} // namespace
