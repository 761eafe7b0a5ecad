// The module desktop on a real X display with two monitors: its creation
// sequence and timer events, scrolling from the keyboard commands, and the
// rules for leaving it (the exit question before the zoom presets are
// saved, none for a child desktop, a refusal while the tools are customised).
#include "appeventsdouble.h"
#include "hostdouble.h"
#include "hptest.h"
#include "qt_dialog_fixture.h"
#include "viewarea_fixture.h"

#include "common/desktop/lvcontexttoolbar.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/dyncommands.h"
#include "common/services/systeminfo.h"
#include "layoutrules/hpmgr.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/framework/shortcuttable.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/zoompresets.h"
#include "pixelvane/vlutils.h"
#include "platform/ui/controls.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/toolbarmgr.h"
#include "platform/ui/toolbtn.h"
#include "tagwidgets/tests/langbundles.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/resourcemanager.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The array has no bound in this declaration, so sizeof cannot be used on it and the size comes as
// a separate constant.
extern const unsigned char kDeskToolbarTestBundle[];
extern const std::size_t kDeskToolbarTestBundleSize;

namespace {

// A frame window that tells the test what the desktop asked of it.
class CDeskDoubleWnd : public CLVDeskTopWnd {
public:
    // Borrowed from the desktop that makes the window. FinalizeCreate uses it without a check, so
    // it has to be set before Create is called.
    std::vector<std::string>* trail = nullptr;
    // The window's position in CDeskDouble::made, which turns up in the trail as "finalize 0",
    // "finalize 1".
    int index = 0;
    // The override counts and does not call the base, so no accelerator table is rebuilt.
    int accelInvalidations = 0;
    bool FinalizeCreate() override {
        trail->push_back("finalize " + std::to_string(index));
        return true;
    }
    void InvalidateAccelTable() override { ++accelInvalidations; }
    // What the zoom combo's focus asked of the arrow keys, in order.
    std::vector<bool> arrowKeysDisabled;
    void DisableArrowKeys(bool disable) override { arrowKeysDisabled.push_back(disable); }
    // Borrowed combos that belong to a test. The test has to empty this list before its combos are
    // destroyed.
    std::vector<CComboBox*> hpCombos;
    // Offers the registered combos for command 30532 alone. Any other command adds nothing, and
    // the result is the size of the list as it was passed in.
    int GetToolbarCombo(UINT commandId, RG<CComboBox*>* combos) const override {
        if (commandId == 30532)
            for (CComboBox* combo : hpCombos) combos->Add(combo);
        return combos->GetSize();
    }
    // "<toolbar> <count> [<ids>] next <id> shown|hidden" per definition.
    std::vector<std::string> toolbars;
    // Records the definition instead of making a bar. Toolbar 59418 with the two ids 30133 and
    // 30134 becomes "59418 2 [30133,30134] next 0 hidden". A null id array gives empty brackets
    // whatever the count says. The arguments expected to be the same in every call are checked
    // here and kept out of the line.
    void DefineDefaultToolBar(UINT toolbarId, const wchar_t*, UINT count, const UINT* ids, DWORD alignment,
                              UINT dockBar, UINT dockNextTo, BOOL docked, BOOL visible) override {
        std::string line = std::to_string(toolbarId) + " " + std::to_string(count) + " [";
        for (UINT i = 0; ids && i < count; ++i) line += (i ? "," : "") + std::to_string(ids[i]);
        line += "] next " + std::to_string(dockNextTo) + (visible ? " shown" : " hidden");
        EXPECT_EQ(alignment, 0xF000u);
        EXPECT_EQ(dockBar, 59419u);
        EXPECT_TRUE(docked);
        toolbars.push_back(line);
    }

protected:
    // Menu, tabs and control bars are stubbed out, so the frames come up bare and tests add just
    // the controls they need.
    CMenu* CreateDesktopMenu() override { return nullptr; }
    CControlBar* CreateTooltabs() override { return nullptr; }
    void CreateControlBars() override {}
};

// A viewport that keeps the view commands handed to it instead of running them.
class CCommandRecordingViewport : public NTest::CTestViewport {
public:
    std::vector<std::string> commands;
    // Takes ownership, notes the command's kind and lets it be destroyed on return without
    // running. Answering true makes the caller believe it was handled.
    bool ProcessScopedCommand(std::unique_ptr<CUIViewContextCmdBase> command) override {
        commands.push_back(dynamic_cast<CUIViewCmdZoom*>(command.get())     ? "zoom"
                           : dynamic_cast<CUIViewCmdWindow*>(command.get()) ? "window"
                                                                            : "other");
        return true;
    }
};

// A viewing area that records the scrolling and the commands that reach it.
class CScrollRecordingArea : public NTest::CTestViewingArea {
public:
    // One pair for each call: the EScroll step as a number and the up flag. {2, false} is step 2
    // downwards.
    std::vector<std::pair<int, bool>> scrolls;
    std::vector<UINT> commands;
    void Scroll(EScroll step, bool up) override { scrolls.emplace_back(static_cast<int>(step), up); }
    // Borrowed; while it is null the base class decides which viewport is active.
    CUIViewport* active = nullptr;
    CUIViewport* GetActiveViewport() const override {
        return active ? active : NTest::CTestViewingArea::GetActiveViewport();
    }
    // Makes every viewport of this area a recording one, which ActiveViewport relies on for its
    // static_cast.
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override {
        return std::make_unique<CCommandRecordingViewport>();
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        // The ids 42000 to 42099 stand for commands the area handles itself. Anything else goes to
        // the base, so 43001 can pass on to the next handler.
        if (nCode == CN_COMMAND && nID >= 42000 && nID < 42100) {
            commands.push_back(nID);
            return TRUE;
        }
        return NTest::CTestViewingArea::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

// With the hanging-protocol manager of the module's protocols.
class CHangingArea : public CScrollRecordingArea {
public:
    // Owned by the area, which hands out the raw pointer. It stays null until CreateViewingArea
    // fills it in.
    std::unique_ptr<CUIHPMgr> manager;
    CUIHPMgr* GetHPMgr() override { return manager.get(); }
};

// Writes hanging-protocol sets as the protocol editor does.
struct CHPStore : NTest::CHPRegistryTest {
    using NTest::CHPRegistryTest::ConfigKey;
    using NTest::CHPRegistryTest::StoreSet;
};

// Replaces the desktop's factories for windows and viewing area with recording versions, while
// creation, command routing and closing run in the real CLVDeskTop. The windows write into the
// desktop's own trail, which keeps the steps of both in one order.
class CDeskDouble : public CLVDeskTop {
public:
    // Asking for hanging protocols implies an area, because the protocol manager lives in one.
    explicit CDeskDouble(bool withArea = false, bool hanging = false, EModuleOrigin origin = MODULE_ORIGIN_VIEWER)
        : CLVDeskTop(origin), m_withArea(withArea || hanging), m_hanging(hanging) {}
    std::vector<std::string> trail;
    // Holds only windows whose creation succeeded, in the order they were made.
    std::vector<CDeskDoubleWnd*> made;
    // Null when no area was asked for or when it could not be created, so tests assert on it
    // before use.
    CScrollRecordingArea* area = nullptr;

    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new CDeskDoubleWnd;
        // The trail and the index are set before Create, so that a FinalizeCreate reached from
        // there finds them.
        wnd->trail = &trail;
        wnd->index = static_cast<int>(made.size());
        if (!wnd->Create(this, monitorWnd)) {
            wnd->DestroyWindow();
            return nullptr;
        }
        made.push_back(wnd);
        return wnd;
    }

protected:
    void CreateViewingArea() override {
        // Written before the early return, so the step shows in the trail even for a desktop
        // without an area.
        trail.push_back("viewing area");
        if (!m_withArea) return;
        if (m_hanging) {
            auto* hanging = new CHangingArea;
            // The manager reads the configuration key that CHPStore writes to, for monitors 1 and
            // 2, and is in place before the area is created.
            hanging->manager = std::make_unique<CUIHPMgr>(
                CUIHPMgrInfo(CHPStore::ConfigKey(), CCtlMonitorConfig{1, 2}, nullptr, L"Viewing", 0));
            area = hanging;
        } else {
            area = new CScrollRecordingArea;
        }
        if (!area->Create(this, NTest::ParentsOf(this))) area = nullptr;
    }

private:
    bool m_withArea;
    bool m_hanging;
};

// The events the timer library beside the program has seen so far.
std::string TimerEventsSoFar() {
    // For a library already in the process, dlopen returns the same instance with one more
    // reference, so this reads the record the program writes to, and the dlclose below drops only
    // the added reference. Failures come back as text, which shows up in the failing comparison.
    void* lib = ::dlopen(LV_TIMER_LIB, RTLD_NOW);
    if (!lib) return "no timer library";
    auto seen = reinterpret_cast<const wchar_t* (*)()>(::dlsym(lib, "TimerEventsSeen"));
    // Copied into a std::string before the library handle is closed, because the characters belong
    // to the library.
    const std::string events = seen ? CString(seen()).ToUtf8() : "no event entry";
    ::dlclose(lib);
    return events;
}

// Runs real desktops on the display with the host, its dispatcher and the answers to message boxes
// scripted. A desktop that a test opens is kept in m_root or m_child. A test that closes one
// successfully must set the member back to null, because TearDown closes whatever is still there.
class LVDeskTopOnX : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        // One group over both monitors of the display.
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 2");
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        NTagWidgetsTest::AddBundles(m_bundles, {"Widgetry_en-us.lvlang", "Common_en-us.lvlang"});
        // The toolbar bundle is built from the linked bytes and then joins the language bundles in
        // m_bundles, so one loop in TearDown removes them all.
        CString error;
        auto toolbars = NUi::CResourceBundle::FromBytes(kDeskToolbarTestBundle, kDeskToolbarTestBundleSize, &error);
        ASSERT_TRUE(toolbars) << error.ToUtf8();
        NUi::AddResourceBundle(toolbars);
        m_bundles.push_back(toolbars);
        CSystemInfo::Init(m_host.Host());
        // This global and CSystemInfo now refer to a member of the fixture, so both are cleared in
        // TearDown before that member is destroyed.
        g_pEventDispatcher = &m_host.dispatcher;
    }
    // The child goes before the root it was created on, and the globals are cleared only after the
    // desktops are closed and their messages have run. A test's automation double is a local that
    // no longer exists by now, which is why the host drops it first.
    void TearDown() override {
        // The automation clients have no say in the closing.
        m_host.SetCOMApp(nullptr);
        m_timer.stop();
        // A desktop still open goes without its question.
        for (CDeskDouble* desk : {m_child, m_root})
            if (desk) {
                // Customising refuses every close, so a test that ended in that state has to be
                // released first. The armed OK takes care of the exit question of a root desktop.
                desk->SetToolsCustomizing(false);
                AnswerBox(IDOK);
                desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
            }
        m_timer.stop();
        // The condition is never true, so this pumps for the full 0.2 seconds and lets messages
        // left over from the closing run while the dispatcher and the bundles still exist.
        NTest::PumpUntil(
            m_app, [] { return false; }, 0.2);
        g_pEventDispatcher = nullptr;
        CSystemInfo::Init(nullptr);
        for (const auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    // Stores the desktop before creating it, so TearDown closes it even if a later assertion ends
    // the test. A failed creation is reported but does not stop the caller.
    CDeskDouble* NewRootDesk(bool withArea = false, bool hanging = false) {
        m_root = new CDeskDouble(withArea, hanging);
        EXPECT_TRUE(m_root->CreatePopup(DeskKey(L"1"), L"Lumivue", nullptr));
        return m_root;
    }
    // Answers the next message box with the button and keeps its texts.
    void AnswerBox(int button) {
        // Count and texts start afresh with each call, so m_boxes is the number of boxes since the
        // last AnswerBox.
        m_boxText.Empty();
        m_boxes = 0;
        // Without this, the handlers of earlier calls would stay connected and press their own
        // buttons too.
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            // The closing call blocks in the box's modal loop, so the answer has to come from a
            // timer that was armed beforehand. A tick that finds no box returns and leaves the
            // timer running.
            CDialog* box = NTest::ShownDialog();
            if (!box) return;
            // Stopped before the press, so one call answers one box, and a box that follows it is
            // not answered by accident.
            m_timer.stop();
            ++m_boxes;
            // Joins the texts of all child windows, one to a line, so a test can look for the
            // question without knowing which control shows it.
            for (CWnd* w = box->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
                CString part;
                w->GetWindowText(part);
                m_boxText += part + L"\n";
            }
            CWnd* pressed = box->GetDlgItem(button);
            // Sends the command itself, so an id without a control of its own still gets through,
            // with a null window handle.
            box->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED),
                             reinterpret_cast<LPARAM>(pressed ? pressed->m_hWnd : nullptr));
        });
        m_timer.start(10);
    }
    // Whether the user's registry holds saved zoom presets.
    std::string ZoomPresetsSaved() {
        // Asks the sqlite3 program and not the running desktop, so it sees what has actually been
        // written to the user's file. The result is the count as text with line ends removed:
        // "1\n" becomes "1".
        std::string out;
        EXPECT_EQ(
            NTest::Run("sqlite3 '" + UserFile() + "' \"SELECT count(*) FROM vals WHERE name='ZoomPresets'\"", &out), 0)
            << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // A series area with one viewport on the first window, showing a CT
    // slice, made the active viewport.
    CCommandRecordingViewport* ActiveViewport(CDeskDouble* desk) {
        // Needs a desktop made with an area. One rectangle makes one viewport, so it is found at
        // index 0. The study and the context are kept in members because the viewport goes on
        // using them after this returns, and a second call would replace both.
        auto* series = new CUISeriesArea;
        desk->area->GetViewingSubArea(0)->AddSeriesArea(series);
        EXPECT_TRUE(series->Create(CRect(), {CRect(100, 100, 300, 250)}));
        auto* viewport = static_cast<CCommandRecordingViewport*>(series->GetViewportAt(0));
        m_ct = NTest::CtStudy();
        m_context = new CVImageContext(NTest::FirstImage(m_ct.get()), 0, static_cast<IVContextLoader*>(nullptr));
        viewport->SetImageContext(m_context.get());
        desk->area->active = viewport;
        return viewport;
    }

    NTest::CHostDouble m_host;
    // Declared before m_context, so that on destruction the context is released before the study
    // whose image it shows.
    std::unique_ptr<CDStudy> m_ct;
    ref_ptr<CVImageContext> m_context;
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    QTimer m_timer;
    CString m_boxText;
    int m_boxes = 0;
    CDeskDouble* m_root = nullptr;
    CDeskDouble* m_child = nullptr;
};

