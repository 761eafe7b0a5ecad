// Dialog bases and message boxes over Qt (offscreen, two screens side by
// side): boxes driven with QTest as a user would, remembered answers read
// back from the store with sqlite3, geometry kept per monitor group.
#include "monitor_fixture.h"
#include "qt_dialog_fixture.h"

#include "basecraft/appmessages.h"
#include "basecraft/guserinfo.h"
#include "platform/module.h"
#include "platform/ui/accel.h"
#include "platform/ui/controls.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/frame.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "widgetry/messagebox.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"
#include "widgetry/resourcemanager.h"
#include "widgetry/wndutils.h"

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace {

using NTest::ShownDialog;

// Finds the first visible button whose text matches exactly, "&" mnemonic included: "&Yes" is
// found, "Yes" is not. Hidden buttons are skipped, so a placeholder or a button of a closed box is
// not picked up. Without a match the result is null, which ClickSkipBox() checks before it clicks.
QWidget* WidgetWithText(const QString& text) {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isVisible() && b->text() == text) return b;
    return nullptr;
}

// The click of the check box's own button (its label is narrower than the widget).
void ClickSkipBox() {
    // A failed ASSERT leaves just this helper, not the test that called it, so the caller goes on
    // to its next step with the box unticked.
    auto* box = qobject_cast<QAbstractButton*>(WidgetWithText(QStringLiteral("&Do not ask again")));
    ASSERT_NE(box, nullptr);
    box->click();
}

CRect Coords(CDialog* box, int id) { return NUIWndUtils::GetCoords(box->GetDlgItem(id)); }
// DM_GETDEFID answers with the button's id in the low word and the DC_HASDEFID flag in the high
// word. LOWORD drops the flag, so the result compares directly with IDYES or IDNO.
int DefaultId(CDialog* box) { return LOWORD(static_cast<DWORD>(box->SendMessage(DM_GETDEFID))); }

class DialogsOnQt : public NTest::CQtDialogTest {
protected:
    void TearDown() override {
        // Some tests install a query that reads one of their own locals by reference and leave it
        // installed when they end, or leave early through an ASSERT. The query is taken out before
        // the base class tears down, so nothing calls it after that local has gone.
        NUi::SetKeyStateQuery(nullptr);
        NTest::CQtDialogTest::TearDown();
    }
};

