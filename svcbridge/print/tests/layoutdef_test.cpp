// The screen-layout definition: the worked examples and edge cases as one
// table (parse, counts, rectangles), naming, sharing between handles, and
// the limits of nesting and cells that keep a hostile text from exhausting
// the stack or the memory.
#include "svcbridge/print/layoutdef.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

struct SSize {
    int index, subIndex, expected;
};

struct SRects {
    int index, subIndex;
    CRect area;
    std::vector<CRect> expected;
};

struct SCase {
    const char* name;
    std::wstring text;
    // -1: the text does not parse.
    int total;
    std::vector<SSize> sizes;
    std::vector<SRects> rects;
};

const CRect kArea(0, 0, 1000, 800);

std::wstring Repeat(const std::wstring& piece, int count) {
    std::wstring text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

std::string Show(const RG<CRect>& rects) {
    std::string text;
    for (const CRect& r : rects)
        text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                std::to_string(r.bottom) + ")";
    return text;
}

void ExpectCase(const SCase& c) {
    SCOPED_TRACE(c.name);
    const CSLayoutDef layout{CString(c.text)};
    EXPECT_EQ(layout.Parse(), c.total >= 0 ? 1 : 0);
    EXPECT_EQ(layout.GetParsedTree() != nullptr, c.total >= 0);
    EXPECT_EQ(layout.GetTotalSize(), c.total);
    for (const SSize& s : c.sizes)
        EXPECT_EQ(layout.GetSize(s.index, s.subIndex), s.expected) << "GetSize(" << s.index << ", " << s.subIndex << ")";
    for (const SRects& r : c.rects) {
        RG<CRect> rects;
        rects.Add(CRect(1, 2, 3, 4));
        layout.GetRect(&rects, r.area, r.index, r.subIndex);
        RG<CRect> expected;
        for (const CRect& e : r.expected) expected.Add(e);
        EXPECT_EQ(Show(rects), Show(expected)) << "GetRect(" << r.index << ", " << r.subIndex << ")";
    }
}

TEST(LayoutDef, WorkedExamplesAndEdgeCases) {
    const SCase cases[] = {
        {"a 2 by 2 grid in row order",
         L"{ \"Quad\" } 2,2",
         4,
         {{-1, -1, 4}, {0, -1, -1}, {-1, 7, 4}},
         {{-1, -1, kArea, {{0, 0, 500, 400}, {500, 0, 1000, 400}, {0, 400, 500, 800}, {500, 400, 1000, 800}}}}},
        {"a divided left cell and an undivided right one; 500.5 rounds to 501",
         L"{ \"Split\" } (0,0)-(0.5,1) [ 2,1 ] (0.5,0)-(1,1)",
         3,
         {{-1, -1, 2}, {0, -1, 2}, {1, -1, -1}},
         {{-1, -1, CRect(0, 0, 1001, 600), {{0, 0, 501, 300}, {0, 300, 501, 600}, {501, 0, 1001, 600}}},
          {0, -1, CRect(0, 0, 1001, 600), {{0, 0, 1001, 300}, {0, 300, 1001, 600}}}}},
        {"every column with its own copy of the template",
         L"{ \"Columns\" } 1,3 [ (0,0)-(1,0.5) (0,0.5)-(1,1) ]",
         6,
         {{-1, -1, 3}, {1, -1, 2}, {1, 0, -1}},
         // a root cell's sub-tree fills the whole area
         {{2, -1, CRect(0, 0, 900, 800), {{0, 0, 900, 400}, {0, 400, 900, 800}}}}},
        {"depth 1 stops at the inner full cell; a cell below is laid to its leaves",
         L"{ \"Nest\" } [ [ 1,2 ] ]",
         2,
         {{-1, -1, 1}, {0, -1, 1}, {0, 0, 2}},
         {{-1, -1, kArea, {{0, 0, 1000, 800}}},
          {0, -1, kArea, {{0, 0, 500, 800}, {500, 0, 1000, 800}}},
          {0, 0, kArea, {{0, 0, 500, 800}, {500, 0, 1000, 800}}}}},
        {"a grid of rectangles laid to every depth from a sub-cell",
         L"{ \"Deep\" } [ [ 1,2 [ 2,1 ] ] ]",
         4,
         {{0, 0, 4}},
         {{0, 0, CRect(100, 100, 500, 900), {{100, 100, 300, 500}, {100, 500, 300, 900}, {300, 100, 500, 500},
                                             {300, 500, 500, 900}}}}},
        {"right < left", L"{ \"Bad\" } (0.5,0)-(0.2,1)", -1, {{-1, -1, -1}, {0, 0, -1}}, {{-1, -1, kArea, {}}}},
        {"equal edges and fractions beyond 1",
         L"{ \"Wide\" } (0.5,0)-(0.5,1) (1,1)-(1.5,2.)",
         2,
         {},
         {{-1, -1, kArea, {{500, 0, 500, 800}, {1000, 800, 1500, 1600}}}}},
        {"the empty text", L"", -1, {{-1, -1, -1}}, {{-1, -1, kArea, {}}}},
        {"a header alone: an empty root list", L"{ \"Empty\" }", 0, {{-1, -1, 0}}, {{-1, -1, kArea, {}}}},
        {"an empty bracketed body counts no leaves and yields no rectangle",
         L"{ \"E\" } (0,0)-(1,1) [ ] (0,0)-(1,1)",
         1,
         {{-1, -1, 2}, {0, -1, 0}},
         {{-1, -1, kArea, {{0, 0, 1000, 800}}}}},
        {"trailing text after a complete layout is ignored", L"{ \"T\" } 1,2 ] junk \"", 2, {}, {}},
        {"a left parenthesis after a rectangle list must begin a rectangle", L"{ \"T\" } (0,0)-(1,1) (junk", -1, {}, {}},
        {"grid counts 1 and 99 are taken", L"{ \"G\" } 1,99", 99, {}, {}},
        {"a grid of 99 by 99", L"{ \"G\" } 99,99", 9801, {}, {}},
        {"grid count 0", L"{ \"G\" } 0,2", -1, {}, {}},
        {"grid count 100", L"{ \"G\" } 2,100", -1, {}, {}},
        {"a real grid count", L"{ \"G\" } 2.0,2", -1, {}, {}},
        {"a minus sign is no number", L"{ \"N\" } (-1,0)-(1,1)", -1, {}, {}},
        {"a number past an int", L"{ \"N\" } 4294967297,1", -1, {}, {}},
        {"a number past a double", L"{ \"N\" } (0,0)-(1" + std::wstring(400, L'9') + L".5,1)", -1, {}, {}},
        {"a number that begins with a full stop", L"{ \"N\" } (.5,0)-(1,1)", -1, {}, {}},
        {"a string that is not closed", L"{ \"open } 2,2", -1, {}, {}},
        {"a real where a body begins", L"{ \"R\" } 2.5", -1, {}, {}},
        {"a string where a body begins", L"{ \"R\" } \"x\"", -1, {}, {}},
        {"non-ASCII digits are no digits", L"{ \"R\" } \x0663,2", -1, {}, {}},
        {"white space of every kind", L"\t{\n\"W\"\r}\v2\f,\x20" L"2", 4, {}, {}},
    };
    for (const SCase& c : cases) ExpectCase(c);
}

TEST(LayoutDef, NamesHandlesAndSharing) {
    // The header's name is read even when the rest fails; nothing is unescaped.
    const CSLayoutDef bad{CString(L"{ \"Bad\" } (0.5,0)-(0.2,1)")};
    EXPECT_EQ(bad.GetName(), CString());
    EXPECT_EQ(bad.IsEmpty(), 1);
    EXPECT_EQ(bad.GetTotalSize(), -1);
    EXPECT_EQ(bad.GetName(), CString(L"Bad"));
    EXPECT_EQ(bad.IsEmpty(), 0);
    const CSLayoutDef escaped{CString(L"{ \"a\\\"b\" } 1,1")};
    EXPECT_EQ(escaped.Parse(), 1);
    EXPECT_EQ(escaped.GetName(), CString(L"a\\\"b"));

    // Naming a text.
    EXPECT_EQ(CSLayoutDef(CString(L"Mammo"), CString(L"2,2")).GetDefinition(), CString(L"{ \"Mammo\" } 2,2"));
    EXPECT_EQ(CSLayoutDef(CString(L"Mammo"), CString(L"{ \"Old\" } 2,2")).GetDefinition(),
              CString(L"{ \"Mammo\" } 2,2"));
    EXPECT_EQ(CSLayoutDef(CString(L"Mammo"), CString(L"\"x 2,2")).GetDefinition(), CString(L"{ \"Mammo\" } \"x 2,2"));

    // Unparsed definitions are empty and equal by their empty names.
    const CSLayoutDef quad{CString(L"{ \"Quad\" } 2,2")};
    const CSLayoutDef other{CString(L"{ \"Other\" } 1,1")};
    EXPECT_TRUE(quad == other);
    // A parse through one handle is seen by its copies.
    CSLayoutDef copy = quad;
    EXPECT_EQ(copy.GetTotalSize(), 4);
    EXPECT_EQ(quad.GetName(), CString(L"Quad"));
    EXPECT_EQ(quad.GetParsedTree(), copy.GetParsedTree());
    EXPECT_FALSE(quad == other);
    // Empty and a new text leave the earlier handle as it was.
    copy.Empty();
    EXPECT_EQ(copy.IsEmpty(), 1);
    EXPECT_EQ(copy.GetTotalSize(), -1);
    EXPECT_EQ(quad.GetTotalSize(), 4);
    copy = quad;
    copy = CString(L"{ \"Single\" } 1,1");
    EXPECT_EQ(copy.GetTotalSize(), 1);
    EXPECT_EQ(quad.GetName(), CString(L"Quad"));
    const CSLayoutDef& self = copy; // assigned to itself
    copy = self;
    EXPECT_EQ(copy.GetName(), CString(L"Single"));
    const CSLayoutDef byDefault;
    EXPECT_EQ(byDefault.IsEmpty(), 1);
    EXPECT_EQ(byDefault.GetDefinition(), CString());
}

// Default handles on several threads share the empty layout's one
// representation; its count must survive them all.
TEST(LayoutDef, DefaultHandlesOnManyThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 20000; ++i) {
                CSLayoutDef a;
                CSLayoutDef b = a;
                b.Empty();
                if (b.GetTotalSize() != -1) std::abort();
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(CSLayoutDef::_layoutEmpty.GetTotalSize(), -1);
    EXPECT_EQ(CSLayoutDef().IsEmpty(), 1);
}

// Bodies nest at most 32 deep and a text makes at most 100,000 cells,
// counting every copy of a grid's template.
TEST(LayoutDef, NestingAndCellLimits) {
    const SCase cases[] = {
        {"32 nested bodies", L"{ \"D\" } " + Repeat(L"[ ", 32) + Repeat(L"] ", 32), 0, {}, {}},
        {"33 nested bodies", L"{ \"D\" } " + Repeat(L"[ ", 33) + Repeat(L"] ", 33), -1, {}, {}},
        {"32 nested rectangles with a grid inside",
         L"{ \"D\" } " + Repeat(L"(0,0)-(1,1) [ ", 32) + L"2,2" + Repeat(L" ]", 32), 4, {}, {}},
        {"33 nested rectangles", L"{ \"D\" } " + Repeat(L"(0,0)-(1,1) [ ", 33) + L"2,2" + Repeat(L" ]", 33), -1, {},
         {}},
        {"100,000 cells", L"{ \"C\" } 50,40 [ 49,1 ]", 98000, {{-1, -1, 2000}}, {}},
        {"100,002 cells", L"{ \"C\" } (0,0)-(1,1) [ 50,40 [ 7,7 ] ] 1,1", -1, {}, {}},
        {"100,001 cells", L"{ \"C\" } 1,1 [ 50,40 [ 7,7 ] ]", -1, {}, {}},
        {"102,000 cells", L"{ \"C\" } 50,40 [ 50,1 ]", -1, {}, {}},
    };
    for (const SCase& c : cases) ExpectCase(c);
}

// Texts that without the limits would take a trillion cells or the whole
// stack fail at once.
TEST(LayoutDef, HostileTextsFailQuickly) {
    const auto start = std::chrono::steady_clock::now();
    const SCase cases[] = {
        {"a trillion cells", L"{ \"x\" } 99,99 [ 99,99 [ 99,99 ] ]", -1, {}, {}},
        {"a run of brackets", L"{ \"x\" } " + std::wstring(200000, L'['), -1, {}, {}},
        {"a run of rectangles", L"{ \"x\" } " + Repeat(L"(0,0)-(1,1)[", 100000), -1, {}, {}},
    };
    for (const SCase& c : cases) ExpectCase(c);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

} // namespace