TEST_F(LVDeskTopOnX, CreatePopupMakesOneShownFramePerMonitorWithItsTimerEvents) {
    // The library's record covers the whole process, including earlier tests, so its length now
    // marks where this test's events begin.
    const std::string before = TimerEventsSoFar();
    CDeskDouble* desk = NewRootDesk();
    ASSERT_EQ(desk->GetDeskTopWndCount(), 2);
    EXPECT_EQ(TimerEventsSoFar().substr(before.size()),
              "LV_NEW_DESKTOP;LV_DESKTOP_CREATED;LV_DESKTOP_CREATED;LV_DESKTOP_SHOW;LV_DESKTOP_SHOW;");
    // The viewing area is made once and before either frame is finalised.
    EXPECT_EQ(desk->trail, (std::vector<std::string>{"viewing area", "finalize 0", "finalize 1"}));
    for (CDeskDoubleWnd* wnd : desk->made) {
        EXPECT_TRUE(wnd->IsWindowVisible());
        // The shortcuts set while creating made the accelerators stale.
        EXPECT_GE(wnd->accelInvalidations, 1);
    }
    // One call for the whole desktop, even though two windows were made.
    EXPECT_EQ(m_host.dispatcher.calls, (std::vector<std::string>{"created 2"}));
    EXPECT_EQ(m_host.GetActiveDeskTop(), desk);
    EXPECT_EQ(desk->GetModuleOrigin(), MODULE_ORIGIN_VIEWER);
    ASSERT_NE(desk->GetShortcuts(), nullptr);
    EXPECT_EQ(desk->GetLVDeskTopWnd(), desk->GetWindow());
}