TEST_F(DialogsOnQt, YesNoBoxPlacesItsButtonsAndAnswersWithTheirCodes) {
    // The low three bits of type choose the buttons, the higher bits the default one: 4 | 0x100 is
    // Yes and No with No as default. In 0 | 0x200 the requested default is beyond the single
    // button, and OK is expected instead. Escape gives IDCANCEL even for Yes/No, which shows no
    // Cancel button.
    struct Case {
        unsigned int type;
        int expectedDefault;
        const char* press; // a button's text, or a key
        int result;
    } cases[] = {
        {4, IDYES, "&No", IDNO},           {4, IDYES, "Escape", IDCANCEL},       {4 | 0x100, IDNO, "Return", IDNO},
        {0 | 0x200, IDOK, "Return", IDOK}, {3 | 0x200, IDCANCEL, "&Yes", IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int defaultId = 0, shownButtons = 0;
        CRect yes, no, place1005, place1006;
        // The action must be armed before MessageBoxW, which does not return until the box is
        // answered. It runs while the box is up, so what it sees is copied to locals outside the
        // lambda and checked after the box has gone. It must also end the box, here with a key or
        // a click.
        WhenShown([&](CDialog* box) {
            defaultId = DefaultId(box);
            // The count runs over the whole application, not just this box, so it is right only
            // while no other window shows a push button.
            for (QWidget* w : QApplication::allWidgets())
                if (qobject_cast<QPushButton*>(w) && w->isVisible()) ++shownButtons;
            if ((c.type & 7) == 4) {
                yes = Coords(box, IDYES), no = Coords(box, IDNO);
                place1005 = Coords(box, 1005), place1006 = Coords(box, 1006);
            }
            const std::string press = c.press;
            // Keys go to the default button's widget, found by its text, as if it had the focus.
            // For 4 | 0x100 the default is IDNO, so Return is sent to "&No" and the box should
            // answer IDNO.
            QWidget* focus = WidgetWithText(QString::fromStdString(defaultId == IDNO    ? "&No"
                                                                   : defaultId == IDOK  ? "OK"
                                                                   : defaultId == IDYES ? "&Yes"
                                                                                        : "Cancel"));
            if (press == "Escape")
                QTest::keyClick(focus, Qt::Key_Escape);
            else if (press == "Return")
                QTest::keyClick(focus, Qt::Key_Return);
            else
                QTest::mouseClick(WidgetWithText(QString::fromStdString(press)), Qt::LeftButton);
        });
        EXPECT_EQ(NUIWndUtils::MessageBoxW(CString(L"Delete the series?"), CString(L"Lumivue"), c.type), c.result);
        EXPECT_TRUE(m_acted);
        EXPECT_EQ(defaultId, c.expectedDefault);
        // The mask leaves out the default-button bits: 3 | 0x200 gives 3 and so three buttons, 4 |
        // 0x100 gives 4 and so two, 0 | 0x200 gives 0 and so one. Controls 1005 and 1006 only mark
        // places, and would raise the count if they were shown.
        EXPECT_EQ(shownButtons, (c.type & 7) == 0 ? 1 : (c.type & 7) == 3 ? 3 : 2) << "the places stay hidden";
        if ((c.type & 7) == 4) {
            EXPECT_EQ(yes, place1005) << "Yes in the place of the first of two";
            EXPECT_EQ(no, place1006);
        }
    }
}

TEST_F(DialogsOnQt, BoxesFitTheirText) {
    // A single word: as narrow as the button row with the icon's margin on both sides.
    CRect window, icon, yes, no, text;
    WhenShown([&](CDialog* box) {
        box->GetWindowRect(&window);
        icon = Coords(box, 1000), yes = Coords(box, IDYES), no = Coords(box, IDNO), text = Coords(box, 1001);
        box->SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(NUIWndUtils::MessageBoxW(CString(L"Sure?"), CString(L"Lumivue"), 4 | 0x20), IDCANCEL);
    // The width is margin, button row, margin. With the icon at 10 and a row from 10 to 140, the
    // window would be 2 * 10 + 130 = 150 wide. The text has to be short for this, as a wider one
    // would set the width instead of the buttons.
    EXPECT_EQ(window.Width(), 2 * icon.left + no.right - yes.left);
    EXPECT_GT(text.left, icon.right) << "the text stands beside the icon";

    // Many lines: taller than the template, the buttons keep their distance from the bottom.
    CString longText;
    for (int i = 0; i < 12; ++i) longText += L"The study could not be sent to the archive; it stays in the queue.\n";
    CRect tall, ok, client;
    // This run overwrites text and icon but leaves window and yes from the first box, because the
    // height and the bottom distance below are compared with them. Another box put in between must
    // not reuse those two.
    WhenShown([&](CDialog* box) {
        box->GetWindowRect(&tall);
        box->GetClientRect(&client);
        ok = Coords(box, IDOK);
        text = Coords(box, 1001);
        icon = Coords(box, 1000);
        box->SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(NUIWndUtils::MessageBoxW(longText, CString(L"Lumivue"), 0), IDCANCEL)
        << "closing is Cancel, also without one";
    EXPECT_GT(tall.Height(), window.Height() * 2);
    EXPECT_EQ(client.bottom - ok.bottom, window.Height() - yes.bottom) << "buttons follow the bottom";
    // The icon control can still be asked for its place when the type has no icon, so its left
    // edge serves as the expected start of the text.
    EXPECT_EQ(text.left, icon.left) << "without an icon the text starts where the icon would be";

    // No text: the text control is hidden and the box keeps its minimum size.
    bool textShown = true;
    CRect empty;
    WhenShown([&](CDialog* box) {
        textShown = box->GetDlgItem(1001)->IsWindowVisible() != FALSE;
        box->GetWindowRect(&empty);
        box->SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(NUIWndUtils::MessageBoxW(CString(), CString(L"Lumivue"), 1), IDCANCEL);
    EXPECT_FALSE(textShown);
    // The one-word box from the start of the test is the reference: its text needs no more than
    // the template's height, so a box without text must come out just as high.
    EXPECT_EQ(empty.Height(), window.Height()) << "the template's height is the minimum";
}

TEST_F(DialogsOnQt, AnIdNoBundleHoldsIsShownAndLogged) {
    // Declared before the log capture and therefore destroyed after it, so the directory outlives
    // the capture that works on a file in it.
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    CString shown, caption;
    WhenShown([&](CDialog* box) {
        box->GetDlgItem(1001)->GetWindowText(shown);
        box->GetWindowText(caption);
        box->SendMessage(WM_CLOSE);
    });
    NUIWndUtils::MessageBoxW(CUIMsgStr(CUIMsgStr::kNoText, 0), 54321u);
    EXPECT_EQ(caption.ToUtf8(), "Message box string (ID=54321) was not available");
    // Comparing with a list of one entry checks the count as well as the wording: the same message
    // logged twice would fail here.
    EXPECT_EQ(NTest::LoggedIn(dir / "log.txt", 10025),
              std::vector<std::string>{"Message box: could not create a localized string for ID 54321"});

    // An empty caption takes the application's name.
    WhenShown([&](CDialog* box) {
        box->GetWindowText(caption);
        box->SendMessage(WM_CLOSE);
    });
    NUIWndUtils::MessageBoxI18N(CString(L"Text"), CString());
    EXPECT_EQ(caption.ToUtf8(), "Lumivue dialogs");
}

TEST_F(DialogsOnQt, ButtonTextsFollowTheLanguageAndAreBuiltInWithoutOne) {
    // The German bundle in front of the chain, as the resource manager puts a language's bundle.
    const std::filesystem::path lib =
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode)).ToUtf8();
    CString error;
    auto german =
        NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / "Widgetry_de-de.lvlang").string()), &error);
    // Loading is checked before the bundle joins the chain, so leaving the test here leaves
    // nothing behind to remove.
    ASSERT_TRUE(german) << error.ToUtf8();
    NUi::AddResourceBundle(german);
    // The German bundle stays in the chain during both passes; only the user's language changes.
    // The second pass thus shows that without a language the built-in texts win over a bundle that
    // is present. It also has to come last, since it leaves the shared user info without a
    // language.
    for (const auto& [language, yes, no] : {std::tuple{L"de-de", "&Ja", "&Nein"}, std::tuple{L"", "&Yes", "&No"}}) {
        CGUserInfo::Instance()->SetLanguage(language);
        CString yesText, noText;
        WhenShown([&](CDialog* box) {
            box->GetDlgItem(IDYES)->GetWindowText(yesText);
            box->GetDlgItem(IDNO)->GetWindowText(noText);
            box->SendMessage(WM_CLOSE);
        });
        NUIWndUtils::MessageBoxW(CString(L"?"), CString(L"Lumivue"), 4);
        EXPECT_EQ(yesText.ToUtf8(), yes);
        EXPECT_EQ(noText.ToUtf8(), no);
    }
    // The chain is told which bundle to drop by its pointer, so german has to be kept until here.
    // Left in place, the bundle would stay in front for the tests that follow.
    NUi::RemoveResourceBundle(german.get());
}

TEST_F(DialogsOnQt, TheShiftBoxRemembersTheAnswerUntilShiftIsHeld) {
    CGKey base;
    ASSERT_TRUE(base.OpenVestral(L"Questions", true));
    // Asks the same question each time, with No as the type's default. An empty action means that
    // no box is expected: the armed callback then reports a failure if one appears.
    auto ask = [&](std::function<void(CDialog*)> action) {
        if (action)
            WhenShown(std::move(action));
        else
            WhenShown([](CDialog* box) { ADD_FAILURE() << "shown: " << DefaultId(box); });
        const int code =
            NUIWndUtils::MessageBoxShift(&base, L"DeleteSeries", CUIMsgStr(CUIMsgStr::kNoText, 0), 19009u, 4 | 0x100);
        // A question that answers itself shows no box, so the wait armed above is still pending.
        // Stopping the timer keeps it from acting on the box of a later call.
        m_timer.stop();
        return code;
    };
    auto tickAndPress = [](const char* button) {
        return [button](CDialog* box) {
            ClickSkipBox();
            EXPECT_EQ(box->IsDlgButtonChecked(IDC_UI_SKIP_DIALOG), static_cast<UINT>(BST_CHECKED));
            QTest::mouseClick(WidgetWithText(QString::fromLatin1(button)), Qt::LeftButton);
        };
    };
    // Gives one "name=data" line per value, sorted by name, so IndexDefaultButton comes before
    // ShowDialog in the expected strings. Only values under the question's own key count.
    const std::string values = "SELECT v.name || '=' || v.data FROM vals v JOIN keys k ON v.key = k.id"
                               " WHERE k.name = 'DeleteSeries' AND v.name IN ('ShowDialog', 'IndexDefaultButton')"
                               " ORDER BY v.name;";

    // Cancel (Escape) with the box ticked does not stop the question.
    EXPECT_EQ(ask([](CDialog* box) {
                  EXPECT_EQ(DefaultId(box), IDNO) << "the type's default the first time";
                  ClickSkipBox();
                  QTest::keyClick(WidgetWithText(QStringLiteral("&No")), Qt::Key_Escape);
              }),
              IDCANCEL);
    // 256 is 0x100, the default-button part of the type passed in, which stands for No. ShowDialog
    // stays 1 although the box was ticked, because Cancel is not an answer to remember.
    EXPECT_EQ(Sql(values), "IndexDefaultButton=256\nShowDialog=1");

    // Yes with the box ticked: the next question answers itself with Yes.
    EXPECT_EQ(ask(tickAndPress("&Yes")), IDYES);
    // Yes is the first button, so its index is 0, and ShowDialog=0 stops the question. The next
    // call still passes 4 | 0x100, whose own default is No, yet returns IDYES: the stored index
    // goes before the type.
    EXPECT_EQ(Sql(values), "IndexDefaultButton=0\nShowDialog=0");
    EXPECT_EQ(ask(nullptr), IDYES);

    // Holding Shift brings it back, with Yes as the default and the box ticked.
    NUi::SetKeyStateQuery([](int key) { return key == VK_SHIFT; });
    EXPECT_EQ(ask([](CDialog* box) {
                  EXPECT_EQ(DefaultId(box), IDYES);
                  EXPECT_EQ(box->IsDlgButtonChecked(IDC_UI_SKIP_DIALOG), static_cast<UINT>(BST_CHECKED));
                  // The box opens ticked, so this click unticks it. Answering No then stores 256
                  // and ShowDialog=1, and the question would be asked again without Shift.
                  ClickSkipBox();
                  QTest::mouseClick(WidgetWithText(QStringLiteral("&No")), Qt::LeftButton);
              }),
              IDNO);
    NUi::SetKeyStateQuery(nullptr);
    EXPECT_EQ(Sql(values), "IndexDefaultButton=256\nShowDialog=1");
}

// With a null key there is no place to remember an answer. The count covers the whole store rather
// than one key, so a value written anywhere under these names would show. The question is asked
// twice because a remembered answer could only take effect the second time.
TEST_F(DialogsOnQt, TheShiftBoxWithoutKeyReadsAndWritesNothing) {
    const std::string count = "SELECT count(*) FROM vals WHERE name IN ('ShowDialog', 'IndexDefaultButton');";
    const std::string before = Sql(count);
    for (int i = 0; i < 2; ++i) {
        bool shown = false;
        WhenShown([&](CDialog*) {
            shown = true;
            ClickSkipBox();
            QTest::mouseClick(WidgetWithText(QStringLiteral("&Yes")), Qt::LeftButton);
        });
        EXPECT_EQ(
            NUIWndUtils::MessageBoxShiftI18N(nullptr, L"DeleteSeries", CString(L"Delete?"), CString(L"Lumivue"), 4),
            IDYES);
        EXPECT_TRUE(shown) << "always shown";
    }
    EXPECT_EQ(Sql(count), before);
}

// A resizable dialog made in code, on the left screen.
constexpr UINT kGeometryTemplate = 4711;
void RegisterGeometryTemplate() {
    // The style has no WS_VISIBLE, so a test that needs the dialog on screen calls ShowWindow()
    // itself. Tests that use the template register it themselves and do not rely on another test
    // having run.
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_THICKFRAME;
    t.rect = CRect(10, 10, 210, 110);
    t.caption = L"Geometry";
    t.fontFace = L"DejaVu Sans";
    t.items = {{WC_BUTTON, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(10, 10, 60, 24)}};
    NUi::RegisterDialogTemplate(kGeometryTemplate, t);
}

TEST_F(DialogsOnQt, GeometryIsKeptPerGroupAndIgnoredWhenItsMonitorIsGone) {
    RegisterGeometryTemplate();
    CGKey base;
    ASSERT_TRUE(base.OpenVestral(L"Dialogs", true));
    // Opens the dialog, gives its rectangle, then moves it (unless empty), minimises it if asked and closes it.
    auto session = [&](const CRect& moveTo, bool minimise = false) {
        // Each call makes a new dialog, so a remembered place can only come from the store.
        // InitDialog() names the key before Create() and so before the place is read. The
        // rectangle is taken before the move, and the new one is in the store once DestroyWindow()
        // is through.
        CUIDialogEx dialog(kGeometryTemplate, nullptr);
        dialog.InitDialog(base, L"Geometry", true);
        EXPECT_TRUE(dialog.Create(kGeometryTemplate));
        CRect opened;
        dialog.GetWindowRect(&opened);
        if (!moveTo.IsRectEmpty()) dialog.MoveWindow(&moveTo);
        if (minimise) dialog.ShowWindow(SW_SHOWMINIMIZED);
        dialog.DestroyWindow();
        return opened;
    };
    // The inner query sorts by name, which gives the order BOTTOM, LEFT, RIGHT, TOP. It takes in
    // any key named Geometry, so a result of exactly four numbers also shows that no second group
    // has stored a rectangle.
    const std::string stored = "SELECT group_concat(v.data, ' ') FROM (SELECT v.data FROM vals v JOIN keys k"
                               " ON v.key = k.id WHERE k.name = 'Geometry' AND v.name IN ('LEFT', 'TOP', 'RIGHT',"
                               " 'BOTTOM') ORDER BY v.name) v;";

    // Nothing is stored yet, so this first session returns the place the template gives. It is
    // kept for the last check of the test.
    const CRect templatePlace = session(CRect(2100, 150, 2600, 450));
    EXPECT_EQ(Sql(stored), "450 2100 2600 150") << "BOTTOM LEFT RIGHT TOP";
    EXPECT_EQ(session(CRect()), CRect(2100, 150, 2600, 450)) << "reopened where it was closed";
    // The dialog is moved before it is minimised, and even that move is not stored: the rectangle
    // from the first session must still be there.
    session(CRect(100, 100, 300, 300), true);
    EXPECT_EQ(Sql(stored), "450 2100 2600 150") << "closed minimised: the earlier rectangle stays";

    // On a group of 150 percent: the size is stored at scale 1 and comes back scaled.
    CGKey group = MonitorsKey(L"Group 0");
    group.SetTagCString(L"MonitorLayout", L"1 2");
    group.SetTagInt(L"RescaleFactor", 150);
    Reset();
    // The dialog is 750 by 450 at 150 percent. Divided by 1.5 that is 500 by 300, stored from the
    // unscaled corner 2100, 150 as right 2600 and bottom 450. Opening again multiplies the size
    // only: 500 * 1.5 = 750, so the right edge is back at 2850.
    session(CRect(2100, 150, 2850, 600));
    EXPECT_EQ(Sql(stored), "450 2100 2600 150");
    EXPECT_EQ(session(CRect()), CRect(2100, 150, 2850, 600));
    group.SetTagInt(L"RescaleFactor", 100);

    // A monitor left of the primary: negative coordinates survive the DWORD values.
    UseScreens({CRect(-1920, 0, 0, 1200), CRect(0, 0, 1920, 1200)});
    session(CRect(-1500, -20, -1000, 280));
    // The values are the coordinates modulo 2^32: -1500 becomes 4294967296 - 1500 = 4294965796,
    // and -20 becomes 4294967276. Reading has to turn them back into signed numbers, or the dialog
    // would be placed far off every screen.
    EXPECT_EQ(Sql(stored), "280 4294965796 4294966296 4294967276");
    EXPECT_EQ(session(CRect()), CRect(-1500, -20, -1000, 280));

    // That monitor goes: the stored place is off every screen, so the template's place is taken.
    UseScreens({CRect(0, 0, 1920, 1200)});
    EXPECT_EQ(session(CRect()), templatePlace);
}

TEST_F(DialogsOnQt, PlainTemplateControlsScaleWithTheDialogAndTakeTheGroupsFont) {
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION;
    t.rect = CRect(10, 10, 210, 110);
    t.caption = L"Scaled";
    t.fontFace = L"DejaVu Sans";
    t.items = {{WC_STATIC, 0xFFFF, L"Name:", SS_LEFT | WS_VISIBLE, 0, CRect(10, 10, 50, 20)},
               {WC_EDIT, 1001, L"", WS_TABSTOP | WS_VISIBLE, 0, CRect(60, 10, 190, 22)},
               {WC_BUTTON, IDOK, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, CRect(10, 80, 60, 94)}};
    // CApplyForm::kTemplate has the same number. The tests that use either one register their own
    // template first, and a new test must do so too or it may get the other's controls.
    constexpr UINT kScaledTemplate = 4712;
    NUi::RegisterDialogTemplate(kScaledTemplate, t);
    // The controls' places at scale 1.
    std::vector<CRect> unscaled;
    {
        // These places are the baseline, so they must be read before the group's factor is
        // changed. The block also ends this dialog before Reset().
        CUIDialogEx dialog(kScaledTemplate, nullptr);
        ASSERT_TRUE(dialog.Create(kScaledTemplate));
        for (int id : {0xFFFF, 1001, IDOK}) unscaled.push_back(NUIWndUtils::GetCoords(dialog.GetDlgItem(id)));
        dialog.DestroyWindow();
    }
    CGKey group = MonitorsKey(L"Group 0");
    group.SetTagCString(L"MonitorLayout", L"1 2");
    group.SetTagInt(L"RescaleFactor", 150);
    Reset();
    CUIDialogEx dialog(kScaledTemplate, nullptr);
    ASSERT_TRUE(dialog.Create(kScaledTemplate));
    CFont* font = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(&dialog)->GetFont(nullptr);
    ASSERT_NE(font, nullptr);
    std::size_t i = 0;
    for (int id : {0xFFFF, 1001, IDOK}) {
        SCOPED_TRACE(id);
        const CRect r = unscaled[i++];
        // Each edge is scaled and rounded half up by itself; the size is not scaled as such. Edges
        // 15 and 26 become 23 and 39, a width of 16, while the width 11 scaled alone would give
        // 17.
        const auto scaled = [](LONG v) { return static_cast<LONG>(std::floor(v * 1.5 + 0.5)); };
        EXPECT_EQ(NUIWndUtils::GetCoords(dialog.GetDlgItem(id)),
                  CRect(scaled(r.left), scaled(r.top), scaled(r.right), scaled(r.bottom)));
        ASSERT_NE(dialog.GetDlgItem(id)->GetFont(), nullptr);
        // Handles are compared, not CFont objects, since two objects may stand for the same font.
        EXPECT_EQ(dialog.GetDlgItem(id)->GetFont()->GetSafeHandle(), font->GetSafeHandle());
    }
    dialog.DestroyWindow();
    group.SetTagInt(L"RescaleFactor", 100);
}

TEST_F(DialogsOnQt, AMessageBoxIsCentredOnItsOwner) {
    auto* owner = new CFrameWnd; // deletes itself when its window goes
    ASSERT_TRUE(owner->Create(nullptr, L"Owner", WS_OVERLAPPEDWINDOW, CRect(2000, 100, 3000, 900)));
    owner->ShowWindow(SW_SHOW);
    CRect box;
    WhenShown([&](CDialog* shown) {
        shown->GetWindowRect(&box);
        shown->SendMessage(WM_CLOSE);
    });
    CUIMessageBox message(owner, L"The series is incomplete.", L"Lumivue", 0x30, false);
    message.DoModal();
    // Without the action box would still be empty, and the comparison of centres would say
    // nothing.
    ASSERT_TRUE(m_acted);
    CRect frame;
    owner->GetWindowRect(&frame);
    // The owner's centre is at 2500, 500, on the right screen, so a box centred on the primary
    // screen would fail. One pixel is allowed because halving an odd width or height rounds.
    EXPECT_NEAR(box.CenterPoint().x, frame.CenterPoint().x, 1);
    EXPECT_NEAR(box.CenterPoint().y, frame.CenterPoint().y, 1);
    owner->DestroyWindow();
}

// Counts idle messages. The test attaches a local instance, so it has to detach it again before
// that instance goes out of scope.
class CIdleCounter : public TIObserver<CGMsgIdle> {
public:
    void OnNotify(const CGMsgIdle&) override { ++count; }
    int count = 0;
};

TEST_F(DialogsOnQt, AModalDialogLocksTheFramesOfTheOtherScreenAndKeepsIdleGoing) {
    RegisterGeometryTemplate();
    auto frame = [](const wchar_t* title, const CRect& r) {
        auto* f = new CFrameWnd; // deletes itself when its window goes
        EXPECT_TRUE(f->Create(nullptr, title, WS_OVERLAPPEDWINDOW, r));
        f->ShowWindow(SW_SHOW);
        return f;
    };
    CFrameWnd* left = frame(L"Left", CRect(100, 100, 900, 700));
    CFrameWnd* right = frame(L"Right", CRect(2000, 100, 2800, 700));
    CFrameWnd* locked = frame(L"Locked", CRect(2100, 200, 2600, 500));
    // Disabled before the dialog runs, to show that the modal run gives back the earlier state and
    // does not simply enable every frame at the end.
    locked->EnableWindow(FALSE);
    m_app.m_pMainWnd = left;
    CIdleCounter idle;
    TMsgSync<CGMsgIdle>::AttachObserver(&idle);

    // These start as true, so the checks for disabled frames fail if the action never ran.
    bool leftEnabled = true, rightEnabled = true, lockedEnabled = true;
    int idleSeen = 0;
    WhenShown(
        [&](CDialog* box) {
            leftEnabled = left->IsWindowEnabled();
            rightEnabled = right->IsWindowEnabled();
            lockedEnabled = locked->IsWindowEnabled();
            idleSeen = idle.count;
            box->EndDialog(IDOK);
        },
        [&idle] { return idle.count > 0; });
    CUIDialogEx dialog(kGeometryTemplate, left);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    TMsgSync<CGMsgIdle>::DetachObserver(&idle);
    EXPECT_FALSE(leftEnabled) << "the owner, by the modal run";
    EXPECT_FALSE(rightEnabled) << "the other screen's frame";
    EXPECT_FALSE(lockedEnabled);
    EXPECT_GT(idleSeen, 0) << "idle observers are served while the dialog runs";
    EXPECT_TRUE(left->IsWindowEnabled());
    EXPECT_TRUE(right->IsWindowEnabled());
    EXPECT_FALSE(locked->IsWindowEnabled()) << "disabled before, disabled after";
    // Cleared before the frames are destroyed: left deletes itself with its window, and the
    // application would keep a pointer to it.
    m_app.m_pMainWnd = nullptr;
    for (CFrameWnd* f : {left, right, locked}) f->DestroyWindow();
}

// A form nested in a dialog, with its own default button.
class CApplyForm : public CUIChildWndEx {
public:
    static constexpr UINT kTemplate = 4712;
    static constexpr int kApply = 300;
    CApplyForm() : CUIChildWndEx(kTemplate, nullptr) {}
    int applied = 0;

protected:
    void OnApply() { ++applied; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CApplyForm, CUIChildWndEx)
ON_COMMAND(kApply, OnApply)
END_MESSAGE_MAP()

void RegisterFormTemplate() {
    CDialogTemplate t;
    t.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    t.rect = CRect(5, 30, 185, 90);
    t.fontFace = L"DejaVu Sans";
    // Apply is a default button like the OK of the enclosing geometry template, so Enter has two
    // candidates once the form is nested.
    t.items = {{WC_EDIT, 301, L"", WS_TABSTOP | WS_VISIBLE, 0, CRect(5, 5, 100, 19)},
               {WC_BUTTON, CApplyForm::kApply, L"Apply", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0,
                CRect(110, 5, 160, 19)}};
    NUi::RegisterDialogTemplate(CApplyForm::kTemplate, t);
}

TEST_F(DialogsOnQt, EnterInANestedFormPressesThatFormsDefaultButton) {
    RegisterGeometryTemplate();
    RegisterFormTemplate();

    CUIDialogEx outer(kGeometryTemplate, nullptr);
    ASSERT_TRUE(outer.Create(kGeometryTemplate));
    outer.ShowWindow(SW_SHOW);
    CApplyForm form;
    ASSERT_TRUE(form.Create(CApplyForm::kTemplate, &outer));
    CString title;
    form.GetWindowText(title);
    EXPECT_EQ(title.ToUtf8(), "4712") << "a form without a dialog frame is named by its template";
    EXPECT_TRUE(form.GetExStyle() & WS_EX_CONTROLPARENT);

    // The key, as the user types it into the form's edit.
    QWidget* edit = nullptr;
    // The enclosing dialog has only a button, so the one visible line edit is the form's. With
    // several, the loop would keep the last it meets.
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<QLineEdit*>(w) && w->isVisible()) edit = w;
    ASSERT_NE(edit, nullptr);
    form.GetDlgItem(301)->SetFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(form.applied, 1);
    EXPECT_TRUE(outer.IsWindowVisible()) << "the enclosing dialog did not take Enter as its OK";

    // The dialog's own Enter handling names the form's button: the command goes on to the form.
    CWnd* apply = form.GetDlgItem(CApplyForm::kApply);
    outer.SendMessage(WM_COMMAND, MAKEWPARAM(CApplyForm::kApply, BN_CLICKED), reinterpret_cast<LPARAM>(apply->m_hWnd));
    // The command may reach the form through the message queue, so messages are pumped until the
    // second press is counted. PeekMessage() is asked first because pumping an empty queue would
    // wait, and the limit of 100 ends the loop if the command never arrives.
    for (int i = 0; i < 100 && form.applied < 2 && m_app.GetMessagePump().PeekMessage(m_app); ++i) {
        MSG msg;
        m_app.PumpMessage(&msg);
    }
    EXPECT_EQ(form.applied, 2);
    // The form goes before the dialog that holds its window; the tests below also destroy from the
    // inside out.
    form.DestroyWindow();
    outer.DestroyWindow();
}

// A frame with shortcuts: Ctrl+S and the left arrow, or Ctrl+S alone without arrow keys.
class CShortcutFrame : public CFrameWnd, public IAccelBase {
public:
    CShortcutFrame() {
        // The order matters: the second table is made from the first entry alone, so the arrow has
        // to stay last.
        const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'S', 500}, {FVIRTKEY, 0x25, 501}};
        m_full = CreateAcceleratorTable(entries, 2);
        m_withoutArrows = CreateAcceleratorTable(entries, 1);
    }
    ~CShortcutFrame() override {
        // The tables live as long as the frame object, which deletes itself when its window goes.
        // A handle kept from GetAccelTable() is therefore no longer valid after DestroyWindow().
        DestroyAcceleratorTable(m_full);
        DestroyAcceleratorTable(m_withoutArrows);
    }
    HACCEL GetAccelTable(bool withoutArrowKeys) const override { return withoutArrowKeys ? m_withoutArrows : m_full; }
    // New tables with Ctrl+S for that command; the old ones are destroyed,
    // as a desktop window does when it applies the user's shortcuts again.
    void ReplaceTables(WORD command) {
        DestroyAcceleratorTable(m_full);
        DestroyAcceleratorTable(m_withoutArrows);
        // Both tables get this one entry, so Ctrl+S gives the new command whichever table a form
        // asks for, and the arrow is no shortcut any more.
        const ACCEL entry{FVIRTKEY | FCONTROL, 'S', command};
        m_full = CreateAcceleratorTable(&entry, 1);
        m_withoutArrows = CreateAcceleratorTable(&entry, 1);
    }

private:
    HACCEL m_full;
    HACCEL m_withoutArrows;
};

