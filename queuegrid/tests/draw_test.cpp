// The worklist tree's drawing: the texts of cells (template, display value,
// missing value), the colours of a row in the active and in another tree,
// the width a column's contents need, and a row whose drawing fails while
// the rows after it are still drawn.
#include "treefixture.h"

#include "basecraft/gkey.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlfont.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/header/wlheaderdata.h"
#include "tagstream/set.h"
#include "widgetry/monitorsystem.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using NTest::CTreeTest;

constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(TreeDrawTexts, TemplateDisplayValueMissingValueAndColumnsBeyondTheLast) {
    const ref_ptr<IRisBase> study(new CRRisStudy);
    NDcm::CSet& set = study->GetDcmSet();
    set.InsertValue(NDcm::CTag(0x0010, 0x0010), L"DOE^JOHN");
    set.InsertValue(NDcm::CTag(0x0010, 0x0020), L"123");
    set.InsertValue(NDcm::CTag(0x0008, 0x0060), L"CT");
    CUIWLHeaderData header(RIS_ITEM_STUDY);
    header.AddColumn(new CUIWLColumn(0x00100010, CString(), 100, 0));
    header.AddColumn(new CUIWLColumn(0x00100020, L"Id@00100020@ / @00080060@", 100, 0));
    header.AddColumn(new CUIWLColumn(0x00080020, CString(), 100, 0));
    // A template's tag decides nothing: the template does.
    header.AddColumn(new CUIWLColumn(0x00080020, L"Modality@00080060@", 100, 0x1001));
    header.AddColumn(new CUIWLColumn(0x00080060, CString(), 100, 0));
    const struct {
        int column;
        const char* text;
    } cases[] = {
        // Values as the user reads them: a person name, a code through its table.
        {0, "DOE, JOHN"}, {1, "123 / Computed Tomography"}, {2, ""}, {3, "Computed Tomography"},
        {4, "Computed Tomography"}, {5, ""}, {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUIWLTreeCtrl::GetCellText(*study, header, c.column).ToUtf8(), c.text) << c.column;
}

// The tree in a window (Qt's offscreen platform), showing the three studies.
class TreeDrawing : public CTreeTest {
protected:
    bool Windowed() const override { return true; }
    void SetUp() override {
        CTreeTest::SetUp();
        ASSERT_TRUE(PumpAll([&] { return NTest::Roots(*m_tree).size() == 3; }));
    }
    // The row's paint context as the tree loads it, with the state given.
    SECListPaintContext Loaded(HTREEITEM item, UINT state, CDC* dc = nullptr) {
        SECListPaintContext ctx;
        ctx.pdc = dc;
        ctx.iItem = m_tree->GetItemIndex(item);
        m_tree->PrepareRow(ctx);
        ctx.state = state;
        m_tree->PickItemBkgnd(ctx);
        m_tree->PickIconBkgnd(ctx);
        m_tree->PickTextColors(ctx);
        m_tree->PickTextFont(ctx);
        return ctx;
    }
    // The view's fonts: one for studies in the colour, or none.
    void StudyFont(bool present, COLORREF color = kRed) {
        RGR<CUIWLFont>& fonts = m_grid->GetView()->GetFonts();
        fonts.RemoveAll();
        if (present) fonts.Add(new CUIWLFont(RIS_ITEM_STUDY, CString(), color));
    }
};

TEST_F(TreeDrawing, ColoursOfTheActiveAndAnotherTreeSelectedOrNot) {
    // Without a skin the skin's colours are the system's.
    const COLORREF window = ::GetSysColor(COLOR_WINDOW), highlight = ::GetSysColor(COLOR_HIGHLIGHT),
                   menu = ::GetSysColor(COLOR_MENU), highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT),
                   windowText = ::GetSysColor(COLOR_WINDOWTEXT);
    ASSERT_NE(window, highlight);
    ASSERT_NE(window, menu);
    ASSERT_NE(highlightText, kRed);
    ASSERT_NE(highlightText, windowText) << "the layer gives the highlight text its own colour";
    const struct {
        bool active, selected, font;
        COLORREF item, text;
    } cases[] = {
        {true, true, true, highlight, highlightText}, {true, false, true, window, kRed},
        {false, true, true, menu, kRed},              {false, false, true, window, kRed},
        // Without a view font the platform's text colour; the highlight text stays.
        {true, true, false, highlight, highlightText}, {false, false, false, window, windowText},
    };
    CUIWLTreeCtrl other;
    const HTREEITEM item = m_tree->GetRootItem();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << c.selected << c.font);
        (c.active ? static_cast<CUIWLTreeCtrl&>(*m_tree) : other).Activate();
        StudyFont(c.font);
        const SECListPaintContext ctx = Loaded(item, c.selected ? LVIS_SELECTED_ROW : 0);
        EXPECT_EQ(ctx.rgbItemBkgnd, c.item);
        EXPECT_EQ(ctx.rgbIconBkgnd, c.item);
        EXPECT_EQ(ctx.rgbText, c.text);
        EXPECT_EQ(ctx.rgbTextBkgnd, c.item);
    }
    EXPECT_EQ(m_tree->GetBkColor(), window);
    m_tree->Activate();
}

