// Property sheets and run-all-pages wizards over Qt (offscreen) on two
// monitor groups, the left one at 100 percent and the right one at 125:
// the buttons page by page, the refused Escape, wizard pages scaled on
// activation, a sheet's minimum and anchors, and the folder browser opening
// larger on the right.
#include "qt_dialog_fixture.h"

#include "widgetry/dirpicker.h"
#include "widgetry/propsheetex.h"
#include "widgetry/wndutils.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace {

constexpr UINT kPageTemplate = 4801;

struct CButtons {
    bool back = false, next = false, finish = false, cancel = false;
    bool operator==(const CButtons&) const = default;
};

CButtons ButtonsOf(CWnd* sheet) {
    auto shown = [&](UINT id) {
        CWnd* w = sheet->GetDlgItem(static_cast<int>(id));
        return w && w->IsWindowVisible() && w->IsWindowEnabled();
    };
    return {shown(ID_WIZBACK), shown(ID_WIZNEXT), shown(ID_WIZFINISH), shown(IDCANCEL)};
}

CUIPropertySheetEx* ShownSheet() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (auto* sheet = dynamic_cast<CUIPropertySheetEx*>(w); sheet && sheet->IsWindowVisible()) return sheet;
    return nullptr;
}

class PropertySheetsOnQt : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        CDialogTemplate page;
        page.style = WS_POPUP | WS_CAPTION;
        page.rect = CRect(0, 0, 200, 100);
        page.caption = L"Page";
        page.items = {{WC_EDIT, 1001, L"", WS_TABSTOP | WS_VISIBLE, 0, CRect(10, 10, 190, 22)}};
        NUi::RegisterDialogTemplate(kPageTemplate, page);
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 0").SetTagInt(L"RescaleFactor", 100);
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 1").SetTagInt(L"RescaleFactor", 125);
        Reset();
        ASSERT_TRUE(m_right.CreateEx(0, WC_WND, L"Right", WS_POPUP | WS_VISIBLE, CRect(2000, 100, 3000, 900), nullptr, 0));
        ASSERT_TRUE(m_left.CreateEx(0, WC_WND, L"Left", WS_POPUP | WS_VISIBLE, CRect(100, 100, 1100, 900), nullptr, 0));
    }
    void TearDown() override {
        m_right.DestroyWindow();
        m_left.DestroyWindow();
        MonitorsKey(L"Group 1").SetTagInt(L"RescaleFactor", 100);
        NTest::CQtDialogTest::TearDown();
    }
    CWnd m_right, m_left;
    // Calls the step with each tick of a 10 ms timer while a modal loop runs.
    void EachTick(std::function<void()> step) {
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, step);
        m_timer.start(10);
    }
};

TEST_F(PropertySheetsOnQt, PagesScaleByTheirGroupsFactorHalvesUp) {
    EXPECT_EQ(CUIPropertyPageEx::ScaleRect(CRect(7, 7, 307, 207), 1.25), CRect(9, 9, 384, 259));
    EXPECT_EQ(CUIPropertyPageEx::ScaleRect(CRect(2, 6, 10, 14), 1.25), CRect(3, 8, 13, 18));
}

