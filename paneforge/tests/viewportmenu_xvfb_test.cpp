// The viewport's popup menu on a real X display (Xvfb), driven by xdotool
// over pydicom's CT slice: a right click opens it; its zoom submenu holds
// "1" to "4", true size (greyed on an uncalibrated screen), the magnifying
// glass, then a new column "1:1" to "4:1"; choosing "2:1" zooms the
// viewport and undo gives its zoom back. Copy from the menu or by Ctrl+C
// (the desktop's shortcut, handed to the active viewport) puts the grab on
// the desktop's clipboard (read back by xclip) and writes one audit record,
// and nothing for a user who may not export. The print command prints the
// header over the picture on one page (poppler reads it back); a "FILE:"
// printer asks for a ".prn" file, and a cancelled file dialog prints nothing.
// A miniature of the hanging-protocols submenu hangs its layout. Each
// submenu xdotool opens shows its items at once (no second level of its
// own name), no item is blank, and the popup matches committed pictures.
#include "deskonx_fixture.h"
#include "editors_fixture.h"
#include "export_fixture.h"
#include "viewarea_fixture.h"

#include "authority/auditstore.h"
#include "authority/audittrail.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/viewportids.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/surface.h"
#include "testsupport/shotcompare.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <utility>
#include <thread>

namespace {

namespace Ids = NViewportIds;

// A viewport with the real popup menu that keeps what its zoom submenu held.
class CMenuViewport : public CUIViewport {
public:
    std::vector<std::pair<std::string, UINT>> zoomItems; // text and flags
    std::string topItems; // the popup's own texts, for messages
    int popups = 0;

protected:
    void PostPopupMenu(CMenu* menu) override {
        ++popups;
        zoomItems.clear();
        topItems.clear();
        for (const HMENU__::CItem& item : menu->m_hMenu->items) {
            topItems += "[" + item.text.ToUtf8() + "]";
            if (item.text != L"Zoom" || !item.popup) continue;
            for (const HMENU__::CItem& zoom : item.popup->items)
                zoomItems.emplace_back(zoom.text.ToUtf8(), zoom.flags & (MF_GRAYED | MF_MENUBARBREAK | MF_CHECKED));
        }
    }
};

// Hands the commands that neither it nor its targets take to the active
// viewport, as the module desktop does with the keys of its windows.
class CRoutingDeskTop : public NTest::CTestDeskTop {
public:
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        if (NTest::CTestDeskTop::OnCmdMsg(id, code, extra, info)) return TRUE;
        CUIViewport* active = GetActiveViewport();
        return active && active->OnExternCmdMsg(id, code, extra, info);
    }
};

// A command that only the desktop window takes: its key shows that the keys
// before it were handled.
constexpr UINT kMarkCommand = 40001;

class CMenuArea : public NTest::CTestViewingArea {
public:
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override {
        return std::make_unique<CMenuViewport>();
    }
};