class CShortcutForm : public CUIChildWndEx {
public:
    CShortcutForm() : CUIChildWndEx(CApplyForm::kTemplate, nullptr) {}
    // Keeps the ids in the order they arrived, so a test can tell which table answered each key
    // and not just that a key was taken.
    std::vector<UINT> commands;
    using CUIChildWndEx::SetAccelTable;
    void WithoutArrowKeys() { DisableArrowKeys(true); }

protected:
    void OnShortcut(UINT id) { commands.push_back(id); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CShortcutForm, CUIChildWndEx)
ON_COMMAND_RANGE(500, 501, OnShortcut)
END_MESSAGE_MAP()

// The key as the form's edit has it, before it is dispatched: true when the form took it.
bool KeyInForm(CWnd* form, UINT vk) {
    // The message is handed straight to PreTranslateMessage() and never dispatched, so a key the
    // form does not take has no effect on the edit. The message holds no modifiers; whether Ctrl
    // is down comes from the installed key state query.
    MSG msg{};
    msg.hwnd = form->GetDlgItem(301)->m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    return form->PreTranslateMessage(&msg) != FALSE;
}

TEST_F(DialogsOnQt, FormsInsideAFrameTakeItsShortcuts) {
    RegisterGeometryTemplate();
    RegisterFormTemplate();
    bool control = false;
    // The query reads control each time it is called, so changing the local is enough to press or
    // release Ctrl for the next key.
    NUi::SetKeyStateQuery([&control](int key) { return key == VK_CONTROL && control; });

    auto* frame = new CShortcutFrame; // deletes itself when its window goes
    ASSERT_TRUE(frame->Create(nullptr, L"Viewer", WS_OVERLAPPEDWINDOW, CRect(100, 100, 900, 700)));
    CShortcutForm inFrame;
    ASSERT_TRUE(inFrame.Create(CApplyForm::kTemplate, frame));
    EXPECT_FALSE(KeyInForm(&inFrame, 'S')) << "S alone is no shortcut";
    control = true;
    EXPECT_TRUE(KeyInForm(&inFrame, 'S'));
    control = false;
    EXPECT_TRUE(KeyInForm(&inFrame, 0x25));
    EXPECT_EQ(inFrame.commands, (std::vector<UINT>{500, 501}));
    inFrame.WithoutArrowKeys();
    inFrame.SetAccelTable(frame);
    EXPECT_FALSE(KeyInForm(&inFrame, 0x25)) << "the table without arrow keys";
    // The cast gives the null pointer a type, which settles the overload that is called.
    inFrame.SetAccelTable(static_cast<const IAccelBase*>(nullptr));
    control = true;
    EXPECT_FALSE(KeyInForm(&inFrame, 'S')) << "no frame, no shortcuts";

    // A form in a dialog of its own window does not take the main frame's shortcuts.
    CUIDialogEx dialog(kGeometryTemplate, frame);
    ASSERT_TRUE(dialog.Create(kGeometryTemplate, frame));
    CShortcutForm inDialog;
    ASSERT_TRUE(inDialog.Create(CApplyForm::kTemplate, &dialog));
    // Ctrl is still held from the check above, so the key would count as a shortcut if the form
    // looked past its dialog to the frame that owns it.
    EXPECT_FALSE(KeyInForm(&inDialog, 'S'));
    EXPECT_TRUE(inDialog.commands.empty());
    inDialog.DestroyWindow();
    dialog.DestroyWindow();
    inFrame.DestroyWindow();
    frame->DestroyWindow();
}

// A frame replaces its tables whenever it applies the shortcuts again (each
// time it is activated): a form bound to it uses the tables the frame has
// at the key, never one the frame has destroyed, and none once the frame
// window has gone.
TEST_F(DialogsOnQt, FormsUseTheTablesTheirFrameHasNow) {
    RegisterGeometryTemplate();
    RegisterFormTemplate();
    NUi::SetKeyStateQuery([](int key) { return key == VK_CONTROL; });
    auto* frame = new CShortcutFrame; // deletes itself when its window goes
    ASSERT_TRUE(frame->Create(nullptr, L"Viewer", WS_OVERLAPPEDWINDOW, CRect(100, 100, 900, 700)));
    CShortcutForm inFrame;
    ASSERT_TRUE(inFrame.Create(CApplyForm::kTemplate, frame));
    EXPECT_TRUE(KeyInForm(&inFrame, 'S'));
    // From here Ctrl+S means 501, and after the next replacement 500 again. The expected list 500,
    // 501, 500 thus proves that each key was looked up in the tables of that moment.
    frame->ReplaceTables(501);
    EXPECT_TRUE(KeyInForm(&inFrame, 'S'));
    inFrame.WithoutArrowKeys();
    frame->ReplaceTables(500);
    EXPECT_TRUE(KeyInForm(&inFrame, 'S'));
    EXPECT_EQ(inFrame.commands, (std::vector<UINT>{500, 501, 500}));

    // A form elsewhere, bound to a second frame that then goes (and its tables with it).
    CUIDialogEx dialog(kGeometryTemplate, frame);
    ASSERT_TRUE(dialog.Create(kGeometryTemplate, frame));
    CShortcutForm elsewhere;
    ASSERT_TRUE(elsewhere.Create(CApplyForm::kTemplate, &dialog));
    auto* second = new CShortcutFrame;
    ASSERT_TRUE(second->Create(nullptr, L"Second", WS_OVERLAPPEDWINDOW, CRect(100, 100, 900, 700)));
    // Inside a dialog the form finds no frame by itself, so it is bound by hand to a frame that is
    // not among its parents and can go before it does.
    elsewhere.SetAccelTable(second);
    EXPECT_TRUE(KeyInForm(&elsewhere, 'S'));
    // This deletes the frame object and, through its destructor, both tables. second must not be
    // used afterwards, and the form has to notice that its frame has gone instead of asking it for
    // a table.
    second->DestroyWindow();
    EXPECT_FALSE(KeyInForm(&elsewhere, 'S')) << "the frame has gone";
    EXPECT_EQ(elsewhere.commands, (std::vector<UINT>{500}));
    elsewhere.DestroyWindow();
    dialog.DestroyWindow();
    inFrame.DestroyWindow();
    frame->DestroyWindow();
}

TEST(HelpLevel, NestedScopesRestoreInReverseOrder) {
    EXPECT_FALSE(NHelpLevel::IsHelpLevelAdmin());
    {
        // The level starts as false. outer sets true, inner sets false, and the end of the inner
        // scope must bring back outer's true; the end of outer brings back false. SetHelpAdmin()
        // changes the level in between, and what holds after each scope is still the level from
        // before it.
        CUIAutoHelpAdmin outer(true);
        EXPECT_TRUE(NHelpLevel::IsHelpLevelAdmin());
        {
            CUIAutoHelpAdmin inner(false);
            EXPECT_FALSE(NHelpLevel::IsHelpLevelAdmin());
            inner.SetHelpAdmin(true);
        }
        EXPECT_TRUE(NHelpLevel::IsHelpLevelAdmin());
        outer.SetHelpAdmin(false);
    }
    EXPECT_FALSE(NHelpLevel::IsHelpLevelAdmin());
}

// The toolkit's button with the text, shown or not; null when there is none.
QAbstractButton* AnyButtonWithText(const QString& text) {
    // Unlike WidgetWithText() this does not ask for visibility, since the test below needs the
    // widgets of controls that are still hidden.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text() == text) return b;
    return nullptr;
}

TEST_F(DialogsOnQt, AControlWithoutVisibleStyleStaysHiddenOnScreenUntilShown) {
    CDialogTemplate t;
    // The dialog itself has to be visible: Qt reports a child as visible only when its parents
    // are, so in a hidden dialog the checks would say nothing about the controls.
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    t.rect = CRect(20, 20, 160, 70);
    t.caption = L"Visibility";
    t.fontFace = L"DejaVu Sans";
    t.items = {{WC_BUTTON, 401, L"Shown", BS_PUSHBUTTON | WS_VISIBLE, 0, CRect(5, 5, 60, 19)},
               {WC_BUTTON, 402, L"Held back", BS_PUSHBUTTON, 0, CRect(70, 5, 130, 19)}};
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    ASSERT_TRUE(dialog.IsWindowVisible());
    // Made while the dialog is already on screen, whereas 402 comes from the template. Both ways
    // of creating a control must leave its widget hidden without WS_VISIBLE.
    CButton made;
    ASSERT_TRUE(made.Create(L"Made later", BS_PUSHBUTTON, CRect(5, 40, 100, 60), &dialog, 403));

    QAbstractButton* shown = AnyButtonWithText(QStringLiteral("Shown"));
    QAbstractButton* held = AnyButtonWithText(QStringLiteral("Held back"));
    QAbstractButton* later = AnyButtonWithText(QStringLiteral("Made later"));
    ASSERT_TRUE(shown && held && later);
    EXPECT_TRUE(shown->isVisible());
    for (auto [wnd, widget] : {std::pair<CWnd*, QWidget*>{dialog.GetDlgItem(402), held}, {&made, later}}) {
        SCOPED_TRACE(qobject_cast<QAbstractButton*>(widget)->text().toStdString());
        EXPECT_FALSE(wnd->IsWindowVisible());
        EXPECT_FALSE(widget->isVisible()) << "the screen agrees with the layer";
        wnd->ShowWindow(SW_SHOW);
        EXPECT_TRUE(wnd->IsWindowVisible());
        EXPECT_TRUE(widget->isVisible());
        wnd->ShowWindow(SW_HIDE);
        EXPECT_FALSE(widget->isVisible());
    }

    // A hidden control that moves to another parent gets a new widget, hidden as well.
    CWnd* held402 = dialog.GetDlgItem(402);
    ASSERT_NE(held402->SetParent(&dialog), nullptr);
    // The widget is looked up again because held pointed to the one from before SetParent(), which
    // has been replaced. The parent given is the same dialog, and that is enough to get a new
    // widget.
    QAbstractButton* moved = AnyButtonWithText(QStringLiteral("Held back"));
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(moved->isVisible());
    held402->ShowWindow(SW_SHOW);
    EXPECT_TRUE(moved->isVisible());
    made.DestroyWindow();
    dialog.DestroyWindow();
}

} // namespace
