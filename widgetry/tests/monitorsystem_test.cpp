// The monitor system: logical monitors from the screens and the configured
// layouts, their order, the fall-back to one monitor, and the monitor or
// group that shows a point or a window.
#include "monitor_fixture.h"

#include "platform/ui/wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using NTest::CLogCapture;

class MonitorSystem : public NTest::CMonitorTest {};

const CRect kLeft(0, 0, 1920, 1200);
const CRect kRight(1920, 0, 3840, 1200);

std::vector<CRect> MonitorRects() {
    std::vector<CRect> rects;
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    for (int i = 0; i < system->GetMonitorCount(); ++i) rects.push_back(system->GetMonitor(i).GetRect());
    return rects;
}

struct CGroupShape {
    int first, rows, columns;
    bool operator==(const CGroupShape&) const = default;
};

std::vector<CGroupShape> GroupShapes() {
    std::vector<CGroupShape> shapes;
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    for (int g = 0; g < system->GetMonitorGroupCount(); ++g) {
        const CCtlMonitorGroup& group = system->GetMonitorGroup(g);
        shapes.push_back({group.GetIndexFirstMonitor(), group.GetRowCount(), group.GetColCount()});
    }
    return shapes;
}

TEST_F(MonitorSystem, LayoutsOrderAndFallBack) {
    const CRect tl(0, 0, 1280, 1024), tr(1280, 0, 2560, 1024), bl(0, 1024, 1280, 2048), br(1280, 1024, 2560, 2048);
    struct Case {
        const char* name;
        std::vector<CRect> screens;
        const wchar_t* adapterLayout; // of adapter 0; null: not configured
        std::vector<const wchar_t*> groups;
        std::vector<CRect> monitors;
        std::vector<CGroupShape> shapes;
        bool forced;
        std::vector<int> logged; // warnings and errors logged once each
    } cases[] = {
        {"two screens, no groups: the left first",
         {kRight, kLeft},
         nullptr,
         {},
         {kLeft, kRight},
         {{0, 1, 2}},
         false,
         {}},
        {"one group of one merges",
         {kLeft, kRight},
         nullptr,
         {L"1 1"},
         {CRect(0, 0, 3840, 1200)},
         {{0, 1, 1}},
         false,
         {10602}},
        {"unequal heights in a row, aligned at the top",
         {kLeft, CRect(1920, 0, 3840, 1080)},
         nullptr,
         {},
         {kLeft, CRect(1920, 0, 3840, 1080)},
         {{0, 1, 2}},
         false,
         {}},
        {"a row not aligned at the top",
         {kLeft, CRect(1920, 60, 3840, 1140)},
         nullptr,
         {},
         {kLeft},
         {{0, 1, 1}},
         true,
         {12842, 12845}},
        {"unequal widths in a column, aligned at the left",
         {tl, CRect(0, 1024, 1920, 2224)},
         nullptr,
         {L"2 1"},
         {tl, CRect(0, 1024, 1920, 2224)},
         {{0, 2, 1}},
         false,
         {}},
        {"a grid row by row", {br, tl, bl, tr}, nullptr, {L"2 2"}, {tl, tr, bl, br}, {{0, 2, 2}}, false, {}},
        {"two groups side by side",
         {kRight, kLeft},
         nullptr,
         {L"1 1", L"1 1"},
         {kLeft, kRight},
         {{0, 1, 1}, {1, 1, 1}},
         false,
         {}},
        {"one screen split in two",
         {kLeft},
         L"1 2",
         {L"1 2"},
         {CRect(0, 0, 960, 1200), CRect(960, 0, 1920, 1200)},
         {{0, 1, 2}},
         false,
         {}},
        {"one screen, a group of two", {kLeft}, nullptr, {L"1 2"}, {kLeft}, {{0, 1, 1}}, true, {10605, 10600}},
        {"one screen below the other missing", {kLeft}, nullptr, {L"2 1"}, {kLeft}, {{0, 1, 1}}, true, {10606, 10600}},
        {"an adapter layout below one stays whole", {kLeft}, L"0 2", {}, {kLeft}, {{0, 1, 1}}, false, {10607}},
        {"a group without columns is invalid",
         {kLeft, kRight},
         nullptr,
         {L"1 0", L"1 2"},
         {kLeft},
         {{0, 1, 1}},
         true,
         {10600}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGKey library;
        ASSERT_TRUE(library.OpenVestral(CString(), true));
        library.DeleteSubKey(L"Monitors", true);
        if (c.adapterLayout) MonitorsKey(L"Adapter 0").SetTagCString(L"MonitorLayout", c.adapterLayout);
        for (std::size_t g = 0; g < c.groups.size(); ++g)
            MonitorsKey(L"Group " + CString(std::to_wstring(g))).SetTagCString(L"MonitorLayout", c.groups[g]);
        UseScreens(c.screens);
        CLogCapture log(m_dir / ("log" + std::to_string(n++) + ".txt"));
        EXPECT_EQ(MonitorRects(), c.monitors);
        EXPECT_EQ(GroupShapes(), c.shapes);
        CString reason;
        EXPECT_EQ(CCtlMonitorSystem::Instance()->IsForcedToSingleMonitor(&reason), c.forced);
        EXPECT_EQ(reason, c.forced ? CString(L"Invalid monitor configuration") : CString());
        EXPECT_EQ(CCtlMonitorSystem::Instance()->IsMultiMonitor(), c.monitors.size() > 1);
        for (int id : {10600, 10602, 10605, 10606, 10607, 12842, 12845})
            EXPECT_EQ(log.Logged(id).size(), std::count(c.logged.begin(), c.logged.end(), id)) << id << "\n"
                                                                                               << log.Text();
        // Every monitor belongs to the group that lists it.
        CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
        for (int g = 0; g < system->GetMonitorGroupCount(); ++g)
            for (int i = 0; i < system->GetMonitorGroup(g).GetMonitorCount(); ++i)
                EXPECT_EQ(system->GetMonitorGroup(g).GetMonitor(i)->GetMonitorGroup(), &system->GetMonitorGroup(g));
    }
}

TEST_F(MonitorSystem, AnUnconfiguredSystemWritesItsGroupAndTheAdapterLayouts) {
    UseScreens({kRight, kLeft});
    ASSERT_EQ(CCtlMonitorSystem::Instance()->GetMonitorCount(), 2);
    CGKey group = MonitorsKey(L"Group 0");
    EXPECT_EQ(group.GetTagCString(L"MonitorLayout", CString()), CString(L"1 2"));
    EXPECT_EQ(group.GetTagInt(L"RescaleFactor", 0), 100);
    EXPECT_FALSE(group.GetTagBool(L"IsPortrait", true));
    EXPECT_TRUE(group.GetTagBool(L"IsColor", false));
    for (const wchar_t* adapter : {L"Adapter 0", L"Adapter 1"})
        EXPECT_EQ(MonitorsKey(adapter).GetTagCString(L"MonitorLayout", CString()), CString(L"1 1"));
}

TEST_F(MonitorSystem, GroupSettingsDefaultMonitorAndWhereThingsAre) {
    MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
    MonitorsKey(L"Group 0").SetTagInt(L"RescaleFactor", 5000);
    MonitorsKey(L"Group 0").SetTagBool(L"IsColor", false);
    MonitorsKey(L"Group 0").SetTagBool(L"IsPortrait", true);
    MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
    MonitorsKey(L"Group 1").SetTagInt(L"RescaleFactor", 10);
    struct Case {
        int configured, expected;
    } defaults[] = {{0, 0}, {2, 1}, {9, 1}};
    for (const Case& c : defaults) {
        SCOPED_TRACE(c.configured);
        MonitorsKey().SetTagInt(L"DefaultMonitor", c.configured);
        UseScreens({kLeft, kRight});
        CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
        EXPECT_EQ(&system->GetDefaultMonitor(), &system->GetMonitor(c.expected));
        EXPECT_EQ(&system->GetMonitorAt(CPoint(-5, 10)), &system->GetDefaultMonitor()) << "outside every monitor";
    }
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    const CCtlMonitorGroup& left = system->GetMonitorGroup(0);
    EXPECT_EQ(left.GetRescaleFactor(), 1000u) << "limited to 50 .. 1000";
    EXPECT_FALSE(left.IsColor());
    EXPECT_TRUE(left.IsPortrait());
    EXPECT_EQ(system->GetMonitorGroup(1).GetRescaleFactor(), 50u);
    // Left and top edges belong to a monitor, right and bottom ones do not.
    EXPECT_EQ(system->GetMonitorGroupAt(CPoint(1919, 0)), &left);
    EXPECT_EQ(system->GetMonitorGroupAt(CPoint(1920, 1199)), &system->GetMonitorGroup(1));
    EXPECT_EQ(system->GetMonitorGroupAt(CPoint(1920, 1200)), &system->GetMonitorGroup(1)) << "the default monitor's";

    // A window belongs to the monitor under its centre.
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, WC_WND, L"probe", WS_POPUP, CRect(1800, 100, 2100, 300), nullptr, 0));
    EXPECT_EQ(system->GetMonitorGroupForWindow(&wnd), &system->GetMonitorGroup(1));
    wnd.MoveWindow(1700, 100, 300, 200);
    EXPECT_EQ(system->GetMonitorGroupForWindow(&wnd), &left);
    wnd.DestroyWindow();
}