class ViewportMenuOnX : public NTest::CDeskOnXTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_EQ(NTest::Run("command -v xdotool xclip pdftotext pdfinfo >/dev/null"), 0)
            << "xdotool, xclip and poppler-utils are needed: scripts/deps.sh installs them";
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        CAuditTrail::Instance()->Terminate();
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        ASSERT_TRUE(CAuthority::Instance()->Authenticate());
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 1");
        StartOnX();
        CString error;
        m_bundle = NEditorsTest::AddPaneForgeBundle(&error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        m_desk = NewRoot<CRoutingDeskTop>(DeskKey(L"1"), &m_trail, {kMarkCommand});
        m_desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
        m_area = new CMenuArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        ASSERT_TRUE(Pump([&] { return m_desk->GetDeskTopWnd(0)->IsWindowVisible(); }));
        CUIViewingSubArea* sub = m_area->GetViewingSubArea(0);
        const CRect monitor = sub->GetVirtualRect();
        auto* series = new CUISeriesArea;
        sub->AddSeriesArea(series);
        const CRect first(monitor.left + 100, 200, monitor.left + 400, 450);
        const CRect second(monitor.left + 450, 200, monitor.left + 750, 450);
        ASSERT_TRUE(series->Create(CRect(first.left - 3, first.top - 3, second.right + 3, second.bottom + 3),
                                   {first, second}));
        auto presets = CUIZoomPresetMgr::Instance();
        while (presets->GetPresetCount() > 0) presets->RemovePreset(0);
        for (const wchar_t* name : {L"1", L"2", L"3", L"4", L"1:1", L"2:1", L"3:1", L"4:1"})
            presets->AddPreset(CZoomPreset(CString(name)));
        m_ct = NTest::CtStudy();
        for (int i = 0; i < 2; ++i) {
            m_viewports[i] = static_cast<CMenuViewport*>(series->GetViewportAt(i));
            m_contexts[i] = new CVImageContext(NTest::FirstImage(m_ct.get()), 0, static_cast<IVContextLoader*>(nullptr));
            m_viewports[i]->SetImageContext(m_contexts[i].get());
            m_viewports[i]->Invalidate(FALSE);
        }
        ASSERT_TRUE(Pump([&] { return m_viewports[0]->IsWindowEnabled() && m_viewports[1]->IsWindowEnabled(); }));
        // Both viewports show the one study: the scope of a command.
        m_area->SetScope(SCOPE_STUDY, SCOPE_ALL);
        m_viewports[0]->Activate(true);
    }
    void TearDown() override {
        m_timer.stop();
        for (auto& context : m_contexts) context = nullptr;
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        ::unsetenv("PRINTER");
        ::unsetenv("LPDEST");
        NTest::CDeskOnXTest::TearDown();
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        CAuditTrail::Instance()->Terminate();
    }

    static void Xdo(const std::string& args) {
        std::string out;
        EXPECT_EQ(NTest::Run("xdotool " + args + " 2>&1", &out), 0) << args << ": " << out;
    }
    // Without --sync: the server takes the move before the click anyway, and
    // xdotool can wait for seconds on a move to where the pointer already is.
    static void ClickAt(QPoint p) { Xdo("mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1"); }
    static CWnd* PrintDialog() {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            void* id = w->GetProp(L"ID");
            if (id && w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(id) == 10007) return w;
        }
        return nullptr;
    }
    static void ClickOk(CWnd* dialog) {
        CRect r;
        dialog->GetDlgItem(IDOK)->GetWindowRect(&r);
        ClickAt(QPoint(r.CenterPoint().x, r.CenterPoint().y));
    }
    static QFileDialog* FileDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    // The file dialog's button of the role, clicked.
    static void ClickFileButton(QFileDialog* dialog, QDialogButtonBox::ButtonRole role) {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role) return ClickAt(b->mapToGlobal(b->rect().center()));
        ADD_FAILURE() << "the file dialog has no button of role " << role;
    }
    // Ends whatever a stalled step left open, so that the command returns.
    static void CloseModals() {
        for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && (d->inherits("QFileDialog") ||
                                                                         d->objectName() == "LumivuePrintSetup"))
                d->reject();
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (dynamic_cast<CDialog*>(w) && w->IsWindowVisible()) w->PostMessage(WM_COMMAND, IDCANCEL);
    }
    static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    static QAction* Action(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    static QPoint Centre(QMenu* menu, QAction* action) {
        return menu->mapToGlobal(menu->actionGeometry(action).center());
    }

    // Steps run on a timer while the menu (or a dialog) holds its own loop.
    struct SStep {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // A right click on the viewport, then the steps; true once all ran and the
    // menu's command was handled.
    bool RightClickThen(std::vector<SStep> steps, const std::function<bool()>& done) {
        return RunSteps(
            [this] {
                CRect client;
                m_viewports[0]->GetClientRect(&client);
                m_viewports[0]->ClientToScreen(&client);
                Xdo("mousemove --sync " + std::to_string(client.left + 80) + " " + std::to_string(client.top + 60) +
                    " click 3");
            },
            std::move(steps), done);
    }
    // Starts something modal, then the steps on the timer; true once all ran
    // and done holds.
    bool RunSteps(const std::function<void()>& start, std::vector<SStep> steps, const std::function<bool()>& done) {
        auto next = std::make_shared<std::size_t>(0);
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto stalled = std::make_shared<bool>(false);
        QObject::connect(&m_timer, &QTimer::timeout, [next, steps, deadline, stalled] {
            if (*stalled || std::chrono::steady_clock::now() > deadline) {
                if (!*stalled) {
                    QWidget* popup = QApplication::activePopupWidget();
                    std::string shown;
                    if (QMenu* menu = qobject_cast<QMenu*>(popup))
                        for (QAction* a : menu->actions()) shown += "[" + a->text().toStdString() + "]";
                    ADD_FAILURE() << "stalled at step " << *next << " with "
                                  << (popup ? popup->metaObject()->className() : "no popup") << " " << shown;
                    *stalled = true;
                }
                // On every tick: what a closed dialog leads to is closed as well.
                CloseModals();
                return;
            }
            if (*next < steps.size() && steps[*next].ready()) steps[(*next)++].act();
        });
        m_timer.start(100);
        start();
        const bool finished = Pump([&] { return *next == steps.size() && !OpenMenu() && done(); }, 60);
        m_timer.stop();
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        if (QWidget* open = QApplication::activePopupWidget()) open->close();
        EXPECT_FALSE(*stalled) << "steps done: " << *next << " of " << steps.size();
        return finished && !*stalled;
    }
    // Runs a command in a second process while this one serves the clipboard.
    int RunServing(const std::string& command, std::string* out) {
        std::atomic<bool> finished{false};
        int status = -1;
        std::thread peer([&] {
            status = NTest::Run(command, out);
            finished = true;
        });
        EXPECT_TRUE(Pump([&] { return finished.load(); }, 60)) << command;
        peer.join();
        return status;
    }
    std::string StudyUID() { return m_ct->GetUID(NDcm::tagStudyInstanceUID).ToString().ToUtf8(); }
    // The viewport's grab as a BMP file of its own.
    std::string GrabFile(const std::string& name) {
        const std::string file = m_dir / name;
        NTest::WriteGrabBmp(m_viewports[0]->GetSurface(), file);
        return file;
    }

    // One audit record of the study, and the desktop's clipboard, read by a
    // second process, holds the viewport's grab. Nothing set the clipboard
    // up: as in the program, a copy reaches the desktop's by itself.
    void ExpectOneExportOnTheClipboard() {
        EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|" + StudyUID() + "\n");
        const std::string png = m_dir / "clip.png";
        std::string out;
        ASSERT_EQ(RunServing("xclip -selection clipboard -t image/png -o > '" + png + "'", &out), 0) << out;
        EXPECT_TRUE(NTest::ShotWithin(png, GrabFile("grab.bmp"), 0, "0"))
            << "the clipboard's picture differs from the viewport's grab";
    }
    // Keys the shortcuts of the desktop's window turn into commands.
    void UseShortcuts(const std::vector<ACCEL>& keys) {
        auto table = std::make_unique<CUIShortcutTable>(nullptr, CString());
        for (const ACCEL& key : keys) table->Add(key);
        table->Apply(m_desk->GetDeskTopWnd(0));
        m_desk->SetShortcuts(std::move(table));
    }
    // A click in the viewport gives its monitor window the keyboard.
    void FocusViewport() {
        CRect client;
        m_viewports[0]->GetClientRect(&client);
        m_viewports[0]->ClientToScreen(&client);
        ClickAt(QPoint(client.left + 80, client.top + 60));
        CWnd* top = m_viewports[0]->GetTopLevelParent();
        ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() && CWnd::GetFocus()->GetTopLevelParent() == top; }))
            << "the monitor window never got the keyboard";
    }
    static void LogOn(IAuthorityImpl* authority) {
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(authority);
        ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    }

    CMenuArea* m_area = nullptr;
    std::vector<std::string> m_trail;
    CMenuViewport* m_viewports[2] = {};
    ref_ptr<CVImageContext> m_contexts[2];
    std::unique_ptr<CDStudy> m_ct;
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    QTimer m_timer;
};