TEST_F(LVDeskTopOnX, ScrollCommandsReachTheViewingArea) {
    CDeskDouble* desk = NewRootDesk(true);
    ASSERT_NE(desk->area, nullptr);
    // Each row gives a command with the step and direction it must produce. The up command does
    // not always have the lower id: 30517 is up and 30518 down for step 2, but 30519 is down and
    // 30520 up for step 3.
    const struct {
        UINT id;
        std::pair<int, bool> scroll;
    } cases[] = {{30517, {2, true}}, {30518, {2, false}}, {30519, {3, false}},
                 {30520, {3, true}}, {30521, {0, true}},  {30523, {0, false}}};
    for (const auto& c : cases) {
        // Cleared for each row, so a command that scrolled twice would show as two entries.
        desk->area->scrolls.clear();
        EXPECT_TRUE(desk->OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr)) << c.id;
        EXPECT_EQ(desk->area->scrolls, (std::vector<std::pair<int, bool>>{c.scroll})) << c.id;
    }
    // Series paging without an active viewport, a key outside the table and
    // disabled scrolling change nothing.
    desk->area->scrolls.clear();
    // The return values are left unchecked here; what counts is that none of these calls reaches
    // the area.
    desk->OnCmdMsg(30522, CN_COMMAND, nullptr, nullptr);
    desk->OnCmdMsg(30524, CN_COMMAND, nullptr, nullptr);
    desk->OnScroll(30516);
    desk->Scroll(41);
    // Comes after the other cases, which would otherwise pass merely because scrolling is off.
    // Command 30518 did scroll in the table above, so only this switch can stop it below.
    desk->EnableScroll(false);
    desk->OnCmdMsg(30518, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(desk->area->scrolls.empty());
}

