// Zoom presets: names read into zooms and written back, the sorted list of
// the manager loaded from and saved to "ZoomPresets" (checked with sqlite3),
// its selection and its change stamp.
#include "paneforge/viewing/zoompresets.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const CUIZoomPresetMgr& mgr) {
    std::vector<std::string> names;
    for (int i = 0; i < mgr.GetPresetCount(); ++i) names.push_back(mgr.GetPreset(i).GetName().ToUtf8());
    return names;
}

const std::vector<std::string> kDefaults = {"1", "2", "3", "4", "1:1", "2:1", "3:1", "4:1"};

class ZoomPresets : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        m_key = MachineKey(L"Viewer");
    }
    std::string Sql(const std::string& statement) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' \"" + statement + "\" 2>&1", &out), 0) << out;
        return out;
    }
    // "ZoomPresets" of the viewer's key as sqlite3 sees it, entries joined by "|".
    std::string Stored() {
        const std::string hex = Sql("SELECT hex(data) FROM vals WHERE name = 'ZoomPresets'");
        std::string out;
        for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) {
            const char c = static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            out += c == '\0' ? '|' : c;
        }
        while (!out.empty() && out.back() == '|') out.pop_back();
        return out;
    }
    void Store(const std::string& joined) {
        Sql("INSERT INTO vals(key, name, folded, type, data) SELECT id, 'ZoomPresets', 'zoompresets', 7, "
            "replace('" + joined + "', '|', char(0)) FROM keys WHERE folded = 'viewer'");
    }

    CGKey m_key;
};

TEST(ZoomPreset, NamesReadIntoZoomsAndAreWrittenBackNormalised) {
    struct Case {
        const wchar_t* name;
        int type;
        double factor;
        const char* normalised;
    };
    const Case cases[] = {
        {L"2", 1, 2.0, "2"},         {L"3:2", 2, 1.5, "1.50:1"},   {L"2.03", 1, 2.0, "2.00"},
        {L"1.97", 1, 2.0, "2.00"},   {L"1.94", 1, 1.94, "1.94"},   {L"0.98", 1, 1.0, "1.00"},
        {L" 1 : 1 ", 2, 1.0, "1:1"}, {L"250", 1, 100.0, "100"},    {L"200:1", 2, 100.0, "100:1"},
        {L"1.5", 1, 1.5, "1.50"},    {L"0.25:1", 2, 0.25, "0.25:1"}, {L"4:1", 2, 4.0, "4:1"},
    };
    for (const Case& c : cases) {
        const CZoomPreset preset{CString(c.name)};
        SCOPED_TRACE(CString(c.name).ToUtf8());
        EXPECT_TRUE(preset.IsValid());
        EXPECT_EQ(preset.GetZoom().GetType(), c.type);
        EXPECT_DOUBLE_EQ(preset.GetZoom().GetFactor(), c.factor);
        EXPECT_EQ(preset.GetName().ToUtf8(), c.normalised);
    }
    for (const wchar_t* bad : {L"0:1", L"-1", L"1:0", L"", L"   ", L"abc", L":1", L"1:-2", L"1:2-3", L"0"}) {
        SCOPED_TRACE(CString(bad).ToUtf8());
        EXPECT_FALSE(CZoomPreset(CString(bad)).IsValid());
    }
}

TEST(ZoomPreset, ZoomsGetNamesOnlyForTheirTwoNamedTypes) {
    const CZoomPreset none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_TRUE(none.GetName().IsEmpty());
    EXPECT_EQ(none.GetZoom().GetType(), 0);
    EXPECT_DOUBLE_EQ(none.GetZoom().GetFactor(), 1.0);

    EXPECT_EQ(CZoomPreset(CVZoom(CVZoom::ABSOLUTE, 2.0)).GetName().ToUtf8(), "2:1");
    EXPECT_EQ(CZoomPreset(CVZoom(CVZoom::RELATIVE, 3.0)).GetName().ToUtf8(), "3");
    EXPECT_FALSE(CZoomPreset(CVZoom(CVZoom::TRUE_SIZE, 1.0)).IsValid());
    EXPECT_FALSE(CZoomPreset(CVZoom(CVZoom::RELATIVE, 0.0)).IsValid());
    // Factors no name can come from: huge or not a number.
    EXPECT_EQ(CZoomPreset(CVZoom(CVZoom::RELATIVE, 1e12)).GetName().ToUtf8(), "1000000000000.00");
    EXPECT_FALSE(CZoomPreset(CVZoom(CVZoom::RELATIVE, std::numeric_limits<double>::quiet_NaN())).IsValid());

    EXPECT_TRUE(CZoomPreset(CString(L"4:1")).IsDefault());
    EXPECT_FALSE(CZoomPreset(CString(L"1.5")).IsDefault());
}

TEST(ZoomPreset, NamesReadTheSameUnderAGermanLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const CZoomPreset preset{CString(L"3:2")};
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_TRUE(preset.IsValid());
    EXPECT_DOUBLE_EQ(preset.GetZoom().GetFactor(), 1.5);
    EXPECT_EQ(preset.GetName().ToUtf8(), "1.50:1");
}

TEST_F(ZoomPresets, AFreshLoadGivesTheDefaultsInOrder) {
    CUIZoomPresetMgr mgr;
    EXPECT_EQ(mgr.Load(m_key), 1);
    EXPECT_EQ(Names(mgr), kDefaults);
    EXPECT_EQ(mgr.GetCurSel(), -1);
    // The default is not written back.
    EXPECT_EQ(Stored(), "");
}

