// Private creator blocks of a data set: where a creator's block goes, how
// private tags are found through creators of this set, another set or the
// dictionary, and when blocks and creators are given up.
#include "tagstream/dictionary.h"
#include "tagstream/set.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace NDcm;

namespace {

using CElements = std::vector<std::pair<CTag, std::wstring>>;

// Creators (element 0010..00FF) are LO, the block elements SH.
void Fill(CSet* set, const CElements& elements) {
    for (const auto& [tag, text] : elements) {
        CValue value(tag.IsPrivateCreator() ? EVR_LO : EVR_SH);
        value.Set(CString(text));
        set->InsertValueImpl(tag, &value, set);
    }
}

CElements Contents(const CSet& set) {
    CElements elements;
    for (const CElement& e : set) elements.emplace_back(e.GetTag(), e.GetString().Str());
    return elements;
}

CValue Text(const wchar_t* text) {
    CValue value(EVR_SH);
    value.Set(CString(text));
    return value;
}

std::string Show(const CElements& elements) {
    std::string text;
    for (const auto& [tag, value] : elements) text += tag.ToString().ToUtf8() + "=" + CString(value).ToUtf8() + " ";
    return text;
}

class PrivateBlocks : public ::testing::Test {
protected:
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(PrivateBlocks, WhereBlocksGo) {
    struct {
        const char* name;
        CElements before;
        std::function<CTag(CSet&)> operation; // the tag it reports, undefined for none
        CTag reported;
        CElements after;
    } cases[] = {
        {"the first creator of a group takes 0010, whatever block the tag names",
         {},
         [](CSet& s) { return s.InsertPrivateValue(CTag(0x0029, 0x4208), L"A", Text(L"x")); },
         CTag(0x0029, 0x1008),
         {{CTag(0x0029, 0x0010), L"A"}, {CTag(0x0029, 0x1008), L"x"}}},
        {"the same creator reuses its block",
         {{CTag(0x0029, 0x0010), L"A"}, {CTag(0x0029, 0x1008), L"x"}},
         [](CSet& s) { return s.InsertPrivateValue(CTag(0x0029, 0x1109), L"A", Text(L"y")); },
         CTag(0x0029, 0x1009),
         {{CTag(0x0029, 0x0010), L"A"}, {CTag(0x0029, 0x1008), L"x"}, {CTag(0x0029, 0x1009), L"y"}}},
        {"another creator takes the next number",
         {{CTag(0x0029, 0x0010), L"A"}},
         [](CSet& s) { return s.InsertPrivateValue(CTag(0x0029, 0x1001), L"B", Text(L"b")); },
         CTag(0x0029, 0x1101),
         {{CTag(0x0029, 0x0010), L"A"}, {CTag(0x0029, 0x0011), L"B"}, {CTag(0x0029, 0x1101), L"b"}}},
        {"a gap between creators is filled first",
         {{CTag(0x0029, 0x0010), L"A"}, {CTag(0x0029, 0x0012), L"C"}},
         [](CSet& s) { return s.InsertPrivateValue(CTag(0x0029, 0x1001), L"B", Text(L"b")); },
         CTag(0x0029, 0x1101),
         {{CTag(0x0029, 0x0010), L"A"},
          {CTag(0x0029, 0x0011), L"B"},
          {CTag(0x0029, 0x0012), L"C"},
          {CTag(0x0029, 0x1101), L"b"}}},
        {"an empty creator ID stores nothing",
         {},
         [](CSet& s) { return s.InsertPrivateValue(CTag(0x0029, 0x1001), L"", Text(L"b")); },
         CTag(),
         {}},
        {"an element copied from a set whose block holds another creator moves to a block of its creator",
         {{CTag(0x0029, 0x0010), L"OTHER"}, {CTag(0x0029, 0x1008), L"mine"}},
         [](CSet& s) {
             CSet source;
             Fill(&source, {{CTag(0x0029, 0x0010), L"A"}, {CTag(0x0029, 0x1008), L"HDR"}});
             s.InsertSet(source);
             return CTag();
         },
         CTag(),
         {{CTag(0x0029, 0x0010), L"OTHER"},
          {CTag(0x0029, 0x0011), L"A"},
          {CTag(0x0029, 0x1008), L"mine"},
          {CTag(0x0029, 0x1108), L"HDR"}}},
        {"removing one of two elements keeps the creator",
         {{CTag(0x0029, 0x0010), L"A"}, {CTag(0x0029, 0x1008), L"x"}, {CTag(0x0029, 0x1009), L"y"}},
         [](CSet& s) {
             s.RemoveValue(CTag(0x0029, 0x1008), &s);
             return CTag();
         },
         CTag(),
         {{CTag(0x0029, 0x0010), L"A"}, {CTag(0x0029, 0x1009), L"y"}}},
        {"removing the last element of a block removes its creator, found through another set's layout",
         {{CTag(0x0029, 0x0010), L"B"},
          {CTag(0x0029, 0x0011), L"A"},
          {CTag(0x0029, 0x1001), L"b"},
          {CTag(0x0029, 0x1108), L"x"}},
         [](CSet& s) {
             CSet layout;
             Fill(&layout, {{CTag(0x0029, 0x0010), L"A"}});
             s.RemoveValue(CTag(0x0029, 0x1008), &layout);
             return CTag();
         },
         CTag(),
         {{CTag(0x0029, 0x0010), L"B"}, {CTag(0x0029, 0x1001), L"b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSet set;
        Fill(&set, c.before);
        EXPECT_EQ(c.operation(set), c.reported);
        EXPECT_EQ(Show(Contents(set)), Show(c.after));
    }
}

TEST_F(PrivateBlocks, AGroupWithoutFreeBlock) {
    CSet set;
    for (unsigned short e = 0x10; e <= 0xFF; ++e) Fill(&set, {{CTag(0x0029, e), L"V" + std::to_wstring(e)}});
    EXPECT_TRUE(set.InsertPrivateValue(CTag(0x0029, 0x1001), L"NEW", Text(L"x")).IsUndefined());
    EXPECT_EQ(set.GetSize(), 240);
    EXPECT_EQ(m_log.Logged(12882).size(), 1u);
    // An ID that has its block still works.
    EXPECT_EQ(set.InsertPrivateValue(CTag(0x0029, 0x1001), L"V32", Text(L"x")), CTag(0x0029, 0x2001));
}

TEST_F(PrivateBlocks, FindingPrivateTags) {
    CSet set;
    Fill(&set, {{CTag(0x0029, 0x0010), L"B"},
                {CTag(0x0029, 0x0011), L"A"},
                {CTag(0x0029, 0x1001), L"b"},
                {CTag(0x0029, 0x1108), L"a"}});
    // Another vendor's layout: block 10 there, 11 here.
    ASSERT_NE(set.FindPrivateValue(CTag(0x0029, 0x1008), L"A"), nullptr);
    EXPECT_EQ(set.FindPrivateValue(CTag(0x0029, 0x1008), L"A")->GetString(), L"a");
    EXPECT_EQ(set.FindPrivateValue(CTag(0x0029, 0x1008), L"C"), nullptr);
    EXPECT_EQ(set.FindPrivateValue(CTag(0x0029, 0x0010), L"A")->GetString(), L"A"); // a creator tag names the creator
    // An empty ID searches the tag as it is.
    EXPECT_EQ(set.FindPrivateValue(CTag(0x0029, 0x1001), L"")->GetString(), L"b");
    EXPECT_EQ(set.FindPrivateValue(CTag(0x0029, 0x1008), L""), nullptr);

    EXPECT_EQ(set.GetBlockIDForPrivateTag(CTag(0x0029, 0x11FF)), L"A");
    EXPECT_EQ(set.GetBlockIDForPrivateTag(CTag(0x0029, 0x0011)), L""); // a creator tag has no creator
    EXPECT_EQ(set.GetBlockIDForPrivateTag(CTag(0x0029, 0x1201)), L"");
    // A creator tag is found as it is without a resolving set.
    EXPECT_EQ(set.FindValue(CTag(0x0029, 0x0011))->GetString(), L"A");
    // Through another set's creators; a set that knows no creator for the block: the tag as it is.
    CSet layout;
    Fill(&layout, {{CTag(0x0029, 0x0010), L"A"}});
    EXPECT_EQ(set.FindValue(CTag(0x0029, 0x1008), &layout)->GetString(), L"a");
    EXPECT_EQ(set.FindValue(CTag(0x0029, 0x1001), &layout), nullptr);
    EXPECT_EQ(set.FindValue(CTag(0x0029, 0x1001), &set)->GetString(), L"b");
    CSet unrelated;
    EXPECT_EQ(set.FindValue(CTag(0x0029, 0x1001), &unrelated)->GetString(), L"b");
}

TEST_F(PrivateBlocks, WhatPrivateInsertionRefuses) {
    CSet set;
    CSet other;
    Fill(&other, {{CTag(0x0029, 0x0010), L"A"}});
    // A creator comes only from the set itself; from elsewhere it is refused.
    CValue creator(EVR_LO);
    creator.Set(CString(L"A"));
    EXPECT_FALSE(set.InsertValueImpl(CTag(0x0029, 0x0010), &creator, &other));
    EXPECT_TRUE(set.IsEmpty());
    // A creator with another VR is taken from the set itself, with a warning.
    CValue unknown(EVR_UN);
    EXPECT_TRUE(set.InsertValueImpl(CTag(0x0029, 0x0012), &unknown, &set));
    EXPECT_EQ(m_log.Logged(12880),
              std::vector<std::string>{"(0029, 0012): Private Creator ID's VR was UN, should have been LO"});
    EXPECT_EQ(m_log.Logged(12881), std::vector<std::string>{"(0029, 0012): Unspecified Private Creator ID"});
    // An element whose creator the other set does not have is refused.
    CValue value = Text(L"x");
    EXPECT_FALSE(set.InsertValueImpl(CTag(0x0031, 0x1001), &value, &other));
    EXPECT_EQ(m_log.Logged(10396),
              std::vector<std::string>{"(0031, 1001): Private Creator ID not found, tag will not be added"});
    // The set's own element without a creator is kept where it is, with a warning.
    value = Text(L"x");
    EXPECT_TRUE(set.InsertValueImpl(CTag(0x0031, 0x1001), &value, &set));
    EXPECT_EQ(m_log.Logged(10395),
              std::vector<std::string>{"(0031, 1001): Private Creator ID not found or empty or has invalid VR: SH"});
    EXPECT_EQ(set.GetSize(), 2);
}

} // namespace
