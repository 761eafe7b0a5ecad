// The about box on a real X display (Xvfb), driven by xdotool while it runs
// modally: its caption, its layout around the program's product picture,
// which fits its place, the filled copy of the page read back with xmllint,
// the version list over a folder of files with and without version records
// (service pack 5 installed), the versions button's three states, the box
// against its committed grab once its picture and page have painted, the
// credits shown by an xdotool Ctrl + double-click on the picture's hot area
// only and taken away by the timer on a clock the test moves forward, and,
// over a picture larger than its place, the growth of the box.
#include "toolsuite/dialogs/dlgaboutbox.h"

#include "hostdouble.h"
#include "qt_dialog_driver.h"

#include "basecraft/gkey.h"
#include "basecraft/userinfo.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"
#include "lumivue/lumivueres.h"
#include "platform/ui/input.h"
#include "platform/ui/resources.h"
#include "platform/ui/timerclock.h"
#include "platform/ui/webbrowser.h"
#include "tagwidgets/tests/langbundles.h"
#include "testsupport/logcapture.h"
#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"
#include "widgetry/wndutils.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The web module's pages load and paint slowly on a busy machine: a box's
// steps are given this long before the run counts as stalled.
constexpr int kStallSeconds = 300;

bool Xdo(const std::string& args) { return NTest::Run("xdotool " + args + " 2>&1") == 0; }

// The about page; without the logo's place when logo is false.
std::string Page(bool logo = true) {
    std::string body;
    for (const char* id : {"idCopyrightTitle", "idCopyrightStatement", "idAdditionalInfo", "idDisclaimerTitle",
                           "idDisclaimer", "idRestrictedSaleTitle", "idRestrictedSale", "idVersionsTitle",
                           "idOperatingSystemVersionTitle", "idOperatingSystemVersion", "idWorkstationVersionTitle",
                           "idWorkstationVersion", "idProduct"})
        if (logo || std::string(id) != "idAdditionalInfo") body += std::string("<div id=\"") + id + "\"/>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>About</title><link rel=\"stylesheet\" href=\"about.css\"/></head><body>\n" +
           body + "</body></html>\n";
}

// The box shown: it is a plain dialog, which the test helpers' search for
// the dialog base's windows does not find.
CDialog* ShownBox() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (auto* box = dynamic_cast<CDlgAboutBox*>(w); box && box->IsWindowVisible()) {
            // Marked as the helpers mark their dialogs, so that their stall watch can cancel it.
            box->SetProp(L"ID", reinterpret_cast<void*>(std::uintptr_t{CDlgAboutBox::kTemplate}));
            return box;
        }
    return nullptr;
}

// The double clicks the display delivered to the program (each once, however
// many widgets it is handed on to): a gesture that changes nothing is known
// to have arrived.
class CDoubleClicks : public QObject {
public:
    std::size_t Count() const { return m_times.size(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick) m_times.insert(static_cast<QMouseEvent*>(e)->timestamp());
        return false;
    }

private:
    std::set<quint64> m_times;
};

struct SRow {
    std::string file, build, patch;
    bool operator==(const SRow&) const = default;
};

