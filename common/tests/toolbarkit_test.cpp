// The desktop's button map as the toolkit reads it, byte for byte, and its
// combo buttons on a real toolbar: their width with and without large
// buttons, the manager's combo font, and the hooks of the base.
#include "common/desktop/lvbuttonmap.h"
#include "common/desktop/lvcombobtn.h"
#include "paneforge/framework/uitoolbarmgr.h"
#include "platform/ui/dockframe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks a button map as raw memory, then the combo buttons that a toolbar makes from such a map.
// Expected entries start from zeroed memory, so whatever a test does not set is compared as zero.
// The fixture fills a map, makes a frame with a manager and gives the map to the manager; toolbars
// are then built from command ids alone, and the map decides which class each button gets.
SECBtnMapEntry ZeroEntry() {
    SECBtnMapEntry entry;
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    return entry;
}

// Parameters not given stay zero and those past the fifth are dropped: four values leave the fifth
// slot at 0.
SECBtnMapEntry MapEntry(SECButtonClass* cls, UINT id, UINT style, std::vector<UINT> params) {
    SECBtnMapEntry entry = ZeroEntry();
    entry.m_pBtnClass = cls;
    entry.m_nID = id;
    entry.m_nStyle = style;
    for (std::size_t i = 0; i < params.size() && i < 5; ++i) entry.m_nParams[i] = params[i];
    return entry;
}

// Compares only as many entries as are expected, so the table must be at least that long. Putting
// a zero entry last in the list is what checks where the table ends.
void ExpectMap(const SECBtnMapEntry* map, const std::vector<SECBtnMapEntry>& expected) {
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::memcmp(&map[i], &expected[i], sizeof(SECBtnMapEntry)), 0)
            << "entry " << i << ": id " << map[i].m_nID << " style " << std::hex << map[i].m_nStyle << " sizes "
            << map[i].m_nParams[2];
}

TEST(ButtonMap, HoldsItsButtonsAndTheTerminatorByteForByte) {
    CLVButtonMap map;
    // A new map already holds the terminator, so its pointer can be read before a button is added.
    ExpectMap(map.GetMapPtr(), {ZeroEntry()});
    map.AddStdButton(5000, 0);
    // 150 and 40 share one parameter: 150 (0x96) is the low word and 40 (0x28) the high word,
    // which gives 0x00280096. The 350 has a parameter of its own, and a style of 0 comes out as
    // 0x10000000.
    map.AddWndButton(&CLayoutComboBtn::classCLayoutComboBtn, 30512, 30512, 0, 0x300003, 150, 40, 350);
    ExpectMap(map.GetMapPtr(),
              {MapEntry(&SECStdBtn::classSECStdBtn, 5000, 0, {}),
               MapEntry(&CLayoutComboBtn::classCLayoutComboBtn, 30512, 0x10000000, {30512, 0x300003, 0x00280096, 350}),
               ZeroEntry()});
    // A style of its own keeps its bits beside the window bit; the table grows at its end.
    map.AddWndButton(&SECComboBtn::classSECComboBtn, 30513, 30600, 0x400, 0x300003, 0xFFFF, 0xFFFF, 7);
    map.AddStdButton(5001, TBBS_CHECKBOX);
    // Fetched again after the additions, so the check does not rely on the table staying in place.
    // Index 2 held the terminator before; the new combo now stands there and the terminator has
    // moved to index 4.
    const SECBtnMapEntry* entries = map.GetMapPtr();
    ExpectMap(entries + 2, {MapEntry(&SECComboBtn::classSECComboBtn, 30513, 0x10000400, {30600, 0x300003, 0xFFFFFFFF, 7}),
                            MapEntry(&SECStdBtn::classSECStdBtn, 5001, TBBS_CHECKBOX, {}), ZeroEntry()});
}

// A module's combo with its own width, keeping what the hooks saw.
class CProbeComboBtn : public CLVComboBtn {
public:
    // Differs on purpose from the 200 that the fixture's map gives this button, so a test can tell
    // which width was used.
    CProbeComboBtn() { m_nWidth = 150; }
    static SECButtonClass classCProbeComboBtn;
    // The map names only the button class, and this factory is how a toolbar comes to hold a probe
    // that the tests can cast to.
    static SECStdBtn* CreateButton() { return new CProbeComboBtn; }
    SECButtonClass* GetButtonClass() const override { return &classCProbeComboBtn; }
    void UpdateContents() override { ++updates; }
    using CLVComboBtn::SetComboFont;
    int updates = 0;
};
SECButtonClass CProbeComboBtn::classCProbeComboBtn = {"CProbeComboBtn", &CProbeComboBtn::CreateButton};

constexpr UINT kComboId = 30512, kLayoutId = 30513, kBarId = 59500;