TEST_F(TreeDrawing, ARowsFontIsTheViewsScaledFontAndTheTreeKeepsOnlyTheLast) {
    CClientDC dc(m_tree);
    StudyFont(false);
    const SECListPaintContext plain = Loaded(m_tree->GetRootItem(), 0, &dc);
    const auto handle = [](CFont* font) { return font ? font->GetSafeHandle() : HFONT(); };
    EXPECT_EQ(handle(plain.pFont), handle(m_tree->GetFont())) << "the platform's font, not the monitor group's";
    StudyFont(true);
    m_grid->GetView()->GetFonts()[0]->m_font.SetSize(200);
    const SECListPaintContext first = Loaded(m_tree->GetRootItem(), 0, &dc);
    ASSERT_NE(first.pFont, nullptr);
    LOGFONTW made{}, described{};
    ASSERT_TRUE(first.pFont->GetLogFont(&made));
    ASSERT_TRUE(m_grid->GetView()->GetFonts()[0]->GetLogFont(&described, m_tree, nullptr));
    EXPECT_EQ(made.lfHeight, described.lfHeight);
    EXPECT_EQ(std::wstring(made.lfFaceName), std::wstring(described.lfFaceName));
    // 20 points at 96 pixels per inch, on a monitor at 100 %.
    EXPECT_EQ(std::abs(made.lfHeight), 27);
    // The next row's font replaces it (the tree keeps one).
    const SECListPaintContext second = Loaded(m_tree->GetNextSiblingItem(m_tree->GetRootItem()), 0, &dc);
    ASSERT_NE(second.pFont, nullptr);
    EXPECT_TRUE(second.pFont->GetLogFont(&made));
    // On a monitor group of 150 percent the font is half as large again. The
    // group is configured whole: a group without a layout is taken for none
    // and rewritten with the defaults when the monitors are set up again
    // (which happens here when an earlier test built them in its own store).
    CGKey group;
    ASSERT_TRUE(group.OpenVestral(L"Monitors\\Group 0", true));
    const int monitors = CCtlMonitorSystem::Instance()->GetMonitorCount();
    ASSERT_TRUE(group.SetTagCString(L"MonitorLayout", L"1 " + CString::FromUtf8(std::to_string(monitors))));
    ASSERT_TRUE(group.SetTagInt(L"RescaleFactor", 150));
    CCtlMonitorSystem::Instance()->Terminate();
    const SECListPaintContext scaled = Loaded(m_tree->GetRootItem(), 0, &dc);
    group.SetTagInt(L"RescaleFactor", 100);
    CCtlMonitorSystem::Instance()->Terminate();
    ASSERT_NE(scaled.pFont, nullptr);
    ASSERT_TRUE(scaled.pFont->GetLogFont(&made));
    EXPECT_EQ(std::abs(made.lfHeight), 40);
}

