// DIMSE status: the status texts and which codes may carry a comment, as
// tables; reading from and writing into a command set.
#include "tagstream/status.h"

#include "tagstream/set.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace NDcm;

namespace {

// Goes through Dump on a wide stream. The << operator is compared on its own at the end of
// TextWithAttributeAndComment.
std::wstring Text(const CStatus& status) {
    std::wostringstream os;
    Dump(os, status);
    return os.str();
}

// With the default empty comment, Dump adds nothing after the status text, so the table below can
// compare bare codes.
CStatus Status(int code, const wchar_t* comment = L"") {
    CStatus status;
    status.SetValue(code, comment);
    return status;
}

} // namespace

TEST(Status, TextsAndCommentsOfEveryCode) {
    const struct {
        int code;
        const wchar_t* text; // what Dump writes for the bare code
        bool comment;
    } cases[] = {
        {0x0000, L"0x0000: success", false},
        {0xFF00, L"0xFF00: pending - sub-operations are continuing", false},
        {0xFF01, L"0xFF01: matches are continuing - some optional keys not supported", false},
        {0xFE00, L"0xFE00: cancel", false},
        {0x0107, L"0x0107: attribute list error", true},
        {0x0116, L"0x0116: attribute value out of range", true},
        {0x0122, L"0x0122: refused: SOP class not supported", true},
        {0x0119, L"0x0119: class-instance conflict", false},
        {0x0111, L"0x0111: duplicate SOP instance", false},
        {0x0210, L"0x0210: duplicate invocation", false},
        {0x0115, L"0x0115: invalid argument value", false},
        {0x0106, L"0x0106: invalid attribute value", false},
        {0x0117, L"0x0117: invalid object instance", false},
        {0x0120, L"0x0120: missing attribute", false},
        {0x0121, L"0x0121: missing attribute value", false},
        {0x0212, L"0x0212: mistyped argument", false},
        {0x0114, L"0x0114: no such argument", false},
        {0x0105, L"0x0105: no such attribute", false},
        {0x0112, L"0x0112: no such object instance", false},
        {0x0113, L"0x0113: no such event type", false},
        {0x0118, L"0x0118: no such SOP class", false},
        {0x0123, L"0x0123: no such action type", false},
        {0x0110, L"0x0110: processing failure", true},
        {0x0213, L"0x0213: resource limitation", false},
        {0x0211, L"0x0211: unrecognized operation", false},
        {0xA700, L"0xA700: out of resources", true},
        {0xA701, L"0xA701: out of resources - unable to calculate number of matches", true},
        // The table says no, but every 0xA7xx code may carry a comment.
        {0xA702, L"0xA702: out of resources - unable to perform sub-operation", true},
        {0xA801, L"0xA801: move destination unknown", true},
        // Later rows of the table replace the first texts of these three.
        {0xA900, L"0xA900: data set does not match SOP class", true},
        {0xC000, L"0xC000: cannot understand", true},
        {0xB000, L"0xB000: coercion of data elements", true},
        {0xB006, L"0xB006: elements discarded", true},
        {0xB007, L"0xB007: data set does not match SOP class", true},
        // Codes outside the table: the number alone; comments by range only.
        {0xB001, L"0xB001", false},
        {0xC123, L"0xC123", true},
        {0xCFFF, L"0xCFFF", true},
        {0xA9FE, L"0xA9FE", true},
        {0xA7FF, L"0xA7FF", true},
        {0xA800, L"0xA800", false},
        {0x0001, L"0x0001", false},
    };
    // The trace prints the code in decimal: a failing 0xA702 row shows up as 42754.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Text(Status(c.code)), c.text);
        // Asked with the code alone, without a status object. The rows pin the edges of the
        // ranges: 0xA7FF may carry a comment and 0xA800 may not, while 0xA801 may again.
        EXPECT_EQ(CStatus::MayCarryComment(c.code), c.comment);
    }
}