// A frame with a desktop toolbar manager and one toolbar made from the desktop's map.
class ComboButtons : public ::testing::Test {
protected:
    void SetUp() override {
        m_map.AddStdButton(5000, 0);
        m_map.AddWndButton(&CProbeComboBtn::classCProbeComboBtn, kComboId, kComboId, 0, 0x300003, 200, 40, 350);
        m_map.AddWndButton(&CLayoutComboBtn::classCLayoutComboBtn, kLayoutId, kLayoutId, 0, 0x300003, 200, 40, 350);
        m_frame = new SECFrameWnd;
        ASSERT_TRUE(m_frame->Create(nullptr, L"Combos", WS_POPUP, CRect(0, 0, 1200, 400)));
        m_manager = std::make_unique<CUIToolBarMgr>(m_frame);
        // The manager gets a bare pointer to the table, so all buttons are added first, and m_map
        // has to outlive the manager.
        m_manager->SetButtonMap(m_map.GetMapPtr());
    }
    void TearDown() override {
        if (m_frame) m_frame->DestroyWindow();
        m_manager.reset();
    }
    // The button size is set on the manager before the bar and its buttons are made. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    SECCustomToolBar* MakeToolBar(bool large) {
        m_manager->EnableLargeBtns(large);
        auto* toolbar = new SECCustomToolBar;
        // The bar is deleted with its window, so a test ends it with DestroyWindow and never with
        // delete.
        toolbar->m_bAutoDelete = TRUE;
        m_manager->SetToolBarInfo(toolbar);
        EXPECT_TRUE(toolbar->CreateEx(0, m_frame, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, kBarId));
        const UINT ids[] = {5000, kComboId, kLayoutId};
        EXPECT_TRUE(toolbar->SetButtons(ids, 3));
        return toolbar;
    }
    // Measures the real window, which the test compares with the size the button itself reports.
    static int ControlWidth(SECComboBtn* combo) {
        CRect rect;
        combo->GetWindowRect(&rect);
        return rect.Width();
    }

    CLVButtonMap m_map;
    SECFrameWnd* m_frame = nullptr;
    std::unique_ptr<CUIToolBarMgr> m_manager;
};

TEST_F(ComboButtons, WidthFollowsTheButtonSizeAndTheFontIsTheManagers) {
    for (const bool large : {false, true}) {
        SECCustomToolBar* toolbar = MakeToolBar(large);
        auto* probe = dynamic_cast<CProbeComboBtn*>(toolbar->GetBtn(1));
        auto* layout = dynamic_cast<CLayoutComboBtn*>(toolbar->GetBtn(2));
        ASSERT_NE(probe, nullptr);
        ASSERT_NE(layout, nullptr);
        const int scale = large ? 2 : 1;
        // The map asks for 200 and the probe for 150: a result of 150, or 300 with large buttons,
        // shows that the probe's own width wins and is then doubled.
        EXPECT_EQ(probe->GetSize().cx, 150 * scale) << large;
        EXPECT_EQ(ControlWidth(probe), 150 * scale) << large;
        EXPECT_EQ(layout->GetSize().cx, 200 * scale) << "the map's width gives way to the combo's: " << large;
        EXPECT_EQ(toolbar->GetBtn(2)->GetRect().left, probe->GetRect().right);
        CFont* font = m_manager->GetFontCombobox();
        ASSERT_NE(font, nullptr);
        for (SECComboBtn* combo : {static_cast<SECComboBtn*>(probe), static_cast<SECComboBtn*>(layout)}) {
            ASSERT_NE(combo->GetFont(), nullptr);
            // Handles are compared, not CFont pointers, so it does not matter which object wraps
            // the font.
            EXPECT_EQ(combo->GetFont()->GetSafeHandle(), font->GetSafeHandle()) << large;
        }
        // Each pass uses the same bar id, so the first bar goes before the second is made.
        toolbar->DestroyWindow();
    }
}

TEST_F(ComboButtons, TheFontIsOnlySetOnAComboWindowOnAToolbar) {
    SECCustomToolBar* toolbar = MakeToolBar(false);
    auto* probe = dynamic_cast<CProbeComboBtn*>(toolbar->GetBtn(1));
    ASSERT_NE(probe, nullptr);
    // Off its toolbar the combo keeps the font it has.
    CFont other;
    ASSERT_TRUE(other.CreatePointFont(90, L"Sans"));
    probe->SetFont(&other, FALSE);
    // Only the back pointer is cleared; the button still belongs to the bar, so the pointer is put
    // back before the next step needs it.
    probe->m_pToolBar = nullptr;
    probe->SetComboFont();
    EXPECT_EQ(probe->GetFont()->GetSafeHandle(), other.GetSafeHandle());
    probe->m_pToolBar = toolbar;
    probe->SetComboFont();
    EXPECT_EQ(probe->GetFont()->GetSafeHandle(), m_manager->GetFontCombobox()->GetSafeHandle());
    // A manager without combo fonts gives the default font.
    SECToolBarManager plain(m_frame);
    // This manager is a local object, so the real one is set again below, before the bar is
    // destroyed and the local goes out of scope.
    probe->m_pToolBar->SetManager(&plain);
    probe->SetComboFont();
    // A null font here means that the window was given no font and falls back to its default.
    EXPECT_EQ(probe->GetFont(), nullptr);
    probe->m_pToolBar->SetManager(m_manager.get());
    // Without a window it does nothing (and does not fail).
    CProbeComboBtn windowless;
    windowless.m_pToolBar = toolbar;
    windowless.SetComboFont();
    EXPECT_EQ(windowless.GetSafeHwnd(), nullptr);
    // Enter in a combo that does not override it changes nothing.
    probe->OnNotifyEnterKeyPressed();
    EXPECT_EQ(probe->updates, 0);
    // Called directly to show that the counter works, so the 0 above really means that Enter did
    // not lead here.
    probe->UpdateContents();
    EXPECT_EQ(probe->updates, 1);
    toolbar->DestroyWindow();
}

TEST(ComboButtonClass, TheLayoutComboIsMadeByItsButtonClassAt200) {
    // Made without a toolbar or window, so the width of 200 comes from the combo itself and not
    // from a map. The caller owns the object and deletes it.
    SECStdBtn* made = CLayoutComboBtn::classCLayoutComboBtn.CreateObject();
    auto* layout = dynamic_cast<CLayoutComboBtn*>(made);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetButtonClass(), &CLayoutComboBtn::classCLayoutComboBtn);
    EXPECT_EQ(layout->GetComboWidth(), 200);
    EXPECT_EQ(layout->GetType(), SECStdBtn::BtnCombo);
    delete made;
}

} // namespace