TEST_F(TreeDrawing, AColumnsContentWidthIsItsWidestVisibleTextInTheRowsFontPlusTwenty) {
    const NDcm::CTag description(0x0008, 0x1030);
    const auto setText = [&](HTREEITEM item, const wchar_t* text) {
        m_tree->GetItemRef(item)->GetDcmSet().InsertValue(description, text);
    };
    StudyFont(true);
    EXPECT_EQ(m_tree->GetColumnContentWidth(RIS_ITEM_STUDY, description), 0) << "no row has the value";
    const HTREEITEM first = m_tree->GetRootItem();
    const HTREEITEM second = m_tree->GetNextSiblingItem(first);
    const HTREEITEM third = m_tree->GetNextSiblingItem(second);
    setText(first, L"short");
    setText(second, L"a much longer description");
    const int measured = m_tree->GetColumnContentWidth(RIS_ITEM_STUDY, description);
    {
        CClientDC dc(m_tree);
        std::unique_ptr<CFont> font(m_grid->GetView()->GetFonts()[0]->CreateFont(m_tree, &dc));
        dc.SelectObject(font.get());
        EXPECT_NEAR(measured, dc.GetTextExtent(L"a much longer description").cx + 20, 1);
    }
    // A hidden row does not count; a larger font does.
    setText(third, L"the longest description of all of them");
    m_tree->HideItem(third);
    EXPECT_EQ(m_tree->GetColumnContentWidth(RIS_ITEM_STUDY, description), measured);
    m_grid->GetView()->GetFonts()[0]->m_font.SetSize(240);
    EXPECT_GT(m_tree->GetColumnContentWidth(RIS_ITEM_STUDY, description), measured);
    // Series are measured under the studies that hold them.
    EXPECT_EQ(m_tree->GetColumnContentWidth(RIS_ITEM_SERIES, description), 0);
    const ref_ptr<IRisBase> series(new CRRisSeries);
    series->GetDcmSet().InsertValue(description, L"a series");
    HTREEITEM child = nullptr;
    ASSERT_TRUE(m_tree->AddRisItem(series, first, &child));
    EXPECT_GT(m_tree->GetColumnContentWidth(RIS_ITEM_SERIES, description), 20);
}

// The control's event kinds, in order.
class CEventKinds : public TIObserver<CUIWLEvent> {
public:
    void OnNotify(const CUIWLEvent& event) override { kinds.push_back(event.m_kind); }
    std::vector<int> kinds;
};

TEST_F(TreeDrawing, FollowingTheHeaderTheTreeTakesItsWidthAndKeepsItsOffsetInside) {
    CEventKinds events;
    m_grid->AttachObserver(&events);
    CRect client;
    m_tree->GetClientRect(&client);
    const ref_ptr<CUIWLHeaderData> study = m_grid->GetView()->GetHeader(RIS_ITEM_STUDY);
    study->AddColumn(new CUIWLColumn(0x00081030, CString(), 3000, 0));
    m_tree->OnNotify(CUIWLEvent{CUIWLEvent::layoutChanged});
    const int wide = m_tree->GetColumnWidth(0);
    EXPECT_EQ(wide, m_grid->GetHeader()->GetContentWidth());
    EXPECT_GT(wide, client.Width() + 2000);
    m_tree->SetHorzOffset(wide);
    EXPECT_EQ(m_tree->ClampHorizontalScroll(), wide - client.Width());
    // The wide column goes: the offset comes back inside the narrower content.
    study->RemoveColumn(study->GetColumnCount() - 1);
    events.kinds.clear();
    m_tree->OnNotify(CUIWLEvent{CUIWLEvent::viewChanged});
    EXPECT_EQ(m_tree->GetColumnWidth(0), m_grid->GetHeader()->GetContentWidth());
    EXPECT_EQ(m_tree->GetHorzOffset(), std::max(0, m_tree->GetColumnWidth(0) - static_cast<int>(client.Width())));
    EXPECT_EQ(events.kinds, std::vector<int>{CUIWLEvent::horizontalScroll});
    // Other kinds leave the width alone.
    events.kinds.clear();
    m_tree->OnNotify(CUIWLEvent{CUIWLEvent::horizontalScroll});
    EXPECT_TRUE(events.kinds.empty());
    m_grid->DetachObserver(&events);
}

