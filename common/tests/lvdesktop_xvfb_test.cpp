// The module desktop on a real X display with two monitors: its creation
// sequence and timer events, scrolling from the keyboard commands, and the
// rules for leaving it (the exit question before the zoom presets are
// saved, none for a child desktop, a refusal while the tools are customised).
#include "hostdouble.h"
#include "hptest.h"
#include "qt_dialog_fixture.h"
#include "viewarea_fixture.h"

#include "common/desktop/lvcontexttoolbar.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"
#include "layoutrules/hpmgr.h"
#include "platform/ui/controls.h"
#include "paneforge/framework/monitormgr.h"
#include "platform/ui/qtbackend.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/resourcemanager.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern const unsigned char kDeskToolbarTestBundle[];
extern const std::size_t kDeskToolbarTestBundleSize;

namespace {

// A frame window that tells the test what the desktop asked of it.
class CDeskDoubleWnd : public CLVDeskTopWnd {
public:
    std::vector<std::string>* trail = nullptr;
    int index = 0;
    int accelInvalidations = 0;
    bool FinalizeCreate() override {
        trail->push_back("finalize " + std::to_string(index));
        return true;
    }
    void InvalidateAccelTable() override { ++accelInvalidations; }
    std::vector<CComboBox*> hpCombos;
    int GetToolbarCombo(UINT commandId, RG<CComboBox*>* combos) const override {
        if (commandId == 30532)
            for (CComboBox* combo : hpCombos) combos->Add(combo);
        return combos->GetSize();
    }
    // "<toolbar> <count> [<ids>] next <id> shown|hidden" per definition.
    std::vector<std::string> toolbars;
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
    CMenu* CreateDesktopMenu() override { return nullptr; }
    CControlBar* CreateTooltabs() override { return nullptr; }
    void CreateControlBars() override {}
};

// A viewing area that records the scrolling that reaches it.
class CScrollRecordingArea : public NTest::CTestViewingArea {
public:
    std::vector<std::pair<int, bool>> scrolls;
    void Scroll(EScroll step, bool up) override { scrolls.emplace_back(static_cast<int>(step), up); }
};

// With the hanging-protocol manager of the module's protocols.
class CHangingArea : public CScrollRecordingArea {
public:
    std::unique_ptr<CUIHPMgr> manager;
    CUIHPMgr* GetHPMgr() override { return manager.get(); }
};

// Writes hanging-protocol sets as the protocol editor does.
struct CHPStore : NTest::CHPRegistryTest {
    using NTest::CHPRegistryTest::ConfigKey;
    using NTest::CHPRegistryTest::StoreSet;
};

class CDeskDouble : public CLVDeskTop {
public:
    explicit CDeskDouble(bool withArea = false, bool hanging = false)
        : CLVDeskTop(MODULE_ORIGIN_VIEWER), m_withArea(withArea || hanging), m_hanging(hanging) {}
    std::vector<std::string> trail;
    std::vector<CDeskDoubleWnd*> made;
    CScrollRecordingArea* area = nullptr;

    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* wnd = new CDeskDoubleWnd;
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
        trail.push_back("viewing area");
        if (!m_withArea) return;
        if (m_hanging) {
            auto* hanging = new CHangingArea;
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
    void* lib = ::dlopen(LV_TIMER_LIB, RTLD_NOW);
    if (!lib) return "no timer library";
    auto seen = reinterpret_cast<const wchar_t* (*)()>(::dlsym(lib, "TimerEventsSeen"));
    const std::string events = seen ? CString(seen()).ToUtf8() : "no event entry";
    ::dlclose(lib);
    return events;
}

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
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        for (const char* name : {"Widgetry_en-us.lvlang", "Common_en-us.lvlang"}) {
            CString error;
            auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8((lib.parent_path() / name).string()), &error);
            ASSERT_TRUE(bundle) << error.ToUtf8();
            NUi::AddResourceBundle(bundle);
            m_bundles.push_back(bundle);
        }
        CString error;
        auto toolbars = NUi::CResourceBundle::FromBytes(kDeskToolbarTestBundle, kDeskToolbarTestBundleSize, &error);
        ASSERT_TRUE(toolbars) << error.ToUtf8();
        NUi::AddResourceBundle(toolbars);
        m_bundles.push_back(toolbars);
        CSystemInfo::Init(m_host.Host());
        g_pEventDispatcher = &m_host.dispatcher;
    }
    void TearDown() override {
        m_timer.stop();
        // A desktop still open goes without its question.
        for (CDeskDouble* desk : {m_child, m_root})
            if (desk) {
                desk->SetToolsCustomizing(false);
                AnswerBox(IDOK);
                desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
            }
        m_timer.stop();
        NTest::PumpUntil(m_app, [] { return false; }, 0.2);
        g_pEventDispatcher = nullptr;
        CSystemInfo::Init(nullptr);
        for (const auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    CDeskDouble* NewRootDesk(bool withArea = false, bool hanging = false) {
        m_root = new CDeskDouble(withArea, hanging);
        EXPECT_TRUE(m_root->CreatePopup(DeskKey(L"1"), L"Lumivue", nullptr));
        return m_root;
    }
    // Answers the next message box with the button and keeps its texts.
    void AnswerBox(int button) {
        m_boxText.Empty();
        m_boxes = 0;
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            CDialog* box = NTest::ShownDialog();
            if (!box) return;
            m_timer.stop();
            ++m_boxes;
            for (CWnd* w = box->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
                CString part;
                w->GetWindowText(part);
                m_boxText += part + L"\n";
            }
            CWnd* pressed = box->GetDlgItem(button);
            box->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED),
                             reinterpret_cast<LPARAM>(pressed ? pressed->m_hWnd : nullptr));
        });
        m_timer.start(10);
    }
    // Whether the user's registry holds saved zoom presets.
    std::string ZoomPresetsSaved() {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + UserFile() + "' \"SELECT count(*) FROM vals WHERE name='ZoomPresets'\"",
                             &out),
                  0)
            << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    NTest::CHostDouble m_host;
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    QTimer m_timer;
    CString m_boxText;
    int m_boxes = 0;
    CDeskDouble* m_root = nullptr;
    CDeskDouble* m_child = nullptr;
};