TEST_F(MonitorSystem, EnumeratingPhysicalMonitors) {
    UseScreens({kLeft, kRight});
    struct CSeen : CCtlMonitorSystem::IEnumDelegate {
        std::vector<CRect> rects;
        std::size_t stopAfter = 99;
        bool OnMonitor(HMONITOR, CDC*, const CRect& rect) override {
            rects.push_back(rect);
            return rects.size() < stopAfter;
        }
    };
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    CSeen all, clipped, first;
    EXPECT_TRUE(system->EnumPhysicalMonitors(nullptr, nullptr, &all));
    EXPECT_EQ(all.rects, (std::vector<CRect>{kLeft, kRight}));
    const CRect clip(2000, 10, 2100, 20);
    EXPECT_TRUE(system->EnumPhysicalMonitors(nullptr, &clip, &clipped));
    EXPECT_EQ(clipped.rects, std::vector<CRect>{kRight});
    first.stopAfter = 1;
    EXPECT_TRUE(system->EnumPhysicalMonitors(nullptr, nullptr, &first));
    EXPECT_EQ(first.rects, std::vector<CRect>{kLeft}) << "false stops the enumeration";
}

TEST_F(MonitorSystem, NoScreenIsAnExceptionAndALaterCallTriesAgain) {
    UseScreens({});
    EXPECT_THROW(CCtlMonitorSystem::Instance(), CCtlMonitorException);
    UseScreens({kLeft});
    EXPECT_EQ(CCtlMonitorSystem::Instance()->GetMonitorCount(), 1);
}

