// The simple and bitmap controls on a real X display of two RandR monitors
// (Xvfb, see platform/tests/xvfb_monitors.sh): the left monitor's group in
// colour at 150 percent, the right one's grey at 100. xdotool clicks what
// a user clicks; ImageMagick's import grabs what the screen shows, and the
// grabs of each group are compared with their reference pictures.
#include "monitor_fixture.h"

#include "widgetry/bitmapbutton.h"
#include "widgetry/checklistboxex.h"
#include "widgetry/colorcombo.h"
#include "widgetry/led.h"
#include "widgetry/staticbitmap.h"

#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

const CRect kOnColour(100, 100, 700, 500); // the left monitor: colour, 150 percent
const CRect kOnGrey(1400, 100, 2000, 500); // the right one: grey, 100 percent

// A top-level window that records the notifications of its controls.
class CProbe : public CWnd {
public:
    std::vector<std::pair<int, int>> notes; // (control id, notification)

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam) notes.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

// The widget of Qt's that shows a layer window (found by its screen place).
template <class W>
W* WidgetAt(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(&r);
    for (QWidget* w : QApplication::allWidgets())
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) {
            const QRect g(found->mapToGlobal(QPoint(0, 0)), found->size());
            if (g.contains(QPoint(r.CenterPoint().x, r.CenterPoint().y))) return found;
        }
    return nullptr;
}

class ControlsOnX : public NTest::CMonitorTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare >/dev/null"), 0)
            << "xdotool and ImageMagick are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CMonitorTest::SetUp();
        CCtlMonitorSystem::SetMonitorProvider(nullptr); // the window layer's screens
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 0").SetTagInt(L"RescaleFactor", 150);
        MonitorsKey(L"Group 0").SetTagBool(L"IsColor", true);
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 1").SetTagInt(L"RescaleFactor", 100);
        MonitorsKey(L"Group 1").SetTagBool(L"IsColor", false);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        ASSERT_EQ(CCtlMonitorSystem::Instance()->GetMonitorGroupCount(), 2);
        const char* out = std::getenv("LV_XVFB_OUT");
        m_out = out ? out : ".";
    }
    void TearDown() override {
        for (CWnd* wnd : NUi::GetTopLevelWindows()) wnd->DestroyWindow();
        Pump([] { return false; }, 0.1);
        Reset();
        NUi::RemoveQtBackend();
        NTest::CMonitorTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 15) { return NTest::PumpUntil(m_app, done, seconds); }
    // Shows the window and waits until X maps it; its X window id.
    std::string ShowAndWait(CProbe& probe, const CString& title) {
        probe.ShowWindow(SW_SHOW);
        probe.UpdateWindow();
        std::string id;
        EXPECT_TRUE(Pump([&] {
            id.clear();
            return NTest::Run("xdotool search --onlyvisible --name '^" + title.ToUtf8() + "$' 2>/dev/null", &id) ==
                       0 &&
                   !id.empty();
        })) << "the window was never mapped";
        Pump([] { return false; }, 0.3); // the first paints settle
        return id.substr(0, id.find('\n'));
    }
    static void Click(QPoint at) {
        std::string output;
        // (A synchronous move to where the pointer already is would wait for a motion that never comes.)
        const std::string args = "mousemove 0 0 mousemove --sync " + std::to_string(at.x()) + " " +
                                 std::to_string(at.y()) + " click 1";
        ASSERT_EQ(NTest::Run("xdotool " + args + " 2>&1", &output), 0) << output;
    }
    // What the screen shows of an X window, grabbed by import.
    QImage Grab(const std::string& id, const std::string& name) {
        const std::string file = m_out + "/" + name + ".png";
        std::string output;
        EXPECT_EQ(NTest::Run("import -window " + id + " '" + file + "' 2>&1", &output), 0) << output;
        return QImage(QString::fromStdString(file));
    }
    // The part of a grab of the top-level window that a child shows.
    static QImage Part(const QImage& grab, CWnd& top, CWnd& child) {
        CRect outer, inner;
        top.GetWindowRect(&outer);
        child.GetWindowRect(&inner);
        return grab.copy(inner.left - outer.left, inner.top - outer.top, inner.Width(), inner.Height());
    }
    // Compares a grab with its reference picture (LV_UPDATE_REFERENCE=1 replaces the reference).
    void ExpectLikeReference(const std::string& name) {
        const std::string grab = m_out + "/" + name + ".png";
        const std::string reference = std::string(LV_WIDGETRY_TESTDATA) + "/" + name + ".png";
        if (const char* update = std::getenv("LV_UPDATE_REFERENCE"); update && std::string(update) == "1") {
            ASSERT_EQ(NTest::Run("cp '" + grab + "' '" + reference + "'"), 0);
            return;
        }
        EXPECT_TRUE(NTest::ShotWithin(grab, reference, 19, "5%", m_out + "/" + name + "-diff.png")) << name;
    }
    static QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

    CWinApp m_app{L"Lumivue controls on X"};
    std::string m_out;
};