TEST_F(LVDeskTopOnX, CreatePopupMakesOneShownFramePerMonitorWithItsTimerEvents) {
    const std::string before = TimerEventsSoFar();
    CDeskDouble* desk = NewRootDesk();
    ASSERT_EQ(desk->GetDeskTopWndCount(), 2);
    EXPECT_EQ(TimerEventsSoFar().substr(before.size()),
              "LV_NEW_DESKTOP;LV_DESKTOP_CREATED;LV_DESKTOP_CREATED;LV_DESKTOP_SHOW;LV_DESKTOP_SHOW;");
    EXPECT_EQ(desk->trail, (std::vector<std::string>{"viewing area", "finalize 0", "finalize 1"}));
    for (CDeskDoubleWnd* wnd : desk->made) {
        EXPECT_TRUE(wnd->IsWindowVisible());
        // The shortcuts set while creating made the accelerators stale.
        EXPECT_GE(wnd->accelInvalidations, 1);
    }
    EXPECT_EQ(m_host.dispatcher.calls, (std::vector<std::string>{"created 2"}));
    EXPECT_EQ(m_host.GetActiveDeskTop(), desk);
    EXPECT_EQ(desk->GetModuleOrigin(), MODULE_ORIGIN_VIEWER);
    ASSERT_NE(desk->GetShortcuts(), nullptr);
    EXPECT_EQ(desk->GetLVDeskTopWnd(), desk->GetWindow());
}

TEST_F(LVDeskTopOnX, ScrollCommandsReachTheViewingArea) {
    CDeskDouble* desk = NewRootDesk(true);
    ASSERT_NE(desk->area, nullptr);
    const struct {
        UINT id;
        std::pair<int, bool> scroll;
    } cases[] = {{30517, {2, true}}, {30518, {2, false}}, {30519, {3, false}},
                 {30520, {3, true}}, {30521, {0, true}},  {30523, {0, false}}};
    for (const auto& c : cases) {
        desk->area->scrolls.clear();
        EXPECT_TRUE(desk->OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr)) << c.id;
        EXPECT_EQ(desk->area->scrolls, (std::vector<std::pair<int, bool>>{c.scroll})) << c.id;
    }
    // Series paging without an active viewport, a key outside the table and
    // disabled scrolling change nothing.
    desk->area->scrolls.clear();
    desk->OnCmdMsg(30522, CN_COMMAND, nullptr, nullptr);
    desk->OnCmdMsg(30524, CN_COMMAND, nullptr, nullptr);
    desk->OnScroll(30516);
    desk->Scroll(41);
    desk->EnableScroll(false);
    desk->OnCmdMsg(30518, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(desk->area->scrolls.empty());
}