TEST_F(MonitorSystem, AnUncalibratedMonitorFallsBackToItsPhysicalSize) {
    NUi::CScreenMode mode{kLeft, kLeft, 32, 60};
    mode.physicalMm = CSize(325, 203);
    UseScreenModes({mode, {kRight, kRight, 32, 60}});
    double x = 0, y = 0;
    EXPECT_FALSE(CCtlMonitorSystem::Instance()->GetMonitor(0).GetPixelSpacing(&x, &y)) << "not a calibration";
    EXPECT_DOUBLE_EQ(x, 325.0 / 1920);
    EXPECT_DOUBLE_EQ(y, 203.0 / 1200);
    // A screen that tells no size leaves the values alone.
    x = y = -1;
    EXPECT_FALSE(CCtlMonitorSystem::Instance()->GetMonitor(1).GetPixelSpacing(&x, &y));
    EXPECT_EQ(x, -1);
    // A stored calibration wins.
    CCtlMonitor& left = CCtlMonitorSystem::Instance()->GetMonitor(0);
    ASSERT_TRUE(left.SetPixelSpacing(0.25, 0.25));
    ASSERT_TRUE(left.SetCalibrationTime(CCtlMonitorSystem::Now()));
    EXPECT_TRUE(left.GetPixelSpacing(&x, &y));
    EXPECT_EQ(x, 0.25);
}