TEST_F(ViewportMenuOnX, TheZoomSubmenuHasTwoColumnsAndTwoToOneZoomsUntilUndone) {
    const CVZoom start = m_contexts[0]->GetZoom();
    QMenu* zoom = nullptr;
    const bool handled = RightClickThen(
        {{[&] { return OpenMenu() && Action(OpenMenu(), "Zoom"); },
          [&] {
              QMenu* top = OpenMenu();
              QAction* item = Action(top, "Zoom");
              zoom = item->menu();
              const QPoint c = Centre(top, item);
              Xdo("mousemove --sync " + std::to_string(c.x()) + " " + std::to_string(c.y()));
          }},
         {[&] { return zoom && zoom->isVisible() && zoom->findChild<QWidget*>("LumivueMenuGrid"); },
          [&] {
              // Two columns of cells of one height: "2:1" is the second row of
              // the right one, the left holding six rows.
              QWidget* grid = zoom->findChild<QWidget*>("LumivueMenuGrid");
              const QRect r(grid->mapToGlobal(QPoint(0, 0)), grid->size());
              ClickAt(QPoint(r.left() + r.width() * 3 / 4, r.top() + r.height() * 3 / 12));
          }}},
        [&] { return m_contexts[0]->GetZoom() == CVZoom(CVZoom::ABSOLUTE, 2); });
    EXPECT_TRUE(handled);
    const std::vector<std::pair<std::string, UINT>> expected = {
        {"1", MF_CHECKED}, {"2", 0}, {"3", 0}, {"4", 0}, {"True Size", MF_GRAYED}, {"Magnifying Glass", 0},
        {"1:1", MF_MENUBARBREAK}, {"2:1", 0}, {"3:1", 0}, {"4:1", 0}};
    EXPECT_EQ(m_viewports[0]->zoomItems, expected) << m_viewports[0]->popups << " " << m_viewports[0]->topItems;
    EXPECT_TRUE(m_contexts[0]->GetZoom() == CVZoom(CVZoom::ABSOLUTE, 2));
    m_viewports[0]->SendMessage(WM_COMMAND, Ids::UNDO_LAST, 0);
    EXPECT_TRUE(m_contexts[0]->GetZoom() == start);
}