TEST_F(LVDeskTopOnX, CustomisingSwallowsCommandsAndRefusesLeaving) {
    CDeskDouble* desk = NewRootDesk(true);
    desk->SetToolsCustomizing(true);
    m_host.dispatcher.calls.clear();
    EXPECT_TRUE(desk->OnCmdMsg(30518, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(desk->area->scrolls.empty());
    EXPECT_FALSE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    // Nobody was asked: no module, no user.
    EXPECT_TRUE(m_host.dispatcher.calls.empty());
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
    EXPECT_EQ(desk->GetDeskTopWndCount(), 2);

    m_host.dispatcher.calls.clear();
    AnswerBox(IDOK);
    EXPECT_TRUE(desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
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
    AnswerBox(IDOK);
    EXPECT_TRUE(m_child->CloseDeskTop(false, CUIDeskTop::SaveOnClose));
    m_child = nullptr;
    NTest::PumpUntil(m_app, [] { return false; }, 0.1);
    EXPECT_EQ(m_boxes, 0);
    EXPECT_EQ(ZoomPresetsSaved(), "1");
    // The parent is the active desktop again.
    EXPECT_EQ(m_host.GetActiveDeskTop(), root);
}

TEST_F(LVDeskTopOnX, CaptionFromTheInstallationsProductInformation) {
    EXPECT_EQ(CLVDeskTop::GetCaption(), CString(L"Lumivue "));
    {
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
    desk->DefineDefaultViewingToolBars(0x0001 | 0x0002 | 0x0400 | 0x0004 | 0x0020, 0);
    for (CDeskDoubleWnd* wnd : desk->made)
        EXPECT_EQ(wnd->toolbars,
                  (std::vector<std::string>{
                      "59396 11 [10009,10010,10011,10012,10014,10015,10016,10017,10090,10013,30530] next 0 shown",
                      "59403 4 [10985,10100,10116,30512] next 59396 shown", "59402 0 [] next 59403 shown",
                      "59405 0 [] next 59402 shown", "59418 2 [30133,30134] next 0 hidden"}));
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
    desk->CreateContextToolbar(59426);
    desk->CreateContextToolbar(59426);
    desk->CreateContextToolbar(59427);
    EXPECT_EQ(desk->made.front()->toolbars,
              (std::vector<std::string>{"59426 1 [30850] next 0 hidden", "59427 1 [30850] next 0 hidden"}));
    CContextToolbar* bar = desk->FindContextToolbar(59426);
    ASSERT_NE(bar, nullptr);
    const auto buttons = [bar] { return std::vector<UINT>(bar->GetButtons().begin(), bar->GetButtons().end()); };

    // Separators of a resource are left out; groups are separated.
    desk->AddContextToolbar(59426, 41001, 41002);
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
    desk->UpdateContextToolbars();
}

TEST_F(LVDeskTopOnX, HangingProtocolComboCarriesTheCommandIdsOfBothLists) {
    MachineKey(L"Modules\\Viewing\\HangingProtocols");
    std::vector<std::unique_ptr<CVHangingProtocol>> hps;
    hps.push_back(NTest::MakeHP(L"One", 0));
    hps.push_back(NTest::MakeHP(L"Two", 1));
    CHPStore::StoreSet(L"Buttons 1x2", std::move(hps));
    CDeskDouble* desk = NewRootDesk(false, true);
    ASSERT_NE(desk->area, nullptr);
    CComboBox combos[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(combos[i].Create(WS_CHILD | WS_VISIBLE | 0x3, CRect(0, 0, 200, 120), desk->made[i], 30532));
        desk->made[i]->hpCombos.push_back(&combos[i]);
        combos[i].AddString(L"stale");
    }
    desk->UpdateAllComboHPs();
    const RGR<CVLayout>& automated = desk->area->GetAutomatedHangingProtocols();
    for (CComboBox& combo : combos) {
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
            EXPECT_EQ(combo.GetItemData(first + i), 19885u + static_cast<UINT>(i));
        }
    }
    // The same text is selected in every combo of the command.
    desk->ComboSetCurSel(30532, L"Two");
    for (CComboBox& combo : combos) EXPECT_EQ(combo.GetCurSel(), automated.GetSize() + 1);
    desk->ComboSetCurSel(30532, L"None of them");
    for (CComboBox& combo : combos) EXPECT_EQ(combo.GetCurSel(), -1);
    // The windows forget the combos before they go.
    for (CDeskDoubleWnd* wnd : desk->made) wnd->hpCombos.clear();
    for (CComboBox& combo : combos) combo.DestroyWindow();
}

} // namespace