TEST_F(PropertySheetsOnQt, RunAllPagesWizardSetsItsButtonsAndRefusesToCancel) {
    CUIPropertyPageEx pages[3] = {{kPageTemplate, 0}, {kPageTemplate, 0}, {kPageTemplate, 0}};
    CUIPropertySheetEx sheet(L"Wizard", &m_right, 0);
    for (auto& page : pages) sheet.AddPage(&page);
    sheet.SetWizardMode(true, L"Please run through all pages.");
    EXPECT_TRUE(sheet.HasWizardMode());
    EXPECT_EQ(sheet.GetCancelErrorMessage().ToUtf8(), "Please run through all pages.");

    std::vector<CButtons> seen;
    CString refusal;
    bool openAfterEscape = false;
    CRect templatePlace, activePlace;
    int step = 0;
    // The refusal's box runs a loop of its own inside the tick that pressed Escape: a timer of its own closes it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (CDialog* box = NTest::ShownDialog(19001)) {
            box->GetDlgItem(1001)->GetWindowText(refusal);
            box->SendMessage(WM_CLOSE);
        }
    });
    closer.start(10);
    EachTick([&] {
        CUIPropertySheetEx* shown = ShownSheet();
        if (!shown) return;
        const CButtons now = ButtonsOf(shown);
        if (step < 3 && (seen.size() != static_cast<std::size_t>(step) ||
                         now == (seen.empty() ? CButtons{} : seen.back())))
            return; // the posted buttons of the page not there yet
        switch (step) {
        case 0:
        case 1:
            seen.push_back(now);
            step = step + 1;
            if (step == 2) {
                templatePlace = CRect(7, 7, 207, 107);
                shown->MapDialogRect(&templatePlace);
            }
            shown->SendMessage(WM_COMMAND, ID_WIZNEXT);
            if (step == 2) activePlace = NUIWndUtils::GetCoords(shown->GetActivePage());
            break;
        case 2: {
            seen.push_back(now);
            step = 3;
            // Escape as the user presses it, on the wizard's own widget.
            // (Sent to the page's edit itself: without a window manager nothing gives the window the focus.)
            for (QWidget* w : QApplication::allWidgets())
                if (qobject_cast<QLineEdit*>(w) && w->isVisible()) {
                    QTest::keyClick(w, Qt::Key_Escape);
                    break;
                }
            openAfterEscape = shown->IsWindowVisible() != FALSE;
            shown->SendMessage(WM_COMMAND, ID_WIZFINISH);
            break;
        }
        default: break;
        }
    });
    EXPECT_EQ(sheet.DoModal(), static_cast<INT_PTR>(ID_WIZFINISH));
    m_timer.stop();
    closer.stop();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (CButtons{false, true, false, false})) << "Next on the first page";
    EXPECT_EQ(seen[1], (CButtons{true, true, false, false})) << "Back and Next";
    EXPECT_EQ(seen[2], (CButtons{true, false, true, false})) << "Back and Finish, never Cancel";
    EXPECT_EQ(refusal.ToUtf8(), "Please run through all pages.");
    EXPECT_TRUE(openAfterEscape) << "Escape keeps the wizard open";
    EXPECT_EQ(activePlace, CUIPropertyPageEx::ScaleRect(templatePlace, 1.25))
        << "a wizard page is scaled by the group's factor as it becomes active";
}

TEST_F(PropertySheetsOnQt, SheetKeepsItsScaledMinimumAndItsButtonsFollowTheCorner) {
    CUIPropertyPageEx first(kPageTemplate, 0), second(kPageTemplate, 0);
    CUIPropertySheetEx sheet(L"Settings", &m_right, 1);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    MINMAXINFO limits{};
    CRect before, after, okBefore, okAfter, clientBefore, clientAfter, pageRect, display;
    int active = -1;
    EachTick([&] {
        CUIPropertySheetEx* shown = ShownSheet();
        if (!shown) return;
        m_timer.stop();
        active = shown->GetActiveIndex();
        shown->GetWindowRect(&before);
        shown->GetClientRect(&clientBefore);
        okBefore = NUIWndUtils::GetCoords(shown->GetDlgItem(IDOK));
        pageRect = NUIWndUtils::GetCoords(shown->GetActivePage());
        CTabCtrl* tab = shown->GetTabControl();
        display = NUIWndUtils::GetCoords(tab);
        tab->AdjustRect(FALSE, &display);
        NUIWndUtils::GetMinMaxInfo(shown, &limits);
        shown->MoveWindow(before.left, before.top, before.Width() + 100, before.Height() + 60);
        shown->GetWindowRect(&after);
        shown->GetClientRect(&clientAfter);
        okAfter = NUIWndUtils::GetCoords(shown->GetDlgItem(IDOK));
        shown->SendMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(active, 1) << "the page asked for first";
    EXPECT_EQ(pageRect, display) << "the page stands in the tab control's display area";
    EXPECT_NEAR(limits.ptMinTrackSize.x, before.Width(), 1) << "template size times the factor";
    EXPECT_NEAR(limits.ptMinTrackSize.y, before.Height(), 1);
    EXPECT_EQ(clientAfter.right - okAfter.right, clientBefore.right - okBefore.right);
    EXPECT_EQ(clientAfter.bottom - okAfter.bottom, clientBefore.bottom - okBefore.bottom);
}

TEST_F(PropertySheetsOnQt, FolderBrowserOpensScaledOnTheRightGroup) {
    QSize sizes[2];
    int at = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* browser = qobject_cast<QFileDialog*>(w); browser && browser->isVisible()) {
                sizes[at] = browser->size();
                browser->reject();
            }
    });
    poll.start(10);
    for (CWnd* owner : {&m_left, &m_right}) {
        CUIDirPickerDlg picker(L"Export to", 0, owner, CString(L"/"), CString());
        EXPECT_EQ(picker.DoModal(), IDCANCEL);
        ++at;
    }
    poll.stop();
    ASSERT_GT(sizes[0].width(), 0);
    EXPECT_GE(sizes[1].width(), sizes[0].width() * 5 / 4) << "125 percent on the right";
    EXPECT_GE(sizes[1].height(), sizes[0].height() * 5 / 4);
}

} // namespace
