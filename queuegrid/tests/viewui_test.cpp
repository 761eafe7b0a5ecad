// The wait panel of a RIS command, the tip window and the font list, over
// Qt's offscreen platform: which parts the command's flags leave, where the
// tip goes inside its parent, and the font list's rows, texts and drawing.
#include "qt_dialog_fixture.h"

#include "queuegrid/control/wlfacade.h"
#include "queuegrid/control/wlwaitdlg.h"
#include "queuegrid/header/wlfontlist.h"
#include "queuegrid/header/wltooltip.h"

#include "orderlink/listctrl/riscmd.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "widgetry/wndutils.h"

#include <filesystem>

namespace {

// Runs the wait panel, the tip and the font list as real child windows of one popup parent and
// checks what they show through styles, window texts, rectangles and pixels. SetUp loads the
// English text bundle and registers it before it creates the parent, and TearDown undoes this in
// reverse, so the texts are there for as long as the windows are. Each test creates its own
// control on m_parent and destroys it before it ends.
class WLViewUi : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // asked for here to keep the rest from running on a half-made fixture.
        if (HasFatalFailure()) return;
        // The address of a function of the control's library leads to the module that holds it.
        // The bundle is then looked up beside that module, so the test does not depend on the
        // working directory.
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIWLFacade::ViewMgr)).ToUtf8();
        CString error;
        m_bundle = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / "QueueGrid_en-us.lvlang").string()), &error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        NUi::AddResourceBundle(m_bundle);
        ASSERT_TRUE(m_parent.CreateEx(0, WC_WND, L"", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        // TearDown also runs after a failed SetUp, when the bundle may never have been loaded.
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        NTest::CQtDialogTest::TearDown();
    }
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    CWnd m_parent;
};

TEST_F(WLViewUi, WaitPanelShowsThePartsTheCommandAsksFor) {
    // Bit 1 of the flags asks for the progress part and bit 2 for the cancel button; 3 asks for
    // both and 0 for neither.
    const struct {
        unsigned long flags;
        bool progress;
        bool cancel;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        CRCmdState state(4, INFINITE_TICK, L"Query", c.flags, 0);
        CUIWLWaitDlg panel(nullptr, 12);
        EXPECT_FALSE(panel.IsCreated());
        ASSERT_TRUE(panel.Create(&m_parent, &state));
        EXPECT_TRUE(panel.IsCreated());
        EXPECT_EQ(panel.GetFlags(), c.flags);
        EXPECT_EQ((panel.GetStyle() & WAITDLG_PROGRESS) != 0, c.progress);
        // The remaining time has no flag of its own: it comes and goes with the progress part.
        EXPECT_EQ((panel.GetStyle() & WAITDLG_REMAINING) != 0, c.progress);
        EXPECT_EQ((panel.GetStyle() & WAITDLG_CANCEL) != 0, c.cancel);
        // The button is there in each case and only its visibility changes, so GetDlgItem can be
        // used without a null check.
        EXPECT_EQ(panel.GetDlgItem(IDCANCEL)->IsWindowVisible() != FALSE, c.cancel);
        EXPECT_TRUE(panel.GetStyle() & WAITDLG_TEXT);
        panel.DestroyWindow();
    }
    // A plain command state carries no flags.
    CGCmdState plain(1, INFINITE_TICK, L"Plain", 0);
    CUIWLWaitDlg panel(nullptr, 1);
    ASSERT_TRUE(panel.Create(&m_parent, &plain));
    EXPECT_FALSE(panel.GetStyle() & WAITDLG_CANCEL);
    panel.DestroyWindow();
}

TEST_F(WLViewUi, TipFollowsItsPositionAndIsLiftedAtTheParentsBottom) {
    CUIWLToolTip tip;
    // Without a window SetText reports false but still keeps the text. Create then starts with an
    // empty one, so "early" never reaches the window.
    EXPECT_FALSE(tip.SetText(L"early")) << "no window yet";
    EXPECT_EQ(tip.GetText().ToUtf8(), "early");
    ASSERT_TRUE(tip.Create(&m_parent));
    EXPECT_TRUE(tip.GetText().IsEmpty());
    EXPECT_TRUE(tip.SetText(L"Doe^J"));
    EXPECT_TRUE(tip.IsWindowVisible());
    CString shown;
    tip.GetDlgItem(IDC_UI_WL_TOOLTIP_TEXT)->GetWindowText(shown);
    EXPECT_EQ(shown.ToUtf8(), "Doe^J");

    RECT client{}, window{};
    m_parent.GetClientRect(&client);
    tip.GetWindowRect(&window);
    // Measured with the text already set, as the expected positions below are worked out from this
    // height.
    const int height = window.bottom - window.top;
    ASSERT_GT(height, 0);
    // The tip's corner in the parent's client coordinates, the ones SetPosition takes;
    // GetWindowRect answers in screen coordinates.
    auto topLeft = [&] {
        RECT r{};
        tip.GetWindowRect(&r);
        POINT p{r.left, r.top};
        m_parent.ScreenToClient(&p);
        return p;
    };
    tip.SetPosition(POINT{20, 40});
    EXPECT_EQ(topLeft().x, 20);
    EXPECT_EQ(topLeft().y, 40);
    // Placed here, about half of the tip would hang below the client area, so it is moved up until
    // its bottom edge meets the parent's.
    tip.SetPosition(POINT{30, client.bottom - height / 2});
    EXPECT_EQ(topLeft().y, client.bottom - height) << "lifted to end at the bottom edge";
    // The origin is subtracted from the position: x is 30 - 10 = 20. In y the 5 comes off the
    // already lifted place; lifting after the subtraction would give client.bottom - height again
    // for a tip taller than 10 pixels.
    tip.SetOrigin(POINT{10, 5});
    EXPECT_EQ(topLeft().x, 20);
    EXPECT_EQ(topLeft().y, client.bottom - height - 5);
    tip.SetPosition(POINT{30, client.bottom - height});
    EXPECT_EQ(topLeft().y, client.bottom - height - 5) << "a tip that just fits stays";

    // An empty text is a valid one: SetText succeeds and hides the window instead of showing an
    // empty tip.
    EXPECT_TRUE(tip.SetText(CString()));
    EXPECT_FALSE(tip.IsWindowVisible());
    tip.DestroyWindow();
}