TEST_F(LVDeskTopOnX, CustomisingSwallowsCommandsAndRefusesLeaving) {
    CDeskDouble* desk = NewRootDesk(true);
    desk->SetToolsCustomizing(true);
    // Drops the entry from creating the desktop, so an empty list later means that nobody was
    // called since.
    m_host.dispatcher.calls.clear();
    // TRUE together with an empty scroll list: the command counts as handled but has no effect, so
    // it is not offered to anyone else either.
    EXPECT_TRUE(desk->OnCmdMsg(30518, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(desk->area->scrolls.empty());
    EXPECT_FALSE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    // Nobody was asked: no module, no user.
    EXPECT_TRUE(m_host.dispatcher.calls.empty());
    // The refusal comes before anything is saved.
    EXPECT_EQ(ZoomPresetsSaved(), "0");
}

TEST_F(LVDeskTopOnX, LeavingTheTopLevelDesktopAsksBeforeSavingTheZoomPresets) {
    CDeskDouble* desk = NewRootDesk();
    CString question;
    ASSERT_TRUE(NUi::LoadStringW(30681, &question));

    AnswerBox(IDCANCEL);
    EXPECT_FALSE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    EXPECT_EQ(m_boxes, 1);
    EXPECT_NE(m_boxText.Find(question), -1) << m_boxText.ToUtf8();
    EXPECT_EQ(ZoomPresetsSaved(), "0");
    // After the cancel both frames are still there, and the same desktop can be closed below.
    EXPECT_EQ(desk->GetDeskTopWndCount(), 2);

    // Leaves out what the cancelled attempt caused, so the list checked at the end belongs to the
    // successful one: the modules are asked first and told of the end afterwards.
    m_host.dispatcher.calls.clear();
    AnswerBox(IDOK);
    EXPECT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    // The desktop is gone after a successful close; without this TearDown would close it again.
    m_root = nullptr;
    EXPECT_EQ(m_boxes, 1);
    EXPECT_EQ(ZoomPresetsSaved(), "1");
    EXPECT_EQ(m_host.dispatcher.calls, (std::vector<std::string>{"canchange 2", "destroyed 2"}));
}

TEST_F(LVDeskTopOnX, LeavingAChildDesktopNeverAsks) {
    CDeskDouble* root = NewRootDesk();
    m_child = new CDeskDouble;
    ASSERT_TRUE(m_child->Create(root, DeskKey(L"1")));
    EXPECT_EQ(m_host.GetActiveDeskTop(), m_child);
    // No box is expected. Arming the answer means an unexpected one is counted and closed, so the
    // test fails on m_boxes instead of hanging.
    AnswerBox(IDOK);
    EXPECT_TRUE(m_child->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    m_child = nullptr;
    // Gives a box that appears late 0.1 seconds to be seen before the count is checked.
    NTest::PumpUntil(
        m_app, [] { return false; }, 0.1);
    EXPECT_EQ(m_boxes, 0);
    EXPECT_EQ(ZoomPresetsSaved(), "1");
    // The parent is the active desktop again.
    EXPECT_EQ(m_host.GetActiveDeskTop(), root);
}

TEST_F(LVDeskTopOnX, CaptionFromTheInstallationsProductInformation) {
    // Without a product file the name is followed by a space and no version.
    EXPECT_EQ(CLVDeskTop::GetCaption(), CString(L"Lumivue "));
    {
        // The inner scope closes the stream, so the text is in the file before GetCaption reads
        // it. The line end "\r\n" after the version and the empty Type check that neither a
        // carriage return nor a dangling " - " gets into the caption.
        std::ofstream out((NPlat::DataRootDir() + L"/product.ini").ToUtf8());
        out << "Name=Lumivue Reading\nVersion=4.2.1\r\nType=\n";
    }
    EXPECT_EQ(CLVDeskTop::GetCaption(), CString(L"Lumivue Reading 4.2.1"));
    {
        std::ofstream out((NPlat::DataRootDir() + L"/product.ini").ToUtf8());
        out << "Name=Lumivue Reading\nVersion=4.2.1\nType=Research\n";
    }
    EXPECT_EQ(CLVDeskTop::GetCaption(), CString(L"Lumivue Reading 4.2.1 - Research"));
}

constexpr UINT kSep = CContextToolbar::kSeparator;

TEST_F(LVDeskTopOnX, DefaultViewingToolbarsDockInARowOrAllHidden) {
    CDeskDouble* desk = NewRootDesk();
    // Five bits give five toolbars. The first four form a chain in which each docks next to the
    // one before: 59403 next to 59396, 59402 next to 59403, 59405 next to 59402. The fifth, 59418,
    // stands outside the chain and is hidden even in this arrangement.
    desk->DefineDefaultViewingToolBars(0x0001 | 0x0002 | 0x0400 | 0x0004 | 0x0020, 0);
    for (CDeskDoubleWnd* wnd : desk->made)
        EXPECT_EQ(wnd->toolbars,
                  (std::vector<std::string>{
                      "59396 11 [10009,10010,10011,10012,10014,10015,10016,10017,10090,10013,30530] next 0 shown",
                      "59403 4 [10985,10100,10116,30512] next 59396 shown", "59402 0 [] next 59403 shown",
                      "59405 0 [] next 59402 shown", "59418 2 [30133,30134] next 0 hidden"}));
    // Only the first window's record is cleared, so only that one is compared after the second
    // call. There the argument 1 hides every bar, though 59403 still names 59396 as its neighbour.
    desk->made.front()->toolbars.clear();
    desk->DefineDefaultViewingToolBars(0x0001 | 0x0002 | 0x0010 | 0x1000, 1);
    EXPECT_EQ(desk->made.front()->toolbars,
              (std::vector<std::string>{
                  "59396 11 [10009,10010,10011,10012,10014,10015,10016,10017,10090,10013,30530] next 0 hidden",
                  "59403 4 [10985,10100,10116,30512] next 59396 hidden", "59406 0 [] next 0 hidden",
                  "59441 0 [] next 0 hidden"}));
}

TEST_F(LVDeskTopOnX, ContextToolbarsAssembleTheirContributions) {
    CDeskDouble* desk = NewRootDesk();
    // Creating 59426 a second time must not define it again, so the list below has one entry for
    // each toolbar.
    desk->CreateContextToolbar(59426);
    desk->CreateContextToolbar(59426);
    desk->CreateContextToolbar(59427);
    EXPECT_EQ(desk->made.front()->toolbars,
              (std::vector<std::string>{"59426 1 [30850] next 0 hidden", "59427 1 [30850] next 0 hidden"}));
    CContextToolbar* bar = desk->FindContextToolbar(59426);
    ASSERT_NE(bar, nullptr);
    // Copies the buttons afresh at every call, so each check sees the state after the step before
    // it.
    const auto buttons = [bar] { return std::vector<UINT>(bar->GetButtons().begin(), bar->GetButtons().end()); };

    // Separators of a resource are left out; groups are separated.
    desk->AddContextToolbar(59426, 41001, 41002);
    // A contribution is named by its pair of resource ids. The first pair brought 100, 101 and
    // 102; this one adds 200 and 201 behind a separator.
    desk->AddContextToolbar(59426, 41003, 41004);
    EXPECT_EQ(buttons(), (std::vector<UINT>{100, 101, 102, kSep, 200, 201}));
    // Unknown toolbars and contributions change nothing.
    desk->AddContextToolbar(59999, 41005, 41006);
    desk->RemoveContextToolbar(59426, 41005, 41006);
    desk->RemoveContextToolbar(59999, 41001, 41002);
    EXPECT_EQ(buttons(), (std::vector<UINT>{100, 101, 102, kSep, 200, 201}));
    // The last group goes with its separator.
    desk->RemoveContextToolbar(59426, 41003, 41004);
    EXPECT_EQ(buttons(), (std::vector<UINT>{100, 101, 102}));
    // A known contribution comes back; twice is twice.
    desk->AddContextToolbar(59426, 41003, 41004);
    desk->AddContextToolbar(59426, 41003, 41004);
    EXPECT_EQ(buttons(), (std::vector<UINT>{100, 101, 102, kSep, 200, 201, kSep, 200, 201}));
    // The first group going leaves the separator in front of the others.
    desk->RemoveContextToolbar(59426, 41001, 41002);
    EXPECT_EQ(buttons(), (std::vector<UINT>{kSep, 200, 201, kSep, 200, 201}));
    // The other toolbar kept to itself.
    EXPECT_TRUE(desk->FindContextToolbar(59427)->GetButtons().IsEmpty());
    // Nothing is checked afterwards; the call only has to get through with the toolbars in this
    // state.
    desk->UpdateContextToolbars();
}

TEST_F(LVDeskTopOnX, HangingProtocolComboCarriesTheCommandIdsOfBothLists) {
    MachineKey(L"Modules\\Viewing\\HangingProtocols");
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(NTest::MakeHP(L"One", 0));
    hps.push_back(NTest::MakeHP(L"Two", 1));
    // Has to happen before the desktop is made, because the protocol manager is constructed along
    // with its viewing area.
    CHPStore::StoreSet(L"Buttons 1x2", std::move(hps));
    CDeskDouble* desk = NewRootDesk(false, true);
    ASSERT_NE(desk->area, nullptr);
    CComboBox combos[2];
    // One combo in each frame, both holding an old entry that the refill has to remove.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(combos[i].Create(WS_CHILD | WS_VISIBLE | 0x3, CRect(0, 0, 200, 120), desk->made[i], 30532));
        desk->made[i]->hpCombos.push_back(&combos[i]);
        combos[i].AddString(L"stale");
    }
    desk->UpdateAllComboHPs();
    const RGR<CVLayout>& automated = desk->area->GetAutomatedHangingProtocols();
    for (CComboBox& combo : combos) {
        // The list holds the automated protocols first and the two stored ones after them; the
        // count also shows that "stale" is gone.
        ASSERT_EQ(combo.GetCount(), automated.GetSize() + 2);
        for (int i = 0; i < automated.GetSize(); ++i) {
            CString text;
            combo.GetLBText(i, text);
            EXPECT_EQ(text, automated.GetAt(i)->GetName());
            EXPECT_EQ(combo.GetItemData(i), 19785u + static_cast<UINT>(i));
        }
        const int first = automated.GetSize();
        for (int i = 0; i < 2; ++i) {
            CString text;
            combo.GetLBText(first + i, text);
            EXPECT_EQ(text, i == 0 ? L"One" : L"Two");
            // Each list has its own base for the item data, so the number tells which list an
            // entry came from: automated entry 0 carries 19785, "One" 19885 and "Two" 19886,
            // whatever their positions in the combo.
            EXPECT_EQ(combo.GetItemData(first + i), 19885u + static_cast<UINT>(i));
        }
    }
    // The same text is selected in every combo of the command.
    desk->ComboSetCurSel(30532, L"Two");
    for (CComboBox& combo : combos) EXPECT_EQ(combo.GetCurSel(), automated.GetSize() + 1);
    // A text that no entry matches clears the selection; "Two" must not stay selected.
    desk->ComboSetCurSel(30532, L"None of them");
    for (CComboBox& combo : combos) EXPECT_EQ(combo.GetCurSel(), -1);
    // The windows forget the combos before they go.
    for (CDeskDoubleWnd* wnd : desk->made) wnd->hpCombos.clear();
    for (CComboBox& combo : combos) combo.DestroyWindow();
}

// The exit question and what the automation clients hear of the exit click,
// for each state of the automation module.
TEST_F(LVDeskTopOnX, ExitConfirmationAsksTheUserAndTheAutomationClients) {
    using EAnswer = NTest::CAppEventsDouble::EExitAnswer;
    // The event notes the flags at the moment it is fired: the exit signal is already cleared and
    // the flags are locked.
    const std::string fired = "UserClickedExit signal=0 locked=1";
    // Question 30681 comes without a server or with a single object. With a server and two objects
    // the clients are told first, and 30682 follows only if none heard it. In server mode a client
    // that heard the click keeps the desktop open, and one that throws has the same effect in its
    // row. A missing dispatcher counts as not heard. Without a server the user's answer alone
    // decides.
    const struct {
        const char* name;
        bool server;
        int objects;
        bool dispatcher;
        EAnswer clients;
        int button; // the answer to whichever box comes
        UINT box; // the question shown, 0 none
        bool leaves;
    } cases[] = {
        {"no server, heard", false, 1, true, EAnswer::Received, IDOK, 30681, true},
        {"no server, user cancels", false, 1, true, EAnswer::NotReceived, IDCANCEL, 30681, false},
        {"server, one object, heard", true, 1, true, EAnswer::Received, IDOK, 30681, false},
        {"server, one object, client throws", true, 1, true, EAnswer::Throws, IDOK, 30681, false},
        {"server, one object, not heard", true, 1, true, EAnswer::NotReceived, IDOK, 30681, true},
        {"server, clients, heard", true, 2, true, EAnswer::Received, IDOK, 0, false},
        {"server, clients, not heard, yes", true, 2, true, EAnswer::NotReceived, IDYES, 30682, false},
        {"server, clients, not heard, no", true, 2, true, EAnswer::NotReceived, IDNO, 30682, true},
        {"server, clients, not heard, cancel", true, 2, true, EAnswer::NotReceived, IDCANCEL, 30682, false},
        {"server, clients, no dispatcher, no", true, 2, false, EAnswer::Received, IDNO, 30682, true},
    };
    NTest::CTempDir dir;
    // Spans all the rows, because the logged exception is counted only after the loop.
    NTest::CLogCapture log(dir.Path() + "/log.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NTest::CComAppDouble app;
        app.serverMode = c.server;
        app.lockCount = c.objects;
        app.signalExit = true;
        app.events.exitAnswer = c.clients;
        if (!c.dispatcher) app.SetEventDispatcher(nullptr);
        m_host.SetCOMApp(&app);
        CDeskDouble* desk = NewRootDesk();
        AnswerBox(c.button);
        const bool left = desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        m_timer.stop();
        EXPECT_EQ(left, c.leaves);
        EXPECT_EQ(m_boxes, c.box ? 1 : 0);
        if (c.box) {
            CString question;
            ASSERT_TRUE(NUi::LoadStringW(c.box, &question));
            // Compares only the first 20 characters, so the rest of the shown text may differ from
            // the resource.
            EXPECT_NE(m_boxText.Find(question.Left(20)), -1) << m_boxText.ToUtf8();
        }
        // Asked only once the user let the exit go on; the flags as they were.
        const bool asked = c.dispatcher && !(c.box == 30681 && c.button == IDCANCEL);
        // Follows from the row: "no server, user cancels" ends at 30681 before the clients are
        // reached, and the last row has no dispatcher to reach them with. All the other rows
        // expect exactly one event.
        EXPECT_EQ(app.events.LeavingCalls(), asked ? std::vector<std::string>{fired} : std::vector<std::string>{});
        EXPECT_FALSE(app.flagsLocked);
        // Set before, cleared for the clients, set again.
        EXPECT_TRUE(app.signalExit);
        // A row that stays open still has to close its desktop before the next one starts. With
        // the automation object removed, the user's OK is enough.
        if (!left) {
            m_host.SetCOMApp(nullptr);
            AnswerBox(IDOK);
            EXPECT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
        }
        m_root = nullptr;
        m_timer.stop();
        // The last desktop gone asked the program to end; the next case is a
        // new start, so the request goes with the messages still queued.
        for (MSG msg{}; m_app.DispatchAppMessage(&msg);) {}
    }
    // The one throw was logged as an error without id.
    EXPECT_EQ(log.Count({"<E>", ":-0001] Caught exception in FireUserClickedExit"}), 1) << log.Text();
}

// A "yes" to the clients' question leaves the exit to them: the flag tells them.
TEST_F(LVDeskTopOnX, ExitQuestionYesSignalsTheClients) {
    NTest::CComAppDouble app;
    app.serverMode = true;
    // More than one object in server mode brings the clients' question and not the plain exit
    // question.
    app.lockCount = 3;
    m_host.SetCOMApp(&app);
    CDeskDouble* desk = NewRootDesk();
    AnswerBox(IDYES);
    EXPECT_FALSE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    // The test does not set this flag itself; the answer "yes" has to leave it raised even though
    // the desktop stays open.
    EXPECT_TRUE(app.signalExit);
    EXPECT_EQ(ZoomPresetsSaved(), "0");
}

TEST_F(LVDeskTopOnX, LeavingAChildTellsTheClientsTheParentsModuleWasEntered) {
    NTest::CComAppDouble app;
    m_host.SetCOMApp(&app);
    CDeskDouble* root = NewRootDesk(false, false);
    // The first argument of CloseDeskTop chooses the event: a user's close reports
    // UserEnteredModule, one by automation ComEnteredModule.
    const struct {
        bool byAutomation;
        std::string event;
    } cases[] = {{false, "UserEnteredModule 2"}, {true, "ComEnteredModule 2"}};
    for (const auto& c : cases) {
        app.events.calls.clear();
        // The child gets a different origin from its parent, so that the module named in the event
        // can be told apart from the child's own.
        m_child = new CDeskDouble(false, false, MODULE_ORIGIN_REPORTING);
        ASSERT_TRUE(m_child->Create(root, DeskKey(L"1")));
        EXPECT_TRUE(m_child->CloseDeskTop(c.byAutomation, CUIDeskTop::SaveOnClose));
        m_child = nullptr;
        EXPECT_EQ(app.events.LeavingCalls(), std::vector<std::string>{c.event});
    }
    // Refused, nobody hears of it.
    app.events.calls.clear();
    m_child = new CDeskDouble(false, false, MODULE_ORIGIN_REPORTING);
    ASSERT_TRUE(m_child->Create(root, DeskKey(L"1")));
    // The child stays open after the refusal, and TearDown ends the customising before closing it.
    m_child->SetToolsCustomizing(true);
    EXPECT_FALSE(m_child->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    EXPECT_TRUE(app.events.LeavingCalls().empty());
}

TEST_F(LVDeskTopOnX, BackClosesAChildDesktop) {
    CDeskDouble* root = NewRootDesk();
    m_child = new CDeskDouble;
    ASSERT_TRUE(m_child->Create(root, DeskKey(L"1")));
    m_host.dispatcher.calls.clear();
    // Kept ready so that an unwanted question would be counted and not block the command.
    AnswerBox(IDOK);
    EXPECT_TRUE(m_child->OnCmdMsg(30514, CN_COMMAND, nullptr, nullptr));
    m_child = nullptr;
    EXPECT_EQ(m_boxes, 0);
    EXPECT_EQ(root->GetChild(), nullptr);
    EXPECT_EQ(m_host.dispatcher.calls, (std::vector<std::string>{"canchange 2", "destroyed 2"}));
}

// A command of the viewport's menu: the window's run-time commands first,
// the desktop's own, the viewing area's, then the modules.
TEST_F(LVDeskTopOnX, ViewportCommandsTryEachHandlerInTurn) {
    class CRunCommand : public CLVDynCommand {
    public:
        // Keeps a raw pointer to the test's vector, so the command must not run after that vector
        // is gone.
        explicit CRunCommand(std::vector<std::string>* runs) : CLVDynCommand(L"Run"), m_runs(runs) {}
        void Execute() override { m_runs->push_back("dynamic"); }
        // Empty because these cases send commands only and never ask for a menu state.
        void UpdateUI(CCmdUI*) override {}

    private:
        std::vector<std::string>* m_runs;
    };
    CDeskDouble* desk = NewRootDesk(true);
    std::vector<std::string> runs;
    CLVDynCommandMgr& commands = *desk->GetLVDeskTopWnd()->GetDynCommandMgr();
    // AddCommand takes the address of a unique_ptr to the base class, so the variable needs
    // exactly this type; a unique_ptr to CRunCommand would not convert.
    std::unique_ptr<CLVDynCommand> command = std::make_unique<CRunCommand>(&runs);
    const UINT dynamicId = commands.AddCommand(&command);
    // Each row expects an entry in exactly one of the four records, which shows that the first
    // handler to take a command ends the search. Id 43001 lies outside the area's range and
    // reaches the modules; they are told of it but do not take it, hence FALSE.
    const struct {
        UINT id;
        BOOL handled;
        std::vector<std::string> runs;
        std::vector<std::pair<int, bool>> scrolls;
        std::vector<UINT> areaCommands;
        std::vector<std::string> modules;
    } cases[] = {
        {dynamicId, TRUE, {"dynamic"}, {}, {}, {}},
        {30518, TRUE, {}, {{2, false}}, {}, {}},
        {42001, TRUE, {}, {}, {42001}, {}},
        {43001, FALSE, {}, {}, {}, {"command 43001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        runs.clear();
        desk->area->scrolls.clear();
        desk->area->commands.clear();
        m_host.dispatcher.calls.clear();
        EXPECT_EQ(desk->OnViewportCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.handled);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(desk->area->scrolls, c.scrolls);
        EXPECT_EQ(desk->area->commands, c.areaCommands);
        EXPECT_EQ(m_host.dispatcher.calls, c.modules);
    }
    // Done while runs still exists, because the desktop itself lives on until TearDown.
    commands.RemoveCommand(dynamicId);
}

// An editable combo button as the toolbar makes it for the zoom presets.
class CZoomComboBtn : public SECComboBtn {
public:
    // CBS_DROPDOWN gives the combo the edit part this test works with, and 30530 is the id its
    // selection messages carry.
    BOOL Make(CWnd* parent) {
        return CreateWnd(parent, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 160, 200), 30530);
    }
};

TEST_F(LVDeskTopOnX, ZoomComboChoosesAPresetFromItsEditPart) {
    CDeskDouble* desk = NewRootDesk(true);
    CCommandRecordingViewport* viewport = ActiveViewport(desk);
    CDeskDoubleWnd* wnd = desk->made.front();
    CZoomComboBtn combo;
    ASSERT_TRUE(combo.Make(wnd));
    ASSERT_NE(combo.GetEdit(), nullptr);
    EXPECT_EQ(combo.GetEdit()->GetComboBtn(), &combo);
    // Entry 1 is deliberately not a zoom, while entries 0 and 2 can be read as presets.
    for (const wchar_t* item : {L"1:1", L"no zoom at all", L"2:1"}) combo.AddString(item);
    CUIZoomPresetMgr* presets = CUIZoomPresetMgr::Instance();
    // The built-in presets, as the program starts with them.
    presets->Load(desk->GetKeyUser());

    // The focus in the edit part keeps the arrow keys there.
    combo.GetEdit()->SetFocus();
    NTest::PumpUntil(
        m_app, [&] { return CWnd::GetFocus() == combo.GetEdit(); }, 2);
    // Fatal, because the choices below are meant to run with the focus in the edit part; the last
    // part of the test shows that nothing happens without it.
    ASSERT_EQ(CWnd::GetFocus(), combo.GetEdit());
    ASSERT_FALSE(wnd->arrowKeysDisabled.empty());
    EXPECT_TRUE(wnd->arrowKeysDisabled.back());

    const struct {
        int select;
        // The marker is -2 because -1 is itself an expected result, meaning no selection.
        int presetSelection; // -2: the preset of the item's text
        int comboSelection;
        std::vector<std::string> commands;
    } cases[] = {
        {2, -2, 2, {"zoom"}},
        {1, -1, -1, {}}, // not a zoom
        {0, -2, 0, {"zoom"}},
        {-1, -1, -1, {}}, // no selection: the manager keeps what it had
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        viewport->commands.clear();
        // Starts each row without a preset, so a selection found afterwards was made by this
        // choice.
        presets->SetCurSel(-1);
        // Setting the selection from code sends no notification, so the message a user's choice
        // would cause is sent separately.
        combo.SetCurSel(c.select);
        // As the list's choice reaches the desktop through its window.
        wnd->SendMessage(WM_COMMAND, MAKEWPARAM(30530, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.m_hWnd));
        CString text;
        if (c.select >= 0) combo.GetLBText(c.select, text);
        const int expected = c.presetSelection == -2 ? presets->GetCurPos(CZoomPreset(text)) : c.presetSelection;
        // GetCurPos could answer -1 for an unknown preset, and that would equal an unchanged
        // manager. This check keeps such a match from passing.
        if (c.presetSelection == -2) {
            EXPECT_GE(expected, 0);
        }
        EXPECT_EQ(presets->GetCurSel(), expected);
        // A text that is no zoom loses its selection as well: row two selects 1 and finds -1.
        EXPECT_EQ(combo.GetCurSel(), c.comboSelection);
        EXPECT_EQ(viewport->commands, c.commands);
    }

    // The same choice with the focus elsewhere is not the zoom combo's.
    CEdit other;
    // A second control in the same frame, there only to take the focus away from the combo.
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(200, 10, 300, 30), wnd, 77));
    other.SetFocus();
    NTest::PumpUntil(
        m_app, [&] { return CWnd::GetFocus() == &other; }, 2);
    EXPECT_FALSE(wnd->arrowKeysDisabled.back());
    viewport->commands.clear();
    // Entry 2 was accepted in the loop above, so only the missing focus can explain that nothing
    // happens now.
    combo.SetCurSel(2);
    presets->SetCurSel(-1);
    desk->OnSelZoom();
    EXPECT_EQ(presets->GetCurSel(), -1);
    EXPECT_TRUE(viewport->commands.empty());
    // Both controls are locals inside a frame that lives on until TearDown, so their windows are
    // destroyed before the objects go out of scope.
    other.DestroyWindow();
    combo.DestroyWindow();
}

// The window-preset and mask combos act on the active viewport with the
// focused combo's selection; without one nothing happens.
TEST_F(LVDeskTopOnX, WindowPresetAndMaskCombosFollowTheFocusedSelection) {
    CDeskDouble* desk = NewRootDesk(true);
    CCommandRecordingViewport* viewport = ActiveViewport(desk);
    CDeskDoubleWnd* wnd = desk->made.front();
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 160, 200), wnd, 30512));
    combo.AddString(L"first");
    combo.AddString(L"second");
    combo.SetFocus();
    NTest::PumpUntil(
        m_app, [&] { return CWnd::GetFocus() == &combo; }, 2);

    combo.SetCurSel(1);
    // The first choice travels as a message through the frame and so covers the routing too; the
    // case without a selection calls the handler directly.
    wnd->SendMessage(WM_COMMAND, MAKEWPARAM(30512, 9), reinterpret_cast<LPARAM>(combo.m_hWnd));
    EXPECT_EQ(viewport->commands, std::vector<std::string>{"window"});
    combo.SetCurSel(-1);
    viewport->commands.clear();
    desk->OnSelEndOkWindowPreset();
    EXPECT_TRUE(viewport->commands.empty());

    // The rows below change the type of a mask, so the viewport has to start with one.
    ASSERT_NE(viewport->GetMaskType(), maskNone);
    const struct {
        int select;
        EUIMaskType mask;
    } masks[] = {{1, maskInvertedWindowROI}, {0, maskShutter}, {-1, maskShutter}};
    // The order of the rows matters: entry 1 inverts the mask, entry 0 brings the shutter back,
    // and the row with -1 expects that shutter to be left alone. The combo is still the one made
    // for the window presets, which works because the handler goes by the focus.
    for (const auto& m : masks) {
        combo.SetCurSel(m.select);
        desk->OnSelEndOkMaskType();
        EXPECT_EQ(viewport->GetMaskType(), m.mask) << m.select;
    }
    combo.DestroyWindow();
}

