// The simple controls without a display: combo boxes whose items carry
// data, the information text's face and tab stops after a rescale; and
// BMP files and bundle bitmaps read at their own size.
#include "monitor_fixture.h"

#include "widgetry/bitmapfile.h"
#include "widgetry/comboboxex.h"
#include "widgetry/infoedit.h"
#include "widgetry/tabctrlex.h"

#include "platform/ui/resources.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

class SimpleControls : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        UseScreens({CRect(0, 0, 1920, 1200)});
        ASSERT_TRUE(m_parent.CreateEx(0, WC_WND, L"Parent", WS_POPUP, CRect(100, 100, 600, 500), nullptr, 0));
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        NTest::CMonitorTest::TearDown();
    }
    CWnd m_parent;
};

TEST_F(SimpleControls, ComboBoxExKeepsInsertionOrderAndFindsItemsByData) {
    CUIComboBoxEx box;
    // The sort style changes nothing: items stay where they were added.
    ASSERT_TRUE(box.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 100, 20), &m_parent, 1));
    EXPECT_EQ(box.AddString(L"Zeta", 20), 0);
    EXPECT_EQ(box.AddString(L"Alpha", 10), 1);
    EXPECT_EQ(box.InsertString(1, L"Mu", 20), 1);
    EXPECT_EQ(box.InsertString(9, L"Beyond", 30), -1) << "an index beyond the items";
    std::vector<std::wstring> texts;
    for (int i = 0; i < box.GetCount(); ++i) {
        CString text;
        box.GetLBText(i, text);
        texts.push_back(text.Str());
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Zeta", L"Mu", L"Alpha"}));

    struct Case {
        DWORD data;
        int start;
        int found;
    } finds[] = {{20, 0, 0}, {20, 1, 1}, {20, 2, -1}, {10, 0, 2}, {99, 0, -1}, {20, -5, 0}};
    for (const Case& c : finds) EXPECT_EQ(box.FindItemData(c.data, c.start), c.found) << c.data << " from " << c.start;

    EXPECT_EQ(box.SelectData(10), 2);
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(box.SelectData(99), -1);
    EXPECT_EQ(box.GetCurSel(), 2) << "a miss changed the selection";
    EXPECT_EQ(box.SelectData(20, 1), 1) << "the next match after the start";
    EXPECT_EQ(box.GetCurSel(), 1);
}

TEST_F(SimpleControls, InfoTextTakesTheGroupFontInCourierWithWideTabStops) {
    CUIInfoEditReadOnly info;
    ASSERT_TRUE(info.Create(WS_CHILD | ES_MULTILINE | ES_READONLY, CRect(0, 0, 200, 100), &m_parent, 2));
    EXPECT_EQ(info.SendMessage(EM_GETTABSTOP_LV), 32) << "the default stops before a rescale";
    info.SendMessage(WM_UI_RESCALE, 0, 100);
    CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(&info);
    ASSERT_NE(group, nullptr);
    LOGFONTW groupFont, shown;
    ASSERT_NE(group->GetFont(nullptr), nullptr);
    group->GetFont(nullptr)->GetLogFont(&groupFont);
    ASSERT_NE(info.GetFont(), nullptr);
    info.GetFont()->GetLogFont(&shown);
    EXPECT_STREQ(shown.lfFaceName, L"Courier");
    EXPECT_STRNE(groupFont.lfFaceName, L"Courier") << "the group's own font must not be changed";
    EXPECT_EQ(shown.lfHeight, groupFont.lfHeight);
    EXPECT_EQ(shown.lfWeight, groupFont.lfWeight);
    EXPECT_EQ(info.SendMessage(EM_GETTABSTOP_LV), CUIInfoEditReadOnly::kTabStop);
}

TEST_F(SimpleControls, BmpFilesAndBundleBitmapsLoadAtTheirOwnSizeAndBrokenOnesChangeNothing) {
    const std::string play = std::string(LV_WIDGETRY_TESTDATA) + "/play16.bmp";
    CBitmapFromFile bitmap;
    ASSERT_TRUE(bitmap.LoadFile(CString::FromUtf8(play)));
    ASSERT_EQ(bitmap.GetSize(), CSize(16, 16));
    EXPECT_EQ(bitmap.GetSourceBits(), 24);
    EXPECT_TRUE(bitmap.GetColorTable().empty());
    EXPECT_EQ(bitmap.GetPixels()->GetRgb(0, 0) & 0xFFFFFF, 0x008080u) << "the mask colour";
    EXPECT_EQ(bitmap.GetPixels()->GetRgb(5, 7) & 0xFFFFFF, 0xDC2828u) << "the red mark, rows top first";

    NTest::CTempDir dir;
    const std::string whole = NTest::ReadFile(play);
    NTest::WriteFile(dir / "cut.bmp", whole.substr(0, 100));
    for (const std::string& broken : {dir / "cut.bmp", dir / "missing.bmp"}) {
        EXPECT_FALSE(bitmap.LoadFile(CString::FromUtf8(broken))) << broken;
        EXPECT_EQ(bitmap.GetPixels()->GetRgb(5, 7) & 0xFFFFFF, 0xDC2828u) << "a failed load changed the bitmap";
    }

    // A tab's caption from the resource chain.
    NTest::WriteFile(dir / "b.json", "{\"bitmaps\": {\"700\": \"" + play + "\"}}");
    ASSERT_EQ(NTest::Run("/usr/bin/python3 " LV_BUNDLE_GENERATOR " " + (dir / "b.lvlang") + " " + (dir / "b.json")), 0);
    CString error;
    auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8(dir / "b.lvlang"), &error);
    ASSERT_TRUE(bundle) << error.ToUtf8();
    NUi::AddResourceBundle(bundle);
    CUITabCtrlEx tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD, CRect(0, 0, 300, 200), &m_parent, 3));
    tabs.InsertAt(700u, nullptr, -1, false, true);
    tabs.InsertAt(701u, nullptr, -1, false, false);
    NUi::RemoveResourceBundle(bundle.get());
    ASSERT_NE(tabs.GetImageList(), nullptr);
    EXPECT_EQ(tabs.GetImageList()->GetImageCount(), 1) << "only the bitmap that exists";
    int cx = 0, cy = 0;
    tabs.GetImageList()->GetImageSize(&cx, &cy);
    EXPECT_EQ(CSize(cx, cy), CSize(16, 16));
    EXPECT_EQ(tabs.GetItemCount(), 2);
}

} // namespace