TEST_F(MonitorSystem, PixelSpacingBelongsToTheDisplayModeAndExpires) {
    COleDateTime now(2026, 12, 14, 12, 0, 0);
    CCtlMonitorSystem::SetClock([&] { return now; });
    UseScreenModes({{kLeft, kLeft, 24, 75}});
    CLogCapture log(m_dir / "log.txt");
    CCtlMonitor& monitor = CCtlMonitorSystem::Instance()->GetMonitor(0);
    double x = 0, y = 0;
    EXPECT_FALSE(monitor.GetPixelSpacing(&x, &y)) << "nothing stored";
    EXPECT_FALSE(monitor.IsCalibrated());
    ASSERT_TRUE(monitor.SetPixelSpacing(0.25, 0.25));
    ASSERT_TRUE(monitor.SetCalibrationTime(COleDateTime(now.m_dt - 20)));
    CGKey mode;
    ASSERT_TRUE(mode.OpenVestral(L"Monitors\\Adapter 0\\1920x1200; 24 bpp; 75 Hz", false));
    EXPECT_EQ(mode.GetTagCString(L"Monitor 0", CString()), CString(L"0.25 0.25"));
    for (int i = 0; i < 2; ++i) {
        x = y = 0;
        EXPECT_FALSE(monitor.GetPixelSpacing(&x, &y)) << "expired after 14 days";
        EXPECT_EQ(x, 0.25);
        EXPECT_EQ(y, 0.25);
    }
    EXPECT_EQ(log.Logged(12844).size(), 1u) << "once per process";
    EXPECT_FALSE(CCtlMonitorSystem::Instance()->IsCalibrated());
    MonitorsKey().SetTagInt(L"Calibration Expiration Days", 30);
    EXPECT_TRUE(monitor.GetPixelSpacing(&x, &y));
    EXPECT_TRUE(CCtlMonitorSystem::Instance()->IsCalibrated());
    // Another resolution is another calibration.
    UseScreenModes({{kLeft, kLeft, 32, 60}});
    EXPECT_FALSE(CCtlMonitorSystem::Instance()->GetMonitor(0).GetPixelSpacing(&x, &y));
    CCtlMonitorSystem::SetClock(nullptr);
}

TEST_F(MonitorSystem, MonochromePaletteNeedsEightBitGreyGroups) {
    struct Case {
        const char* name;
        std::vector<bool> colourGroups;
        std::vector<int> depths;
        bool monochrome;
        std::vector<int> logged;
    } cases[] = {
        {"all colour", {true, true}, {32, 32}, false, {}},
        {"grey groups on 8-bit screens", {false, false}, {8, 8}, true, {}},
        {"a grey group on a true-colour screen", {true, false}, {32, 32}, false, {10604}},
        {"a colour group on an 8-bit screen", {true, false}, {8, 8}, false, {10603}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int g = 0; g < 2; ++g) {
            CGKey group = MonitorsKey(L"Group " + CString(std::to_wstring(g)));
            group.SetTagCString(L"MonitorLayout", L"1 1");
            group.SetTagBool(L"IsColor", c.colourGroups[static_cast<std::size_t>(g)]);
        }
        UseScreenModes({{kLeft, kLeft, c.depths[0], 60}, {kRight, kRight, c.depths[1], 60}});
        CLogCapture log(m_dir / ("mono" + std::to_string(n++) + ".txt"));
        EXPECT_EQ(CCtlMonitorSystem::Instance()->UseMonochromePalette(), c.monochrome);
        for (int id : {10603, 10604})
            EXPECT_EQ(log.Logged(id).size(), std::count(c.logged.begin(), c.logged.end(), id)) << id;
        EXPECT_NE(CCtlMonitorSystem::Instance()->GetMonitor(0).GetDigo(), nullptr) << "every monitor has a palette";
        LOGPALETTE hardware;
        EXPECT_FALSE(CCtlMonitorSystem::Instance()->GetMonitor(0).GetMonitorPalette(&hardware));
    }
}