class AboutBoxOnX : public NTest::CQtDialogDriveTest {
protected:
    void SetUp() override {
        NTest::CQtDialogDriveTest::SetUp();
        if (HasFatalFailure()) return;
        // The service pack's time in a known locale.
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        ASSERT_EQ(NTest::Run("command -v xdotool xmllint import compare >/dev/null"), 0)
            << "xdotool, xmllint and ImageMagick are needed: scripts/deps.sh installs them";
        NTagWidgetsTest::AddBundles(m_bundles,
                                    {"Common_en-us.lvlang", "ToolSuite_en-us.lvlang", "Lumivue_en-us.lvlang"});
        std::filesystem::create_directories(m_files / "data");
        std::filesystem::create_directories(m_files / "Common");
        std::filesystem::create_directories(m_files / "program");
        NTest::WriteFile(m_files / "data/about.html", Page());
        NTest::WriteFile(m_files / "data/about.css", "div { margin: 2px; }\n");
        NTest::WriteFile(m_files / "data/credits.html", "<html><body>Thanks</body></html>\n");
        // The logo the page shows after the product's texts: a missing one
        // would leave a broken-image mark whose place the page settles only
        // some time after it has loaded.
        ASSERT_EQ(NTest::Run("convert -size 48x24 xc:'#1f4e8c' 'gif:" + (m_files / "data/CE-0459-logo.gif") + "'"), 0);
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_files / "data"));
        // The program's folder: two files with patch records, one with none, a text file.
        for (const char* from : {LV_ABOUT_PATCHED, LV_ABOUT_BUILD_ONLY, LV_ABOUT_UNPATCHED})
            std::filesystem::copy_file(from, m_files / "program" / std::filesystem::path(from).filename());
        NTest::WriteFile(m_files / "program/readme.txt", "no record\n");
        std::filesystem::copy_file(LV_ABOUT_PROGRAM, m_files / "program/lumivue");

        m_host.record.workRoot = CString::FromUtf8(m_files.Path());
        m_host.product.name = L"Lumivue";
        m_host.product.second = L"Reading";
        m_host.product.third = L"8.0";
        // The program's product picture, of its language bundle.
        m_host.product.bitmapId = IDB_PRODUCT;
        CGKey app;
        ASSERT_TRUE(app.OpenApp(CString(), true));
        ASSERT_TRUE(app.SetTagCString(L"SPaNr", L"5"));
        ASSERT_TRUE(app.SetTagCString(L"Spa5InstallDate", L"7/15/09 14:30"));
        ASSERT_NE(CSystemInfo::Init(m_host.Host()), 0);
        ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
    }
    void TearDown() override {
        StopDriving();
        if (m_tall) NUi::RemoveResourceBundle(m_tall.get());
        CCommonModuleInfo::Instance()->Init(0, nullptr);
        CSystemInfo::Init(nullptr);
        NGUserInfo::SetApplicationDataURL(CString());
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CQtDialogDriveTest::TearDown();
    }

    static CWnd* Item(CWnd* dialog, int id) { return dialog->GetDlgItem(id); }
    static bool Shown(CWnd* dialog, int id) { return Item(dialog, id) && Item(dialog, id)->IsWindowVisible(); }
    // Which of picture, list, credits and page are shown, as "b-l-c-p" letters or dashes.
    static std::string State(CWnd* dialog) {
        std::string s;
        s += Shown(dialog, CDlgAboutBox::kProductBitmap) ? 'b' : '-';
        s += Shown(dialog, CDlgAboutBox::kVersionList) ? 'l' : '-';
        s += Shown(dialog, CDlgAboutBox::kCreditsView) ? 'c' : '-';
        s += Shown(dialog, CDlgAboutBox::kPageView) ? 'p' : '-';
        return s;
    }
    static std::vector<SRow> Rows(CWnd* dialog) {
        auto* list = static_cast<CListCtrl*>(Item(dialog, CDlgAboutBox::kVersionList));
        std::vector<SRow> rows;
        for (int i = 0; i < list->GetItemCount(); ++i)
            rows.push_back({list->GetItemText(i, 0).ToUtf8(), list->GetItemText(i, 1).ToUtf8(),
                            list->GetItemText(i, 2).ToUtf8()});
        return rows;
    }
    static void Click(CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        const CPoint c = r.CenterPoint();
        Xdo("mousemove --sync " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
    }
    // A double click by the pointer at a point given relative to the
    // picture's corner, with Ctrl held when ctrl says so.
    static void DoubleClick(CWnd* dialog, CPoint inPicture, bool ctrl) {
        CRect picture;
        Item(dialog, CDlgAboutBox::kProductBitmap)->GetWindowRect(&picture);
        const std::string x = std::to_string(picture.left + inPicture.x);
        const std::string y = std::to_string(picture.top + inPicture.y);
        // (--sync waits for a move: a pointer already there would wait in vain.)
        Xdo("mousemove --sync " + std::to_string(picture.left + inPicture.x + 3) + " " + y + " mousemove --sync " + x +
            " " + y + (ctrl ? " keydown ctrl" : "") + " click --repeat 2 --delay 80 1" + (ctrl ? " keyup ctrl" : ""));
    }
    // Whether the page view shows its page loaded whole (its script answers).
    bool PageLoaded(CWnd* dialog) {
        auto* page = dynamic_cast<CWebBrowser*>(Item(dialog, CDlgAboutBox::kPageView));
        if (!page) return false;
        if (m_readyState == "complete") return true;
        if (!m_asking) {
            m_asking = page->RunScript(L"document.readyState", [this](const CString& state) {
                m_readyState = state.ToUtf8();
                m_asking = false;
            });
        }
        return false;
    }
    // Whether the page view's part of the dialog's grab shows more than one colour (the page's texts).
    static bool PagePainted(CWnd* dialog, const std::string& grab) {
        CRect box, page;
        dialog->GetWindowRect(&box);
        Item(dialog, CDlgAboutBox::kPageView)->GetWindowRect(&page);
        page.OffsetRect(-box.left, -box.top);
        std::string colours;
        NTest::Run("convert '" + grab + "' -crop " + std::to_string(page.Width()) + "x" + std::to_string(page.Height()) +
                       "+" + std::to_string(page.left) + "+" + std::to_string(page.top) + " +repage -format %k info:",
                   &colours);
        return std::atoi(colours.c_str()) > 1;
    }
    // A picture larger than the template's place (560 x 300 pixels, ImageMagick's
    // gradient) in a bundle of the test's, under the id it returns.
    UINT AddTallPicture() {
        constexpr UINT kId = 60540;
        const std::string picture = m_files / "tall.bmp";
        const std::string json = m_files / "tall.json";
        const std::string bundle = m_files / "tall.lvlang";
        std::string out;
        EXPECT_EQ(NTest::Run("convert -size 300x560 gradient:'#203060-#c0d0f0' -rotate 90 BMP3:'" + picture + "' 2>&1",
                             &out),
                  0)
            << out;
        NTest::WriteFile(json, "{\"bitmaps\": {\"" + std::to_string(kId) + "\": \"tall.bmp\"}}\n");
        EXPECT_EQ(NTest::Run("python3 '" + std::string(LV_SCRIPTS_DIR) + "/gen_langbundle.py' '" + bundle + "' '" + json +
                                 "' 2>&1",
                             &out),
                  0)
            << out;
        CString error;
        m_tall = NUi::CResourceBundle::Load(CString::FromUtf8(bundle), &error);
        EXPECT_TRUE(m_tall) << error.ToUtf8();
        if (m_tall) NUi::AddResourceBundle(m_tall);
        return kId;
    }

    // Opening: the caption, the layout kept for the product picture, the
    // page copy filled; the versions button's three presses; the grab as
    // committed. Ctrl + double-click by the pointer on the picture's hot
    // area shows the credits; outside it, without Ctrl or over the version
    // list nothing changes; the timer brings the picture back; the versions
    // button leaves the credits for the list and the page.
    void CheckOpeningVersionsAndCredits();
    // Over a picture larger than its place: box, list and picture grow by
    // the excess, the buttons move by it, the page keeps its height. The page
    // has no place for the logo: that is logged, and the box opens.
    void CheckGrowth();

    NTest::CTempDir m_files;
    NTest::CHostDouble m_host{{L"Common", L"ToolSuite"}};
    NTagWidgetsTest::BundleList m_bundles;
    std::shared_ptr<const NUi::CResourceBundle> m_tall;
    std::string m_readyState;
    bool m_asking = false;
    // The first box's layout, which the second grows from.
    CRect m_box, m_bitmap, m_page, m_ok;
};

