// A viewer desktop on a real X display for ToolSuite's tests: the program's
// dispatcher with ToolSuite's handler in it, pydicom's CT_small and a VOI
// LUT fixture that dcmmklut writes, tool tabs holding the window card, and
// viewports made active one by one.
#pragma once

#include "toolsuite/cards/cardtable.h"
#include "toolsuite/cards/lvtabwindow.h"
#include "toolsuite/commands/toolsuiteentry.h"
#include "toolsuite/controls/rangebar.h"
#include "toolsuite/toolsuiteids.h"

#include "common/tests/deskclose.h"
#include "hostdouble.h"
#include "viewarea_fixture.h"

#include "basecraft/guidgen.h"
#include "basecraft/guserinfo.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvtabctrl.h"
#include "common/desktop/lvtooltabs.h"
#include "common/desktop/lvviewport.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/systeminfo.h"
#include "inkmarks/annotsettingsimpl.h"
#include "lumivue/eventdispatcher.h"
#include "lumivue/interfacemgr.h"
#include "paneforge/framework/monitormgr.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/maptostring.h"
#include "platform/ui/frame.h"
#include "platform/ui/qtbackend.h"
#include "tagwidgets/tests/langbundles.h"
#include "tagwidgets/username.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/scrollwndex.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace NTest {

inline bool Xdo(const std::string& args) { return NTest::Run("xdotool " + args + " 2>&1") == 0; }

// The frame windows of the test's desktop: no bars of their own, and a
// menu of one command only when a test asks for one (shortcuts need it).
class CCardDeskWnd : public CLVDeskTopWnd {
public:
    static inline bool withMenu = false;
    // Update requests of one id that reach the window.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        if (code == CN_UPDATE_COMMAND_UI && id == countedUpdateId) ++countedUpdates;
        return CLVDeskTopWnd::OnCmdMsg(id, code, extra, info);
    }
    UINT countedUpdateId = 0;
    int countedUpdates = 0;

protected:
    CMenu* CreateDesktopMenu() override {
        if (!withMenu) return nullptr;
        auto* menu = new CMenu;
        auto popup = std::make_unique<CMenu>();
        popup->CreatePopupMenu();
        popup->AppendMenu(MF_STRING, 10021, L"Play");
        menu->CreateMenu();
        menu->AppendMenu(MF_POPUP, std::move(popup), L"Image");
        return menu;
    }
    CControlBar* CreateTooltabs() override { return nullptr; }
    void CreateControlBars() override {}
};

// A viewport that may run a cine of any multi-frame.
// A viewport that may run a cine of any multi-frame; it counts the scout pins asked of it.
class CCineViewport : public CLVViewport {
public:
    bool IsCineAllowed() const override { return true; }
    void AutoPinScout() override { ++pins; }
    int pins = 0;
};

class CCardArea : public CUIViewingArea {
public:
    std::unique_ptr<CUIViewingAreaWnd> CreateViewingAreaWnd(CWnd*, CUIViewingArea*) override {
        return std::make_unique<CLVViewingAreaWnd>();
    }
    std::unique_ptr<CUISeriesArea> CreateSeriesArea(CString) override { return std::make_unique<CUISeriesArea>(); }
    std::unique_ptr<CUIViewport> CreateViewport(CUISeriesArea*, int) override {
        return makeViewport ? makeViewport() : std::make_unique<CCineViewport>();
    }
    // A test's own viewports; cine viewports without one.
    static inline std::function<std::unique_ptr<CUIViewport>()> makeViewport;
};