constexpr int kListId = 300;

TEST_F(ControlsOnX, CheckListBoxTogglesByClickAndByItsMessageAlike) {
    CProbe probe;
    ASSERT_TRUE(probe.CreateEx(0, WC_WND, L"Check list", WS_POPUP, kOnColour, nullptr, 0));
    CUICheckListBoxEx list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 300, 200), &probe, kListId));
    for (const wchar_t* name : {L"Patient", L"Study", L"Series"}) list.AddString(name);
    ShowAndWait(probe, L"Check list");
    auto* widget = WidgetAt<QListWidget>(list);
    ASSERT_NE(widget, nullptr);
    auto checkBoxOf = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(widget);
        option.rect = widget->visualItemRect(widget->item(row));
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = widget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
        return widget->viewport()->mapToGlobal(box.center());
    };
    const std::pair<int, int> changed{kListId, CLBN_CHKCHANGE};

    // The user's clicks toggle an enabled item and tell the parent each time.
    Click(checkBoxOf(0));
    ASSERT_TRUE(Pump([&] { return list.GetCheck(0) == BST_CHECKED; })) << "a click did not check the item";
    Click(checkBoxOf(0));
    ASSERT_TRUE(Pump([&] { return list.GetCheck(0) == BST_UNCHECKED; })) << "a second click did not uncheck it";
    EXPECT_EQ(probe.notes, (std::vector{changed, changed}));

    // The message answers the state before and tells the parent as a click does.
    probe.notes.clear();
    struct Case {
        int item;
        LPARAM code;
        LRESULT answer;
        int checkAfter;
        bool notifies;
    } cases[] = {
        {1, CUICheckListBoxEx::kCheck, BST_UNCHECKED, BST_CHECKED, true},
        {1, CUICheckListBoxEx::kGetCheck, BST_CHECKED, BST_CHECKED, false},
        {1, CUICheckListBoxEx::kIndeterminate, BST_CHECKED, BST_INDETERMINATE, true},
        {1, CUICheckListBoxEx::kUncheck, BST_INDETERMINATE, BST_UNCHECKED, true},
        {1, 9, -1, BST_UNCHECKED, false},
        {7, CUICheckListBoxEx::kCheck, -1, -1, false},
        {2, CUICheckListBoxEx::kIsEnabled, TRUE, BST_UNCHECKED, false},
        {2, CUICheckListBoxEx::kDisable, BST_UNCHECKED, BST_UNCHECKED, true},
        {2, CUICheckListBoxEx::kIsEnabled, FALSE, BST_UNCHECKED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << c.item << ", code " << c.code);
        const std::size_t notesBefore = probe.notes.size();
        EXPECT_EQ(list.SendMessage(WM_UI_CHECKLISTBOX, static_cast<WPARAM>(c.item), c.code), c.answer);
        EXPECT_EQ(list.GetCheck(c.item), c.checkAfter);
        EXPECT_EQ(probe.notes.size() - notesBefore, c.notifies ? 1u : 0u);
    }
    // The toolkit shows what the message set: an indeterminate box, and a disabled item that a click leaves alone.
    list.SendMessage(WM_UI_CHECKLISTBOX, 0, CUICheckListBoxEx::kIndeterminate);
    EXPECT_EQ(widget->item(0)->checkState(), Qt::PartiallyChecked);
    probe.notes.clear();
    Click(checkBoxOf(2));
    Click(checkBoxOf(0)); // an enabled item after it, so that the first click has surely arrived
    ASSERT_TRUE(Pump([&] { return !probe.notes.empty(); }));
    EXPECT_EQ(list.GetCheck(2), BST_UNCHECKED) << "a disabled item changed";
    EXPECT_EQ(list.GetCheck(0), BST_CHECKED) << "a click on an indeterminate item checks it";
    EXPECT_EQ(probe.notes, std::vector{changed});
}

constexpr int kColourId = 310;
constexpr int kStyleId = 311;