void AboutBoxOnX::CheckOpeningVersionsAndCredits() {
    const std::string grab = NTest::XvfbOutDir() + "/about_open.png";
    const std::string committed = std::string(LV_TOOLSUITE_SHOTS) + "/about_open.png";
    const char* update = std::getenv("LV_UPDATE_REFERENCE");
    const bool updating = update && std::string(update) == "1";
    // Gestures outside the hot area (its right and bottom edges excluded),
    // without Ctrl, or while the version list covers the picture.
    const struct {
        CPoint at;
        bool ctrl;
        bool list;
    } misses[] = {{{60, 200}, true, true}, {{24, 200}, true, false}, {{118, 200}, true, false},
                  {{60, 179}, true, false}, {{60, 270}, true, false}, {{60, 200}, false, false}};
    CDialog* box = nullptr;
    std::string caption, opened, afterFirst, afterSecond, afterThird;
    CRect bitmap, list, place, page, credits, ok, versions;
    std::vector<SRow> firstRows, thirdRows;
    std::vector<std::string> afterMisses;
    std::string shownCredits, creditsPage, afterTimer, afterButton;
    std::size_t miss = 0;
    // (The versions button's clicks may have come as a double click too.)
    std::size_t clicksBefore = 0;
    CDoubleClicks clicks;
    qApp->installEventFilter(&clicks);
    std::vector<std::function<bool()>> steps = {[&] {
               box = ShownBox();
               return box && box->IsWindowVisible();
           },
           [&] {
               caption = NTest::WindowText(box);
               opened = State(box);
               bitmap = NUIWndUtils::GetCoords(Item(box, CDlgAboutBox::kProductBitmap));
               list = NUIWndUtils::GetCoords(Item(box, CDlgAboutBox::kVersionList));
               page = NUIWndUtils::GetCoords(Item(box, CDlgAboutBox::kPageView));
               credits = NUIWndUtils::GetCoords(Item(box, CDlgAboutBox::kCreditsView));
               ok = NUIWndUtils::GetCoords(Item(box, IDOK));
               versions = NUIWndUtils::GetCoords(Item(box, CDlgAboutBox::kVersionsButton));
               // The picture's place in the template.
               place = CRect(7, 7, 7 + 286, 7 + 172);
               box->MapDialogRect(&place);
               box->GetWindowRect(&m_box);
               return true;
           },
           // The page loads, and then paints, after the box has painted: the grab waits for both.
           // Its logo may paint a while after two grabs first agreed on a busy machine, so the
           // grab is taken again until it is the committed one (the check below tells how it
           // differs when it never is).
           [&] { return PageLoaded(box); },
           [&] {
               return GrabSettled(box, grab) && PagePainted(box, grab) &&
                      (updating || NTest::ShotWithin(grab, committed, 40));
           },
           [&] {
               Click(Item(box, CDlgAboutBox::kVersionsButton));
               return true;
           },
           [&] {
               if (!Shown(box, CDlgAboutBox::kVersionList)) return false;
               afterFirst = State(box);
               firstRows = Rows(box);
               Click(Item(box, CDlgAboutBox::kVersionsButton));
               return true;
           },
           [&] {
               if (Shown(box, CDlgAboutBox::kVersionList)) return false;
               afterSecond = State(box);
               Click(Item(box, CDlgAboutBox::kVersionsButton));
               return true;
           },
           [&] {
               if (!Shown(box, CDlgAboutBox::kVersionList)) return false;
               afterThird = State(box);
               thirdRows = Rows(box);
               return true;
           }};
    // The misses, the first over the list, which the versions button then takes away.
    for (std::size_t i = 0; i < std::size(misses); ++i) {
        steps.push_back([&] {
            clicksBefore = clicks.Count();
            DoubleClick(box, misses[miss].at, misses[miss].ctrl);
            return true;
        });
        steps.push_back([&] {
            if (clicks.Count() <= clicksBefore) return false;
            afterMisses.push_back(State(box));
            if (misses[miss].list) Click(Item(box, CDlgAboutBox::kVersionsButton));
            return true;
        });
        steps.push_back([&] {
            if (misses[miss].list && !Shown(box, CDlgAboutBox::kProductBitmap)) return false;
            ++miss;
            return true;
        });
    }
    steps.insert(steps.end(),
                 {[&] {
                      DoubleClick(box, CPoint(25, 180), true);
                      return true;
                  },
                  [&] {
                      if (!Shown(box, CDlgAboutBox::kCreditsView)) return false;
                      shownCredits = State(box);
                      creditsPage = dynamic_cast<CWebBrowser*>(Item(box, CDlgAboutBox::kCreditsView))
                                        ->GetPermittedPage()
                                        .ToUtf8();
                      // The credits stay 145 seconds: the timers' clock is moved past them.
                      NUi::AdvanceTimerClock(CDlgAboutBox::kCreditsMs);
                      return true;
                  },
                  [&] {
                      if (Shown(box, CDlgAboutBox::kCreditsView)) return false;
                      afterTimer = State(box);
                      DoubleClick(box, CPoint(117, 269), true);
                      return true;
                  },
                  [&] {
                      if (!Shown(box, CDlgAboutBox::kCreditsView)) return false;
                      Click(Item(box, CDlgAboutBox::kVersionsButton));
                      return true;
                  },
                  [&] {
                      if (!Shown(box, CDlgAboutBox::kVersionList)) return false;
                      afterButton = State(box);
                      Click(Item(box, IDOK));
                      return true;
                  }});
    Drive(std::move(steps), kStallSeconds);
    CDlgAboutBox dialog(nullptr);
    dialog.SetProgramPath(CString::FromUtf8(m_files / "program/lumivue"));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    StopDriving();
    qApp->removeEventFilter(&clicks);
    ASSERT_TRUE(AllStepsDone());

    EXPECT_EQ(caption, "About Lumivue 8.0");
    EXPECT_EQ(opened, "b--p");
    EXPECT_EQ(afterFirst, "-l-p");
    EXPECT_EQ(afterSecond, "b--p");
    EXPECT_EQ(afterThird, "-l-p");

    // The product picture (500 x 280) fits its place: nothing grows, and the
    // hot area lies on the picture. The list shares the picture's place, the
    // page lies 10 pixels below it and the credits cover both.
    EXPECT_EQ(bitmap, place);
    EXPECT_GE(bitmap.Height(), 270);
    EXPECT_EQ(list, bitmap);
    EXPECT_EQ(page.top, list.bottom + 10);
    EXPECT_EQ(page.left, list.left);
    EXPECT_EQ(page.right, list.right);
    EXPECT_EQ(credits, CRect(list.left, list.top, list.right, page.bottom));
    EXPECT_GT(ok.top, page.bottom);
    EXPECT_EQ(ok.top, versions.top);
    m_bitmap = bitmap;
    m_page = page;
    m_ok = ok;

    for (std::size_t i = 0; i < afterMisses.size(); ++i)
        EXPECT_EQ(afterMisses[i], misses[i].list ? "-l-p" : "b--p")
            << misses[i].at.x << "," << misses[i].at.y << " ctrl " << misses[i].ctrl;
    EXPECT_EQ(afterMisses.size(), std::size(misses));
    EXPECT_EQ(shownCredits, "--c-");
    EXPECT_EQ(creditsPage, "file://" + (m_files / "data/credits.html"));
    EXPECT_EQ(afterTimer, "b--p");
    EXPECT_EQ(afterButton, "-l-p");

    // Files with a patch flag or a build text, in the folder's order; the
    // service pack's row above them, its text in the third column.
    const std::vector<SRow> expected{
        {"", "", "Service pack 5, installed 7/15/09 2:30:00 PM"},
        {"libtoolsuite_about_build.so", "813", ""},
        {"libtoolsuite_about_patched.so", "812", "P1"},
    };
    for (std::vector<SRow>* rows : {&firstRows, &thirdRows}) {
        ASSERT_EQ(rows->size(), expected.size());
        // ICU versions differ in the blank before AM and PM.
        std::string& row = (*rows)[0].patch;
        for (std::size_t at; (at = row.find("\xE2\x80\xAF")) != std::string::npos;) row.replace(at, 3, " ");
        EXPECT_EQ(*rows, expected);
    }

    // The copy of the page in Common's work folder, read by xmllint.
    const std::string copy = m_files / "Common/about.html";
    std::string out;
    ASSERT_EQ(NTest::Run("xmllint --nonet --xpath \"concat(string(//*[@id='idWorkstationVersion']),'|',"
                         "string(//*[@id='idProduct']),'|',string(//*[@id='idDisclaimerTitle']))\" '" +
                             copy + "'",
                         &out),
              0);
    EXPECT_EQ(out, "Lumivue Reading 8.0 (SPa05) (beta 2)|Lumivue Reading 8.0|Disclaimer\n");

    if (updating) NTest::Run("cp '" + grab + "' '" + committed + "'");
    EXPECT_TRUE(NTest::ShotWithin(grab, committed, 40));
}

