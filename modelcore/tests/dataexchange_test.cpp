// Value exchange between fields and DICOM objects: one routine that writes
// and reads every kind of field, the failures an exchange reports, coded
// items in their sequences, and the cine parameters of multi-frame images.
#include "modeltest.h"

#include "basecraft/vecmath.h"
#include "modelcore/cine.h"
#include "modelcore/codeditem.h"
#include "modelcore/dataexchange.h"
#include "modelcore/loadiod.h"
#include "platform/geometry.h"
#include "platform/oledatetime.h"
#include "tagstream/sequence.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

using NTest::MakeSet;
using NTest::Text;

namespace {

const NDcm::CTag kText{0x0008, 0x1030}; // LO
const NDcm::CTag kUID{0x0020, 0x000D}; // UI
const NDcm::CTag kTexts{0x0008, 0x0008}; // CS, several
const NDcm::CTag kInt{0x0020, 0x0013}; // IS
const NDcm::CTag kInts{0x0020, 0x1209}; // IS, several
// The unsigned field and the height of the size field share this tag, so whichever is transferred
// later decides what is stored.
const NDcm::CTag kUnsigned{0x0028, 0x0010}; // US
const NDcm::CTag kDouble{0x0018, 0x0050}; // DS
const NDcm::CTag kDoubles{0x0028, 0x0030}; // DS, two
const NDcm::CTag kFlag{0x0028, 0x0103}; // US
const NDcm::CTag kColor{0x0028, 0x1101}; // US, three
const NDcm::CTag kPosition{0x0020, 0x0032}; // DS, three
const NDcm::CTag kOrientation{0x0020, 0x0037}; // DS, six
const NDcm::CTag kColumns{0x0028, 0x0011}; // US
const NDcm::CTag kDate{0x0008, 0x0023}; // DA
const NDcm::CTag kTime{0x0008, 0x0033}; // TM
const NDcm::CTag kDates{0x0040, 0xA121}; // DA
const NDcm::CTag kTimes{0x0040, 0xA122}; // TM
const NDcm::CTag kEnum{0x0008, 0x0064}; // CS

// The position in this table is the number the field holds: DV is 0 and WSD is 3. Reordering the
// entries changes the meaning of the expected indexes in the tests below.
const wchar_t* const kConversions[] = {L"DV", L"DI", L"DF", L"WSD"};

// A class with one field of every kind and its exchange routine.
struct SFields {
    CString text;
    CGUID uid;
    RG<CString> texts;
    int number = 0;
    RG<int> numbers;
    unsigned int count = 0;
    double ratio = 0;
    RG<double> ratios;
    bool flag = false;
    // The red part sits in the lowest byte. 0x123456 is thus stored as 86\52\18, from 0x56, 0x34
    // and 0x12.
    unsigned long color = 0;
    CVector position;
    CVector row, column;
    CSize size;
    COleDateTime when;
    RG<COleDateTime> moments;
    // Minus one is no position in the table, so an index that was not read cannot pass for DV.
    int conversion = -1;