TEST_F(ViewportMenuOnX, EachSubmenuOpensOneLevelAndNoItemIsBlank) {
    // The template's submenus: each is its items, not a submenu of its own name.
    const std::vector<QString> submenus = {"Window/Level", "Scope",   "Cine",    "Orientation",
                                           "Image",        "Annotations", "Mask", "Window Function",
                                           "Display",      "Labels",  "Layout"};
    std::map<QString, std::vector<QString>> opened; // the items each showed
    std::string blank;
    // Grabbed at once: a step runs inside the menu's loop, which must not be pumped again.
    const auto popupShot = [](const std::vector<QMenu*>& menus, const std::string& name) {
        QRect shown;
        for (QMenu* m : menus) shown |= m->geometry();
        const char* out = std::getenv("LV_XVFB_OUT");
        const std::string file = std::string(out ? out : ".") + "/" + name + ".png";
        EXPECT_EQ(NTest::Run("import -window root -crop " + std::to_string(shown.width()) + "x" +
                             std::to_string(shown.height()) + "+" + std::to_string(shown.x()) + "+" +
                             std::to_string(shown.y()) + " +repage '" + file + "'"),
                  0);
        return file;
    };
    std::string topShot, imageShot;
    std::vector<SStep> steps = {
        {[&] { return OpenMenu() && OpenMenu()->isVisible() && Action(OpenMenu(), "Reset"); },
         [&] {
             for (QAction* a : OpenMenu()->actions())
                 if (!a->isSeparator() && a->text().isEmpty()) blank += "[item after " + std::to_string(a->data().toUInt()) + "]";
         }},
        {[] { return true; }, [&] { topShot = popupShot({OpenMenu()}, "viewport_popup"); }}};
    QMenu* top = nullptr;
    for (const QString& name : submenus) {
        steps.push_back({[&top, name] {
                             top = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                             while (top && qobject_cast<QMenu*>(top->parentWidget())) top = qobject_cast<QMenu*>(top->parentWidget());
                             return top && Action(top, name) && Action(top, name)->menu();
                         },
                         [&top, name] {
                             const QPoint c = Centre(top, Action(top, name));
                             Xdo("mousemove --sync " + std::to_string(c.x()) + " " + std::to_string(c.y()));
                         }});
        steps.push_back({[&top, name] { return Action(top, name)->menu()->isVisible(); },
                         [&, name] {
                             for (QAction* a : Action(top, name)->menu()->actions())
                                 if (!a->isSeparator()) opened[name].push_back(a->text());
                         }});
        // A tick later the submenu has painted.
        if (name == "Image")
            steps.push_back({[] { return true; },
                             [&, name] { imageShot = popupShot({Action(top, name)->menu()}, "viewport_popup_image"); }});
    }
    steps.push_back({[] { return true; }, [] { Xdo("key Escape Escape"); }});
    EXPECT_TRUE(RightClickThen(steps, [] { return true; }));
    EXPECT_EQ(blank, "") << m_viewports[0]->topItems;
    EXPECT_NE(m_viewports[0]->topItems.find("[Send Image...][Palette Color][Reset]"), std::string::npos)
        << m_viewports[0]->topItems;
    for (const QString& name : submenus) {
        SCOPED_TRACE(name.toStdString());
        const std::vector<QString>& items = opened[name];
        ASSERT_FALSE(items.empty()) << "never opened";
        EXPECT_EQ(std::count(items.begin(), items.end(), name), 0) << "a second level of the same name";
    }
    EXPECT_EQ(opened["Image"].front().toStdString(), "Invert");
    EXPECT_EQ(opened["Scope"].front().toStdString(), "Viewport");
    for (const auto& [shot, picture] : {std::pair{topShot, "viewport_popup.png"}, {imageShot, "viewport_popup_image.png"}}) {
        std::string why;
        EXPECT_EQ(PixelsApart(shot, std::string(LV_VIEWAREA_SHOTS) + "/" + picture, &why), 0) << shot << ": " << why;
    }
}