void AboutBoxOnX::CheckGrowth() {
    m_host.product.bitmapId = AddTallPicture();
    ASSERT_TRUE(m_tall);
    NTest::WriteFile(m_files / "data/about.html", Page(false));
    NTest::CLogCapture log(m_files / "log.txt");
    CDialog* box = nullptr;
    CRect grownBox, bitmap, list, page, ok;
    Drive({[&] {
               box = ShownBox();
               return box && box->IsWindowVisible();
           },
           [&] {
               box->GetWindowRect(&grownBox);
               bitmap = NUIWndUtils::GetCoords(Item(box, CDlgAboutBox::kProductBitmap));
               list = NUIWndUtils::GetCoords(Item(box, CDlgAboutBox::kVersionList));
               page = NUIWndUtils::GetCoords(Item(box, CDlgAboutBox::kPageView));
               ok = NUIWndUtils::GetCoords(Item(box, IDOK));
               return PageLoaded(box);
           },
           [&] {
               Click(Item(box, IDOK));
               return true;
           }},
          kStallSeconds);
    CDlgAboutBox dialog(nullptr);
    dialog.SetProgramPath(CString::FromUtf8(m_files / "program/lumivue"));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    StopDriving();
    ASSERT_TRUE(AllStepsDone());

    // 560 x 300 against the place of the first box: grown by the excess only.
    const int dx = 560 - m_bitmap.Width();
    const int dy = 300 - m_bitmap.Height();
    ASSERT_GT(dx, 0);
    ASSERT_GT(dy, 0);
    EXPECT_EQ(grownBox.Width(), m_box.Width() + dx);
    EXPECT_EQ(grownBox.Height(), m_box.Height() + dy);
    EXPECT_EQ(bitmap, CRect(m_bitmap.left, m_bitmap.top, m_bitmap.right + dx, m_bitmap.bottom + dy));
    EXPECT_EQ(list, bitmap);
    EXPECT_EQ(page, CRect(m_page.left, m_page.top + dy, m_page.right + dx, m_page.bottom + dy))
        << "the page keeps its height below the grown picture";
    EXPECT_EQ(ok, CRect(m_ok.left + dx, m_ok.top + dy, m_ok.right + dx, m_ok.bottom + dy));
    EXPECT_EQ(log.Logged(31333), std::vector<std::string>{"Error initializing aboutbox: AdditionalInfo node was not found"});
}

// (The web module starts once per process: the second box runs in the same test.)
TEST_F(AboutBoxOnX, ShowsThePageVersionsAndCredits) {
    CheckOpeningVersionsAndCredits();
    CheckGrowth();
}

} // namespace