TEST_F(MonitorSystem, WorkAreasAndTheStartUpPosition) {
    UseScreenModes({{kLeft, CRect(0, 0, 1920, 1160), 32, 60}, {kRight, CRect(1920, 30, 3840, 1200), 32, 60}});
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    EXPECT_EQ(system->GetMonitor(1).GetWorkArea(), CRect(1920, 30, 3840, 1200));
    EXPECT_EQ(system->GetMonitorWorkArea(CPoint(5000, 10)), CRect(1920, 30, 3840, 1200)) << "the nearest screen";
    EXPECT_EQ(system->GetMonitorWorkArea(CPoint(-50, 10)), CRect(0, 0, 1920, 1160));
    EXPECT_EQ(system->GetAdapterWorkArea(7), CRect(0, 0, 1920, 1160)) << "the primary one's";
    EXPECT_EQ(&system->GetMonitorFromHandle(system->GetAdapter(1)), &system->GetMonitor(1));

    struct Case {
        const wchar_t* stored;
        CRect position;
    } cases[] = {{L"10 20 300 400", CRect(10, 20, 300, 400)}, {L"10 20 300", CRect()}, {L"left", CRect()}};
    MachineKey(); // the user's layer lies over the application key
    for (const Case& c : cases) {
        CGKey user;
        ASSERT_TRUE(user.OpenUser());
        user.SetTagCString(L"Position", c.stored);
        EXPECT_EQ(system->GetStartUpPosition(), c.position) << CString(c.stored).ToUtf8();
    }
}

TEST_F(MonitorSystem, MonitorContextsAnswerTheirScreensSizeAndDepth) {
    UseScreenModes({{CRect(0, 0, 1280, 1024), CRect(0, 0, 1280, 984), 32, 60, CSize(339, 271)},
                    {CRect(1280, 0, 2304, 768), CRect(1280, 0, 2304, 768), 8, 75, CSize()}});
    CCtlMonitorSystem* system = CCtlMonitorSystem::Instance();
    struct CCase {
        int adapter, width, height, bits, rasterPalette, colours;
    } const cases[] = {{0, 1280, 1024, 32, 0, -1}, {1, 1024, 768, 8, RC_PALETTE, 256}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.adapter);
        CDC dc;
        ASSERT_TRUE(system->CreateMonitorDC(&dc, c.adapter));
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), c.width);
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), c.height);
        EXPECT_EQ(dc.GetDeviceCaps(BITSPIXEL), c.bits);
        EXPECT_EQ(dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, c.rasterPalette);
        EXPECT_EQ(dc.GetDeviceCaps(NUMCOLORS), c.colours);
        // A memory context made from it keeps its device's capabilities.
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        EXPECT_EQ(memory.GetDeviceCaps(BITSPIXEL), c.bits);
        CDC viaMonitor;
        ASSERT_TRUE(system->GetMonitor(c.adapter).CreateDCW(&viaMonitor));
        EXPECT_EQ(viaMonitor.GetDeviceCaps(HORZRES), c.width);
    }
    CDC none;
    EXPECT_FALSE(system->CreateMonitorDC(&none, 2));
    EXPECT_FALSE(system->CreateMonitorDC(&none, -1));
    EXPECT_FALSE(system->CreateMonitorDC(nullptr, 0));
}

} // namespace