TEST_F(ControlsOnX, OwnerDrawnCombosAreMeasuredAndDrawnByTheirClasses) {
    CProbe probe;
    ASSERT_TRUE(probe.CreateEx(0, WC_WND, L"Owner-drawn combos", WS_POPUP, kOnColour, nullptr, 0));
    CUIColorComboBox colours;
    CUILineStyleComboBox styles;
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;
    ASSERT_TRUE(colours.Create(kStyle, CRect(10, 10, 210, 40), &probe, kColourId));
    ASSERT_TRUE(styles.Create(kStyle | CBS_SORT, CRect(10, 60, 210, 90), &probe, kStyleId));
    // Measured once by the class: every item and the field 20 pixels high.
    EXPECT_EQ(colours.GetItemHeight(0), 20);
    EXPECT_EQ(colours.GetItemHeight(-1), 20);

    const COLORREF red = RGB(200, 0, 0), green = RGB(0, 160, 0), blue = RGB(0, 0, 220);
    for (COLORREF c : {red, green, blue}) colours.AddColor(c);
    colours.SelectColor(green);
    EXPECT_EQ(colours.GetCurSel(), 1);
    colours.SelectColor(RGB(1, 2, 3));
    EXPECT_EQ(colours.GetCurSel(), 0) << "a colour not in the list selects the first item";

    // Added out of order into a sorted box: ordered by the style's number, asked of the class.
    for (int style : {3, 1, 4, 0, 2}) styles.AddString(reinterpret_cast<const wchar_t*>(static_cast<std::intptr_t>(style)));
    ASSERT_EQ(styles.GetCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(styles.GetItemData(i), i);
    styles.SetColorFore(blue);
    styles.SetCurSel(0);
    const std::string id = ShowAndWait(probe, L"Owner-drawn combos");

    // The closed fields: the colour field inside a 2-pixel margin, a solid blue line across the middle.
    const QImage shown = Grab(id, "combos-closed");
    ASSERT_FALSE(shown.isNull());
    const QImage closed = Part(shown, probe, colours);
    auto countOf = [](const QImage& image, QRgb rgb) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return n;
    };
    EXPECT_GT(countOf(closed, Rgb(red)), 100) << "the field does not show the selected colour";
    const QImage line = Part(shown, probe, styles);
    EXPECT_GT(countOf(line, Rgb(blue)), 40) << "the solid line is not drawn in the line colour";

    // Dropped down by the user: 20-pixel rows, each drawn as its colour; a click picks one.
    auto* box = WidgetAt<QComboBox>(colours);
    ASSERT_NE(box, nullptr);
    Click(box->mapToGlobal(box->rect().center()));
    ASSERT_TRUE(Pump([&] { return box->view()->isVisible(); })) << "the list did not drop down";
    Pump([] { return false; }, 0.3);
    QAbstractItemView* view = box->view();
    const QRect third = view->visualRect(view->model()->index(2, 0));
    EXPECT_EQ(third.height(), 20);
    QWidget* popup = view->window();
    const QImage list = Grab(std::to_string(popup->winId()), "colour-combo-list");
    const QPoint middle = popup->mapFromGlobal(view->viewport()->mapToGlobal(third.center()));
    ASSERT_TRUE(list.rect().contains(middle));
    EXPECT_EQ(list.pixel(middle) & 0xFFFFFF, Rgb(blue) & 0xFFFFFF) << "the third row is not blue";
    Click(view->viewport()->mapToGlobal(third.center()));
    ASSERT_TRUE(Pump([&] { return colours.GetCurSel() == 2; })) << "the click did not pick the row";
    EXPECT_EQ(probe.notes, (std::vector<std::pair<int, int>>{{kColourId, CBN_SELCHANGE}}));
    Pump([] { return false; }, 0.3);
    EXPECT_GT(countOf(Part(Grab(id, "combos-picked"), probe, colours), Rgb(blue)), 100)
        << "the field does not show the pick";
}

constexpr int kRefusingId = 312;

// A box whose class lets one of its items not be chosen.
class CRefusingCombo : public CComboBox {
public:
    explicit CRefusingCombo(int refused) : m_refused(refused) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == CB_GETENABLED_LV) return static_cast<int>(wParam) == m_refused ? FALSE : TRUE;
        return CComboBox::WindowProc(message, wParam, lParam);
    }

private:
    int m_refused;
};