TEST_F(ViewportMenuOnX, CopyFromTheMenuPutsTheGrabOnTheDesktopsClipboardAndAuditsOnce) {
    const bool handled = RightClickThen({{[&] { return OpenMenu() && Action(OpenMenu(), "Copy"); },
                                          [&] { ClickAt(Centre(OpenMenu(), Action(OpenMenu(), "Copy"))); }}},
                                        [&] { return !NTest::AuditRecords().empty(); });
    EXPECT_TRUE(handled);
    ExpectOneExportOnTheClipboard();
}

TEST_F(ViewportMenuOnX, CtrlCReachesTheActiveViewportAndCopiesOnlyForAnExporter) {
    UseShortcuts({{FVIRTKEY | FCONTROL, 'C', static_cast<WORD>(Ids::COPY)},
                  {FVIRTKEY | FCONTROL, 'M', static_cast<WORD>(kMarkCommand)}});
    ASSERT_NO_FATAL_FAILURE(FocusViewport());
    ASSERT_EQ(m_desk->GetActiveViewport(), m_viewports[0]);
    // Another program's text on the clipboard (its server ends when the copy takes it over).
    ASSERT_EQ(NTest::Run("printf before | xclip -selection clipboard >/dev/null 2>&1"), 0);

    // A user who may not export: the key's command is dropped. The mark's
    // key behind it shows that Ctrl+C was handled by then.
    LogOn(new NTest::CViewerOnlyAuthority);
    Xdo("key ctrl+c ctrl+m");
    ASSERT_TRUE(Pump([&] { return !m_trail.empty(); }, 30)) << "Ctrl+M ran nothing";
    EXPECT_EQ(m_trail, std::vector<std::string>{"desktop window"});
    EXPECT_EQ(NTest::AuditRecords(), "");
    std::string text;
    EXPECT_EQ(NTest::Run("xclip -selection clipboard -o", &text), 0);
    EXPECT_EQ(text, "before") << "the clipboard changed";

    LogOn(new CNoAuthority);
    Xdo("key ctrl+c");
    ASSERT_TRUE(Pump([&] { return !NTest::AuditRecords().empty(); }, 30)) << "Ctrl+C copied nothing";
    ExpectOneExportOnTheClipboard();
}

// The first of 8 rows in a row that each hold a dark run of a fifth of the
// page's width (the picture, black around the body), or -1; a grey PGM.
int FirstPictureRow(const std::string& pgm) {
    std::ifstream in(pgm, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    if (magic != "P5" || width <= 0 || height <= 0 || maximum != 255) return -1;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    int band = 0;
    for (int y = 0; y < height; ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < width; ++x) {
            run = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] < 64 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        band = longest >= width / 5 ? band + 1 : 0;
        if (band == 8) return y - 7;
    }
    return -1;
}

std::string PopplerTool(const std::string& command) {
    std::string out;
    EXPECT_EQ(NTest::Run(command + " 2>&1", &out), 0) << command << "\n" << out;
    return out;
}

TEST_F(ViewportMenuOnX, ThePrintCommandPrintsTheHeaderOverThePictureOnOnePageAndAuditsOnce) {
    const std::string pdf = m_dir / "printed.pdf";
    ::setenv("PRINTER", pdf.c_str(), 1);
    const bool printed = RunSteps([this] { m_viewports[0]->SendMessage(WM_COMMAND, Ids::PRINT, 0); },
                                  {{[] { return PrintDialog() != nullptr; }, [] { ClickOk(PrintDialog()); }}},
                                  [] { return !NTest::AuditRecords().empty(); });
    ASSERT_TRUE(printed);
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|" + StudyUID() + "\n");
    EXPECT_NE(PopplerTool("pdfinfo '" + pdf + "'").find("Pages:           1\n"), std::string::npos);
    // CT_small's patient "CompressedSamples^CT1" in the first header line, wholly above the picture.
    const std::string text = PopplerTool("pdftotext -layout '" + pdf + "' -");
    EXPECT_TRUE(std::regex_search(text, std::regex("Patient Name: +CompressedSamples, CT1 +\\(ID 1CT1\\)"))) << text;
    const std::string words = PopplerTool("pdftotext -bbox '" + pdf + "' -");
    const std::regex name("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">"
                          "CompressedSamples,</word>");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(words, found, name)) << words;
    const double nameBottom = std::stod(found[1].str()) * 50 / 72; // points at 50 dots per inch
    PopplerTool("pdftoppm -gray -r 50 -singlefile '" + pdf + "' '" + (m_dir / "page") + "'");
    const int pictureTop = FirstPictureRow(m_dir / "page.pgm");
    ASSERT_GE(pictureTop, 0) << "no picture on the page";
    EXPECT_LT(nameBottom, pictureTop);
}

