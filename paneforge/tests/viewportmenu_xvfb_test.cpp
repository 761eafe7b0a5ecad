// The viewport's popup menu on a real X display (Xvfb), driven by xdotool
// over pydicom's CT slice: a right click opens it; its zoom submenu holds
// "1" to "4", true size (greyed on an uncalibrated screen), the magnifying
// glass, then a new column "1:1" to "4:1"; choosing "2:1" zooms the
// viewport and undo gives its zoom back. Copy from the menu puts the grab
// on the desktop's clipboard (read back by xclip) and writes one audit
// record. A miniature of the hanging-protocols submenu hangs its layout.
#include "deskonx_fixture.h"
#include "editors_fixture.h"
#include "export_fixture.h"
#include "viewarea_fixture.h"

#include "authority/auditstore.h"
#include "authority/audittrail.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/memfile_clipboard.h"
#include "paneforge/viewing/viewportids.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/copybitmap.h"
#include "pixelvane/surface.h"
#include "widgetry/uiclipboard.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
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
        m_clipboard = NGClipboard::SetBackend(NUIClipboard::SystemClipboard());
        m_desk = NewRoot(DeskKey(L"1"));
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
        NGClipboard::SetBackend(m_clipboard);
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
    static void ClickAt(QPoint p) { Xdo("mousemove --sync " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1"); }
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
    static QWidget* FileDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QFileDialog") && w->isVisible()) return w;
        return nullptr;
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
        QObject::connect(&m_timer, &QTimer::timeout, [this, next, steps, deadline] {
            if (std::chrono::steady_clock::now() > deadline) {
                m_timer.stop();
                // A menu that waits for a step that never comes is closed.
                QWidget* popup = QApplication::activePopupWidget();
                std::string shown;
                if (QMenu* menu = qobject_cast<QMenu*>(popup))
                    for (QAction* a : menu->actions()) shown += "[" + a->text().toStdString() + "]";
                ADD_FAILURE() << "stalled at step " << *next << " with " << (popup ? popup->metaObject()->className() : "no popup") << " " << shown;
                for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) QApplication::activePopupWidget()->close();
                if (CWnd* dialog = PrintDialog()) dialog->PostMessage(WM_COMMAND, IDCANCEL);
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->inherits("QFileDialog") && w->isVisible()) qobject_cast<QDialog*>(w)->reject();
                *next = steps.size();
                return;
            }
            if (*next < steps.size() && steps[*next].ready()) steps[(*next)++].act();
        });
        m_timer.start(100);
        start();
        const bool finished = Pump([&] { return *next == steps.size() && !OpenMenu() && done(); }, 60);
        m_timer.stop();
        if (QWidget* open = QApplication::activePopupWidget()) open->close();
        EXPECT_EQ(*next, steps.size()) << "steps done";
        return finished;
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

    CMenuArea* m_area = nullptr;
    CMenuViewport* m_viewports[2] = {};
    ref_ptr<CVImageContext> m_contexts[2];
    std::unique_ptr<CDStudy> m_ct;
    NGClipboard::IBackend* m_clipboard = nullptr;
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

TEST_F(ViewportMenuOnX, CopyFromTheMenuPutsTheGrabOnTheDesktopsClipboardAndAuditsOnce) {
    const bool handled = RightClickThen({{[&] { return OpenMenu() && Action(OpenMenu(), "Copy"); },
                                          [&] { ClickAt(Centre(OpenMenu(), Action(OpenMenu(), "Copy"))); }}},
                                        [&] { return !NTest::AuditRecords().empty(); });
    EXPECT_TRUE(handled);
    EXPECT_EQ(NTest::AuditRecords(), "8|Study exported|" + StudyUID() + "\n");
    const std::string png = m_dir / "clip.png";
    std::string out;
    ASSERT_EQ(RunServing("xclip -selection clipboard -t image/png -o > '" + png + "'", &out), 0) << out;
    NTest::Run("compare -metric AE '" + png + "' '" + GrabFile("grab.bmp") + "' null: 2>&1", &out);
    EXPECT_EQ(out, "0") << "the clipboard's picture differs from the viewport's grab";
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