// One status object is changed step by step, so each expectation also shows that nothing of the
// previous state is left in the text. The parts come in a fixed order: number, attribute, status
// text, comment.
TEST(Status, TextWithAttributeAndComment) {
    CStatus status;
    EXPECT_EQ(status.GetValue(), 0);
    EXPECT_TRUE(status.GetAttribute().IsUndefined());
    // The flag picks the code: false gives 0x0120 for an attribute that is absent, true gives
    // 0x0121 for one that is there without a value.
    status.SetAttributeError(CTag(0x0010, 0x0010), false);
    EXPECT_EQ(Text(status), L"0x0120: (0010, 0010): missing attribute");
    status.SetAttributeError(CTag(0x0010, 0x0020), true);
    EXPECT_EQ(Text(status), L"0x0121: (0010, 0020): missing attribute value");
    status.SetInvalidAttribute(CTag(0x0008, 0x0016));
    // Setting the same code again adds a comment and must leave the attribute from the line above
    // in place; the expected text holds both.
    status.SetValue(status.GetValue(), L"wrong class");
    EXPECT_EQ(Text(status), L"0x0106: (0008, 0016): invalid attribute value: wrong class");
    // A code without a text of its own puts the comment straight after the number.
    EXPECT_EQ(Text(Status(0xB001, L"odd")), L"0xB001: odd");

    std::wostringstream os;
    os << Status(0xFE00);
    EXPECT_EQ(os.str(), L"0xFE00: cancel");
}

TEST(Status, WrittenIntoACommandSet) {
    CSet set;
    // 0xC123 has no text in the table, but its range allows a comment, so both the code and the
    // comment are written.
    Status(0xC123, L"no good").InsertIntoSet(&set);
    unsigned int code = 0;
    ASSERT_TRUE(set.GetValue(CTag(0x0000, 0x0900), &code));
    EXPECT_EQ(code, 0xC123u);
    EXPECT_EQ(set.GetString(CTag(0x0000, 0x0902)), L"no good");
    // Just the code and the comment: with no attribute set, (0000, 1005) is not written.
    EXPECT_EQ(set.GetSize(), 2);

    CSet quiet;
    // The comment is dropped on writing, not in SetValue, and the caller gets no error; only the
    // code arrives in the set.
    Status(0x0111, L"not sent").InsertIntoSet(&quiet);
    EXPECT_EQ(quiet.GetSize(), 1) << "0x0111 carries no comment";

    CSet withTag;
    CStatus missing;
    missing.SetAttributeError(CTag(0x0010, 0x0020), false);
    missing.InsertIntoSet(&withTag);
    CTag listed;
    // Stops the test on a null pointer, because the next line dereferences the result of the same
    // lookup.
    ASSERT_NE(withTag.FindValue(CTag(0x0000, 0x1005)), nullptr);
    ASSERT_TRUE(withTag.FindValue(CTag(0x0000, 0x1005))->Get(&listed));
    EXPECT_EQ(listed, CTag(0x0010, 0x0020));
    // No comment was given, so no empty comment element may appear either.
    EXPECT_EQ(withTag.FindValue(CTag(0x0000, 0x0902)), nullptr);
}

TEST(Status, ReadFromACommandSet) {
    CSet set;
    // The code is inserted as an unsigned number and read back below through GetValue, which must
    // not turn 0xA702 into a negative value.
    set.InsertValue(CTag(0x0000, 0x0900), 0xA702u);
    set.InsertValue(CTag(0x0000, 0x0902), L"disk full");
    set.InsertValue(CTag(0x0000, 0x1005), CTag(0x0010, 0x0010));
    CStatus status;
    ASSERT_TRUE(status.ReadFromSet(set));
    EXPECT_EQ(status.GetValue(), 0xA702);
    // The prefix marks a comment as coming from the other side. It is added on reading, since the
    // set holds the plain text.
    EXPECT_EQ(status.GetComment(), L"peer: disk full");
    EXPECT_TRUE(status.GetAttribute().IsUndefined()) << "the attribute list is not read";

    CSet bare;
    bare.InsertValue(CTag(0x0000, 0x0900), 0u);
    // The same object still holds 0xA702 and "peer: disk full" from above, so reading has to
    // replace the code and clear the comment.
    ASSERT_TRUE(status.ReadFromSet(bare));
    EXPECT_EQ(status.GetValue(), 0);
    EXPECT_EQ(status.GetComment(), L"") << "no comment, no prefix";

    CStatus kept = Status(0x0110, L"mine");
    // Without (0000, 0900) the read fails and leaves the object as it was: code and comment both
    // survive.
    EXPECT_FALSE(kept.ReadFromSet(CSet()));
    EXPECT_EQ(kept.GetValue(), 0x0110);
    EXPECT_EQ(kept.GetComment(), L"mine");
}