TEST_F(ZoomPresets, StoredPresetsAddToTheDefaultsAndSaveBackNormalised) {
    Store("1.5|2|200:1|bogus");
    CUIZoomPresetMgr mgr;
    mgr.Load(m_key);
    EXPECT_EQ(Names(mgr), (std::vector<std::string>{"bogus", "1", "1.50", "2", "3", "4", "1:1", "2:1", "3:1", "4:1",
                                                    "100:1"}));
    // Invalid presets are kept by their zoom; callers check IsValid.
    EXPECT_FALSE(mgr.GetPreset(0).IsValid());
    mgr.RemovePreset(0);
    mgr.RemovePreset(mgr.GetPresetCount() - 2); // "4:1", a default
    EXPECT_EQ(mgr.Save(m_key), 1);
    EXPECT_EQ(Stored(), "1|1.50|2|3|4|1:1|2:1|3:1|100:1");

    // A default removed and saved is back after the next load.
    CUIZoomPresetMgr again;
    again.Load(m_key);
    EXPECT_EQ(Names(again),
              (std::vector<std::string>{"1", "1.50", "2", "3", "4", "1:1", "2:1", "3:1", "4:1", "100:1"}));
}

TEST_F(ZoomPresets, AKeyThatCannotBeOpenedIsLoggedAndLeavesTheDefaults) {
    NTest::CLogCapture log(m_dir / "log.txt");
    CUIZoomPresetMgr mgr;
    const CGKey closed;
    EXPECT_EQ(mgr.Load(closed), 1);
    EXPECT_EQ(Names(mgr), kDefaults);
    EXPECT_EQ(mgr.Save(closed), 1);
    EXPECT_EQ(NTest::LoggedIn(m_dir / "log.txt", 11524),
              std::vector<std::string>{"Zooming presets cannot be read from registry. "});
    EXPECT_EQ(NTest::LoggedIn(m_dir / "log.txt", 11525),
              std::vector<std::string>{"Zooming presets cannot be read from registry. "});
}

TEST_F(ZoomPresets, SelectionFollowsIndicesAndZooms) {
    CUIZoomPresetMgr mgr;
    mgr.Load(m_key);
    EXPECT_EQ(mgr.SetCurSel(8), -1);
    EXPECT_EQ(mgr.GetCurSel(), -1);
    EXPECT_EQ(mgr.SetCurSel(5), 5);
    EXPECT_EQ(mgr.SetCurSel(-7), -1);
    EXPECT_EQ(mgr.GetCurSel(), -1);

    const CZoomPreset twoToOne{CString(L"2:1")};
    EXPECT_EQ(mgr.GetCurPos(twoToOne), 5);
    EXPECT_EQ(mgr.SetCurSel(twoToOne), 5);
    EXPECT_TRUE(mgr.IsSel(twoToOne));
    EXPECT_EQ(mgr.SetCurSel(CZoomPreset(CString(L"7:1"))), -1);
    EXPECT_EQ(mgr.GetCurSel(), -1);
    EXPECT_FALSE(mgr.IsSel(CZoomPreset(CString(L"7:1"))));

    // Inserting an equal zoom selects the entry and inserts nothing.
    EXPECT_EQ(mgr.InsertSorted(CZoomPreset(CString(L"1.97"))), 1);
    EXPECT_EQ(mgr.GetCurSel(), 1);
    EXPECT_EQ(mgr.GetPresetCount(), 8);
    EXPECT_EQ(mgr.InsertSorted(CZoomPreset(CString(L"3:2"))), 5);
    EXPECT_EQ(mgr.GetPreset(5).GetName().ToUtf8(), "1.50:1");
    // AddPreset appends unsorted.
    mgr.AddPreset(CZoomPreset(CString(L"0.5")));
    EXPECT_EQ(Names(mgr).back(), "0.50");
}

TEST_F(ZoomPresets, EachObserverSeesEveryChangeOnce) {
    CUIZoomPresetMgr mgr;
    COstrelTick menu, toolbar;
    EXPECT_TRUE(mgr.HasChanged(&menu));
    EXPECT_FALSE(mgr.HasChanged(&menu));
    mgr.Load(m_key);
    EXPECT_TRUE(mgr.HasChanged(&menu));
    EXPECT_FALSE(mgr.HasChanged(&menu));
    // Changes in quick succession, well inside one tick of the clock, each
    // show: an observer polling between them must not miss the second.
    mgr.RemovePreset(0);
    EXPECT_TRUE(mgr.HasChanged(&menu));
    mgr.RemovePreset(0);
    EXPECT_TRUE(mgr.HasChanged(&menu));
    EXPECT_TRUE(mgr.HasChanged(&toolbar));
    EXPECT_FALSE(mgr.HasChanged(&toolbar));
    // Selecting by index leaves the stamp; AddPreset and a duplicate insert too.
    mgr.SetCurSel(1);
    mgr.AddPreset(CZoomPreset(CString(L"9")));
    mgr.InsertSorted(CZoomPreset(CString(L"3")));
    EXPECT_FALSE(mgr.HasChanged(&menu));
    mgr.SetCurSel(CZoomPreset(CString(L"3")));
    EXPECT_TRUE(mgr.HasChanged(&menu));
}

TEST(ZoomPresetMgr, TheInstanceIsOneForTheProcess) {
    CUIZoomPresetMgr* mgr = CUIZoomPresetMgr::Instance();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(CUIZoomPresetMgr::Instance(), mgr);
    EXPECT_EQ(mgr->GetPresetCount(), 0);
    EXPECT_EQ(mgr->GetCurSel(), -1);
}

} // namespace