TEST_F(LVDeskTopOnX, HangingProtocolComboStaysAsItIsWhileDroppedDown) {
    MachineKey(L"Modules\\Viewing\\HangingProtocols");
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(NTest::MakeHP(L"One", 0));
    CHPStore::StoreSet(L"Buttons 1x2", std::move(hps));
    CDeskDouble* desk = NewRootDesk(false, true);
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 200, 120), desk->made[0], 30532));
    combo.AddString(L"stale");
    combo.SetCurSel(0);
    combo.ShowDropDown(TRUE);
    ASSERT_TRUE(combo.GetDroppedState());
    // Called with the list down, where a refill would pull the entries away from under the user.
    // The old entry and its selection must both survive.
    desk->UpdateComboHP(&combo);
    ASSERT_EQ(combo.GetCount(), 1);
    CString text;
    combo.GetLBText(0, text);
    EXPECT_EQ(text, L"stale");
    EXPECT_EQ(combo.GetCurSel(), 0);
    // The list is open on the screen; closed there, the box knows it.
    EXPECT_TRUE(NTest::PumpUntil(
        m_app, [] { return QApplication::activePopupWidget() != nullptr; }, 5));
    std::string out;
    // A real key press through the X server, sent only once the popup is up, so that the list
    // closes the way it does for a user and the combo has to notice by itself.
    EXPECT_EQ(NTest::Run("xdotool key Escape", &out), 0) << out;
    EXPECT_TRUE(NTest::PumpUntil(
        m_app, [&] { return !combo.GetDroppedState(); }, 5));
    // Closed again, it is refilled.
    desk->UpdateComboHP(&combo);
    // Looks the texts up instead of counting entries, since the refilled list may also hold
    // automated protocols.
    EXPECT_NE(combo.FindStringExact(-1, L"One"), CB_ERR);
    EXPECT_EQ(combo.FindStringExact(-1, L"stale"), CB_ERR);
    combo.DestroyWindow();
}

