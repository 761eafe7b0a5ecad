// Scalar fields: character slots and their UTF-8, dates and times taken
// from data sets, text numbers, long texts, signed-or-unsigned numbers,
// floats, attribute tags, and what a field that found no element sends.
#include "fieldkit/atfield.h"
#include "fieldkit/charfield.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/numfield.h"
#include "fieldkit/stringfield.h"
#include "fieldkit/sunrfield.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace NDcm;

namespace {

// Runs each kind of scalar field through its slot, and where it matters through a data set, and
// checks the exact bytes and values. Write puts the field's value into a slot, and for long texts
// also into a variable area at a running offset; Read takes it back and, if given a data set,
// stores it there under a tag. ReadFromDICOM goes the other way, from data set to field, and
// reports through its last argument whether the element was empty. Fields that live wholly in
// their slot get this empty area.
const CDVariableArea kNoArea;

class ScalarFields : public ::testing::Test {
protected:
    // The directory comes before the log because the log file lies in it: it has to exist first
    // and be destroyed last.
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(ScalarFields, CharacterSlotsReadUpToTheirFirstNul) {
    // A text as wide as the slot leaves no room for a NUL, so the reader has to stop at 64 bytes
    // by itself.
    std::string full(64, 'x');
    CD_OSTREL_CHAR<64> field;
    ASSERT_EQ(field.Read(full.data(), kNoArea, nullptr, tagPatientName), 1);
    EXPECT_EQ(field.GetText().GetLength(), 64);

    // A slot that starts with a NUL is an empty text and stores nothing.
    std::string empty(64, '\0');
    // This byte behind the first NUL would turn up in the text if the reader looked further.
    empty[1] = 'y';
    CSet set;
    // The earlier text shows that an empty slot overwrites the field instead of leaving it alone.
    field = CString(L"old");
    field.Read(empty.data(), kNoArea, &set, tagPatientName);
    EXPECT_TRUE(field.GetText().IsEmpty());
    EXPECT_EQ(set.FindValue(tagPatientName), nullptr);

    // A UID loses its trailing blanks.
    std::string uid = "1.2.3  ";
    // Fills the string up to the slot's width; the two blanks stay in front of the first NUL and
    // are thus part of the text.
    uid.resize(64, '\0');
    CD_OSTREL_UI ui;
    ui.Read(uid.data(), kNoArea, nullptr, tagSOPInstanceUID);
    EXPECT_EQ(ui.GetText(), L"1.2.3");
}

TEST_F(ScalarFields, TextThatDoesNotFitIsCutAtAWholeCharacter) {
    // Two bytes more than the slot, preset to 1, so that a write past its end would be seen.
    char slot[6] = {1, 1, 1, 1, 1, 1};
    // The three characters take 1, 2 and 3 bytes of UTF-8. After the first two, 3 of the 4 bytes
    // are used and the third character no longer fits, so the last byte becomes a NUL instead of a
    // broken sequence.
    CD_OSTREL_CHAR<4>(L"a\u00e9\u20ac").Write(slot, nullptr, nullptr);
    EXPECT_EQ(std::string(slot, 4), std::string("a\xc3\xa9\0", 4));
    EXPECT_EQ(slot[4], 1);
    // Exactly the slot's width: no terminator.
    CD_OSTREL_CHAR<4>(L"abcd").Write(slot, nullptr, nullptr);
    // The fifth byte still holds its preset 1, which proves that no NUL was put behind the slot.
    EXPECT_EQ(std::string(slot, 5), std::string("abcd\1"));
}

// A slot holds UTF-8; a data set of another character set receives the
// text as it is, and writes it in its own character set.
TEST_F(ScalarFields, TextIntoADataSetIsTheUtf8OfTheSlot) {
    CSet set;
    // The character set is declared before the name goes in, and it is not the UTF-8 that the slot
    // uses.
    ASSERT_TRUE(set.InsertValue(tagSpecificCharacterSet, CString(L"ISO_IR 100")));
    char slot[64];
    CD_OSTREL_PN(L"M\u00fcller^J\u00fcrgen").Write(slot, nullptr, nullptr);
    CD_OSTREL_PN read;
    read.Read(slot, kNoArea, &set, tagPatientName);
    EXPECT_EQ(set.GetString(tagPatientName), L"M\u00fcller^J\u00fcrgen");
    EXPECT_EQ(read.GetText(), L"M\u00fcller^J\u00fcrgen");
}

TEST_F(ScalarFields, DatesAndTimesLoseTheirSeparators) {
    // Only the full forms with dots in a date or colons in a time are shortened. A date with
    // hyphens and a time without seconds are taken over as they stand.
    const struct {
        CTag tag;
        const wchar_t* value;
        const wchar_t* taken;
    } cases[] = {
        {tagStudyDate, L"2004.03.15", L"20040315"}, {tagStudyDate, L"2004-03-15", L"2004-03-15"},
        {tagStudyDate, L"20040315", L"20040315"},   {CTag(0x0008, 0x0030), L"12:30:05.25", L"123005.25"},
        {CTag(0x0008, 0x0030), L"12:30", L"12:30"}, {CTag(0x0008, 0x0030), L"123005", L"123005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CString(c.value).ToUtf8()));
        CSet set;
        CValue value(c.tag == tagStudyDate ? EVR_DA : EVR_TM);
        ASSERT_TRUE(value.Set(CString(c.value)));
        set.InsertValueFromSet(c.tag, value, nullptr);
        // Starts at -1, so that the check for 0 shows that the call really set it.
        int empty = -1;
        if (c.tag == tagStudyDate) {
            CD_OSTREL_DA field;
            EXPECT_EQ(field.ReadFromDICOM(set, c.tag, &empty), 1);
            EXPECT_EQ(field.GetText(), c.taken);
        } else {
            CD_OSTREL_TM field;
            EXPECT_EQ(field.ReadFromDICOM(set, c.tag, &empty), 1);
            EXPECT_EQ(field.GetText(), c.taken);
        }
        EXPECT_EQ(empty, 0);
    }
    // An empty date keeps what the field held.
    CSet set;
    set.InsertEmptyValue(tagStudyDate);
    CD_OSTREL_DA date(L"19991231");
    // The preset is 0 here because the call is expected to set 1.
    int empty = 0;
    EXPECT_EQ(date.ReadFromDICOM(set, tagStudyDate, &empty), 1);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(date.GetText(), L"19991231");
}

TEST_F(ScalarFields, NumbersOfADateTimeText) {
    const CD_OSTREL_DT dt(L"20040315123005");
    const struct {
        int position;
        const wchar_t* format;
        int value;
    } cases[] = {{0, L"%4d", 2004}, {4, L"%2d", 3},   {6, L"%2d", 15},
                 {8, L"%2d", 12},   {10, L"%2d", 30}, {12, L"%2d", 5}};
    // The text has no separators, so a position is a plain index: position 4 with two digits
    // covers 03 and gives 3.
    for (const auto& c : cases) EXPECT_EQ(dt.GetInt(c.position, c.format, L':'), c.value) << c.position;
    // Index 4 of this text is the separator itself, yet the month is still found.
    EXPECT_EQ(CD_OSTREL_DT(L"2004:03:15").GetInt(4, L"%2d", L':'), 3);
    // The text ends before position 4, and the result is 0.
    EXPECT_EQ(CD_OSTREL_DT(L"200").GetInt(4, L"%2d", L':'), 0);
}

TEST_F(ScalarFields, TextNumbers) {
    // Blanks around a number are dropped, but its spelling stays, as in -1e3. Text that is no
    // number becomes 0 with a warning; an empty slot becomes 0 without one.
    const struct {
        const char* slot;
        const wchar_t* text;
        double value;
        int warnings;
    } cases[] = {
        {"  3.5   ", L"3.5", 3.5, 0},
        {"abc", L"0", 0, 1},
        {"", L"0", 0, 0},
        {"-1e3", L"-1e3", -1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        char slot[16] = {};
        // The copy leaves out the NUL; the zeroed slot supplies it.
        std::memcpy(slot, c.slot, std::strlen(c.slot));
        // The log keeps growing over the cases, so each one counts just the messages added since
        // this point.
        const std::size_t before = m_log.Logged(10523).size();
        CD_OSTREL_NRS<16, double> field;
        CSet set;
        EXPECT_EQ(field.Read(slot, kNoArea, &set, CTag(0x0018, 0x0050)), 1);
        EXPECT_EQ(field.GetText(), c.text);
        EXPECT_EQ(field.GetValue(), c.value);
        // The data set gets the cleaned text, not the raw bytes of the slot.
        EXPECT_EQ(set.GetString(CTag(0x0018, 0x0050)), c.text);
        EXPECT_EQ(m_log.Logged(10523).size() - before, static_cast<std::size_t>(c.warnings));
    }
    // An integer string beyond the 32-bit range is not a number.
    char big[12] = {'2', '1', '4', '7', '4', '8', '3', '6', '4', '8'};
    CD_OSTREL_NRS<12, int> is;
    is.Read(big, kNoArea, nullptr, CTag());
    EXPECT_EQ(is.GetText(), L"0");
    // Equal by value, not by text.
    EXPECT_TRUE((CD_OSTREL_NRS<16, double>(2.5).Equals(CD_OSTREL_NRS<16, double>(2.50))));
    char slot[16];
    CD_OSTREL_NRS<16, double>(2.5).Write(slot, nullptr, nullptr);
    // A number set by value is written with six decimals; the ninth byte compared is the NUL.
    EXPECT_EQ(std::string(slot, 9), std::string("2.500000\0", 9));
}

TEST_F(ScalarFields, LongTexts) {
    // The filler is not zero, so a NUL found later must have been written.
    std::vector<char> area(16 * 1024, '\x55');
    unsigned char slot[8];
    // Starting at 8 instead of 0 shows that the slot records the offset from before the write, and
    // that the offset is then moved on from there.
    unsigned long offset = 8;

    // 10,240 characters: 10,241 bytes with the NUL, the offset moves by 10,248.
    CD_OSTREL_STRING<_OSTREL_LT, 10240> lt(CString(L'a', 10240));
    ASSERT_EQ(lt.Write(slot, area.data(), &offset), 1);
    EXPECT_EQ(NFieldKit::GetU32(slot), 8u);
    EXPECT_EQ(NFieldKit::GetU32(slot + 4), 10241u);
    EXPECT_EQ(offset, 8u + 10248u);
    EXPECT_EQ(area[8 + 10240], '\0');
    CD_OSTREL_STRING<_OSTREL_LT, 10240> back;
    // The count of 10241 includes the NUL, but the text read back does not.
    ASSERT_EQ(back.Read(slot, {area.data(), static_cast<unsigned long>(area.size())}, nullptr, CTag()), 1);
    EXPECT_EQ(back.GetText(), lt.GetText());

    // Ten accented letters are 20 bytes of UTF-8: 21 with the NUL, 24 reserved and written.
    CD_OSTREL_STRING<_OSTREL_ST, 1024> accented(CString(L'\u00e9', 10));
    EXPECT_EQ(accented.GetBufferSize(), 24u);
    offset = 0;
    accented.Write(slot, area.data(), &offset);
    EXPECT_EQ(offset, 24u);
    EXPECT_EQ(NFieldKit::GetU32(slot + 4), 21u);

    // An empty text: one NUL, count 1, 8 bytes.
    offset = 0;
    CD_OSTREL_STRING<_OSTREL_ST, 1024>().Write(slot, area.data(), &offset);
    EXPECT_EQ(NFieldKit::GetU32(slot + 4), 1u);
    EXPECT_EQ(offset, 8u);

    // A character more than the limit is refused, with error 10522.
    CD_OSTREL_STRING<_OSTREL_ST, 1024> tooLong;
    // The limit counts bytes of UTF-8 without the NUL, not letters: 513 letters of 2 bytes make
    // 1026, above 1024, while 512 would come to exactly 1024.
    tooLong = CString(L'\u00e9', 513);
    offset = 0;
    EXPECT_EQ(tooLong.Write(slot, area.data(), &offset), 0);
    // A refused write leaves the offset where it was, so the space is not claimed.
    EXPECT_EQ(offset, 0u);
    ASSERT_EQ(m_log.Logged(10522).size(), 1u);
    EXPECT_NE(m_log.Logged(10522)[0].find("too long to fit in 1024 DCM string"), std::string::npos);
}

TEST_F(ScalarFields, LongTextThatReachesPastTheBlockIsRefused) {
    std::vector<char> area(32, 'a');
    unsigned char slot[8];
    CD_OSTREL_STRING<_OSTREL_UT, 2147483647> text(L"kept");
    // In a block of 32 bytes, 24 + 9 ends at 33, offset 33 starts outside, and a count of 33 is
    // too long from 0. The last pair adds up to 0x10 in 32 bits, so a check by plain 32-bit
    // addition would let it through.
    const struct { std::uint32_t offset, count; } cases[] = {{24, 9}, {33, 1}, {0, 33}, {0xFFFFFFF0, 0x20}};
    for (const auto& c : cases) {
        NFieldKit::PutU32(slot, c.offset);
        NFieldKit::PutU32(slot + 4, c.count);
        EXPECT_EQ(text.Read(slot, {area.data(), 32}, nullptr, CTag()), 0) << c.offset << " " << c.count;
        EXPECT_EQ(text.GetText(), L"kept");
    }
    // 24 + 8 = 32 ends exactly at the end of the block, which is still allowed.
    NFieldKit::PutU32(slot, 24);
    NFieldKit::PutU32(slot + 4, 8);
    EXPECT_EQ(text.Read(slot, {area.data(), 32}, nullptr, CTag()), 1);
    // The last counted byte stands in the NUL's place and is dropped even though it is an 'a', so
    // 8 bytes give 7 letters.
    EXPECT_EQ(text.GetText(), L"aaaaaaa");
}

TEST_F(ScalarFields, SignedOrUnsignedNumbers) {
    unsigned char slot[8];
    CD_OSTREL_SUNR<_OSTREL_XS, short int, unsigned short int> xs;
    // Plain assignment of 65535 makes the field unsigned: the first four bytes of the slot, the
    // sign flag, are 0.
    xs = 65535;
    xs.Write(slot, nullptr, nullptr);
    EXPECT_EQ(NFieldKit::GetU32(slot), 0u);
    CSet set;
    const CTag smallest(0x0028, 0x0106);
    xs.Read(slot, kNoArea, &set, smallest);
    EXPECT_EQ(xs.GetValue(), 65535);
    EXPECT_EQ(set.FindValue(smallest)->GetVR(), EVR_US);
    // The same bits, signed.
    NFieldKit::PutU32(slot, 1);
    xs.Read(slot, kNoArea, &set, smallest);
    EXPECT_EQ(xs.GetValue(), -1);
    EXPECT_EQ(set.FindValue(smallest)->GetVR(), EVR_SS);
    int value = 0;
    EXPECT_TRUE(set.GetValue(smallest, &value));
    EXPECT_EQ(value, -1);

    CD_OSTREL_SUNR<_OSTREL_XL, int, unsigned int> xl;
    // The sign is given explicitly here, and -70000 needs more than 16 bits, so it checks that the
    // wide variant keeps the full value.
    xl.SetValue(true, -70000);
    xl.Write(slot, nullptr, nullptr);
    CD_OSTREL_SUNR<_OSTREL_XL, int, unsigned int> back;
    back.Read(slot, kNoArea, &set, CTag(0x0018, 0x6020));
    EXPECT_TRUE(back.IsSigned());
    EXPECT_EQ(back.GetValue(), -70000);
    EXPECT_EQ(set.FindValue(CTag(0x0018, 0x6020))->GetVR(), EVR_SL);
    // The tag that stands for none stores nothing.
    CSet untouched;
    back.Read(slot, kNoArea, &untouched, CD_OSTREL_BASE::kNoTag);
    EXPECT_TRUE(untouched.IsEmpty());
}

TEST_F(ScalarFields, BinaryNumbers) {
    unsigned char slot[8];
    CD_OSTREL_NR<float, double> f;
    f = 0.1;
    // The value is held as a float, so what comes back is 0.1 rounded to float and widened again,
    // not the double 0.1.
    EXPECT_EQ(f.GetValue(), static_cast<double>(0.1f));
    f.Write(slot, nullptr, nullptr);
    EXPECT_EQ(NFieldKit::GetU32(slot), std::bit_cast<std::uint32_t>(0.1f));
    // Beyond the float range: infinite, as IEEE rounding has it, not undefined.
    f = 1e300;
    EXPECT_TRUE(std::isinf(f.GetValue()));

    CD_OSTREL_NR<short int, int> s;
    // Only the low 16 bits are kept: 0x8001 is 32769 unsigned, and 32769 - 65536 = -32767 as a
    // signed number.
    s = 0x18001;
    EXPECT_EQ(s.GetValue(), -32767);
    CD_OSTREL_NR<unsigned short int, unsigned int> us;
    // The unsigned type drops the high bits in the same way, so 0x12345 becomes 0x2345.
    us = 0x12345u;
    EXPECT_EQ(us.GetValue(), 0x2345u);
    us.Write(slot, nullptr, nullptr);
    EXPECT_EQ(NFieldKit::GetU16(slot), 0x2345);
}

TEST_F(ScalarFields, AttributeTags) {
    EXPECT_TRUE(CD_OSTREL_AT(tagPixelData).Equals(CD_OSTREL_AT(CTag(0x7FE0, 0x0010))));
    EXPECT_FALSE(CD_OSTREL_AT(tagPixelData).Equals(CD_OSTREL_AT(CTag(0x7FE0, 0x0011))));
    EXPECT_EQ(CD_OSTREL_AT(CTag(0x0040, 0xDB00)).GetUnformattedString(), L"0040db00");
    unsigned char slot[4];
    CD_OSTREL_AT(CTag(0x0040, 0xDB00)).Write(slot, nullptr, nullptr);
    // Group and element are two separate 16-bit little-endian numbers, group first: 0x0040 gives
    // 40 00 and 0xDB00 gives 00 DB. Written as one 32-bit number the halves would be swapped.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(slot), 4), std::string("\x40\x00\x00\xdb", 4));

    CSet set;
    RG<CTag> two;
    two.Add(tagRows);
    two.Add(tagColumns);
    const CTag pointer(0x0028, 0x0009);
    set.InsertValue(pointer, two);
    CD_OSTREL_AT at;
    int empty = -1;
    // An element with two tags is refused rather than cut down to its first, since the field has
    // room for one.
    EXPECT_EQ(at.ReadFromDICOM(set, pointer, &empty), 0);
    RG<CTag> one;
    one.Add(tagRows);
    // Replaces the two-valued element under the same tag, so the next read finds a single value.
    set.InsertValue(pointer, one);
    EXPECT_EQ(at.ReadFromDICOM(set, pointer, &empty), 1);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(at.GetTag(), tagRows);
}

// A field that found no element in its data set, written and read back
// into a data set.
TEST_F(ScalarFields, AFieldWithoutElementSendsItsEmptyValue) {
    const CTag tag(0x0018, 0x0050);
    // Each case names a way to make the field, the tag to use, and what the data set must hold
    // afterwards. The outcomes differ by type: a character field stores no element, a long text an
    // empty one, and the number and tag fields a zero.
    const struct {
        const char* kind;
        std::function<std::unique_ptr<CD_OSTREL_BASE>()> make;
        CTag tag;
        std::function<void(const CSet&, CTag)> check;
    } cases[] = {
        {"character", [] { return std::make_unique<CD_OSTREL_CHAR<64>>(); }, tagPatientName,
         [](const CSet& s, CTag t) { EXPECT_EQ(s.FindValue(t), nullptr); }},
        {"long text", [] { return std::make_unique<CD_OSTREL_STRING<_OSTREL_LT, 10240>>(); }, CTag(0x0010, 0x4000),
         [](const CSet& s, CTag t) {
             // ASSERT is used ahead of the dereference, because a missing element would otherwise
             // crash the test.
             ASSERT_NE(s.FindValue(t), nullptr);
             EXPECT_TRUE(s.FindValue(t)->IsEmpty());
         }},
        {"text number", [] { return std::make_unique<CD_OSTREL_NRS<16, double>>(); }, tag,
         [](const CSet& s, CTag t) { EXPECT_EQ(s.GetString(t), L"0"); }},
        {"binary number", [] { return std::make_unique<CD_OSTREL_NR<unsigned short int, unsigned int>>(); }, tagRows,
         [](const CSet& s, CTag t) {
             // Starts from a value other than 0, so that an untouched variable cannot pass for a
             // stored zero.
             unsigned int v = 9;
             EXPECT_TRUE(s.GetValue(t, &v));
             EXPECT_EQ(v, 0u);
         }},
        {"signed or unsigned 16",
         [] { return std::make_unique<CD_OSTREL_SUNR<_OSTREL_XS, short int, unsigned short int>>(); },
         CTag(0x0028, 0x0106),
         [](const CSet& s, CTag t) {
             ASSERT_NE(s.FindValue(t), nullptr);
             // A field that never got a value counts as unsigned, hence US and not SS.
             EXPECT_EQ(s.FindValue(t)->GetVR(), EVR_US);
             EXPECT_EQ(s.FindValue(t)->GetUnformattedString(), L"0");
         }},
        {"signed or unsigned 32", [] { return std::make_unique<CD_OSTREL_SUNR<_OSTREL_XL, int, unsigned int>>(); },
         CTag(0x0018, 0x6016),
         [](const CSet& s, CTag t) {
             ASSERT_NE(s.FindValue(t), nullptr);
             EXPECT_EQ(s.FindValue(t)->GetVR(), EVR_UL);
         }},
        {"attribute tag", [] { return std::make_unique<CD_OSTREL_AT>(); }, CTag(0x0020, 0x9165),
         [](const CSet& s, CTag t) {
             // Again a start value that differs from the expected tag, so that the zero tag must
             // come from the set.
             CTag v(0x1234, 0x5678);
             EXPECT_TRUE(s.GetValue(t, &v));
             EXPECT_EQ(v, CTag(0x0000, 0x0000));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const CSet none;
        auto field = c.make();
        int empty = 0;
        // The absent element gives 0, and the field is written nevertheless; that must still
        // succeed.
        EXPECT_EQ(field->ReadFromDICOM(none, c.tag, &empty), 0);
        // One buffer holds the fixed part, then the variable part, then 8 spare bytes. The filler
        // makes bytes that Write fails to set differ from zero.
        std::vector<char> block(field->GetFixedSize() + field->GetBufferSize() + 8, '\x77');
        char* variable = block.data() + field->GetFixedSize();
        // The offset counts from the start of the variable part, so after Write it is also the
        // length of the area handed to Read.
        unsigned long offset = 0;
        ASSERT_EQ(field->Write(block.data(), variable, &offset), 1);
        CSet set;
        // A newly made field does the reading, so nothing can carry over from the one that wrote.
        ASSERT_EQ(c.make()->Read(block.data(), {variable, offset}, &set, c.tag), 1);
        c.check(set, c.tag);
    }
}

} // namespace