// The open list, plain and owner-drawn, as xdotool's pointer and keys use
// it: a click on the refused item leaves the list open with nothing chosen
// and nothing heard, the keys go past it, a click on another chooses it; a
// plain box makes no list before it drops down.
TEST_F(ControlsOnX, TheOpenListOffersOnlyTheItemsTheClassLetsBeChosen) {
    const struct {
        DWORD kind;
        int refused, start, pick;
        std::vector<const char*> keys;
        std::vector<int> rows; // the highlighted row after each key
    } cases[] = {
        {0, 1, 0, 2, {"Down", "Down", "Up"}, {2, 2, 0}},
        {CBS_OWNERDRAWFIXED, 1, 0, 2, {"Down", "Down", "Up"}, {2, 2, 0}},
        {CBS_OWNERDRAWFIXED, 0, 2, 1, {"Home", "Up", "End"}, {1, 1, 2}},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.kind ? "owner-drawn" : "plain") + ", refused " +
                                 std::to_string(c.refused);
        SCOPED_TRACE(what);
        const CString title = CString::FromUtf8("Refusing combo " + what);
        CProbe probe;
        ASSERT_TRUE(probe.CreateEx(0, WC_WND, title, WS_POPUP, kOnColour, nullptr, 0));
        CRefusingCombo combo(c.refused);
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS | c.kind,
                                 CRect(10, 10, 210, 40), &probe, kRefusingId));
        for (const wchar_t* text : {L"one", L"two", L"three"}) combo.AddString(text);
        combo.SetCurSel(c.start);
        ShowAndWait(probe, title);
        auto* box = WidgetAt<QComboBox>(combo);
        ASSERT_NE(box, nullptr);
        // A plain box makes its list when it first drops down (an owner-drawn
        // one with its delegate), not with the box.
        if (!c.kind) {
            EXPECT_TRUE(box->findChildren<QAbstractItemView*>().isEmpty()) << "the list was made with the box";
        }
        Click(box->mapToGlobal(box->rect().center()));
        ASSERT_TRUE(Pump([&] { return box->view()->isVisible(); })) << "the list did not drop down";
        Pump([] { return false; }, 0.3);
        QAbstractItemView* view = box->view();
        const auto centre = [view](int row) {
            return view->viewport()->mapToGlobal(view->visualRect(view->model()->index(row, 0)).center());
        };
        probe.notes.clear();
        Click(centre(c.refused));
        Pump([] { return false; }, 0.5);
        EXPECT_TRUE(view->isVisible()) << "the click on the refused item closed the list";
        EXPECT_EQ(combo.GetCurSel(), c.start);
        EXPECT_TRUE(probe.notes.empty());

        // The pointer on the start row, then the keys.
        const QPoint start = centre(c.start);
        ASSERT_EQ(
            NTest::Run("xdotool mousemove --sync " + std::to_string(start.x()) + " " + std::to_string(start.y() + 1)),
            0);
        ASSERT_TRUE(Pump([&] { return view->currentIndex().row() == c.start; }));
        std::vector<int> rows;
        for (const char* key : c.keys) {
            const int before = view->currentIndex().row();
            ASSERT_EQ(NTest::Run(std::string("xdotool key ") + key), 0);
            Pump([&] { return view->currentIndex().row() != before; }, 2);
            rows.push_back(view->currentIndex().row());
        }
        EXPECT_EQ(rows, c.rows);

        Click(centre(c.pick));
        ASSERT_TRUE(Pump([&] { return combo.GetCurSel() == c.pick && !view->isVisible(); }));
        EXPECT_NE(std::find(probe.notes.begin(), probe.notes.end(), std::pair<int, int>{kRefusingId, CBN_SELCHANGE}),
                  probe.notes.end());
    }
}

constexpr int kLightId = 320;