// The card makers stand in for a module desktop's key-image and
// presentation-state cards.
class CCardDesk : public CLVDeskTop {
public:
    using FCardMaker = std::function<std::unique_ptr<CLVTabCard>(CLVTabCtrl*, CWnd*)>;
    explicit CCardDesk(EModuleOrigin origin = MODULE_ORIGIN_VIEWER) : CLVDeskTop(origin) {}
    std::unique_ptr<CLVTabCard> CreateKeyImagesDialog(CLVTabCtrl* tabCtrl, CWnd* parent) override {
        return keyImages ? keyImages(tabCtrl, parent) : nullptr;
    }
    std::unique_ptr<CLVTabCard> CreatePresentationStatesDialog(CLVTabCtrl* tabCtrl, CWnd* parent) override {
        return presStates ? presStates(tabCtrl, parent) : nullptr;
    }
    FCardMaker keyImages;
    FCardMaker presStates;
    CCardArea* area = nullptr;
    CCardDeskWnd* wnd = nullptr;
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override {
        auto* made = new CCardDeskWnd;
        if (!made->Create(this, monitorWnd)) {
            made->DestroyWindow();
            return nullptr;
        }
        if (!wnd) wnd = made;
        return made;
    }

protected:
    void CreateViewingArea() override {
        area = new CCardArea;
        if (!area->Create(this, NTest::ParentsOf(this))) area = nullptr;
    }
};