TEST_F(ViewportMenuOnX, AFilePrinterAsksForAPrnFileAndACancelPrintsNothing) {
    ::setenv("PRINTER", "FILE:", 1);
    const auto print = [this] { m_viewports[0]->SendMessage(WM_COMMAND, Ids::PRINT, 0); };
    const auto closed = [] { return !PrintDialog() && !FileDialog(); };
    QString suffix;
    QStringList filters;
    EXPECT_TRUE(RunSteps(print,
                         {{[] { return PrintDialog() != nullptr; }, [] { ClickOk(PrintDialog()); }},
                          {[] { return FileDialog() != nullptr; },
                           [&] {
                               suffix = FileDialog()->defaultSuffix();
                               filters = FileDialog()->nameFilters();
                               ClickFileButton(FileDialog(), QDialogButtonBox::RejectRole);
                           }}},
                         closed));
    EXPECT_EQ(suffix.toStdString(), "prn");
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.front().endsWith(QStringLiteral("(*.prn)"))) << filters.front().toStdString();
    EXPECT_EQ(NTest::AuditRecords(), "") << "a cancelled print is no export";
    for (const std::string& name : NTest::ListDir(m_dir.Path()))
        EXPECT_EQ(name.find(".prn"), std::string::npos) << name;

    // A name without extension gets ".prn", and the sheet goes there.
    const std::string sheet = m_dir / "sheet";
    EXPECT_TRUE(RunSteps(print,
                         {{[] { return PrintDialog() != nullptr; }, [] { ClickOk(PrintDialog()); }},
                          {[] { return FileDialog() != nullptr; },
                           [&] {
                               QFileDialog* files = FileDialog();
                               files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                                   ->setText(QString::fromStdString(sheet));
                               ClickFileButton(files, QDialogButtonBox::AcceptRole);
                           }}},
                         [] { return !NTest::AuditRecords().empty(); }));
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|" + StudyUID() + "\n");
    EXPECT_NE(PopplerTool("pdfinfo '" + sheet + ".prn'").find("Pages:           1\n"), std::string::npos);
}

TEST_F(ViewportMenuOnX, AMiniatureOfTheHangingProtocolsSubmenuHangsItsLayout) {
    CUIViewingSubArea* hanging = m_area->GetHPViewingSubArea();
    ASSERT_NE(hanging, nullptr);
    const RGR<CVLayout>& automated = m_area->GetAutomatedHangingProtocols();
    ASSERT_EQ(automated.GetSize(), 1);
    // Applying may make the list anew.
    const CString chosen = automated[0]->GetName();
    ASSERT_TRUE(!hanging->GetLayout() || hanging->GetLayout()->GetName() != chosen);
    QMenu* layouts = nullptr;
    const bool handled = RightClickThen(
        {{[&] { return OpenMenu() && Action(OpenMenu(), "Hanging Protocols"); },
          [&] {
              QMenu* top = OpenMenu();
              QAction* item = Action(top, "Hanging Protocols");
              layouts = item->menu();
              const QPoint c = Centre(top, item);
              Xdo("mousemove --sync " + std::to_string(c.x()) + " " + std::to_string(c.y()));
          }},
         {[&] { return layouts && layouts->isVisible() && layouts->findChild<QWidget*>("LumivueMenuGrid"); },
          [&] {
              QWidget* grid = layouts->findChild<QWidget*>("LumivueMenuGrid");
              ClickAt(grid->mapToGlobal(grid->rect().center()));
          }}},
        [&] { return hanging->GetLayout() && hanging->GetLayout()->GetName() == chosen; });
    EXPECT_TRUE(handled);
    // The viewports of the old layout went with it.
    m_viewports[0] = m_viewports[1] = nullptr;
}

} // namespace