    // One list of transfers serves both directions; the exchange object decides whether a field is
    // the source or the target. Keep the size after the count, as both use the Rows tag and the
    // test expects the size's height to remain.
    void Exchange(CDDataExchange* dx) {
        dx->Transfer(kText, &text);
        dx->Transfer(kUID, &uid);
        dx->Transfer(kTexts, &texts);
        dx->Transfer(kInt, &number);
        dx->Transfer(kInts, &numbers);
        dx->Transfer(kUnsigned, &count);
        dx->Transfer(kDouble, &ratio);
        dx->Transfer(kDoubles, &ratios);
        dx->Transfer(kFlag, &flag);
        dx->Transfer(kColor, &color);
        dx->Transfer(kPosition, &position);
        dx->Transfer(kOrientation, &row, &column);
        dx->Transfer(kColumns, kUnsigned, &size);
        dx->Transfer(kDate, kTime, &when);
        dx->Transfer(kDates, kTimes, &moments);
        dx->TransferEnum(kEnum, kConversions, &conversion);
    }
};

// The fixed six decimals of to_string let vectors be compared as text, and also set the form of
// expected results such as "7.000000,8.000000,9.000000".
std::string Vector(const CVector& v) {
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
}

TEST(DataExchange, OneRoutineWritesAndReadsEveryKindOfField) {
    SFields out;
    out.text = L"Whole Body";
    out.uid = CGUID(L"1.2.3.4");
    out.texts = RG<CString>{L"ORIGINAL", L"PRIMARY"};
    out.number = -7;
    out.numbers = RG<int>{3, 1, 2};
    out.count = 512;
    out.ratio = 2.5;
    out.ratios = RG<double>{0.5, 0.25};
    out.flag = true;
    out.color = 0x123456;
    out.position = CVector(1.5, -2, 3);
    out.row = CVector(1, 0, 0);
    out.column = CVector(0, 0, -1);
    out.size = CSize(640, 480);
    out.when = COleDateTime(2024, 2, 29, 10, 20, 30);
    out.moments = RG<COleDateTime>{COleDateTime(2023, 1, 2, 3, 4, 5), COleDateTime(2024, 12, 31, 23, 59, 59)};
    out.conversion = 3;

    CDOtherIOD object(MakeSet({}));
    // Passing false selects writing. Without the second argument, as further down, the exchange
    // reads.
    CDDataExchange writing(&object, false);
    EXPECT_FALSE(writing.IsReading());
    EXPECT_EQ(writing.GetDicomIOD(), &object);
    out.Exchange(&writing);
    EXPECT_TRUE(writing.IsValid());
    // The stored values as the data set holds them.
    const struct {
        NDcm::CTag tag;
        const char* text;
    } stored[] = {
        {kColor, "86\\52\\18"},
        {kFlag, "1"},
        {kUnsigned, "480"},
        {kColumns, "640"},
        {kDate, "20240229"},
        {kTime, "102030"},
        {kDates, "20230102\\20241231"},
        {kTimes, "030405\\235959"},
        {kEnum, "WSD"},
    };
    // The texts are checked in the set itself, so a mistake made alike in writing and reading,
    // such as swapped colour bytes, cannot cancel itself out. The row count shows 480 and not the
    // 512 written first.
    for (const auto& s : stored)
        EXPECT_EQ(Text(object.GetSet()->FindValue(s.tag)), s.text) << s.tag.ToString().ToUtf8();
    // A write through the exchange also counts as an override on the object, besides being visible
    // in its set.
    EXPECT_TRUE(object.IsValueOverridden(kColor));

    SFields in;
    in.count = 99; // the size's height goes to the same tag and wins
    CDDataExchange reading(&object);
    EXPECT_TRUE(reading.IsReading());
    in.Exchange(&reading);
    EXPECT_TRUE(reading.IsValid());
    EXPECT_EQ(in.text.ToUtf8(), "Whole Body");
    EXPECT_EQ(in.uid.ToString().ToUtf8(), "1.2.3.4");
    ASSERT_EQ(in.texts.GetSize(), 2);
    EXPECT_EQ(in.texts[1].ToUtf8(), "PRIMARY");
    EXPECT_EQ(in.number, -7);
    EXPECT_EQ(in.numbers.GetSize(), 3);
    EXPECT_EQ(in.count, 480u);
    EXPECT_EQ(in.ratio, 2.5);
    EXPECT_EQ(in.ratios.GetSize(), 2);
    EXPECT_TRUE(in.flag);
    EXPECT_EQ(in.color, 0x123456ul);
    EXPECT_EQ(Vector(in.position), Vector(out.position));
    EXPECT_EQ(Vector(in.row) + " " + Vector(in.column), Vector(out.row) + " " + Vector(out.column));
    EXPECT_TRUE(in.size == CSize(640, 480));
    EXPECT_EQ(in.when.GetDay(), 29);
    EXPECT_EQ(in.when.GetSecond(), 30);
    ASSERT_EQ(in.moments.GetSize(), 2);
    // Year and minute are packed into one number: 2024 * 100 + 59 gives 202459. This shows that
    // the second date was paired with the second time.
    EXPECT_EQ(in.moments[1].GetYear() * 100 + in.moments[1].GetMinute(), 202459);
    EXPECT_EQ(in.conversion, 3);
}

// The image's own set says 4 for the number and the series overrides it with 9, so the read must
// give 9. The text has no override and comes from the loaded set.
TEST(DataExchange, ReadsGoThroughTheContainersAndTheLoader) {
    auto held = MakeSet({{kText, L"from the file"}, {kInt, L"4"}, {NDcm::tagSeriesInstanceUID, L"1.2.9"}});
    CDSeries series;
    auto image =
        std::make_unique<CDImage>(std::make_unique<CDLoadIODFromSet>(L"memory", NDcm::PART10INFO(), std::move(held)));
    // The plain pointer is taken before ownership moves to the series, which then has to live as
    // long as the exchange uses the image.
    CDImage* object = image.get();
    series.AddImage(std::move(image), CGUID());
    series.InsertValue(kInt, 9);
    CString text;
    int number = 0;
    CDDataExchange dx(object);
    dx.Transfer(kText, &text);
    dx.Transfer(kInt, &number);
    EXPECT_TRUE(dx.IsValid());
    EXPECT_EQ(text.ToUtf8(), "from the file");
    EXPECT_EQ(number, 9);
}

// Each case reads from a set of texts into fields that start known; the
// fields after it, whether the exchange stays valid, and the tags warned of.
TEST(DataExchange, FailedReadsLeaveTheirFieldsAndAreLoggedOnce) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    const struct {
        const char* name;
        std::vector<NTest::CTagText> values;
        // Each reader gives its fields a known start, runs the transfer and returns them as text,
        // so a field left alone can be told from one that was overwritten.
        std::function<std::string(CDDataExchange*)> read;
        const char* result;
        bool valid;
        std::vector<std::string> warned;
    } cases[] = {
        {"colour of three values",
         {{kColor, L"255\\128\\0"}},
         [](CDDataExchange* dx) {
             // Three values give 255 + 128 * 256 + 0 * 65536 = 33023.
             unsigned long c = 1;
             dx->Transfer(kColor, &c);
             return std::to_string(c);
         },
         "33023",
         true,
         {}},
        {"colour of two values",
         {{kColor, L"255\\128"}},
         [](CDDataExchange* dx) {
             // With two of three parts present nothing is combined, and the start value 1 remains.
             unsigned long c = 1;
             dx->Transfer(kColor, &c);
             return std::to_string(c);
         },
         "1",
         false,
         {"(0028, 1101)"}},
        {"vector of two values",
         {{kPosition, L"1\\2"}},
         [](CDDataExchange* dx) {
             CVector v(7, 8, 9);
             dx->Transfer(kPosition, &v);
             return Vector(v);
         },
         "7.000000,8.000000,9.000000",
         false,
         {"(0020, 0032)"}},
        {"three tags, the second missing",
         {{kText, L"first"}, {kInt, L"3"}},
         [](CDDataExchange* dx) {
             // One failure does not stop the exchange: the number after the missing UID is still
             // read. The later success does not make the exchange valid again either.
             CString a = L"-", c = L"-";
             CGUID b(L"9.9");
             int n = 0;
             dx->Transfer(kText, &a);
             dx->Transfer(kUID, &b);
             dx->Transfer(kInt, &n);
             return a.ToUtf8() + " " + b.ToString().ToUtf8() + " " + std::to_string(n);
         },
         "first 9.9 3",
         false,
         {"(0020, 000D)"}},
        {"a number that is no number",
         {{kText, L"abc"}},
         [](CDDataExchange* dx) {
             // The tag is present but its text gives no number. That leaves the field at 5 without
             // a warning and without making the exchange invalid, unlike a missing tag.
             int n = 5;
             dx->Transfer(kText, &n);
             return std::to_string(n);
         },
         "5",
         true,
         {}},
        {"bool from 2",
         {{kFlag, L"2"}},
         [](CDDataExchange* dx) {
             // The stored number need not be 1 to count as true.
             bool b = false;
             dx->Transfer(kFlag, &b);
             return std::string(b ? "true" : "false");
         },
         "true",
         true,
         {}},
        {"date and time",
         {{kDate, L"20240131"}, {kTime, L"235959"}},
         [](CDDataExchange* dx) {
             COleDateTime t;
             dx->Transfer(kDate, kTime, &t);
             return std::to_string(t.GetYear() * 10000 + t.GetMonth() * 100 + t.GetDay()) + " " +
                    std::to_string(t.GetHour() * 10000 + t.GetMinute() * 100 + t.GetSecond());
         },
         "20240131 235959",
         true,
         {}},
        {"date without time",
         {{kDate, L"20240131"}},
         [](CDDataExchange* dx) {
             // The date is there, so the warning names just the time tag, yet the whole moment
             // stays as it was.
             COleDateTime t(2000, 1, 1, 0, 0, 0);
             dx->Transfer(kDate, kTime, &t);
             return std::to_string(t.GetYear());
         },
         "2000",
         false,
         {"(0008, 0033)"}},
        {"three dates, two times",
         {{kDates, L"20240101\\20240102\\20240103"}, {kTimes, L"101010\\111111"}},
         [](CDDataExchange* dx) {
             // Lists of unequal length cannot be paired. No shorter list of two is made, and both
             // tags are warned of, since neither one alone is at fault.
             RG<COleDateTime> list;
             dx->Transfer(kDates, kTimes, &list);
             return std::to_string(list.GetSize());
         },
         "0",
         false,
         {"(0040, A121)", "(0040, A122)"}},
        {"enumeration of another case",
         {{kEnum, L"wsd"}},
         [](CDDataExchange* dx) {
             // Names are matched by exact case, so "wsd" does not find the WSD entry.
             int i = 1;
             dx->TransferEnum(kEnum, kConversions, &i);
             return std::to_string(i);
         },
         "1",
         false,
         {"(0008, 0064)"}},
        {"size without height",
         {{kColumns, L"640"}},
         [](CDDataExchange* dx) {
             // The two halves of a size are read independently: the width becomes 640 although the
             // height fails and stays 2. A date and time, by contrast, are taken together or not
             // at all.
             CSize s(1, 2);
             dx->Transfer(kColumns, kUnsigned, &s);
             return std::to_string(s.cx) + "x" + std::to_string(s.cy);
         },
         "640x2",
         false,
         {"(0028, 0010)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = std::make_unique<NDcm::CSet>();
        for (const auto& [tag, text] : c.values) set->InsertValue(tag, CString(text));
        CDOtherIOD object(std::move(set));
        // One log serves all the cases, so the count is taken before each read and only the
        // difference is compared.
        const int before = log.Count({":10159]"});
        CDDataExchange dx(&object);
        EXPECT_EQ(c.read(&dx), c.result);
        EXPECT_EQ(dx.IsValid(), c.valid);
        EXPECT_EQ(log.Count({":10159]"}) - before, static_cast<int>(c.warned.size()));
        // This count runs over the whole log so far, not just this case. A new case that warns of
        // a tag already warned of above would find two entries and fail here.
        for (const std::string& tag : c.warned)
            EXPECT_EQ(log.Count({":10159]", tag + ": failed to read tag"}), 1) << tag;
    }
}

// Writes that have nothing sound to store: an index outside the table, a
// moment that is no valid date-time.
TEST(DataExchange, WritesOfNothingSoundStoreNothing) {
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CDOtherIOD object(MakeSet({}));
    // The table has four entries, so these are the nearest indexes outside it on either side.
    for (int index : {-1, 4}) {
        CDDataExchange dx(&object, false);
        dx.TransferEnum(kEnum, kConversions, &index);
        EXPECT_FALSE(dx.IsValid());
        EXPECT_EQ(object.GetSet()->FindValue(kEnum), nullptr);
    }
    EXPECT_EQ(log.Count({":10159]", "(0008, 0064): failed to write tag"}), 2);
    EXPECT_FALSE(object.IsValueOverridden(kEnum));
    // 30 February does not exist, even in the leap year 2024.
    COleDateTime invalid(2024, 2, 30, 0, 0, 0);
    // The first moment is valid, but one invalid entry is enough to keep the whole list from being
    // stored.
    RG<COleDateTime> list{COleDateTime(2024, 1, 1, 0, 0, 0), invalid};
    CDDataExchange dx(&object, false);
    dx.Transfer(kDate, kTime, &invalid);
    dx.Transfer(kDates, kTimes, &list);
    EXPECT_FALSE(dx.IsValid());
    for (NDcm::CTag tag : {kDate, kTime, kDates, kTimes}) EXPECT_EQ(object.GetSet()->FindValue(tag), nullptr);
    // The total adds up over the test: two from the indexes, two from the date and time tags, and
    // two from the tags of the list.
    EXPECT_EQ(log.Count({":10159]", "failed to write tag"}), 6);
}

TEST(CodedItem, ReadsOneItemAndWritesTheVersionOnlyWhenGiven) {
    NDcm::CSequence sequence;
    CDCodedItem item;
    item.m_codeValue = L"113000";
    item.m_codingSchemeDesignator = L"DCM";
    item.m_codeMeaning = L"Of Interest";
    EXPECT_TRUE(item.IsValid());
    item.WriteTo(&sequence);
    ASSERT_EQ(sequence.GetSize(), 1);
    // Value, scheme and meaning make three elements; an empty scheme version adds none, not even
    // an empty one.
    EXPECT_EQ(sequence.GetAt(0).GetSize(), 3);
    EXPECT_EQ(sequence.GetAt(0).FindValue(NDcm::CTag(0x0008, 0x0103)), nullptr);
    CDCodedItem read;
    ASSERT_TRUE(read.ReadFromSequence(sequence));
    EXPECT_EQ(read.m_codeMeaning.ToUtf8(), "Of Interest");
    EXPECT_TRUE(read.m_codingSchemeVersion.IsEmpty());
    item.m_codingSchemeVersion = L"01";
    // WriteTo appends an item and keeps those already there. The second item is read at index 1,
    // and the sequence now holds two, which the refusals below depend on.
    item.WriteTo(&sequence);
    EXPECT_EQ(sequence.GetAt(1).GetString(NDcm::CTag(0x0008, 0x0103)).ToUtf8(), "01");

    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    // Reading from a sequence needs exactly one item. Two are refused just like none, with no
    // choice of the first, and the log entry names the number found.
    EXPECT_FALSE(read.ReadFromSequence(sequence));
    EXPECT_FALSE(read.ReadFromSequence(NDcm::CSequence()));
    EXPECT_EQ(log.Count({":10090]", "Could not read CodedItem from sequence with 2 items"}), 1);
    EXPECT_EQ(log.Count({":10090]", "Could not read CodedItem from sequence with 0 items"}), 1);
    // A code value without its scheme is no code.
    EXPECT_FALSE(read.ReadFrom(*MakeSet({{NDcm::CTag(0x0008, 0x0100), L"113000"}})));
    EXPECT_EQ(read.m_codeValue.ToUtf8(), "113000");
}

// The trims count frames from one and the result from zero, so a stop of 10 becomes 9. With 10
// frames, a start of 20 is held to 9 and a start of 0 to 0; a stop of 3 gives 2, and the range is
// not swapped when the start lies behind it. Without a frame count the image has one frame, so a
// start of 2 becomes 0.
TEST(Cine, FramesBetweenTheTrimsAndTheRate) {
    const struct {
        const wchar_t *frames, *start, *stop, *rate, *sequencing;
        bool read;
        int first, last, fps;
        bool sweep;
    } cases[] = {
        {L"10", L"0", L"10", L"25", nullptr, true, 0, 9, 25, false},
        {L"10", L"20", L"3", L"-5", L"1", true, 9, 2, 0, true},
        {L"10", nullptr, nullptr, nullptr, L"0", true, 0, 9, 0, false},
        {nullptr, L"2", nullptr, L"30", nullptr, true, 0, 0, 30, false},
        {L"0", L"2", L"3", L"30", L"1", false, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        CDOtherIOD object(MakeSet({{NDcm::CTag(0x0028, 0x0008), c.frames},
                                   {NDcm::CTag(0x0008, 0x2142), c.start},
                                   {NDcm::CTag(0x0008, 0x2143), c.stop},
                                   {NDcm::CTag(0x0008, 0x2144), c.rate},
                                   {NDcm::CTag(0x0018, 0x1244), c.sequencing}}));
        CDCine cine;
        // The odd starting rate shows that ReadFrom sets the field itself: a missing rate, a
        // negative one and a failed read all have to end at 0.
        cine.m_frameRate = 99;
        EXPECT_EQ(cine.ReadFrom(&object), c.read);
        EXPECT_EQ(cine.m_firstFrame, c.first);
        EXPECT_EQ(cine.m_lastFrame, c.last);
        EXPECT_EQ(cine.m_frameRate, c.fps);
        // The sweep flag is read even when there are no frames to show: the last case fails with a
        // frame count of 0 and still expects it to be true.
        EXPECT_EQ(cine.m_sweep, c.sweep);
    }
}

} // namespace