class CToolSuiteDeskTest : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        MachineKey(L"Modules\\Common");
        MachineKey(L"Modules\\ToolSuite");
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"171"));
        // The key notes of new studies ask for the user's name unless it is known.
        NVevavAzo::SetUserName(L"Reader^Test");
        NVevavAzo::SetUserOrganization(L"Lumivue");
        NTagWidgetsTest::AddBundles(m_bundles, {"Widgetry_en-us.lvlang", "Common_en-us.lvlang",
                                                "PaneForge_en-us.lvlang", "ToolSuite_en-us.lvlang"});
        // The program's dispatcher, ToolSuite's handler in it.
        m_host.services[QI_EVENT_DISPATCHER] = &m_dispatcher;
        CSystemInfo::Init(m_host.Host());
        g_pEventDispatcher = &m_dispatcher;
        ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
        ASSERT_EQ(InitLVModule(1, m_host.Host(), nullptr), 1);
        // A VOI LUT of the image's own, as DCMTK adds it.
        std::string out;
        ASSERT_EQ(NTest::Run("dcmmklut -q -b 12 -e 4096 -f -1024 +Fi '" + NTest::kPydicomTestFiles +
                                 "CT_small.dcm' '" + (m_dir / "ct_voilut.dcm") + "' 2>&1",
                             &out),
                  0)
            << "DCMTK's dcmmklut is needed: " << out;
    }
    void TearDown() override {
        if (m_desk) NTest::CloseDeskTopAnsweringOk(m_desk);
        NTest::PumpUntil(m_app, [] { return false; }, 0.1);
        m_studies.clear();
        g_pEventDispatcher = nullptr;
        m_host.SetActiveDeskTop(nullptr);
        CSystemInfo::Init(nullptr);
        CCommonModuleInfo::Instance()->Init(0, nullptr);
        CVDisplaySettingsMgr::Instance()->Terminate();
        // The settings the desktop loaded hold a key of this test's registry.
        static_cast<CAnnotSettingsImpl*>(CAnnotSettings::Get())->Terminate();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 20) { return NTest::PumpUntil(m_app, done, seconds); }

    // The desktop with CT_small and the VOI LUT fixture, its tool tabs
    // holding the window card, as the dispatcher gave it; the extra files
    // are studies 2 and on, then the files of `together` as one more study.
    // The viewport tests' files written by pydicom (ct.dcm, xa.dcm and the
    // other multi-frames) into the test's folder.
    void WriteViewportFixture() {
        std::string out;
        ASSERT_EQ(NTest::Run("/usr/bin/python3 '" + std::string(LV_COMMON_TESTS) + "/lvviewport_fixture.py' '" +
                                 m_dir.Path() + "' 2>&1",
                             &out),
                  0)
            << out;
    }
    void NewDesk(const std::vector<std::string>& extra = {}, const std::vector<std::string>& together = {}) {
        m_desk = new CCardDesk(m_origin);
        m_desk->keyImages = m_keyImages;
        m_desk->presStates = m_presStates;
        CGKey deskKey;
        ASSERT_TRUE(deskKey.OpenApp(L"Desk", true));
        deskKey.SetTagCString(L"MonitorGroups", L"0");
        ASSERT_TRUE(m_desk->CreatePopup(deskKey, L"Lumivue", nullptr));
        ASSERT_NE(m_desk->area, nullptr);
        ASSERT_NE(m_desk->wnd, nullptr);
        m_host.SetActiveDeskTop(m_desk);
        CGKey exitQuestion;
        ASSERT_TRUE(exitQuestion.Open(m_desk->GetKeyUser(), L"MSGBOX_CM_EXIT", true));
        exitQuestion.SetTagBool(L"ShowDialog", false);
        exitQuestion.SetTagDWORD(L"IndexDefaultButton", 0);
        RG<CDStudy*> list;
        std::vector<std::string> files = {NTest::kPydicomTestFiles + "CT_small.dcm", m_dir / "ct_voilut.dcm"};
        files.insert(files.end(), extra.begin(), extra.end());
        for (const std::string& path : files) {
            auto study = std::make_unique<CDStudy>();
            ASSERT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(path))));
            list.Add(study.get());
            m_studies.push_back(std::move(study));
        }
        if (!together.empty()) {
            auto study = std::make_unique<CDStudy>();
            for (const std::string& path : together)
                ASSERT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(path)))) << path;
            list.Add(study.get());
            m_studies.push_back(std::move(study));
        }
        ASSERT_TRUE(m_desk->area->SetStudyList(list));

        auto* bar = new CLVControlBar(m_desk->wnd->GetControlBarManager());
        ASSERT_TRUE(bar->SECControlBar::Create(m_desk->wnd, L"Tool tabs", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                               CLVControlBar::kBarId));
        bar->m_bAutoDelete = TRUE;
        m_tooltabs = new CLVTooltabs(m_desk, m_desk->wnd);
        CGKey tooltabsKey = m_host.record.GetKeyUser(0);
        ASSERT_TRUE(m_tooltabs->Create(bar, tooltabsKey));
        bar->SetChild(m_tooltabs);
        bar->MoveWindow(0, 0, 330, 900);
        int cards = 0;
        for (unsigned set = NToolSuiteCards::GetCardSet(m_origin); set; set &= set - 1) ++cards;
        ASSERT_EQ(m_tooltabs->GetPendingCount(), cards) << "ToolSuite's cards of the desktop, pending";
        RG<ETabType> order;
        for (ETabType kind : {TAB_WINDOW_LEVEL, TAB_FLIP_ROTATE, TAB_FILTER, TAB_CINE, TAB_ANNOTATION, TAB_MASK,
                              TAB_LAYOUT, TAB_CUT_LINES})
            order.Add(kind);
        m_tooltabs->SetTabOrder(order);
        m_tooltabs->ShowTooltabs();
        ASSERT_EQ(m_tooltabs->GetTabCtrl()->GetItemCount(), cards);
        m_card = Card<CLVTabWindow>();
        ASSERT_NE(m_card, nullptr);
        ASSERT_TRUE(Pump([&] { return m_desk->GetWindow() && m_desk->GetWindow()->IsWindowVisible(); }));
    }
    // The card of the class among the tool tabs' pages, or null.
    template <class TCard>
    TCard* Card() const {
        CLVTabCtrl* tabs = m_tooltabs->GetTabCtrl();
        for (int i = 0; i < tabs->GetItemCount(); ++i)
            if (auto* card = dynamic_cast<TCard*>(tabs->GetChildWindowAt(i)->GetControl()->GetWindow(GW_CHILD)))
                return card;
        return nullptr;
    }
    // A viewport of its own series area showing the study's image, made active.
    CLVViewport* Show(int study, int column) { return Show(study, column, 0, 0, 1); }
    // The same with the image of one of the study's stacks, of `stacks` in all.
    CLVViewport* Show(int study, int column, int stack, int image, int stackCount) {
        auto* series = new CUISeriesArea;
        m_desk->area->GetViewingSubArea(0)->AddSeriesArea(series);
        const int left = 400 + 260 * column;
        EXPECT_TRUE(series->Create(CRect(), {CRect(left, 200, left + 240, 440)}));
        RGR<CUIContextStack> stacks;
        m_desk->area->GetViewingMgr()->GetStudyInfo(*m_studies.at(static_cast<std::size_t>(study))).GetStacks(&stacks);
        EXPECT_EQ(stacks.GetSize(), stackCount);
        if (stack >= stacks.GetSize()) return nullptr;
        series->DisplayStack(ref_ptr<CUIContextStack>(stacks[stack]), image);
        m_lastSeries = series;
        auto* viewport = static_cast<CLVViewport*>(series->GetViewportAt(0));
        viewport->Activate(true);
        EXPECT_EQ(m_desk->GetActiveViewport(), viewport);
        EXPECT_TRUE(Pump([&] { return viewport->IsWindowVisible() != FALSE; }));
        return viewport;
    }
    static CDWindowLevel Window(CUIViewport* viewport) { return viewport->GetImageContext()->GetWindowLevel(false); }
    CString Text(UINT id) const {
        CString text;
        if (CWnd* control = m_card->GetDlgItem(static_cast<int>(id))) control->GetWindowText(text);
        return text;
    }
    template <class T>
    T* Control(UINT id) const {
        return dynamic_cast<T*>(m_card->GetDlgItem(static_cast<int>(id)));
    }
    // The card brought up to date as the viewport's paint does it.
    void Refresh(CUIViewport* viewport) {
        viewport->SendMessage(WM_PAINT);
        m_card->UpdateFromViewport(viewport);
    }
    // The desktop's first window mapped and holding the keyboard.
    void FocusFrame() {
        std::string id;
        ASSERT_TRUE(Pump([&] {
            id.clear();
            return NTest::Run("xdotool search --onlyvisible --name '^Lumivue' 2>/dev/null", &id) == 0 && !id.empty();
        })) << "the window was never mapped";
        ASSERT_TRUE(Xdo("windowfocus --sync " + id.substr(0, id.find('\n'))));
    }
    // Clicks into the edit with xdotool and selects its text.
    void ClickInto(UINT id) {
        CWnd* edit = m_card->GetDlgItem(static_cast<int>(id));
        ASSERT_NE(edit, nullptr);
        CRect r;
        edit->GetWindowRect(&r);
        const CPoint at = r.CenterPoint();
        // (--sync waits for a move: a pointer already there would wait in vain.)
        ASSERT_TRUE(Xdo("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y + 200) +
                        " mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1"));
        ASSERT_TRUE(Pump([&] {
            const CWnd* focus = CWnd::GetFocus();
            return focus && focus->m_hWnd == edit->m_hWnd;
        })) << id;
        // The click's release places the caret: the selection comes after it.
        Pump([] { return false; }, 0.3);
        static_cast<CEdit*>(edit)->SetSel(0, -1);
        Pump([] { return false; }, 0.1);
    }
    // Types one key and waits until the viewport's window has the centre and width.
    void Key(const std::string& key, CUIViewport* viewport, double centre, double width) {
        ASSERT_TRUE(Xdo("key --clearmodifiers " + key));
        EXPECT_TRUE(Pump([&] {
            const CDWindowLevel window = Window(viewport);
            return window.GetCenter() == centre && window.GetWidth() == width;
        })) << key << ": the window is " << Window(viewport).GetCenter() << "/" << Window(viewport).GetWidth();
    }

    CWinApp m_app{L"Lumivue window card"};
    NTest::CTempDir m_dir;
    NTest::CHostDouble m_host{{L"Common", L"ToolSuite"}};
    CInterfaceMgr m_registry;
    CEventDispatcher m_dispatcher{&m_registry};
    NTagWidgetsTest::BundleList m_bundles;
    std::vector<std::unique_ptr<CDStudy>> m_studies;
    CCardDesk* m_desk = nullptr;
    // What the next NewDesk makes.
    EModuleOrigin m_origin = MODULE_ORIGIN_VIEWER;
    CCardDesk::FCardMaker m_keyImages;
    CCardDesk::FCardMaker m_presStates;
    CUISeriesArea* m_lastSeries = nullptr;
    CLVTooltabs* m_tooltabs = nullptr;
    CLVTabWindow* m_card = nullptr;
};

} // namespace NTest