// Every toolbar of a viewing desktop and the context toolbars have their
// 24-pixel and 32-pixel resources in Common's bundle, the two with the
// same buttons, and the toolbar manager finds an image of each button in
// both sizes.
TEST_F(LVDeskTopOnX, ToolbarResourcesComeInBothSizes) {
    // Joins each pair of bytes, low byte first, into one word, so the bytes 0x18 0x00 give 24. An
    // odd byte at the end is ignored, and a resource that is not found gives an empty list, which
    // the size checks below report.
    const auto words = [](UINT id) {
        std::vector<unsigned> out;
        if (const auto bytes = NUi::FindResourceToolbar(id))
            for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) out.push_back((*bytes)[i] | ((*bytes)[i + 1] << 8));
        return out;
    };
    // Small resource first, large second. The numbers follow no fixed pattern, as {30523, 30522}
    // and {30524, 30929} show, so a partner cannot be computed from its id.
    const std::pair<UINT, UINT> pairs[] = {{30221, 30222}, {30235, 30236}, {30229, 30230}, {30227, 30228},
                                           {30518, 30519}, {30523, 30522}, {30223, 30224}, {30241, 30242},
                                           {30360, 30362}, {30243, 30244}, {30524, 30929}, {30851, 30852}};
    for (const auto& [small, large] : pairs) {
        SCOPED_TRACE(small);
        const std::vector<unsigned> a = words(small), b = words(large);
        // Words 1 and 2 are the button size, word 3 is the count and the ids start at word 4, so
        // fewer than four words could not be indexed below.
        ASSERT_GE(a.size(), 4u);
        ASSERT_GE(b.size(), 4u);
        EXPECT_EQ((std::vector<unsigned>{a[1], a[2]}), (std::vector<unsigned>{24, 24}));
        EXPECT_EQ((std::vector<unsigned>{b[1], b[2]}), (std::vector<unsigned>{32, 32}));
        // From word 3 on both sizes must agree exactly: the same count and the same ids in the
        // same order.
        EXPECT_EQ(std::vector<unsigned>(a.begin() + 3, a.end()), std::vector<unsigned>(b.begin() + 3, b.end()));
        if (a[3] == 0) continue;
        // A toolbar with buttons has their images in both sizes.
        SECToolBarManager manager;
        // Passes the number in place of a name pointer, the usual Windows way of naming a resource
        // by id; the pointer is never meant to be read as text.
        const auto resource = [](UINT id) { return reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(id)); };
        manager.AddToolBarResource(resource(small), resource(large));
        for (const BOOL bigButtons : {FALSE, TRUE}) {
            // Switches one manager between its two image sets, so both sizes are checked against
            // the same registration.
            manager.EnableLargeBtns(bigButtons);
            EXPECT_EQ(manager.GetBmpMgr()->GetImageSize(), bigButtons ? CSize(32, 32) : CSize(24, 24));
            for (std::size_t i = 4; i < a.size(); ++i) EXPECT_GE(manager.GetBmpMgr()->IDToBmpIndex(a[i]), 0) << a[i];
        }
    }
}