TEST_F(ControlsOnX, LightsShowTheirModeInColourAndAsShapesOnGrey) {
    struct Group {
        const wchar_t* title;
        CRect place;
        const char* reference;
    } groups[] = {{L"Lights in colour", kOnColour, "lights_colour"}, {L"Lights in grey", kOnGrey, "lights_grey"}};
    for (const Group& g : groups) {
        SCOPED_TRACE(g.reference);
        CProbe probe;
        ASSERT_TRUE(probe.CreateEx(0, WC_WND, g.title, WS_POPUP, CRect(g.place.TopLeft(), CSize(200, 60)), nullptr, 0));
        CUILed lights[4], small;
        for (int mode = 0; mode < 4; ++mode) {
            ASSERT_TRUE(lights[mode].Create(L"", WS_CHILD | WS_VISIBLE, CRect(10 + 45 * mode, 10, 50 + 45 * mode, 50),
                                            &probe, kLightId + mode));
            lights[mode].SetMode(static_cast<CUILed::EMode>(mode));
        }
        Grab(ShowAndWait(probe, g.title), g.reference);
        ExpectLikeReference(g.reference);
        probe.DestroyWindow();
    }

    // A 9 by 9 light keeps a margin of one pixel; the red is the light's own.
    CProbe probe;
    ASSERT_TRUE(probe.CreateEx(0, WC_WND, L"Small light", WS_POPUP, CRect(kOnColour.TopLeft(), CSize(40, 40)), nullptr, 0));
    CUILed light;
    ASSERT_TRUE(light.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 19, 19), &probe, kLightId));
    light.SetMode(CUILed::kError);
    const QImage grab = Part(Grab(ShowAndWait(probe, L"Small light"), "light-9x9"), probe, light);
    ASSERT_EQ(grab.size(), QSize(9, 9));
    const QRgb face = Rgb(GetSysColor(COLOR_BTNFACE)) & 0xFFFFFF, red = qRgb(237, 28, 39) & 0xFFFFFF;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(grab.pixel(i, 0) & 0xFFFFFF, face) << "top margin at " << i;
        EXPECT_EQ(grab.pixel(8, i) & 0xFFFFFF, face) << "right margin at " << i;
    }
    EXPECT_EQ(grab.pixel(1, 1) & 0xFFFFFF, red);
    EXPECT_EQ(grab.pixel(7, 7) & 0xFFFFFF, red);
}

constexpr UINT kPlay = 62000, kStop = 62001, kPalette = 62002;

// A bundle of the two 16 by 16 button bitmaps and a 256-colour BMP that
// ImageMagick makes, written by the bundle generator into the output folder.
std::shared_ptr<const NUi::CResourceBundle> BitmapBundle(const std::string& out) {
    const std::string data = LV_WIDGETRY_TESTDATA, palette = out + "/palette.bmp";
    std::string output;
    EXPECT_EQ(NTest::Run("convert -size 64x16 -define gradient:direction=east 'gradient:#FFC800-#003CFF' -colors 256 "
                         "-type Palette -compress None BMP3:'" + palette + "' 2>&1",
                         &output),
              0)
        << output;
    NTest::WriteFile(out + "/bitmaps.json", "{\"bitmaps\": {\"62000\": \"" + data + "/play16.bmp\", \"62001\": \"" +
                                                data + "/stop16.bmp\", \"62002\": \"" + palette + "\"}}");
    EXPECT_EQ(NTest::Run("/usr/bin/python3 '" LV_BUNDLE_GENERATOR "' '" + out + "/bitmaps.lvlang' '" + out +
                             "/bitmaps.json' 2>&1",
                         &output),
              0)
        << output;
    CString error;
    auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8(out + "/bitmaps.lvlang"), &error);
    EXPECT_NE(bundle, nullptr) << error.ToUtf8();
    return bundle;
}

constexpr int kButtonId = 330;

