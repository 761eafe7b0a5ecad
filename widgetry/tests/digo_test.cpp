// Monitor palettes and layout configurations: values other subsystems
// exchange as they stand.
#include "widgetry/digo.h"
#include "widgetry/monitorconfig.h"

#include "platform/ui/dc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::vector<int> GreysOf(const LOGPALETTE& palette) {
    std::vector<int> greys;
    for (int i = 9; i < palette.palNumEntries; ++i) {
        const PALETTEENTRY& e = palette.palPalEntry[i];
        EXPECT_TRUE(e.peRed == e.peGreen && e.peGreen == e.peBlue && e.peFlags == 0) << i;
        greys.push_back(e.peRed);
    }
    return greys;
}

TEST(Digo, FixedColoursThenGreysCoarseToFine) {
    auto palette = std::make_unique<LOGPALETTE>();
    palette->palNumEntries = 16;
    CCtlDigo::InitLogicalPalette(palette.get());
    EXPECT_EQ(GreysOf(*palette), (std::vector<int>{128, 64, 192, 32, 96, 160, 224}));
    const COLORREF fixed[] = {RGB(0, 0, 0),     RGB(255, 255, 255), RGB(255, 0, 0),   RGB(0, 255, 0),  RGB(0, 0, 255),
                              RGB(255, 255, 0), RGB(0, 255, 255),   RGB(255, 0, 255), RGB(255, 128, 0)};
    for (int i = 0; i < 9; ++i) {
        const PALETTEENTRY& e = palette->palPalEntry[i];
        EXPECT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), fixed[i]) << i;
        EXPECT_EQ(e.peFlags, PC_NOCOLLAPSE);
    }

    // A monitor's palette: 256 entries, 247 distinct greys ending in 239.
    CCtlDigo digo;
    ASSERT_EQ(digo.GetPalette()->GetEntryCount(), 256);
    auto full = std::make_unique<LOGPALETTE>();
    full->palNumEntries = 256;
    ASSERT_EQ(digo.GetPalette()->GetPaletteEntries(0, 256, full->palPalEntry), 256u);
    const std::vector<int> greys = GreysOf(*full);
    ASSERT_EQ(greys.size(), 247u);
    EXPECT_EQ(greys.front(), 128);
    EXPECT_EQ(greys.back(), 239);
    for (int level = 2; level <= 254; level += 2)
        EXPECT_NE(std::find(greys.begin(), greys.end(), level), greys.end()) << level;
    for (int level = 241; level <= 253; level += 2)
        EXPECT_EQ(std::find(greys.begin(), greys.end(), level), greys.end()) << level;

    // Selecting it into a context gives back what was there.
    CDC dc;
    EXPECT_EQ(digo.SelectPalette(&dc), nullptr);
    EXPECT_EQ(dc.SelectPalette(nullptr, TRUE), digo.GetPalette());
}

TEST(Digo, StandardColours) {
    struct Case {
        int index;
        unsigned long colour;
    } cases[] = {{0, RGB(0, 0, 0)},     {3, RGB(64, 64, 64)}, {6, RGB(255, 128, 0)},
                 {9, RGB(255, 0, 255)}, {10, RGB(0, 255, 0)}, {-1, RGB(0, 255, 0)}};
    for (const Case& c : cases) EXPECT_EQ(NCtlDigo::GetStandardColor(c.index), c.colour) << c.index;
    EXPECT_EQ(NCtlDigo::GetStandardColors().GetSize(), 10);
}

TEST(MonitorConfig, TextsAndValidity) {
    struct Case {
        const wchar_t* text;
        int rows, columns;
    } reads[] = {{L"2 1", 2, 1}, {L"  3\t4 ", 3, 4}, {L"2x1", 2, 7}, {L"x", 5, 7}, {L"", 5, 7}};
    for (const Case& c : reads) {
        CCtlMonitorConfig config;
        config.m_rows = 5;
        config.m_columns = 7;
        config.Init(c.text);
        EXPECT_EQ(config.m_rows, c.rows) << CString(c.text).ToUtf8();
        EXPECT_EQ(config.m_columns, c.columns) << CString(c.text).ToUtf8();
    }
    CCtlMonitorConfig twoByOne;
    twoByOne.Init(L"2 1");
    EXPECT_EQ(twoByOne.ToString(), CString(L"2x1"));

    CCtlMonitorConfigEx layout(1, 2);
    CCtlMonitorConfig single;
    single.Init(L"1 1");
    layout.AddMonitorGroup(single);
    EXPECT_EQ(layout.ToString(), CString(L"1x2+1x1"));
    EXPECT_TRUE(layout.IsValid());
    EXPECT_EQ(CCtlMonitorConfigEx(1, 3).ToString(), CString(L"1x3"));
    EXPECT_EQ(CCtlMonitorConfigEx().ToString(), CString());
    EXPECT_FALSE(CCtlMonitorConfigEx().IsValid());
    CCtlMonitorConfig noColumns;
    noColumns.Init(L"1 0");
    EXPECT_FALSE(noColumns.IsValid());
    layout.AddMonitorGroup(noColumns);
    EXPECT_FALSE(layout.IsValid());
    EXPECT_EQ(layout.GetMonitorGroup(1).m_columns, 1);
}

} // namespace