// A shortcut of the dynamic range names a window preset of the image the
// active viewport shows; other ids and ids without a name do nothing.
TEST_F(LVDeskTopOnX, ShortcutChangesToTheNamedWindowPreset) {
    CDeskDouble* desk = NewRootDesk(true);
    CCommandRecordingViewport* viewport = ActiveViewport(desk);
    // Taken from the image the viewport shows, so the shortcut names a preset that really exists
    // for it.
    RGQ<CDWindowLevel> presets;
    NVLUtils::GetWindowLevelPresets(*m_context, &presets);
    ASSERT_FALSE(presets.IsEmpty());
    const CString name = presets[0]->GetRegistryName();
    ASSERT_FALSE(name.IsEmpty());
    {
        // The table writes to the key the desktop reads its user settings from, and it is saved
        // and gone before the first shortcut is tried.
        CUIShortcutTable table(&desk->GetKeyUser(), CString());
        ASSERT_TRUE(table.AssignAccel(0x0257, 10300, name));
        ASSERT_TRUE(table.AssignAccel(0x0258, 10301, L"No such preset"));
        ASSERT_TRUE(table.AssignAccel(0x0259, 10297, name));
        ASSERT_TRUE(table.Save());
    }
    // Only 10300 has all it needs. 10301 names a preset that does not exist, 10302 and 10398 were
    // given no name, and 10297 has a valid name but lies outside the dynamic range.
    const struct {
        UINT id;
        std::vector<std::string> commands;
    } cases[] = {{10300, {"window"}}, {10301, {}}, {10302, {}}, {10297, {}}, {10398, {}}};
    for (const auto& c : cases) {
        viewport->commands.clear();
        desk->OnShortcutChangePreset(c.id);
        EXPECT_EQ(viewport->commands, c.commands) << c.id;
    }
    // Through the command routing as a key would send it.
    viewport->commands.clear();
    EXPECT_TRUE(desk->OnCmdMsg(10300, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(viewport->commands, std::vector<std::string>{"window"});
}

} // namespace