TEST_F(WLViewUi, FontListShowsCopiesOfTheFontsWithTheirKindsAndConditions) {
    CUIFontListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 380, 200), &m_parent, 50));
    for (int column = 0; column < 3; ++column) list.InsertColumn(column, L"", LVCFMT_LEFT, 120);
    CUIWLFont study(RIS_ITEM_STUDY, L"Arial", RGB(255, 0, 0)); // 12 points: 16 pixels
    study.m_conditionTag = 0x00081030;
    study.m_conditionValue = L"Head";
    CUIWLFont series(RIS_ITEM_SERIES, L"Arial", 0);
    series.m_conditionTag = 0;
    CUIWLFont image(RIS_ITEM_IMAGE, L"Arial", 0);
    image.m_conditionTag = 0x00100020;
    image.m_conditionValue = L"x";
    CUIWLFont unset(RIS_ITEM_PATIENT, L"Arial", 0); // condition tag (FFFE,FFFF)
    // The second argument is the row to insert at, and -1 or none appends. The order grows as
    // Study; Study, Series; Patient, Study, Series; and at last Patient, Study, Image, Series.
    list.AddFont(&study);
    list.AddFont(&series, -1);
    list.AddFont(&unset, 0);
    list.AddFont(&image, 2);

    // The middle column shows a known tag by its name, an unknown one as its hexadecimal pair and
    // tag 0 as nothing.
    const std::vector<std::vector<std::string>> rows = {{"Patient", "(FFFE, FFFF)", ""},
                                                        {"Study", "Study Description", "Head"},
                                                        {"Image", "Patient ID", "x"},
                                                        {"Series", "", ""}};
    ASSERT_EQ(list.GetItemCount(), 4);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(list.GetItemText(row, column).ToUtf8(), rows[row][column]) << row << "," << column;

    RGR<CUIWLFont> fonts;
    // This entry is there to be thrown away: were GetFonts to append, the size would be 5 and not
    // 4.
    fonts.Add(new CUIWLFont(0, CString(), 0));
    ASSERT_TRUE(list.GetFonts(fonts));
    ASSERT_EQ(fonts.GetSize(), 4) << "the list's content is replaced";
    EXPECT_NE(fonts[1], &study) << "rows keep copies";
    EXPECT_EQ(fonts[1]->m_conditionValue.ToUtf8(), "Head");
    EXPECT_EQ(reinterpret_cast<CUIWLFont*>(list.GetItemData(3)), fonts[3]) << "the rows' fonts, shared";

    EXPECT_EQ(fonts[0]->GetKindName().ToUtf8(), "Patient");
    fonts[0]->SetKindByName(L"Result");
    EXPECT_EQ(fonts[0]->m_kind, RIS_ITEM_RESULT);
    fonts[0]->SetKindByName(L"result");
    EXPECT_EQ(fonts[0]->m_kind, 0) << "names compare exactly";
    EXPECT_TRUE(fonts[0]->GetKindName().IsEmpty());
    EXPECT_EQ(GetItemKindNames().size(), 7u);
    // The array and the rows share the font objects, so these changes reach the list's data at
    // once. RefreshTexts then carries them into the row texts.
    fonts[0]->m_kind = RIS_ITEM_INTERPRETATION;
    fonts[3]->m_conditionTag = 0x00100010;
    list.RefreshTexts();
    EXPECT_EQ(list.GetItemText(0, 0).ToUtf8(), "Interpretation");
    EXPECT_EQ(list.GetItemText(3, 1).ToUtf8(), "Patient's Name");

    MEASUREITEMSTRUCT measure;
    measure.itemID = 1;
    // A starting height that must be overwritten. The result of 22 is also the height of the
    // bitmap and row drawn below.
    measure.itemHeight = 3;
    list.MeasureItem(&measure);
    EXPECT_EQ(measure.itemHeight, 16u + 6u) << "the font's character height and 6";

    // A selected row on the highlight colour, another on the window's, both with their text.
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        CBitmap target;
        ASSERT_TRUE(target.CreateBitmap(120, 22));
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        CBitmap* old = dc.SelectObject(&target);
        DRAWITEMSTRUCT draw;
        draw.itemID = 1;
        draw.itemState = selected ? ODS_SELECTED : 0;
        draw.hDC = &dc;
        draw.rcItem = CRect(0, 0, 120, 22);
        list.DrawItem(&draw);
        const COLORREF back = NUIWndUtils::GetSkinSysColor(selected ? 13 : 5);
        // The corners at the far right lie clear of the short kind name, so they show whether the
        // background fills the row to its last pixel.
        EXPECT_EQ(dc.GetPixel(119, 0), back);
        EXPECT_EQ(dc.GetPixel(119, 21), back);
        // Pixels that differ from the background count as text. The bound is a low one, so the
        // exact shape of the glyphs does not matter.
        int text = 0;
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 60; ++x) text += dc.GetPixel(x, y) != back;
        EXPECT_GT(text, 20) << "the kind name is drawn";
        dc.SelectObject(old);
    }
    list.DestroyWindow();
}

} // namespace