// A study whose data set cannot be read once armed.
class CFailingStudy : public CRRisStudy {
public:
    using CRRisStudy::GetDcmSet;
    const NDcm::CSet& GetDcmSet() const override {
        if (m_fail) throw std::runtime_error("data set");
        return CRRisStudy::GetDcmSet();
    }
    bool m_fail = false;
};

TEST_F(TreeDrawing, ARowWhoseDrawingFailsIsLoggedAndTheRowsAfterItAreDrawn) {
    StudyFont(true);
    // Two columns of the patient's name.
    const ref_ptr<CUIWLHeaderData> header = m_grid->GetView()->GetHeader(RIS_ITEM_STUDY);
    ASSERT_TRUE(header);
    while (header->GetColumnCount() > 0) header->RemoveColumn(0);
    header->AddColumn(new CUIWLColumn(0x00100010, CString(), 150, 0));
    header->AddColumn(new CUIWLColumn(0x00100010, CString(), 150, 0));
    // The failing study sorts first by its UID.
    const ref_ptr<CFailingStudy> failing(new CFailingStudy);
    failing->GetDcmSet().InsertValue(NDcm::CTag(0x0020, 0x000D), L"1.2.3.0");
    ASSERT_TRUE(m_tree->InsertRisItem(TVI_ROOT, ref_ptr<IRisBase>(failing.get())));
    ASSERT_EQ(m_tree->GetItemRef(m_tree->GetRootItem()).get(), failing.get());
    for (HTREEITEM item = m_tree->GetRootItem(); item; item = m_tree->GetNextSiblingItem(item))
        m_tree->GetItemRef(item)->GetDcmSet().InsertValue(NDcm::CTag(0x0010, 0x0010), L"WWWWWWWW");
    failing->m_fail = true;
    m_tree->SetEditCell(2, 0);

    CRect client;
    m_tree->GetClientRect(&client);
    CDC dc;
    CBitmap bitmap;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap.CreateBitmap(client.Width(), client.Height(), 1, 32, nullptr));
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    SECListPaintContext ctx;
    ctx.pdc = &dc;
    m_tree->DrawInvalidItems(ctx);

    EXPECT_EQ(m_log->Count({"Unknown exception (DrawItem())"}), 1);
    // Red text in the rows after the failing one, but not in the cell being edited.
    const int height = m_tree->GetRowHeight();
    const auto redIn = [&](int row, int left, int right) {
        int red = 0;
        for (int y = row * height; y < (row + 1) * height; ++y)
            for (int x = left; x < right; ++x) red += dc.GetPixel(x, y) == kRed;
        return red;
    };
    const int first = header->GetLeadingWidth() + 150;
    EXPECT_EQ(redIn(0, 0, client.Width()), 0);
    EXPECT_GT(redIn(1, 0, first), 0);
    EXPECT_GT(redIn(1, first, first + 150), 0);
    EXPECT_EQ(redIn(2, 0, first), 0);
    EXPECT_GT(redIn(2, first, first + 150), 0);
    // The platform's context comes back as it was.
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
    m_tree->SetEditCell(-1, -1);
    failing->m_fail = false;
}

} // namespace