TEST_F(ControlsOnX, BitmapControlsScaleToTheirGroupToggleAndKeepTheirColours) {
    const auto bundle = BitmapBundle(m_out);
    ASSERT_NE(bundle, nullptr);
    NUi::AddResourceBundle(bundle);
    const QImage file(QString::fromStdString(m_out + "/palette.bmp"));
    ASSERT_EQ(file.size(), QSize(64, 16));
    EXPECT_EQ(file.format(), QImage::Format_Indexed8) << "not a palette image";

    struct Group {
        const wchar_t* title;
        CRect place;
        int imageSize;
        const char* reference;
    } groups[] = {{L"Bitmaps in colour", kOnColour, 26, "bitmaps_colour"},
                  {L"Bitmaps in grey", kOnGrey, 18, "bitmaps_grey"}};
    for (const Group& g : groups) {
        SCOPED_TRACE(g.reference);
        CProbe probe;
        ASSERT_TRUE(probe.CreateEx(0, WC_WND, g.title, WS_POPUP, CRect(g.place.TopLeft(), CSize(330, 60)), nullptr, 0));
        // A push button, then toggles in the states 2 (pushed), 0 and 3 (pushed and disabled).
        CUIBitmapButton buttons[4];
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(buttons[i].Create(L"", WS_CHILD | WS_VISIBLE, CRect(10 + 40 * i, 10, 46 + 40 * i, 46), &probe,
                                          kButtonId + i));
        ASSERT_TRUE(buttons[0].LoadBitmapW(kPlay));
        for (int i = 1; i < 4; ++i) ASSERT_TRUE(buttons[i].LoadBitmapW(kPlay, kStop));
        buttons[0].SetPushed(true);
        EXPECT_FALSE(buttons[0].IsPushed()) << "a button that is no toggle was pushed";
        buttons[1].SetPushed(true);
        buttons[3].SetPushed(true);
        buttons[3].EnableWindow(FALSE);
        int cx = 0, cy = 0;
        ASSERT_TRUE(buttons[1].GetImages().GetImageSize(&cx, &cy));
        EXPECT_EQ(cx, g.imageSize);
        EXPECT_EQ(cy, g.imageSize);
        EXPECT_EQ(buttons[0].GetImages().GetImageCount(), 2);
        EXPECT_EQ(buttons[1].GetImages().GetImageCount(), 4);
        EXPECT_FALSE(buttons[0].LoadBitmapW(CString::FromUtf8(m_out + "/no such file.bmp")));
        EXPECT_EQ(buttons[0].GetImages().GetImageCount(), 2) << "a failed load changed the button";

        // The palette image at its own size, and a picture with its mask colour left out.
        CUIStaticBitmap picture;
        CUITransparentBitmap icon;
        ASSERT_TRUE(picture.Create(L"", WS_CHILD | WS_VISIBLE, CRect(180, 10, 244, 26), &probe));
        ASSERT_TRUE(picture.LoadBitmapW(kPalette));
        EXPECT_EQ(picture.GetSizeBitmap(), CSize(64, 16));
        // A 24-bit bitmap, without a palette, stretched to twice its size.
        CUIStaticBitmap stretched;
        ASSERT_TRUE(stretched.Create(L"", WS_CHILD | WS_VISIBLE, CRect(290, 10, 322, 42), &probe));
        ASSERT_TRUE(stretched.LoadBitmapW(kPlay));
        ASSERT_TRUE(icon.Create(L"", WS_CHILD | WS_VISIBLE, CRect(260, 10, 276, 26), &probe));
        icon.SetTransparentColor(CUIBitmapButton::kMaskColour);
        ASSERT_TRUE(icon.LoadBitmapW(kPlay));
        EXPECT_FALSE(icon.LoadBitmapW(12345));
        EXPECT_EQ(icon.GetSizeBitmap(), CSize(16, 16)) << "a failed load changed the picture";

        const std::string id = ShowAndWait(probe, g.title);
        const QImage grab = Grab(id, g.reference);
        ExpectLikeReference(g.reference);

        // Every pixel of the palette image in its own colour, as Qt reads the file.
        const QImage shown = Part(grab, probe, picture);
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) wrong += (shown.pixel(x, y) & 0xFFFFFF) != (file.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << "pixels of the palette image changed colour";
        const QImage big = Part(grab, probe, stretched);
        EXPECT_EQ(big.pixel(0, 0) & 0xFFFFFF, Rgb(CUIBitmapButton::kMaskColour) & 0xFFFFFF);
        EXPECT_EQ(big.pixel(9, 17) & 0xFFFFFF, qRgb(220, 40, 40) & 0xFFFFFF) << "the red of pixel (4, 8)";
        EXPECT_EQ(big.pixel(7, 7) & 0xFFFFFF, 0u) << "the black of pixel (3, 3)";
        // The mask colour shows the background; the triangle's black stays.
        const QImage iconShown = Part(grab, probe, icon);
        EXPECT_EQ(iconShown.pixel(0, 0) & 0xFFFFFF, Rgb(GetSysColor(COLOR_WINDOW)) & 0xFFFFFF);
        EXPECT_EQ(iconShown.pixel(4, 4) & 0xFFFFFF, 0u);

        if (g.imageSize == 26) {
            // The user's clicks toggle, and the owner hears each click after the change.
            CRect r;
            buttons[2].GetWindowRect(&r);
            for (bool pushed : {true, false}) {
                probe.notes.clear();
                Click(QPoint(r.CenterPoint().x, r.CenterPoint().y));
                ASSERT_TRUE(Pump([&] { return !probe.notes.empty(); })) << "no click reached the owner";
                EXPECT_EQ(probe.notes, (std::vector<std::pair<int, int>>{{kButtonId + 2, BN_CLICKED}}));
                EXPECT_EQ(buttons[2].IsPushed(), pushed);
            }
        }
        probe.DestroyWindow();
    }
    NUi::RemoveResourceBundle(bundle.get());
}

} // namespace
