// The viewer desktop on a real X display of two RandR monitors in one
// group, opened over a data-selection desktop for one study (pydicom's CT
// slice, hung by the viewing area's automated protocol): a viewer frame on
// each monitor with the tool tabs and the thumbnail index, the tool tabs
// dragged with xdotool (they dock at the left or right edge only), the
// layout restored when the viewer opens again, each monitor's grab against
// its committed picture, the loading progress in the status bar, the
// enabling of the key-note and navigation commands, and the view road up to
// a 500-image CT study hung by a site's automated protocol.
#include "desk_fixture.h"
#include "hostdouble.h"
#include "common/tests/deskclose.h"
#include "qt_dialog_fixture.h"
#include "storedstudies.h"
#include "ctmedium.h"

#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/guserinfo.h"
#include "basecraft/keyenum.h"
#include "basecraft/security.h"
#include "common/desktop/lvbuttonmap.h"
#include "common/desktop/lvcombobtn.h"
#include "common/desktop/lvdesktopwnd.h"
#include "common/desktop/lvtooltabs.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "basecraft/keyenum.h"
#include "basecraft/registry.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/hpmgrdialog.h"
#include "layoutrules/hpsets.h"
#include "pixelvane/filterfactory.h"
#include "pixelvane/pacsviewstate.h"
#include "pixelvane/psgroup.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "common/services/systeminfo.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/hpsets.h"
#include "layoutrules/hputils.h"
#include "layoutrules/layout.h"
#include "modelcore/codeditem.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/studystateengine.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "orderlink/rlocation.h"
#include "paneforge/framework/commandlist.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/framework/uitoolbar.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "paneforge/viewing/viewport.h"
#include "paneforge/viewing/viewportids.h"
#include "pixelvane/imagecontext.h"
#include "platform/module.h"
#include "platform/ui/assignkey.h"
#include "platform/ui/controls.h"
#include "platform/ui/dockcontext.h"
#include "platform/ui/input.h"
#include "platform/ui/shortcuts.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/toolbarmgr.h"
#include "platform/ui/toolbtn.h"
#include "svcbridge/database/autowritelock.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/tree/wltreectrl.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagwidgets/tests/langbundles.h"
#include "tagwidgets/username.h"
#include "testsupport/logcapture.h"
#include "testsupport/shotcompare.h"
#include "testsupport/uipump.h"
#include "viewerauthority_fixture.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/savedataquestion.h"
#include "viewing/core/viewentry.h"
#include "viewing/core/viewchanges.h"
#include "viewing/core/viewleave.h"
#include "viewing/core/vieweventhandler.h"
#include "viewing/core/changenotifier.h"
#include "common/services/lvcomhandlers.h"
#include "viewing/core/viewlistpane.h"
#include "viewing/core/reportarea.h"
#include "viewing/core/keyimagescard.h"
#include "viewing/core/keynoteprops.h"
#include "viewing/core/keynotelabels.h"
#include "common/desktop/lvtabctrl.h"
#include "common/desktop/lvaccessors.h"
#include "viewing/core/autooriginlock.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/commandloadstudy.h"
#include "viewing/core/viewcommandimport.h"
#include "viewing/core/viewingdbclient.h"
#include "viewing/tests/selectiondesk.h"
#include "viewing/ui/dlgsavedata.h"
#include "viewing/ui/viewdesktop.h"
#include "viewing/ui/lvoskemgr.h"
#include "viewing/ui/oskeentry.h"
#include "viewing/ui/specialcommandspage.h"
#include "common/desktop/lvcustomizeshortcuts.h"
#include "paneforge/framework/shortcuttable.h"
#include "platform/ui/propsheet.h"
#include "viewing/ui/viewdesktopwnd.h"
#include "viewing/ui/viewport.h"
#include "viewing/ui/viewtabcard.h"
#include "viewing/ui/wndpresstatetab.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace {

const std::string kCtFile = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
const std::string kMrFile = "/usr/lib/python3/dist-packages/pydicom/data/test_files/MR_small.dcm";

// Runs one of the thumbnail control's registration exports, as an installer does.
HRESULT RunExport(const char* name) {
    HINSTANCE module = NPlat::LoadLibrary(CString(LV_THUMBSHEET_MODULE));
    if (!module) return E_FAIL;
    const auto fn = reinterpret_cast<HRESULT (*)()>(NPlat::GetProcAddress(module, name));
    const HRESULT hr = fn ? fn() : E_FAIL;
    NPlat::FreeLibrary(module);
    return hr;
}

void Xdotool(const std::string& args) {
    std::string output;
    ASSERT_EQ(NTest::Run("xdotool " + args + " 2>&1", &output), 0) << "xdotool " << args << ": " << output;
}

std::string At(const CPoint& p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// An entry of a popup menu as the display shows it: a command, a separator
// or a submenu with its entries.
struct SShownEntry {
    UINT id = 0;
    std::string text;
    bool separator = false;
    bool checked = false;
    std::vector<SShownEntry> items;
    bool IsPopup() const { return !items.empty(); }
};

std::vector<SShownEntry> ReadShownMenu(const QMenu* menu) {
    std::vector<SShownEntry> entries;
    for (const QAction* action : menu->actions()) {
        SShownEntry entry;
        entry.text = action->text().toStdString();
        if (action->isSeparator())
            entry.separator = true;
        else if (action->menu())
            entry.items = ReadShownMenu(action->menu());
        else
            entry.id = action->data().toUInt();
        entry.checked = action->isChecked();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Ids, "-" for a separator, a submenu's entries in brackets.
std::string Ids(const std::vector<SShownEntry>& entries) {
    std::string text;
    for (const SShownEntry& e : entries) {
        if (!text.empty()) text += " ";
        text += e.separator ? "-" : e.IsPopup() ? "[" + Ids(e.items) + "]" : std::to_string(e.id);
    }
    return text;
}

// The submenu holding the command; null when none does.
const SShownEntry* SubmenuWith(const std::vector<SShownEntry>& entries, UINT id) {
    for (const SShownEntry& e : entries)
        for (const SShownEntry& item : e.items)
            if (!item.IsPopup() && !item.separator && item.id == id) return &e;
    return nullptr;
}

// The position of the command among the entries; -1 when absent.
int PositionOf(const std::vector<SShownEntry>& entries, UINT id) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].IsPopup() && !entries[i].separator && entries[i].id == id) return static_cast<int>(i);
    return -1;
}

using NTest::CSelectionDesk;

// What an update pass sets on a command: enabled, and the check mark (-1: untouched).
struct SState {
    bool enabled;
    int check;
    bool operator==(const SState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SState& s) {
    return os << (s.enabled ? "on" : "off") << " check " << s.check;
}

class CStateCmdUI : public CCmdUI {
public:
    explicit CStateCmdUI(UINT id) { m_nID = id; }
    void Enable(BOOL on) override { state.enabled = on != FALSE; }
    void SetCheck(int check) override { state.check = check; }
    SState state{false, -1};
};

// A dispatcher that lets the viewer's event handler decide whether a viewer
// desktop may go, as the program's dispatcher asks every module.
class CLeavingDispatcher : public NTest::CRecordingDispatcher {
public:
    bool CanChange(int module, CLVDeskTop* desktop, bool flag, int value) override {
        return NTest::CRecordingDispatcher::CanChange(module, desktop, flag, value) &&
               CViewEventHandler::Instance()->CanChange(module, desktop, flag, value);
    }
    void OnDeskTopDestroyed(int module, CLVDeskTop* desktop) override {
        NTest::CRecordingDispatcher::OnDeskTopDestroyed(module, desktop);
        CViewEventHandler::Instance()->OnDeskTopDestroyed(module, desktop);
    }
    // The cards the viewer offers to a desktop's tool tabs.
    void AddTooltabs(int module, CLVTooltabs* tooltabs) override {
        NTest::CRecordingDispatcher::AddTooltabs(module, tooltabs);
        CViewEventHandler::Instance()->AddTooltabs(module, tooltabs);
    }
};

// ... that also offers commands to the viewer's event handler.
class CViewerDispatcher : public CLeavingDispatcher {
public:
    bool OnCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        return CViewEventHandler::Instance()->OnCommand(id, code, extra, info);
    }
};

// The Save Data question as the user answers it: every question counted,
// the answer the test's next one, "No" (leave unsaved) when none is left.
class CAnsweredQuestion : public ISaveDataQuestion {
public:
    CAnsweredQuestion(int* asked, std::deque<int>* answers) : m_asked(asked), m_answers(answers) {}
    void SetLabels(const CString& current, const RG<CString>&) override { m_current = current; }
    void SetCaption(const CString&) override {}
    void SetChangeFlags(unsigned long mask) override { m_mask = mask; }
    void SetPresentationStatesChanged(bool) override {}
    void SetNewKeyNotes(bool) override {}
    bool CanSkip() override { return false; }
    int DoModal() override {
        ++*m_asked;
        if (m_answers->empty()) return IDNO;
        const int answer = m_answers->front();
        m_answers->pop_front();
        return answer;
    }
    unsigned long GetChangeFlags() const override { return m_mask; }
    CString GetPresentationLabel() const override { return CString(); }
    CString GetPresentationDescription() const override { return CString(); }
    CString GetStatus() const override { return m_current; }
    CString GetKeyNoteText() const override { return CString(); }
    CDCodedItem GetKeyNoteLabel() const override { return CDCodedItem(); }

private:
    int* m_asked;
    std::deque<int>* m_answers;
    CString m_current;
    unsigned long m_mask = 0;
};

class ViewerDeskTopOnX : public NTest::CDeskTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v import compare xdotool >/dev/null"), 0)
            << "ImageMagick and xdotool are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"155"));
        // One group over both monitors of the display.
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 2");
        CCtlMonitorSystem::SetMonitorProvider(nullptr);
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        Reset();
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        NTagWidgetsTest::AddBundles(m_bundles, {"Widgetry_en-us.lvlang", "Common_en-us.lvlang",
                                                "PaneForge_en-us.lvlang", "Viewing_en-us.lvlang"});
        ASSERT_EQ(RunExport("DllRegisterServer"), S_OK);
        CSystemInfo::Init(m_host.Host());
        g_pEventDispatcher = &m_events;
        // Closing a viewer asks about its unsaved work; the user answers.
        NViewLeave::SetSaveDataFactory(
            [this](CWnd*, bool) { return std::make_unique<CAnsweredQuestion>(&m_asked, &m_answers); });
        // The viewer shows on the group of both monitors.
        MachineKey(L"Modules\\Viewing").SetTagCString(L"MonitorGroups", L"1");
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(1, m_host.Host()));
        // The name new key notes carry, so that nobody is asked for it.
        NVevavAzo::SetUserName(L"Reader^M");
        NVevavAzo::SetUserOrganization(L"Lumivue");
        LogOn(new CNoAuthority);
        m_root = new CSelectionDesk;
        ASSERT_TRUE(m_root->CreatePopup(DeskKey(L"1"), L"Lumivue", nullptr));
    }
    void TearDown() override {
        if (m_viewer) CloseViewer();
        if (m_root) NTest::CloseDeskTopAnsweringOk(m_root);
        NTest::PumpUntil(
            m_app, [] { return false; }, 0.1);
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        g_pEventDispatcher = nullptr;
        NViewLeave::SetSaveDataFactory(nullptr);
        CSystemInfo::Init(nullptr);
        NTagWidgetsTest::RemoveBundles(m_bundles);
        DestroyTopLevelWindows();
        CUIMonitorMgr::ResetForTesting();
        NUi::RemoveQtBackend();
        NTest::CDeskTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 20) { return NTest::PumpUntil(m_app, done, seconds); }
    // The viewport's popup menu as the display shows it after a right click,
    // read while it is open and then closed; the submenus that hold the
    // given commands are opened first. Each click at another point, so that
    // no two make a double click.
    std::vector<SShownEntry> RightClick(CWnd* viewport, const std::vector<UINT>& opened = {}) {
        std::vector<SShownEntry> shown;
        bool read = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (read || !menu || !menu->isVisible()) return;
            for (UINT id : opened)
                for (QMenu* sub : menu->findChildren<QMenu*>()) {
                    const QList<QAction*> actions = sub->actions();
                    if (std::any_of(actions.begin(), actions.end(),
                                    [id](const QAction* a) { return !a->menu() && a->data().toUInt() == id; }))
                        sub->popup(menu->pos());
                }
            shown = ReadShownMenu(menu);
            read = true;
            menu->close();
        });
        timer.start(50);
        CRect r;
        viewport->GetWindowRect(&r);
        CPoint at = r.CenterPoint();
        at.Offset(20 * m_rightClicks, 20 * m_rightClicks);
        Xdotool("mousemove " + At(at) + " click 3");
        ++m_rightClicks;
        EXPECT_TRUE(Pump([&] { return read; })) << "no popup menu opened";
        timer.stop();
        Pump([] { return false; }, 0.5);
        return shown;
    }
    int m_rightClicks = 0;
    static void LogOn(IAuthorityImpl* authority) {
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(authority);
        ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    }

    // A viewer desktop over the selection desktop showing the CT slice, as
    // the view road opens one; the study's first image in the active viewport.
    void OpenViewer() {
        auto study = std::make_unique<CDStudy>();
        ASSERT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(kCtFile))));
        auto patient = std::make_unique<CDPatient>();
        patient->AddStudy(std::move(study));
        auto viewed = std::make_unique<CViewedPatients>();
        ASSERT_TRUE(viewed->AddPatient(std::move(patient)));
        CViewModuleInfo* info = CViewModuleInfo::Instance();
        m_viewer = new CViewDeskTop;
        info->AddDeskTop(m_viewer, std::move(viewed));
        ASSERT_TRUE(m_viewer->Create(m_root, info->GetKeyModu()));
        CUIViewingArea* area = m_viewer->GetViewingArea();
        ASSERT_NE(area, nullptr);
        const RGR<CVLayout>& layouts = area->GetAutomatedHangingProtocols();
        ASSERT_GT(layouts.GetSize(), 0);
        area->ApplyHangingProtocol(layouts[0], nullptr);
        ASSERT_NO_FATAL_FAILURE(ActivateFirstViewport());
        for (int i = 0; i < m_viewer->GetDeskTopWndCount(); ++i) {
            CUIDeskTopWnd* wnd = m_viewer->GetDeskTopWnd(i);
            ASSERT_TRUE(Pump([wnd] { return wnd->IsWindowVisible() != FALSE; }));
        }
    }
    // The first viewport of the viewing area becomes the active one, when none is.
    void ActivateFirstViewport() {
        if (!m_viewer->GetActiveViewport()) {
            RG<CUISeriesArea*> areas;
            m_viewer->GetViewingArea()->GetAllSeriesAreas(&areas);
            ASSERT_GT(areas.GetSize(), 0);
            areas[0]->GetViewportAt(0)->Activate(true);
        }
        ASSERT_NE(m_viewer->GetActiveStudy(), nullptr);
    }
    // Idle passes (the test's loop makes none of its own) until the
    // thumbnail indexes have had nothing left to do for a while.
    // (The thumbnails of a long study take long under the sanitizers on a
    // loaded machine: the wait ends with the work, its limit only guards a hang.)
    bool SettleThumbnails() {
        int quiet = 0;
        return Pump(
            [&] {
                (new CGMsgIdle(0))->Send();
                bool idle = true;
                for (int i = 0; i < m_viewer->GetDeskTopWndCount(); ++i)
                    if (auto* thumbs = dynamic_cast<CUIThumbSheetSelector*>(
                            Frame(i)->GetControlBar(CLVDeskTopWnd::kBarThumbSheet)))
                        idle =
                            idle && thumbs->GetCmdProcessor()->GetCount() == 0 && thumbs->GetPendingRequestCount() == 0;
                quiet = idle ? quiet + 1 : 0;
                return quiet > 20;
            },
            180);
    }
    void CloseViewer() {
        EXPECT_TRUE(m_viewer->CloseViewer(false, false));
        m_viewer = nullptr;
        Pump([] { return false; }, 0.2);
    }
    CViewDeskTopWnd* Frame(int index) const { return dynamic_cast<CViewDeskTopWnd*>(m_viewer->GetDeskTopWnd(index)); }
    SState Update(UINT id) {
        CStateCmdUI ui(id);
        m_viewer->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.state;
    }

    // The rectangle of the screen once two grabs agree, in "<name>.png" of
    // the output folder.
    std::string Grab(const CRect& r, const std::string& name) {
        const char* out = std::getenv("LV_XVFB_OUT");
        const std::string file = std::string(out ? out : ".") + "/" + name + ".png";
        EXPECT_TRUE(NTest::GrabSettled(r, file, [this] { Pump([] { return false; }, 0.2); })) << name;
        return file;
    }
    // The grab matches the committed shot within 400 pixels (beyond a 10 %
    // fuzz). With LV_WRITE_SHOTS set a missing shot is written from the grab.
    testing::AssertionResult LooksAsShot(const std::string& grab, const std::string& name) {
        const std::string committed = std::string(LV_VIEWING_SHOTS) + "/" + name + ".png";
        if (std::getenv("LV_WRITE_SHOTS") && !std::filesystem::exists(committed))
            std::filesystem::copy_file(grab, committed);
        return NTest::ShotWithin(grab, committed, 400);
    }

    ViewerDeskTopOnX() : m_host(m_ownHost) {}
    // The host the test runs over, when it is not one of its own.
    explicit ViewerDeskTopOnX(NTest::CHostDouble& host) : m_host(host) {}

    NTest::CHostDouble m_ownHost{{L"Common", L"Viewing"}};
    NTest::CHostDouble& m_host;
    NTagWidgetsTest::BundleList m_bundles;
    CLeavingDispatcher m_events;
    // The Save Data questions asked, and the user's answers to come.
    int m_asked = 0;
    std::deque<int> m_answers;
    CSelectionDesk* m_root = nullptr;
    CViewDeskTop* m_viewer = nullptr;
};

// The viewer's close command with a new study on show: the user is asked
// once; cancelling keeps the viewer and its study, "No" lets it go.
TEST_F(ViewerDeskTopOnX, ClosingTheViewerAsksAboutItsNewStudyAndCancellingKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    m_answers.assign({IDCANCEL});
    EXPECT_FALSE(m_viewer->CloseViewer(false, false));
    EXPECT_EQ(m_asked, 1);
    ASSERT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 1) << "the viewer stays";
    EXPECT_EQ(CViewModuleInfo::Instance()->GetViewedPatients(m_viewer)->GetCount(), 1);
    EXPECT_TRUE(m_viewer->GetDeskTopWnd(0)->IsWindowVisible());
    EXPECT_NE(m_viewer->GetActiveStudy(), nullptr);

    m_answers.assign({IDNO});
    CloseViewer();
    EXPECT_EQ(m_asked, 2);
    EXPECT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 0);
}

TEST_F(ViewerDeskTopOnX, EachMonitorHasAViewerFrameWithToolTabsAndThumbnailIndex) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    ASSERT_EQ(m_viewer->GetDeskTopWndCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        CViewDeskTopWnd* frame = Frame(i);
        ASSERT_NE(frame, nullptr);
        EXPECT_NE(dynamic_cast<CViewToolBarMgr*>(frame->GetControlBarManager()), nullptr);
        auto* tabs = dynamic_cast<CLVControlBar*>(frame->GetControlBar(CLVDeskTopWnd::kBarTooltabs));
        ASSERT_NE(tabs, nullptr);
        EXPECT_TRUE(tabs->IsWindowVisible());
        EXPECT_EQ(frame->FindBarInfo(CLVDeskTopWnd::kBarTooltabs)->m_nDockBarID,
                  static_cast<UINT>(AFX_IDW_DOCKBAR_RIGHT));
        auto* thumbs = dynamic_cast<CUIThumbSheetSelector*>(frame->GetControlBar(CLVDeskTopWnd::kBarThumbSheet));
        ASSERT_NE(thumbs, nullptr);
        EXPECT_TRUE(thumbs->IsWindowVisible());
        EXPECT_EQ(frame->FindBarInfo(CLVDeskTopWnd::kBarThumbSheet)->m_nDockBarID,
                  static_cast<UINT>(AFX_IDW_DOCKBAR_BOTTOM));
    }
    // The frames lie on the two monitors, the viewer's scope that of one study.
    CRect first, second;
    Frame(0)->GetWindowRect(&first);
    Frame(1)->GetWindowRect(&second);
    EXPECT_LT(first.left, 1280);
    EXPECT_GE(second.left, 1280);
    EXPECT_EQ(m_viewer->GetViewingMgr()->GetScope(), SCOPE_ONE_SERIES);
}

// The items of a menu level: a popup as "[" + its caption + "]", a command as its id.
std::vector<std::string> MenuLevel(CMenu* menu) {
    std::vector<std::string> out;
    for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
        CString text;
        menu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        text.Replace(L"&", L"");
        if (menu->GetSubMenu(i))
            out.push_back("[" + text.ToUtf8() + "]");
        else if (UINT id = menu->GetMenuItemID(i); id != 0)
            out.push_back(std::to_string(id));
    }
    return out;
}

std::string Caption(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    text.Replace(L"&", L"");
    return "[" + text.ToUtf8() + "]";
}

bool Holds(const std::vector<std::string>& level, const std::string& item) {
    return std::find(level.begin(), level.end(), item) != level.end();
}

// The menu bar of the viewer frame: the Study menu with the scope popup
// before the reset item and the back command closing the viewer, the Image menu's popups in their order with every
// permission, and what each withdrawn permission takes away.
TEST_F(ViewerDeskTopOnX, TheMenuBarFollowsTheViewerPermissions) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CViewDeskTopWnd* frame = Frame(0);
    CMenu* bar = frame->GetDesktopMenu();
    ASSERT_NE(bar, nullptr) << "the frame has its menu bar";
    ASSERT_EQ(bar->GetMenuItemCount(), 2);
    const std::vector<std::string> study = MenuLevel(bar->GetSubMenu(0));
    const auto scope = std::find(study.begin(), study.end(), Caption(10071));
    ASSERT_NE(scope, study.end());
    ASSERT_NE(scope + 1, study.end());
    EXPECT_EQ(*(scope + 1), "10064") << "the scope popup stands before its reset";
    EXPECT_EQ(study.back(), "30514") << "the viewer closes by the desktop's back command";
    for (const char* id : {"30118", "30117", "15574", "15586", "15573", "10062", "10065"}) EXPECT_TRUE(Holds(study, id)) << id;

    std::vector<std::string> image;
    for (const std::string& item : MenuLevel(bar->GetSubMenu(1)))
        if (item != Caption(15012)) image.push_back(item);
    const std::vector<std::string> order{Caption(10074), Caption(10068), Caption(10078), Caption(10069),
                                         Caption(10067), Caption(10073), Caption(10082), Caption(10070),
                                         Caption(10108), Caption(15117), Caption(15119), Caption(15582),
                                         "10063",        "30527",        Caption(30402)};
    EXPECT_EQ(image, order);

    // "Filtering" is the viewer's own permission, the others the application's.
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    CGKey viewerPermissions, app, appPermissions;
    ASSERT_TRUE(viewerPermissions.Open(info->GetKeyUser(), L"Permissions", true));
    ASSERT_TRUE(app.OpenUser(CString(), true));
    ASSERT_TRUE(appPermissions.Open(app, L"Permissions", true));
    const struct {
        const wchar_t* permission;
        std::vector<std::string> gone;
    } cases[] = {
        {L"ExportToClipboard", {"10063"}},
        {L"ExportToJPEG", {"30527"}},
        {L"PrintToPaper", {"10065"}},
        {L"StudyInfo", {"10062"}},
        {L"CineOperation", {Caption(10078), Caption(10068)}},
        {L"Filtering", {Caption(15117)}},
        {L"AnnotMeas", {Caption(10067)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.permission).ToUtf8());
        CGKey& permissions = std::wstring(c.permission) == L"Filtering" ? viewerPermissions : appPermissions;
        ASSERT_TRUE(permissions.SetTagDWORD(c.permission, 0));
        info->RefreshPermissions(false);
        std::unique_ptr<CMenu> menu(frame->CreateDesktopMenu());
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> all = MenuLevel(menu->GetSubMenu(0));
        const std::vector<std::string> second = MenuLevel(menu->GetSubMenu(1));
        all.insert(all.end(), second.begin(), second.end());
        for (const std::string& item : c.gone) EXPECT_FALSE(Holds(all, item)) << item;
        EXPECT_EQ(all.size() + c.gone.size(), study.size() + MenuLevel(bar->GetSubMenu(1)).size())
            << "nothing else went";
        ASSERT_TRUE(permissions.DeleteTag(c.permission));
    }
    info->RefreshPermissions(false);

    // A busy desktop (it holds a Direct View origin) offers no view or previous/next items.
    CViewedPatients* record = info->GetViewedPatients(m_viewer);
    ASSERT_NE(record, nullptr);
    // An origin of neither AE title nor host: held by the record, never asked of the database.
    record->SetOriginLock(std::make_unique<CAutoOriginLock>(CString(), CString()));
    {
        std::unique_ptr<CMenu> menu(frame->CreateDesktopMenu());
        ASSERT_NE(menu, nullptr);
        const std::vector<std::string> busy = MenuLevel(menu->GetSubMenu(0));
        for (const char* id : {"15574", "15586", "15573", "30118", "30117"}) EXPECT_FALSE(Holds(busy, id)) << id;
        EXPECT_TRUE(Holds(busy, "10064"));
    }
    record->SetOriginLock(nullptr);

    // Without "Filtering" the extra commands hold no filter.
    ASSERT_TRUE(viewerPermissions.SetTagDWORD(L"Filtering", 0));
    info->RefreshPermissions(false);
    std::unique_ptr<CUICommandList> commands(frame->CreateExtraCommands());
    for (int i = 0; i < commands->GetSize(); ++i) {
        const UINT id = commands->GetAt(i).m_nID;
        EXPECT_FALSE(id >= 30244 && id <= 30343) << id;
    }
    for (UINT id : {30348u, 30345u, 30347u, 30349u}) EXPECT_GE(commands->Find(id), 0) << id;
    ASSERT_TRUE(viewerPermissions.DeleteTag(L"Filtering"));
    info->RefreshPermissions(false);
}

// A default protocol whose one series area holds the viewports side by side.
std::unique_ptr<CVHangingProtocol> DefaultProtocol(const wchar_t* name, int viewports, int priority) {
    CString definition = L"[L LayoutName(\"" + CString(name) + L"\") SplitNone [S No(0) ";
    definition += viewports > 1 ? L"SplitVer " + CString(std::to_wstring(viewports).c_str()) : CString(L"SplitNone");
    for (int i = 0; i < viewports; ++i) definition += L" [V No(" + CString(std::to_wstring(i).c_str()) + L") V]";
    definition += L" S] L]";
    auto protocol = std::make_unique<CVHangingProtocol>(definition, CString(), CCtlMonitorConfig{1, 2}, true, true);
    protocol->SetPriority(priority);
    return protocol;
}

// The default hanging protocols of the viewer's set become the frame's
// extra commands 19885 on, in the set's order and named by each protocol,
// offered to the customise sheet's shortcuts; the third command hangs its layout.
TEST_F(ViewerDeskTopOnX, ThreeDefaultProtocolsGiveTheFrameCommands19885To19887) {
    MachineKey(L"Modules\\Viewing\\HangingProtocols");
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    {
        CGKey config;
        ASSERT_TRUE(config.OpenUser(L"Modules\\Viewing\\HangingProtocols"));
        CGKeyEnumParent parent;
        ASSERT_TRUE(parent.SetKey(config, L"Buttons" + NHPSets::ConfigText(info->GetHPMgr()->GetMonitorConfig())));
        RGQ<CVHangingProtocol> added, changed, set;
        RG<CVHangingProtocol*> removed;
        added.Add(DefaultProtocol(L"One", 1, 0));
        added.Add(DefaultProtocol(L"Two", 2, 1));
        added.Add(DefaultProtocol(L"Three", 3, 2));
        ASSERT_TRUE(NHPSets::SaveHPChanges(added, changed, removed, parent, set));
    }
    // The manager reads its sets when the module starts.
    ASSERT_TRUE(info->Init(1, m_host.Host()));
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CViewDeskTopWnd* frame = Frame(0);
    const auto text = [](UINT id) {
        CString t;
        NUi::LoadStringW(id, &t);
        return t;
    };
    const CString prefix = text(15132) + L":" + text(15133) + L":";
    CUICommandList* extra = frame->GetExtraCommands();
    ASSERT_NE(extra, nullptr);
    CCustomizeShortcuts customize(frame);
    const wchar_t* names[] = {L"One", L"Two", L"Three"};
    for (UINT i = 0; i < 3; ++i) {
        SCOPED_TRACE(CString(names[i]).ToUtf8());
        const int at = extra->Find(19885 + i);
        ASSERT_GE(at, 0);
        EXPECT_EQ(extra->GetAt(at).m_strName, prefix + names[i]);
        EXPECT_EQ(extra->GetAt(at).m_strDescription, text(15009));
        EXPECT_GE(customize.GetCommandList()->Find(19885 + i), 0) << "a key can be bound to it";
    }
    EXPECT_LT(extra->Find(19888u), 0) << "one command a protocol";

    frame->SendMessage(WM_COMMAND, MAKEWPARAM(19887, 0), 0);
    RG<CUISeriesArea*> areas;
    m_viewer->GetViewingArea()->GetAllSeriesAreas(&areas);
    ASSERT_EQ(areas.GetSize(), 1);
    EXPECT_EQ(areas[0]->GetViewportCount(), 3) << "hung with the third protocol's layout";
}

// The special-commands page of the customise sheet: New adds a command
// with its shortcut, Delete renumbers the rest and their shortcuts follow
// the names, and the sheet's Cancel brings the stored commands back.
TEST_F(ViewerDeskTopOnX, TheSpecialCommandsPageEditsTheCommandsUntilCancelRestoresThem) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CViewDeskTopWnd* frame = Frame(0);
    CLVOskeMgr* manager = CLVOskeMgr::Instance();
    while (manager->GetSize() > 0) manager->Remove(manager->GetAt(0));
    ASSERT_NE(manager->Add(1, {}, CString(), L"Read", true), nullptr);
    ASSERT_TRUE(manager->Save());

    CCustomizeShortcuts customize(frame);
    CPropertySheet sheet(L"Customize", frame);
    frame->OnToolsCustomize(&sheet, &customize);
    ASSERT_EQ(sheet.GetPageCount(), 2) << "the common page, then the viewer's";
    auto* page = dynamic_cast<CLVSpecialCommandsPage*>(sheet.GetPage(1));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->Create(CLVSpecialCommandsPage::kTemplate, frame));
    auto* list = dynamic_cast<CListBox*>(page->GetDlgItem(CLVSpecialCommandsPage::kList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    const auto click = [&](int id) {
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(page->GetDlgItem(id)->GetSafeHwnd()));
    };
    struct SNew {
        const wchar_t* name;
        DWORD hotKey;
    };
    std::deque<SNew> next{{L"Report", (HOTKEYF_CONTROL << 8) | 0x77}, {L"Close", (HOTKEYF_CONTROL << 8) | 0x78}};
    page->SetEditor([&](CLVSpecialCommandsEdit& dialog) {
        EXPECT_TRUE(dialog.newCommand);
        dialog.name = next.front().name;
        dialog.shortcut = next.front().hotKey;
        next.pop_front();
        return true;
    });
    click(CLVSpecialCommandsPage::kNew);
    click(CLVSpecialCommandsPage::kNew);
    ASSERT_EQ(manager->GetSize(), 3);
    EXPECT_EQ(manager->GetAt(2)->GetCommandId(), 30545u);
    CUIShortcutTable* table = customize.GetShortcutTable();
    const auto commandOf = [&](DWORD hotKey) {
        const int at = table->FindAccel(hotKey);
        return at < 0 ? 0u : static_cast<UINT>(table->GetAt(at).cmd);
    };
    EXPECT_EQ(commandOf((HOTKEYF_CONTROL << 8) | 0x77), 30544u);
    EXPECT_EQ(commandOf((HOTKEYF_CONTROL << 8) | 0x78), 30545u);
    auto* shortcuts = dynamic_cast<CListBox*>(page->GetDlgItem(CLVSpecialCommandsPage::kShortcuts));
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_EQ(shortcuts->GetCount(), 1) << "the new command's key is listed";

    // Deleting the first command moves the others up an id; their keys follow the names.
    list->SetCurSel(0);
    click(CLVSpecialCommandsPage::kDelete);
    ASSERT_EQ(manager->GetSize(), 2);
    EXPECT_EQ(manager->GetAt(0)->GetName(), CString(L"Report"));
    EXPECT_EQ(manager->GetAt(0)->GetCommandId(), 30543u);
    EXPECT_EQ(commandOf((HOTKEYF_CONTROL << 8) | 0x77), 30543u);
    EXPECT_EQ(commandOf((HOTKEYF_CONTROL << 8) | 0x78), 30544u);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_FALSE(page->GetDlgItem(CLVSpecialCommandsPage::kModify)->IsWindowEnabled());
    EXPECT_FALSE(page->GetDlgItem(CLVSpecialCommandsPage::kDelete)->IsWindowEnabled());
    EXPECT_EQ(shortcuts->GetCount(), 0);
    EXPECT_GE(customize.GetCommandList()->Find(30544u), 0);

    // Cancel: the stored set comes back.
    page->OnReset();
    ASSERT_EQ(manager->GetSize(), 1);
    EXPECT_EQ(manager->GetAt(0)->GetName(), CString(L"Read"));
    page->DestroyWindow();
    while (manager->GetSize() > 0) manager->Remove(manager->GetAt(0));
    manager->Save();
}

// The edit dialog under the user's hands: another command's exact name is
// refused with its message and the name field keeps the focus; the same
// name in other letter case then passes.
TEST_F(ViewerDeskTopOnX, TheSpecialCommandDialogRefusesAnotherCommandsNameButNotACaseChange) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CLVOskeMgr* manager = CLVOskeMgr::Instance();
    while (manager->GetSize() > 0) manager->Remove(manager->GetAt(0));
    ASSERT_NE(manager->Add(1, {}, CString(), L"Read", true), nullptr);
    ASSERT_NE(manager->Add(0, {}, CString(), L"Other", true), nullptr);

    CUICommandList commands;
    CUIShortcutTable table(nullptr, CString());
    CLVSpecialCommandsEdit dialog(Frame(0), &commands, &table);
    dialog.newCommand = false;
    dialog.name = dialog.formerName = L"Other";
    CString caption;
    NUi::LoadStringW(30691, &caption);
    int step = 0, refusals = 0;
    const auto message = [&]() -> CWnd* {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            if (w == &dialog || !w->IsWindowVisible()) continue;
            CString text;
            w->GetWindowText(text);
            if (text == caption && w->GetDlgItem(IDOK)) return w;
        }
        return nullptr;
    };
    QTimer driver;
    int ticks = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (++ticks > 600) {
            ADD_FAILURE() << "the dialog stalled at step " << step;
            for (CWnd* w : NUi::GetTopLevelWindows()) {
                CString text;
                w->GetWindowText(text);
                ADD_FAILURE() << "window '" << text.ToUtf8() << "' visible " << w->IsWindowVisible();
                if (w != &dialog && w->IsWindowVisible() && w->GetDlgItem(IDOK))
                    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
            driver.stop();
            dialog.EndDialog(IDCANCEL);
            return;
        }
        if (step == 0 && dialog.GetSafeHwnd() && dialog.IsWindowVisible()) {
            step = 1;
            dialog.SetDlgItemText(CLVSpecialCommandsEdit::kName, L"Read");
            // Posted: the refusal's own modal loop must not run inside this tick.
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else if (step == 1) {
            CWnd* box = message();
            if (!box) return;
            ++refusals;
            step = 2;
            box->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else if (step == 2 && !message()) {
            step = 3;
            EXPECT_EQ(dialog.GetFocus(), dialog.GetDlgItem(CLVSpecialCommandsEdit::kName)) << "the name keeps the focus";
            dialog.SetDlgItemText(CLVSpecialCommandsEdit::kName, L"OTHER");
            // Posted: the refusal's own modal loop must not run inside this tick.
            dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else if (step == 3 && message()) {
            ADD_FAILURE() << "a change of letter case was refused";
            message()->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            dialog.EndDialog(IDCANCEL);
        }
    });
    driver.start(50);
    const INT_PTR result = dialog.DoModal();
    EXPECT_NE(result, -1) << "the dialog was made";
    driver.stop();
    EXPECT_EQ(refusals, 1) << "another command's name is refused once";
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.name, CString(L"OTHER"));
    while (manager->GetSize() > 0) manager->Remove(manager->GetAt(0));
}

// The names of the special commands stored in the user's settings, in
// their order, as the sqlite3 program reads the store.
std::vector<std::string> StoredSpecialCommands(const std::string& store) {
    std::string out;
    const std::string sql = "SELECT k.name || ',' || hex(v.data) FROM keys k JOIN keys p ON k.parent = p.id"
                            " JOIN vals v ON v.key = k.id WHERE p.name = 'SpecialCommands' AND v.name = 'Name'";
    EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + store + "' \"" + sql + "\" 2>&1", &out), 0) << out;
    // "enum_OSKE<n>,<hex of the text>": ordered by n.
    std::vector<std::pair<long, std::string>> entries;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t comma = line.find(',');
        const std::size_t digits = line.find_first_of("0123456789");
        if (comma == std::string::npos || digits == std::string::npos || digits > comma) continue;
        std::string text;
        for (std::size_t i = comma + 1; i + 1 < line.size(); i += 2)
            text += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        while (!text.empty() && text.back() == '\0') text.pop_back();
        entries.emplace_back(std::stol(line.substr(digits, comma - digits)), text);
    }
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.second);
    return names;
}

// The widget of Qt's that shows a layer window: the one of its class that
// takes exactly its place on the screen (another window's may lie under it).
template <class W>
W* WidgetAt(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(&r);
    for (QWidget* w : QApplication::allWidgets())
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) {
            const QRect g(found->mapToGlobal(QPoint(0, 0)), found->size());
            if (g == QRect(r.left, r.top, r.Width(), r.Height())) return found;
        }
    return nullptr;
}

// What the user does while a dialog runs modal: each step waits for its
// condition, then acts.
struct SUserStep {
    std::function<bool()> ready;
    std::function<void()> act;
};

// Runs modal, which shows a dialog modally, with the steps driven from a
// timer; the count of steps done. A stall (90 s of ticks) closes the
// innermost dialog, the only one enabled, one a tick (by Cancel, or by OK
// when it has no Cancel), so that the test ends.
std::size_t RunUserSteps(const std::vector<SUserStep>& steps, const std::function<void()>& modal) {
    std::size_t next = 0;
    int ticks = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (++ticks > 1800) {
            if (ticks == 1801) ADD_FAILURE() << "the dialogs stalled at step " << next;
            CWnd* inner = nullptr;
            for (CWnd* w : NUi::GetTopLevelWindows())
                if (dynamic_cast<CDialog*>(w) && w->IsWindowVisible() && w->IsWindowEnabled()) inner = w;
            if (inner)
                inner->PostMessage(WM_COMMAND, MAKEWPARAM(inner->GetDlgItem(IDCANCEL) ? IDCANCEL : IDOK, BN_CLICKED),
                                   0);
            return;
        }
        if (next >= steps.size() || !steps[next].ready()) return;
        steps[next++].act();
    });
    driver.start(50);
    modal();
    driver.stop();
    return next;
}

// A visible top-level window holding all the controls; null when none does.
CWnd* TopWith(std::initializer_list<int> ids) {
    for (CWnd* w : NUi::GetTopLevelWindows()) {
        if (!w->IsWindowVisible()) continue;
        bool all = true;
        for (int id : ids) all = all && w->GetDlgItem(id);
        if (all) return w;
    }
    return nullptr;
}

CWnd* SpecialCommandEditor() { return TopWith({CLVSpecialCommandsEdit::kName, CLVSpecialCommandsEdit::kAssign}); }

CWnd* KeyAssignDialog() {
    return TopWith({static_cast<int>(SECAssignKeyDlg::IDC_HOTKEY), static_cast<int>(SECAssignKeyDlg::IDC_ASSIGN)});
}

// A control of a dialog that may have gone: null then.
CWnd* ItemOf(CWnd* dialog, int id) { return dialog ? dialog->GetDlgItem(id) : nullptr; }

// Focus as the keys meet it: the control is the layer's focus and the
// toolkit's focus widget, which it is only once its window has the
// display's input focus (a dialog just shown may not have it yet).
bool HasFocus(CWnd* control) {
    if (!control || CWnd::GetFocus() != control) return false;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    CRect r;
    control->GetWindowRect(&r);
    return QRect(focus->mapToGlobal(QPoint(0, 0)), focus->size()) == QRect(r.left, r.top, r.Width(), r.Height());
}

void ClickOn(CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    Xdotool("mousemove " + At(r.CenterPoint()) + " click 1");
}

// The customise sheet of the viewer frame as the user works it: New on the
// special-commands page, the name typed, a study status ticked, the key
// pressed in the toolkit's key-assignment dialog and taken by its OK alone;
// the command with its key is listed; the sheet's Cancel brings back the
// stored set, which the store (read by sqlite3) kept all along.
TEST_F(ViewerDeskTopOnX, ANewSpecialCommandTakesTheKeyPressedInTheKeyDialogAndCancelKeepsTheStoredSet) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CViewDeskTopWnd* frame = Frame(0);
    // The key button asks the system for the active desktop's frame.
    m_host.SetActiveDeskTop(m_viewer);
    // The workflow's study states, which the dialog offers.
    CGKey states;
    ASSERT_TRUE(states.OpenVestral(L"StudyStatuses\\DICOM", true));
    ASSERT_TRUE(states.SetTagCString(L"1", L"SEEN") && states.SetTagCString(L"2", L"READ") &&
                states.SetTagCString(L"3", L"AUTHORIZED"));
    CDStudyStateEngine::Instance().Load();
    CLVOskeMgr* manager = CLVOskeMgr::Instance();
    while (manager->GetSize() > 0) manager->Remove(manager->GetAt(0));
    ASSERT_NE(manager->Add(1, {}, CString(), L"Read", true), nullptr);
    ASSERT_TRUE(manager->Save());
    ASSERT_EQ(StoredSpecialCommands(UserFile()), std::vector<std::string>{"Read"});

    CCustomizeShortcuts customize(frame);
    CPropertySheet sheet(L"Customize", frame);
    frame->OnToolsCustomize(&sheet, &customize);
    ASSERT_EQ(sheet.GetPageCount(), 2);
    auto* page = dynamic_cast<CLVSpecialCommandsPage*>(sheet.GetPage(1));
    ASSERT_NE(page, nullptr);
    constexpr DWORD kCtrlF8 = (HOTKEYF_CONTROL << 8) | (VK_F1 + 7);

    std::string status;
    std::vector<std::string> storedWhileOpen;
    int shortcutsListed = -1;
    std::string listedKey, made;
    const std::vector<SUserStep> steps = {
        // Leaving the toolbar page gives the desktop frame behind the sheet back its input.
        {[&] { return sheet.GetSafeHwnd() && sheet.IsWindowVisible(); }, [&] { sheet.SetActivePage(1); }},
        {[&] { return page->GetSafeHwnd() && page->IsWindowVisible(); },
         [&] { ClickOn(page->GetDlgItem(CLVSpecialCommandsPage::kNew)); }},
        {[&] { return SpecialCommandEditor() != nullptr; },
         [&] { ClickOn(SpecialCommandEditor()->GetDlgItem(CLVSpecialCommandsEdit::kName)); }},
        {[&] { return HasFocus(ItemOf(SpecialCommandEditor(), CLVSpecialCommandsEdit::kName)); },
         [&] { Xdotool("type --delay 40 'Sign off'"); }},
        {[&] {
             CString name;
             if (CWnd* edit = ItemOf(SpecialCommandEditor(), CLVSpecialCommandsEdit::kName)) edit->GetWindowText(name);
             return name == L"Sign off";
         },
         [&] {
             // The second study status's box, where the toolkit draws it.
             CWnd* statuses = SpecialCommandEditor()->GetDlgItem(CLVSpecialCommandsEdit::kStatuses);
             auto* widget = WidgetAt<QListWidget>(*statuses);
             ASSERT_NE(widget, nullptr);
             ASSERT_GE(widget->count(), 2) << "the study states are offered";
             status = widget->item(1)->text().toStdString();
             QStyleOptionViewItem option;
             option.initFrom(widget);
             option.rect = widget->visualItemRect(widget->item(1));
             option.features = QStyleOptionViewItem::HasCheckIndicator;
             const QRect box = widget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
             const QPoint at = widget->viewport()->mapToGlobal(box.center());
             Xdotool("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
         }},
        {[&] {
             auto* statuses =
                 dynamic_cast<CCheckListBox*>(ItemOf(SpecialCommandEditor(), CLVSpecialCommandsEdit::kStatuses));
             return statuses && statuses->GetCheck(1) == BST_CHECKED;
         },
         [&] { ClickOn(SpecialCommandEditor()->GetDlgItem(CLVSpecialCommandsEdit::kAssign)); }},
        {[&] { return KeyAssignDialog() != nullptr; },
         [&] { ClickOn(KeyAssignDialog()->GetDlgItem(static_cast<int>(SECAssignKeyDlg::IDC_HOTKEY))); }},
        {[&] { return HasFocus(ItemOf(KeyAssignDialog(), static_cast<int>(SECAssignKeyDlg::IDC_HOTKEY))); },
         [&] { Xdotool("key ctrl+F8"); }},
        {[&] {
             CWnd* control = ItemOf(KeyAssignDialog(), static_cast<int>(SECAssignKeyDlg::IDC_HOTKEY));
             auto* field = dynamic_cast<SECHotKeyCtrl*>(control);
             return field && field->GetHotKey() == kCtrlF8;
         },
         // OK without Assign: the key in the field is the one chosen.
         [&] { ClickOn(KeyAssignDialog()->GetDlgItem(IDOK)); }},
        {[&] { return !KeyAssignDialog(); }, [&] { ClickOn(SpecialCommandEditor()->GetDlgItem(IDOK)); }},
        {[&] { return !SpecialCommandEditor() && manager->GetSize() == 2; },
         [&] {
             auto* shortcuts = dynamic_cast<CListBox*>(page->GetDlgItem(CLVSpecialCommandsPage::kShortcuts));
             shortcutsListed = shortcuts ? shortcuts->GetCount() : -1;
             if (shortcutsListed > 0) {
                 CString text;
                 shortcuts->GetText(0, text);
                 listedKey = text.ToUtf8();
             }
             storedWhileOpen = StoredSpecialCommands(UserFile());
             const COskeEntry* entry = manager->GetAt(1);
             RG<CString> statuses;
             entry->GetCurrentStatuses(&statuses);
             made = entry->GetName().ToUtf8() + " " + std::to_string(entry->GetCommandId());
             for (const CString& s : statuses) made += " " + s.ToUtf8();
             ClickOn(sheet.GetDlgItem(IDCANCEL));
         }},
    };
    INT_PTR result = 0;
    EXPECT_EQ(RunUserSteps(steps, [&] { result = sheet.DoModal(); }), steps.size()) << "steps done";
    m_host.SetActiveDeskTop(nullptr);
    EXPECT_EQ(result, IDCANCEL);

    // Before the Cancel: the new command with its status and key, listed with the key; nothing stored.
    EXPECT_EQ(made, "Sign off 30544 " + status);
    EXPECT_EQ(shortcutsListed, 1) << "the new command's key is listed";
    EXPECT_EQ(listedKey, SECShortcutUtils::GetHotKeyDescription(kCtrlF8).ToUtf8());
    EXPECT_EQ(storedWhileOpen, std::vector<std::string>{"Read"}) << "changes stay in memory until OK";
    const int bound = customize.GetShortcutTable()->FindAccel(kCtrlF8);
    EXPECT_GE(bound, 0) << "the key is in the sheet's table";
    if (bound >= 0) {
        EXPECT_EQ(static_cast<UINT>(customize.GetShortcutTable()->GetAt(bound).cmd), 30544u)
            << "bound to the new command";
    }

    // After it: the stored set, in the manager as in the store.
    EXPECT_EQ(manager->GetSize(), 1);
    if (manager->GetSize() > 0) {
        EXPECT_EQ(manager->GetAt(0)->GetName(), CString(L"Read"));
    }
    EXPECT_EQ(StoredSpecialCommands(UserFile()), std::vector<std::string>{"Read"});
    while (manager->GetSize() > 0) manager->Remove(manager->GetAt(0));
    manager->Save();
    ASSERT_TRUE(states.DeleteTag(L"1") && states.DeleteTag(L"2") && states.DeleteTag(L"3"));
    CDStudyStateEngine::Instance().Load();
}

// Modifying a command, the user binds a key to it in the key-assignment
// dialog (Assign, then OK) and then cancels the edit: the sheet's shortcuts
// stay as they were; the key dialog opened on the command being edited.
TEST_F(ViewerDeskTopOnX, ACancelledEditLeavesTheSheetsShortcutsAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CViewDeskTopWnd* frame = Frame(0);
    m_host.SetActiveDeskTop(m_viewer);
    CLVOskeMgr* manager = CLVOskeMgr::Instance();
    while (manager->GetSize() > 0) manager->Remove(manager->GetAt(0));
    ASSERT_NE(manager->Add(1, {}, CString(), L"Read", true), nullptr);
    frame->UpdateExtraCommands();
    CCustomizeShortcuts customize(frame);
    CUIShortcutTable* table = customize.GetShortcutTable();
    const int keysBefore = table->GetSize();
    constexpr DWORD kCtrlF9 = (HOTKEYF_CONTROL << 8) | (VK_F1 + 8);
    CLVSpecialCommandsEdit dialog(frame, customize.GetCommandList(), table);
    dialog.newCommand = false;
    dialog.name = dialog.formerName = L"Read";
    CString selected;
    const auto hotKeyField = [] { return ItemOf(KeyAssignDialog(), static_cast<int>(SECAssignKeyDlg::IDC_HOTKEY)); };
    const auto keysListed = [] {
        auto* keys = dynamic_cast<CListBox*>(ItemOf(KeyAssignDialog(), static_cast<int>(SECAssignKeyDlg::IDC_KEYS)));
        return keys ? keys->GetCount() : -1;
    };
    const std::vector<SUserStep> steps = {
        {[] { return ItemOf(SpecialCommandEditor(), CLVSpecialCommandsEdit::kAssign) != nullptr; },
         [] { ClickOn(SpecialCommandEditor()->GetDlgItem(CLVSpecialCommandsEdit::kAssign)); }},
        {[&] { return hotKeyField() != nullptr; },
         [&] {
             auto* commands =
                 dynamic_cast<CListBox*>(KeyAssignDialog()->GetDlgItem(static_cast<int>(SECAssignKeyDlg::IDC_COMMANDS)));
             if (commands && commands->GetCurSel() >= 0) commands->GetText(commands->GetCurSel(), selected);
             ClickOn(hotKeyField());
         }},
        {[&] { return HasFocus(hotKeyField()); }, [] { Xdotool("key ctrl+F9"); }},
        {[&] {
             auto* field = dynamic_cast<SECHotKeyCtrl*>(hotKeyField());
             return field && field->GetHotKey() == kCtrlF9;
         },
         [] { ClickOn(KeyAssignDialog()->GetDlgItem(static_cast<int>(SECAssignKeyDlg::IDC_ASSIGN))); }},
        {[&] { return keysListed() == 1; }, [] { ClickOn(KeyAssignDialog()->GetDlgItem(IDOK)); }},
        {[] { return !KeyAssignDialog() && SpecialCommandEditor(); },
         [] { ClickOn(SpecialCommandEditor()->GetDlgItem(IDCANCEL)); }},
    };
    INT_PTR result = 0;
    EXPECT_EQ(RunUserSteps(steps, [&] { result = dialog.DoModal(); }), steps.size()) << "steps done";
    m_host.SetActiveDeskTop(nullptr);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(selected, (CUIMsgStr(CLVOskeMgr::kCommandName, 1) << CString(L"Read")).ToString())
        << "the key dialog opens on the command edited";
    EXPECT_EQ(dialog.shortcut, kCtrlF9) << "the dialog took the key";
    EXPECT_LT(table->FindAccel(kCtrlF9), 0) << "no command has the key";
    EXPECT_EQ(table->GetSize(), keysBefore);
    while (manager->GetSize() > 0) manager->Remove(manager->GetAt(0));
}

TEST_F(ViewerDeskTopOnX, EachMonitorsFrameLooksAsCommitted) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    ASSERT_TRUE(SettleThumbnails());
    for (int i = 0; i < m_viewer->GetDeskTopWndCount(); ++i) {
        CWnd* top = Frame(i)->GetParent() ? Frame(i)->GetParent() : Frame(i);
        CRect r;
        top->GetWindowRect(&r);
        const std::string name = "viewer_desktop_monitor" + std::to_string(i + 1);
        const std::string grab = Grab(r, name);
        EXPECT_TRUE(LooksAsShot(grab, name)) << "monitor " << i + 1;
        // The verdict can fail: a solid green picture of the frame's size is no frame.
        const std::string green = grab.substr(0, grab.size() - 4) + "_green.png";
        ASSERT_EQ(NTest::Run("convert -size " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()) +
                             " xc:'#00FF00' '" + green + "'"),
                  0);
        EXPECT_FALSE(NTest::ShotWithin(grab, green, 400)) << "monitor " << i + 1;
    }
}

// The frame's menu bar as a user opens it: a click on Image shows its
// entries, and the pointer on Zoom shows that submenu's beside it; each
// popup makes its entries as it opens.
TEST_F(ViewerDeskTopOnX, TheMenuBarsPopupsShowTheirEntriesAsTheyOpen) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CWnd* top = Frame(0)->GetParent() ? Frame(0)->GetParent() : Frame(0);
    CRect frame;
    top->GetWindowRect(&frame);
    QMenuBar* bar = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QMenuBar* b : w->findChildren<QMenuBar*>())
            if (b->isVisible() && frame.PtInRect(CPoint(b->mapToGlobal(QPoint(1, 1)).x(), b->mapToGlobal(QPoint(1, 1)).y())))
                bar = b;
    ASSERT_NE(bar, nullptr);
    const auto named = [](const QList<QAction*>& actions, const QString& text) -> QAction* {
        for (QAction* a : actions)
            if (a->text().remove('&') == text) return a;
        return nullptr;
    };
    QAction* image = named(bar->actions(), "Image");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->menu(), nullptr);
    const QPoint title = bar->mapToGlobal(bar->actionGeometry(image).center());
    Xdotool("mousemove " + At(CPoint(title.x(), title.y())) + " click 1");
    ASSERT_TRUE(Pump([&] { return image->menu()->isVisible(); })) << "the Image popup opens";
    QAction* zoom = named(image->menu()->actions(), "Zoom");
    ASSERT_NE(zoom, nullptr) << "the popup made its entries as it opened";
    ASSERT_NE(zoom->menu(), nullptr);
    const QPoint entry = image->menu()->mapToGlobal(image->menu()->actionGeometry(zoom).center());
    Xdotool("mousemove " + At(CPoint(entry.x(), entry.y())));
    ASSERT_TRUE(Pump([&] { return zoom->menu()->isVisible(); })) << "the Zoom submenu opens";
    std::vector<std::string> zooms;
    for (const SShownEntry& e : ReadShownMenu(zoom->menu())) zooms.push_back(e.text);
    EXPECT_EQ(zooms, (std::vector<std::string>{"1", "2", "3", "4", "1:1", "2:1", "3:1", "4:1"}));
    for (const auto& [menu, name] : {std::pair{image->menu(), "viewer_menu_image"}, {zoom->menu(), "viewer_menu_zoom"}}) {
        const QRect g = menu->geometry();
        EXPECT_TRUE(LooksAsShot(Grab(CRect(g.left(), g.top(), g.right() + 1, g.bottom() + 1), name), name)) << name;
    }
    Xdotool("key Escape");
    Xdotool("key Escape");
    Xdotool("key Escape");
    EXPECT_TRUE(Pump([&] { return !image->menu()->isVisible(); }));
}

// The tool tabs go to the left or the right edge only: dragged to the top
// they land at the side nearest; dragged to the left they dock there, and
// the viewer opened again restores them there from its saved layout.
TEST_F(ViewerDeskTopOnX, ToolTabsDockLeftOrRightAndTheSavedLayoutRestoresThem) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CViewDeskTopWnd* frame = Frame(0);
    auto* tabs = dynamic_cast<CControlBar*>(frame->GetControlBar(CLVDeskTopWnd::kBarTooltabs));
    ASSERT_NE(tabs, nullptr);
    CRect client;
    frame->GetClientRect(&client);
    frame->ClientToScreen(&client);
    const auto drag = [&](CPoint to) {
        CRect home;
        tabs->GetWindowRect(&home);
        const CPoint grip(home.left + 30, home.top + 4);
        Xdotool("mousemove " + At(grip) + " mousedown 1 mousemove " + At(CPoint(grip.x + 40, grip.y + 40)) +
                " mousemove " + At(to));
        ASSERT_TRUE(Pump([&] {
            return tabs->m_pDockContext && tabs->m_pDockContext->m_pTarget == frame &&
                   tabs->m_pDockContext->m_ptLast == to;
        })) << "the drag never reached its end";
        const UINT target = tabs->m_pDockContext->m_nTargetDockBar;
        Xdotool("mouseup 1");
        ASSERT_TRUE(Pump([&] { return !tabs->m_pDockContext->IsTracking(); }));
        Pump([] { return false; }, 0.3);
        EXPECT_TRUE(target == AFX_IDW_DOCKBAR_LEFT || target == AFX_IDW_DOCKBAR_RIGHT) << target;
    };

    ASSERT_NO_FATAL_FAILURE(drag(CPoint(client.left + 20, client.top + 500)));
    EXPECT_EQ(frame->FindBarInfo(CLVDeskTopWnd::kBarTooltabs)->m_nDockBarID, static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
    CRect left;
    tabs->GetWindowRect(&left);
    EXPECT_LE(left.left - client.left, 8) << "the tool tabs stand at the left edge";

    // Near the top edge, at its middle: still a side.
    ASSERT_NO_FATAL_FAILURE(drag(CPoint(client.CenterPoint().x - 100, client.top + 10)));
    const UINT side = frame->FindBarInfo(CLVDeskTopWnd::kBarTooltabs)->m_nDockBarID;
    EXPECT_TRUE(side == AFX_IDW_DOCKBAR_LEFT || side == AFX_IDW_DOCKBAR_RIGHT) << side;
    ASSERT_NO_FATAL_FAILURE(drag(CPoint(client.left + 20, client.top + 500)));

    CloseViewer();
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    frame = Frame(0);
    ASSERT_NE(frame->GetControlBar(CLVDeskTopWnd::kBarTooltabs), nullptr) << "made again from the saved layout";
    EXPECT_EQ(frame->FindBarInfo(CLVDeskTopWnd::kBarTooltabs)->m_nDockBarID, static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
    ASSERT_NE(frame->GetControlBar(CLVDeskTopWnd::kBarThumbSheet), nullptr);
    EXPECT_TRUE(frame->GetControlBar(CLVDeskTopWnd::kBarThumbSheet)->IsWindowVisible());
    // The worklist pane comes back the same way, shown on the first frame only.
    for (int i = 0; i < 2; ++i) {
        auto* pane = dynamic_cast<CViewListWnd*>(Frame(i)->GetControlBar(CLVDeskTopWnd::kBarDataSelector));
        ASSERT_NE(pane, nullptr) << "frame " << i;
        EXPECT_EQ(pane->IsWindowVisible() != FALSE, i == 0) << "frame " << i;
    }
}

TEST_F(ViewerDeskTopOnX, LoadProgressShowsInTheStatusBar) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CStatusBar* status = Frame(0)->GetStatusBar();
    const auto range = [this] {
        int low = 0, high = 0;
        CProgressCtrl* bar = m_viewer->GetProgressBar();
        if (!bar || !bar->GetSafeHwnd() || !bar->IsWindowVisible()) return std::string("no bar");
        bar->GetRange(low, high);
        return std::to_string(low) + ".." + std::to_string(high) + " at " + std::to_string(bar->GetPos());
    };
    m_viewer->ShowLoadProgress(0, -1);
    EXPECT_EQ(status->GetPaneText(0).ToUtf8(), "Loading studies");
    EXPECT_EQ(range(), "0..1 at 0");
    m_viewer->ShowLoadProgress(2, 7);
    EXPECT_EQ(status->GetPaneText(0).ToUtf8(), "Loading studies 2 / 7");
    EXPECT_EQ(range(), "0..7 at 2");
    m_viewer->ShowLoadProgress(5, 5);
    EXPECT_EQ(status->GetPaneText(0).ToUtf8(), "");
    EXPECT_EQ(range(), "no bar");
    m_viewer->ShowLoadProgress(3, 7);
    m_viewer->ShowLoadProgress(0, 0);
    EXPECT_EQ(status->GetPaneText(0).ToUtf8(), "");
    EXPECT_EQ(range(), "no bar");
}

// The key-note commands of the active study as the desktop enables them,
// case by case: the active note, its name (a coding scheme), whether it
// holds images, whether it was stored, and the user's roles.
TEST_F(ViewerDeskTopOnX, KeyNoteCommandsEnableAsTheActiveNoteAndTheRolesAllow) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CDStudy* study = m_viewer->GetActiveStudy();
    CUIViewingMgr* mgr = m_viewer->GetViewingMgr();
    CStudyInfo& info = mgr->GetStudyInfo(*study);
    CDImage* image = study->GetSeries(0)->GetImage(0);
    const auto note = [&](const wchar_t* scheme, bool withImage, bool stored) {
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPInstanceUID, CGUID::GenerateUID(OSTREL_UID_DATA_KEYNOTE).ToString());
        set->InsertValue(NDcm::tagStudyInstanceUID, study->GetInstanceUID().ToString());
        auto made = std::make_unique<CDKeyNote>(std::move(set));
        CDCodedItem label;
        label.m_codingSchemeDesignator = scheme;
        label.m_codeValue = *scheme ? L"113000" : L"";
        label.m_codeMeaning = L"Of Interest";
        made->SetLabel(label);
        if (stored) made->MarkChanged(false);
        CDKeyNote* raw = made.get();
        info.AddKeyNote(std::move(made));
        info.SetActiveKeyNote(raw);
        if (withImage) info.AddKeyFrame(raw, image, -1);
        return raw;
    };
    const SState off{false, -1}, on{true, -1};
    struct Row {
        const char* name;
        SState create, edit, toggle;
    };
    const auto check = [&](const Row& row) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Update(CViewDeskTop::kCmdCreateKeyNote), row.create);
        EXPECT_EQ(Update(CViewDeskTop::kCmdEditKeyNote), row.edit);
        EXPECT_EQ(Update(CViewDeskTop::kCmdDeleteKeyNote), row.edit);
        EXPECT_EQ(Update(CViewDeskTop::kCmdToggleKeyImagesOnly), row.toggle);
    };

    info.SetActiveKeyNote(nullptr);
    check({"no active note", off, off, {false, 0}});
    note(L"", false, false);
    check({"unnamed, empty", off, off, {false, 0}});
    note(L"", true, false);
    check({"unnamed, with an image", on, off, {true, 0}});
    note(L"DCM", true, false);
    check({"named, new", off, on, {true, 0}});
    // The desktop's own command switches the mode and hangs the study again.
    const auto toggle = [&] {
        m_viewer->OnCmdMsg(CViewDeskTop::kCmdToggleKeyImagesOnly, CN_COMMAND, nullptr, nullptr);
        ActivateFirstViewport();
    };
    ASSERT_NO_FATAL_FAILURE(toggle());
    EXPECT_TRUE(mgr->IsModeKeyImagesOnly(study));
    check({"named, key images only", off, on, {true, 1}});
    ASSERT_NO_FATAL_FAILURE(toggle());
    EXPECT_FALSE(mgr->IsModeKeyImagesOnly(study));
    note(L"DCM", true, true);
    check({"named, stored", off, off, {true, 0}});
    note(L"", true, false);
    LogOn(new NTest::CViewerOnlyAuthority);
    check({"unnamed, a viewer only", off, off, {true, 0}});
    note(L"DCM", true, false);
    check({"named, a viewer only", off, off, {true, 0}});
}

// The user's part in the key-note properties whenever they show: the label
// entry to choose, the description to type, and OK or Cancel.
class CKeyNotePropsUser {
public:
    CKeyNotePropsUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(20);
    }
    int entry = 0;
    CString description;
    bool confirm = true;
    int shown = 0;

private:
    void Poll() {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            auto* dialog = dynamic_cast<CViewKeyNotePropertiesDlg*>(w);
            if (!dialog || !dialog->IsWindowVisible() || m_done.count(dialog->GetSafeHwnd())) continue;
            m_done.insert(dialog->GetSafeHwnd());
            ++shown;
            dialog->GetLabelCombo().SetCurSel(entry);
            dialog->GetDlgItem(CViewKeyNotePropertiesDlg::kEditDescription)->SetWindowText(description);
            dialog->PostMessage(WM_COMMAND, confirm ? IDOK : IDCANCEL);
        }
    }
    QTimer m_timer;
    std::set<HWND> m_done;
};

// The key-note commands of the card's buttons: 15575 names the active
// unnamed note, 15577 changes a named one, both through the properties
// dialog; Cancel changes nothing, and a stored note opens no dialog.
TEST_F(ViewerDeskTopOnX, KeyNoteCommandsNameAndEditTheActiveNoteThroughItsProperties) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    const RGQ<CDCodedItem>& labels = NKeyNoteLabels::Get();
    ASSERT_GE(labels.GetSize(), 2);
    CDStudy* study = m_viewer->GetActiveStudy();
    CUIViewingMgr* mgr = m_viewer->GetViewingMgr();
    CStudyInfo& info = mgr->GetStudyInfo(*study);
    auto set = std::make_unique<NDcm::CSet>();
    set->InsertValue(NDcm::tagSOPInstanceUID, CGUID::GenerateUID(OSTREL_UID_DATA_KEYNOTE).ToString());
    set->InsertValue(NDcm::tagStudyInstanceUID, study->GetInstanceUID().ToString());
    auto made = std::make_unique<CDKeyNote>(std::move(set));
    CDKeyNote* note = made.get();
    info.AddKeyNote(std::move(made));
    info.SetActiveKeyNote(note);
    info.AddKeyFrame(note, study->GetSeries(0)->GetImage(0), -1);
    const auto run = [&](UINT command) { m_viewer->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr); };
    const auto sameLabel = [](const CDCodedItem& a, const CDCodedItem& b) {
        return a.m_codingSchemeDesignator == b.m_codingSchemeDesignator && a.m_codeValue == b.m_codeValue &&
               a.m_codeMeaning == b.m_codeMeaning;
    };

    CKeyNotePropsUser user;
    user.description = L"named";
    run(CViewDeskTop::kCmdCreateKeyNote);
    EXPECT_EQ(user.shown, 1);
    EXPECT_TRUE(sameLabel(note->GetLabel(), *labels[0])) << "an unnamed note opens with the first label";
    EXPECT_EQ(note->GetDescription().ToUtf8(), "named");

    user.entry = 1;
    user.description = L"changed";
    run(CViewDeskTop::kCmdEditKeyNote);
    EXPECT_EQ(user.shown, 2);
    EXPECT_TRUE(sameLabel(note->GetLabel(), *labels[1]));
    EXPECT_EQ(note->GetDescription().ToUtf8(), "changed");

    user.entry = 0;
    user.description = L"not taken";
    user.confirm = false;
    run(CViewDeskTop::kCmdEditKeyNote);
    EXPECT_EQ(user.shown, 3);
    EXPECT_TRUE(sameLabel(note->GetLabel(), *labels[1])) << "Cancel changes nothing";
    EXPECT_EQ(note->GetDescription().ToUtf8(), "changed");

    // Stored, the note is the archive's and is not edited here.
    note->MarkChanged(false);
    user.confirm = true;
    run(CViewDeskTop::kCmdEditKeyNote);
    EXPECT_EQ(user.shown, 3);
    EXPECT_EQ(note->GetDescription().ToUtf8(), "changed");
    info.SetActiveKeyNote(nullptr);
}

// The navigation and closing commands: only the first viewer desktop
// navigates, and previous and next only with a worklist item there.
TEST_F(ViewerDeskTopOnX, NavigationIsTheFirstDesktopsAndPreviousNextFollowTheWorklist) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    const SState on{true, -1}, off{false, -1};
    EXPECT_EQ(Update(CViewDeskTop::kCmdView), on);
    EXPECT_EQ(Update(CViewDeskTop::kCmdViewForced), on);
    EXPECT_EQ(Update(CViewDeskTop::kCmdCloseViewer), on);
    // Without a worklist there is nothing before or after.
    m_viewer->UpdatePreviousNext(true);
    EXPECT_FALSE(m_viewer->IsPreviousAvailable());
    EXPECT_FALSE(m_viewer->IsNextAvailable());
    EXPECT_EQ(Update(CViewDeskTop::kCmdPrevious), off);
    EXPECT_EQ(Update(CViewDeskTop::kCmdNext), off);

    // A second viewer desktop is not the main one.
    CViewDeskTop second;
    CViewModuleInfo::Instance()->AddDeskTop(&second, std::make_unique<CViewedPatients>());
    CStateCmdUI view(CViewDeskTop::kCmdView);
    second.OnCmdMsg(CViewDeskTop::kCmdView, CN_UPDATE_COMMAND_UI, &view, nullptr);
    EXPECT_EQ(view.state, off);
    EXPECT_EQ(Update(CViewDeskTop::kCmdView), on);
    CViewModuleInfo::Instance()->RemoveDeskTop(&second);
    EXPECT_EQ(m_viewer->GetCurrentItem()->GetRefCount(), 2) << "the desktop's and this one";
}

// What the viewer's event handler gives a new viewer desktop: the layout
// combo box and, on every frame, its toolbars in their order.
TEST_F(ViewerDeskTopOnX, ANewViewerDesktopGetsTheLayoutComboAndItsToolbarsInOrder) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    std::vector<std::size_t> before;
    for (int i = 0; i < m_viewer->GetDeskTopWndCount(); ++i)
        before.push_back(Frame(i)->GetControlBarManager()->GetToolBarResources().size());
    CViewEventHandler::Instance()->OnDeskTopCreated(3, m_viewer);
    EXPECT_EQ(Frame(0)->GetControlBarManager()->GetToolBarResources().size(), before[0]) << "another module's desktop";
    CViewEventHandler::Instance()->OnDeskTopCreated(2, m_viewer);

    const SECBtnMapEntry* combo = nullptr;
    for (const SECBtnMapEntry* entry = m_viewer->GetButtonMap()->GetMapPtr(); entry->m_pBtnClass || entry->m_nID;
         ++entry)
        if (entry->m_nID == 30532) combo = entry;
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->m_pBtnClass, &CLayoutComboBtn::classCLayoutComboBtn);
    EXPECT_EQ(std::vector<UINT>(combo->m_nParams, combo->m_nParams + 5),
              (std::vector<UINT>{30532, 0x300003, 350 | (40u << 16), 350, 0}));

    // Each toolbar's button and caption resources, in the order the toolbars
    // were made: the default viewing toolbars of the mask with "AnnotMeas"
    // (3583), the viewer's own with the filter toolbar, then the context toolbar.
    const std::vector<std::pair<UINT, UINT>> expected{
        {30221, 30222}, {30235, 30236}, {30229, 30230}, {30227, 30228}, {30518, 30519}, {30523, 30522},
        {30223, 30224}, {30241, 30242}, {30360, 30362}, {30239, 30240}, {30232, 30233}, {30243, 30244},
        {30245, 30246}, {30516, 30350}, {30356, 30358}, {30231, 30234}, {30927, 30928}, {30953, 30952},
        {30247, 30248}};
    for (int i = 0; i < m_viewer->GetDeskTopWndCount(); ++i) {
        std::vector<std::pair<UINT, UINT>> made;
        for (const auto& [small, large] : Frame(i)->GetControlBarManager()->GetToolBarResources())
            made.emplace_back(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(small)),
                              static_cast<UINT>(reinterpret_cast<std::uintptr_t>(large)));
        ASSERT_GE(made.size(), expected.size() + 2 + before[static_cast<std::size_t>(i)]) << "frame " << i;
        made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(before[static_cast<std::size_t>(i)]));
        made.resize(expected.size() + 2);
        const std::vector<std::pair<UINT, UINT>> context(made.end() - 2, made.end());
        made.resize(expected.size());
        EXPECT_EQ(made, expected) << "frame " << i;
        // The context toolbar comes last.
        EXPECT_EQ(context.front(), (std::pair<UINT, UINT>{30524, 30929})) << "frame " << i;
    }
}

// A user who holds no role at all.
class CNoRoles : public NTest::CViewerOnly {
public:
    bool IsInRole(const std::vector<CString>&) const override { return false; }
};
class CNoRolesAuthority : public CNoAuthority {
public:
    std::unique_ptr<IPrincipal> LogOn() override { return std::make_unique<CNoRoles>(); }
};

// The view command handler's commands on a toolbar of a viewer frame, as
// the frame's idle pass enables them: each as the viewer's permission bits
// and the "StudyViewer" role say; the rest always. Previous and next follow
// the viewer desktop's own rule, which has nothing to step to here.
TEST_F(ViewerDeskTopOnX, TheViewersCommandsEnableAsThePermissionsAndTheViewerRoleSay) {
    CViewerDispatcher dispatcher;
    g_pEventDispatcher = &dispatcher;
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    using H = CViewCommandHandler;
    const std::vector<UINT> ids{H::kCmdView,         H::kCmdViewFromOrigin, H::kCmdConfigure,  H::kCmdCalibrate,
                                H::kCmdHangingProtocols, H::kCmdContextLoader, H::kCmdViewInCurrent,
                                H::kCmdAddToViewer,  H::kCmdNextItem,       H::kCmdPreviousItem, H::kCmdViewForced,
                                H::kCmdDirectView,   H::kCmdPatientFilter,  H::kCmdFirstSpecial, H::kCmdLastSpecial};
    CViewDeskTopWnd* frame = Frame(1);
    auto* toolbar = new CUIToolBar;
    toolbar->m_bAutoDelete = TRUE;
    frame->GetControlBarManager()->SetToolBarInfo(toolbar);
    ASSERT_TRUE(toolbar->CreateEx(0, frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 59531));
    ASSERT_TRUE(toolbar->SetButtons(ids.data(), static_cast<int>(ids.size())));
    frame->DockControlBar(toolbar, AFX_IDW_DOCKBAR_TOP, 0, 0, 1.0f, 40);
    frame->RecalcLayout();
    // The enabled commands after the idle pass the application runs.
    const auto enabled = [&] {
        frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        std::vector<UINT> on;
        for (int i = 0; i < toolbar->GetBtnCount(); ++i)
            if (!(toolbar->GetBtn(i)->m_nStyle & TBBS_DISABLED)) on.push_back(toolbar->GetItemID(i));
        return on;
    };
    const bool admin = CGSecurity::IsAdministrator() != 0;
    enum EUser { Anybody, ViewerOnly, NoRoles };
    const struct {
        const char* what;
        EUser user;
        const wchar_t* withdrawn; // a viewer permission withdrawn; "*" all
        bool view, configure, calibrate, hangingProtocols;
    } cases[] = {
        {"everything held", Anybody, nullptr, true, true, true, true},
        {"a viewer only", ViewerOnly, nullptr, true, true, true, true},
        {"no role", NoRoles, nullptr, false, true, true, true},
        {"without Configure", Anybody, L"Configure", true, false, true, true},
        {"without CalibrateMonitors", Anybody, L"CalibrateMonitors", true, true, false, true},
        {"without ViewStudies", Anybody, L"ViewStudies", false, true, true, admin},
        {"everything withdrawn", Anybody, L"*", false, false, false, admin},
    };
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogOn(c.user == ViewerOnly ? static_cast<IAuthorityImpl*>(new NTest::CViewerOnlyAuthority)
              : c.user == NoRoles  ? static_cast<IAuthorityImpl*>(new CNoRolesAuthority)
                                   : static_cast<IAuthorityImpl*>(new CNoAuthority));
        CGKey permissions;
        ASSERT_TRUE(permissions.Open(info->GetKeyUser(), L"Permissions", true));
        for (const wchar_t* name : {L"Configure", L"CalibrateMonitors", L"ViewStudies"}) permissions.DeleteTag(name);
        if (c.withdrawn && std::wstring(c.withdrawn) != L"*") permissions.SetTagDWORD(c.withdrawn, 0);
        info->RefreshPermissions(c.withdrawn && std::wstring(c.withdrawn) == L"*");
        std::vector<UINT> expected;
        for (UINT id : ids) {
            const bool on = id == H::kCmdView || id == H::kCmdViewFromOrigin ? c.view
                            : id == H::kCmdConfigure                       ? c.configure
                            : id == H::kCmdCalibrate                       ? c.calibrate
                            : id == H::kCmdHangingProtocols                ? c.hangingProtocols
                                                                           : id != H::kCmdNextItem && id != H::kCmdPreviousItem;
            if (on) expected.push_back(id);
        }
        EXPECT_EQ(enabled(), expected);
    }
    info->RefreshPermissions(false);
    g_pEventDispatcher = &m_events;
}

} // namespace

// What automation clients hear of the viewer's studies: "kind SOP class" per StudyChanged.
class CCaptureEvents : public ILVComViewEventDispatcher {
public:
    void UserNavigated() override {}
    bool UserClickedNext() override { return false; }
    bool UserClickedPrev() override { return false; }
    bool UserClickedBack() override { return false; }
    void StudyChanged(SLVComStudyChange change) override { changes.push_back(change); }
    void ComNavigated() override {}
    std::vector<SLVComStudyChange> changes;
};

TEST_F(ViewerDeskTopOnX, ASecondaryCaptureOfTheActiveViewportIsANewSeriesOfItsStudy) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CCaptureEvents events;
    NViewEvents::SetDispatcher(&events);
    CViewCommandHandler* service = CViewCommandHandler::Instance();
    EXPECT_FALSE(service->AddSecondaryCapture(nullptr));
    CDStudy* study = m_viewer->GetActiveStudy();
    ASSERT_NE(study, nullptr);
    ASSERT_EQ(study->GetSeriesCount(), 1);
    const int number = study->GetNewSeriesNumber();
    ASSERT_TRUE(service->AddSecondaryCapture(m_viewer->GetActiveViewport()));
    ASSERT_EQ(study->GetSeriesCount(), 2) << "merged into the viewed study";
    const CDSeries* captured = nullptr;
    for (int i = 0; i < study->GetSeriesCount(); ++i)
        if (study->GetSeries(i)->GetString(NDcm::tagSeriesDescription) == L"Secondary Capture")
            captured = study->GetSeries(i);
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(captured->GetString(NDcm::tagSeriesNumber), CString::FromUtf8(std::to_string(number)));
    ASSERT_EQ(captured->GetImageCount(), 1);
    ASSERT_EQ(events.changes.size(), 1u);
    EXPECT_EQ(events.changes[0].type, 0) << "added";
    EXPECT_EQ(events.changes[0].study, study->GetInstanceUID());
    EXPECT_EQ(events.changes[0].series, captured->GetInstanceUID());
    EXPECT_EQ(events.changes[0].instance, captured->GetImage(0)->GetInstanceUID());
    NViewEvents::SetDispatcher(nullptr);
}

// ---- the view road, from a worklist selection to the first painted image ----

namespace {

constexpr const char* kRoadStudy = "1.2.826.0.1.3680043.157.10";
constexpr const char* kRoadSeries = "1.2.826.0.1.3680043.157.10.1";

// A study of the workstation's store (location kind 1), as its study list shows it.
class CStoreStudy : public CRRisStudy, public IRLocation {
public:
    bool IsLocation(int kind, bool) override { return kind == 1; }
};

// The worklist control the View command takes its selection from.
class CSelectedGrid : public CUIQueueGrid {
public:
    bool GetSelection(RGR<IRisBase>* items) override {
        for (const ref_ptr<IRisBase>& item : selection) items->Add(item.get());
        return true;
    }
    int GetSelectionCount() override { return selection.GetSize(); }
    bool IsMultipleSelection() override { return selection.GetSize() > 1; }
    bool SetActiveItem(IRisBase*) override { return true; }
    bool OpenItem(IRisBase*, bool) override { return true; }
    RGR<IRisBase> selection;
};

// Closes every dialog and message box that shows, keeping its caption and
// message ("caption: message").
class CDialogCloser {
public:
    CDialogCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(20);
    }
    std::vector<std::string> Take() { return std::exchange(m_shown, {}); }

private:
    void Poll() {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            if (!w->IsWindowVisible() || !w->GetDlgItem(IDOK) || m_done.count(w->GetSafeHwnd())) continue;
            CString caption, message;
            w->GetWindowText(caption);
            if (CWnd* text = w->GetDlgItem(1001)) text->GetWindowText(message);
            m_shown.push_back(caption.ToUtf8() + ": " + message.ToUtf8());
            m_done.insert(w->GetSafeHwnd());
            w->PostMessage(WM_COMMAND, IDOK);
        }
    }

    QTimer m_timer;
    std::vector<std::string> m_shown;
    std::set<HWND> m_done;
};

// ---- the report area ----

// The reporting module's reporter as the tests' double: which report-area
// window holds each study's report, after the moves the viewer asked for.
class CRecordingReporter : public IReportingWnd {
public:
    // The window of the study's report; -2 when it has none.
    int WindowOf(CDStudy* study) const {
        for (const auto& [shown, window] : m_where)
            if (shown == study) return window;
        return -2;
    }
    int windows = 0;
    CDStudy* active = nullptr;
    bool readyToLeave = true;
    int* removals = nullptr; // counts RemoveAllReports, past the reporter's life
    // The state of every study's report: 4 none, 2 typed into and not stored.
    int state = 4;
    // The studies whose reports were stored (their UIDs), past the reporter's life.
    std::vector<std::string>* stored = nullptr;

    bool SetStudyReport(CDStudy* study, const NDcm::CSet&, CSDB_Local_Client*, int window) override {
        m_where.clear();
        m_where.emplace_back(study, Resolve(window));
        return true;
    }
    bool AddStudyReport(CDStudy* study, const NDcm::CSet&, CSDB_Local_Client*, int window, int) override {
        m_where.emplace_back(study, Resolve(window));
        return true;
    }
    bool GetStudies(RG<CDStudy*>* studies) override {
        ++listings;
        for (const auto& entry : m_where) studies->Add(entry.first);
        return true;
    }
    int listings = 0; // GetStudies: the area bringing its reports in line with the selection
    bool OnObjectAdded(CDDicomIOD*) override { return true; }
    bool RemoveReport(int, int) override { return false; }
    bool RemoveCurrentReport(int) override { return false; }
    bool RemoveAllReports() override {
        m_where.clear();
        if (removals) ++*removals;
        return true;
    }
    bool BeginEmbedded() override { return true; }
    CUIChildWndEx* CreateReportWindow(CWnd*, const CRect&) override {
        ++windows;
        return nullptr;
    }
    bool EndEmbedded() override { return true; }
    bool IsReady() override { return true; }
    bool StoreStudyReport(CDStudy* study) override {
        if (stored) stored->push_back(study->GetInstanceUID().ToString().ToUtf8());
        state = 4;
        return true;
    }
    bool CheckStudyReport(CDStudy*) override { return false; }
    bool SetActiveStudy(CDStudy* study) override {
        active = study;
        return WindowOf(study) != -2;
    }
    int GetStudyReportState(CDStudy*) override { return state; }
    bool CanLeaveStudyReport(CDStudy*) override { return readyToLeave; }
    bool MoveReports(int from, int to) override {
        for (auto& entry : m_where)
            if (entry.second == Resolve(from)) entry.second = Resolve(to);
        return true;
    }
    bool MoveStudyReport(CDStudy* study, int to) override {
        for (auto& entry : m_where)
            if (entry.first == study) entry.second = Resolve(to);
        return true;
    }

private:
    // -1 (or beyond the last) stands for the last window.
    int Resolve(int window) const { return window < 0 || window >= windows ? windows - 1 : window; }
    std::vector<std::pair<CDStudy*, int>> m_where;
};

class CReportsFactoryDouble : public IReportsFactory {
public:
    bool available = true;
    CRecordingReporter* made = nullptr; // owned by the report area that asked
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    int removals = 0;
    std::vector<std::string> stored;
    IReportingWnd* GetReporter() override {
        made = new CRecordingReporter;
        made->removals = &removals;
        made->stored = &stored;
        return made;
    }
    bool IsReportingAvailable(int origin) override { return available && origin == 2; }
};

// The viewer's report area over the reporting double, one bar per monitor's
// frame. Its tests run before the view road's start the viewer module.
class ReportAreaOnX : public ViewerDeskTopOnX {
protected:
    void SetUp() override {
        ViewerDeskTopOnX::SetUp();
        m_host.services[QI_REPORTS_FACTORY] = &m_reports;
    }
    void TearDown() override {
        ViewerDeskTopOnX::TearDown();
        m_host.Drop(QI_REPORTS_FACTORY);
    }
    CReportAreaWnd* Bar(int frame) const {
        return dynamic_cast<CReportAreaWnd*>(Frame(frame)->GetControlBar(CLVDeskTopWnd::kBarReportArea));
    }
    // The viewports of the frame (monitor) that show the study.
    std::vector<CUIViewport*> ViewportsOn(int frame, CDStudy* study) const {
        std::vector<CUIViewport*> found;
        RG<CUISeriesArea*> areas;
        m_viewer->GetViewingArea()->GetAllSeriesAreas(&areas);
        for (int a = 0; a < areas.GetSize(); ++a)
            for (int v = 0; v < areas[a]->GetViewportCount(); ++v) {
                CUIViewport* viewport = areas[a]->GetViewportAt(v);
                CVImageContext* context = viewport ? viewport->GetImageContext() : nullptr;
                if (viewport && m_viewer->GetDeskTopWndForChild(viewport) == Frame(frame) &&
                    (!study || (context && context->GetStudy() == study)))
                    found.push_back(viewport);
            }
        return found;
    }
    // The study's first image in the frame's first viewport, unless one there shows the study.
    void ShowOn(int frame, CDStudy* study) {
        if (!ViewportsOn(frame, study).empty()) return;
        const std::vector<CUIViewport*> any = ViewportsOn(frame, nullptr);
        ASSERT_FALSE(any.empty()) << "frame " << frame << " has no viewport";
        std::vector<CUIViewport*> showing = ViewportsOn(0, study);
        if (showing.empty()) showing = ViewportsOn(1, study);
        ASSERT_FALSE(showing.empty()) << "no viewport shows the study";
        CVImageContext* shown = showing.front()->GetImageContext();
        any.front()->SetImageContext(
            ref_ptr<CVImageContext>(new CVImageContext(study->GetSeries(0)->GetImage(0), 0, shown->GetContextLoader()))
                .get());
        ASSERT_FALSE(ViewportsOn(frame, study).empty());
    }
    // A viewport that closes lets go of its image first.
    void CloseViewportsOn(int frame, CDStudy* study) {
        for (CUIViewport* viewport : ViewportsOn(frame, study)) viewport->SetImageContext(nullptr);
    }
    // The study as one of the store, read before and seen: nothing of its own is pending.
    static void MarkStoredAndSeen(CDStudy* study) {
        study->SetSummaryStatus(L"SEEN");
        study->MarkChanged(false);
        for (int s = 0; s < study->GetSeriesCount(); ++s) {
            study->GetSeries(s)->MarkChanged(false);
            for (int i = 0; i < study->GetSeries(s)->GetImageCount(); ++i)
                study->GetSeries(s)->GetImage(i)->MarkChanged(false);
        }
        ASSERT_EQ(study->GetDataStatus(), NDcm::dataUnchanged);
    }
    // A second patient with pydicom's MR slice as study.
    static std::unique_ptr<CDPatient> MrPatient() {
        auto study = std::make_unique<CDStudy>();
        EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(kMrFile))));
        auto patient = std::make_unique<CDPatient>();
        patient->AddStudy(std::move(study));
        return patient;
    }
    static std::string XvfbOut() {
        const char* out = std::getenv("LV_XVFB_OUT");
        return out ? out : ".";
    }

    CReportsFactoryDouble m_reports;
};

// An empty viewer opened because the viewer's window was asked for while
// none showed has its report area brought in line, as every view road does.
TEST_F(ReportAreaOnX, AnEmptyViewerOpenedForItsWindowBringsItsReportsInLine) {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    ASSERT_EQ(info->GetActiveDeskTop(), nullptr);
    m_host.SetActiveDeskTop(m_root);
    CWnd* window = CViewCommandHandler::Instance()->GetWindow();
    m_viewer = dynamic_cast<CViewDeskTop*>(info->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr) << "a new viewer desktop";
    EXPECT_EQ(window, m_viewer->GetWindow());
    ASSERT_NE(m_reports.made, nullptr) << "its report area asked for a reporter";
    EXPECT_EQ(m_reports.made->listings, 1) << "the area was brought in line with the selection once";
    // The only viewer asks before it goes: the question is answered.
    NTest::CloseDeskTopAnsweringOk(m_viewer);
    m_viewer = nullptr;
    m_host.SetActiveDeskTop(nullptr);
}

// A study on both monitors: its report stands in the first frame's bar;
// once no viewport there shows it, it moves to the second frame's; shown
// on the first again, it comes back.
TEST_F(ReportAreaOnX, AStudyOnBothMonitorsHasItsReportOnTheLowerNumberedFrame) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CReportArea* area = m_viewer->GetReportArea();
    ASSERT_NE(area, nullptr);
    CRecordingReporter* reporter = m_reports.made;
    ASSERT_NE(reporter, nullptr) << "the desktop connected the reporter";
    ASSERT_EQ(m_viewer->GetDeskTopWndCount(), 2);
    ASSERT_EQ(area->GetReportAreaWndCount(), 2);
    EXPECT_EQ(reporter->windows, 2) << "one report window per frame's bar";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_NE(Bar(i), nullptr);
        EXPECT_EQ(Bar(i), area->GetReportAreaWnd(i));
        EXPECT_TRUE(Bar(i)->IsWindowVisible());
    }
    CDStudy* study = m_viewer->GetActiveStudy();
    ASSERT_NO_FATAL_FAILURE(ShowOn(0, study));
    ASSERT_NO_FATAL_FAILURE(ShowOn(1, study));
    ASSERT_TRUE(area->FinishReports());
    EXPECT_EQ(reporter->WindowOf(study), 0);
    EXPECT_EQ(reporter->active, study) << "the active viewport's study";

    ASSERT_NO_FATAL_FAILURE(CloseViewportsOn(0, study));
    EXPECT_EQ(reporter->WindowOf(study), 1) << "the viewport on the first monitor closed";
    ASSERT_NO_FATAL_FAILURE(ShowOn(0, study));
    EXPECT_EQ(reporter->WindowOf(study), 0) << "shown on the first monitor again";
}

// The first frame's bar dragged off both monitors floats and takes every
// report; the other frame's bar hides. Dragged back onto its frame it
// docks: the other bar shows again and the reports return to their frames.
TEST_F(ReportAreaOnX, FloatingABarHidesTheOthersAndDockingRestoresThem) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CReportArea* area = m_viewer->GetReportArea();
    CRecordingReporter* reporter = m_reports.made;
    ASSERT_NE(reporter, nullptr);
    CDStudy* study = m_viewer->GetActiveStudy();
    ASSERT_NO_FATAL_FAILURE(ShowOn(1, study));
    ASSERT_NO_FATAL_FAILURE(CloseViewportsOn(0, study));
    ASSERT_TRUE(area->FinishReports());
    ASSERT_EQ(reporter->WindowOf(study), 1) << "only the second monitor shows the study";

    CReportAreaWnd* bar = Bar(0);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(Bar(1)->IsWindowVisible());
    const auto drag = [&](CPoint to) {
        CRect home;
        bar->GetWindowRect(&home);
        // A wide bar has its gripper along its left edge, a tall one along its top.
        const CPoint grip = home.Width() >= home.Height() ? CPoint(home.left + 3, home.CenterPoint().y)
                                                          : CPoint(home.CenterPoint().x, home.top + 3);
        Xdotool("mousemove " + At(grip) + " mousedown 1 mousemove " + At(CPoint(grip.x + 40, grip.y - 40)) +
                " mousemove " + At(to));
        ASSERT_TRUE(Pump([&] { return bar->m_pDockContext && bar->m_pDockContext->m_ptLast == to; }))
            << "the drag never reached its end";
        Xdotool("mouseup 1");
        ASSERT_TRUE(Pump([&] { return !bar->m_pDockContext->IsTracking(); }));
        Pump([] { return false; }, 0.3);
    };
    // Below the left monitor lies no monitor and no frame.
    ASSERT_NO_FATAL_FAILURE(drag(CPoint(300, 1120)));
    ASSERT_TRUE(Frame(0)->FindBarInfo(CLVDeskTopWnd::kBarReportArea)->m_bFloating) << "the bar floats";
    EXPECT_TRUE(area->IsFloating());
    EXPECT_FALSE(Bar(1)->IsWindowVisible()) << "the other frame's bar hides";
    EXPECT_EQ(reporter->WindowOf(study), 0) << "every report in the floating bar";

    CRect client;
    Frame(0)->GetClientRect(&client);
    Frame(0)->ClientToScreen(&client);
    ASSERT_NO_FATAL_FAILURE(drag(CPoint(client.CenterPoint().x, client.bottom - 10)));
    ASSERT_FALSE(Frame(0)->FindBarInfo(CLVDeskTopWnd::kBarReportArea)->m_bFloating) << "the bar docks";
    EXPECT_FALSE(area->IsFloating());
    EXPECT_TRUE(Bar(0)->IsWindowVisible());
    EXPECT_TRUE(Bar(1)->IsWindowVisible()) << "the other frame's bar shows again";
    EXPECT_EQ(reporter->WindowOf(study), 1) << "the report back on the monitor of its study";
}

// A report not ready to be left holds the viewer's closing up before the
// Save Data question; once it is ready the user is asked, and the reports
// go before their studies.
TEST_F(ReportAreaOnX, AReportNotReadyToLeaveKeepsTheViewerAndLeavingRemovesTheReports) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CRecordingReporter* reporter = m_reports.made;
    ASSERT_NE(reporter, nullptr);
    CDStudy* study = m_viewer->GetActiveStudy();
    ASSERT_TRUE(m_viewer->GetReportArea()->FinishReports());
    ASSERT_NE(reporter->WindowOf(study), -2);
    reporter->readyToLeave = false;
    EXPECT_FALSE(m_viewer->CloseViewer(false, false));
    EXPECT_EQ(m_asked, 0) << "not asked about saving";
    EXPECT_EQ(m_reports.removals, 0);
    ASSERT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 1) << "the viewer stays";

    reporter->readyToLeave = true;
    m_answers.assign({IDNO});
    CloseViewer();
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(m_reports.removals, 1);
    EXPECT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 0);
}

// The user at the real Save Data dialog: each time it shows, its change
// flags are noted and the answer's button (Save, Don't Save or Cancel) is
// clicked with xdotool; the box that says the local database cannot be
// reached is answered with OK.
class CSaveDataUser {
public:
    explicit CSaveDataUser(UINT answer) : m_answer(answer) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(50);
    }
    std::vector<DWORD> shown; // the change flags of each dialog shown
    int boxes = 0;

private:
    void Poll() {
        for (CWnd* w : NUi::GetTopLevelWindows()) {
            if (!w->IsWindowVisible() || m_done.count(w->GetSafeHwnd())) continue;
            auto* dialog = dynamic_cast<CDlgSaveData*>(w);
            CString text;
            w->GetWindowText(text);
            const UINT button = dialog ? m_answer : text == L"Save Changes" ? IDOK : 0;
            CWnd* control = button ? w->GetDlgItem(static_cast<int>(button)) : nullptr;
            if (!control || !control->IsWindowVisible()) continue;
            m_done.insert(w->GetSafeHwnd());
            if (dialog)
                shown.push_back(dialog->GetChangeFlags());
            else
                ++boxes;
            CRect r;
            control->GetWindowRect(&r);
            Xdotool("mousemove " + At(r.CenterPoint()) + " click 1");
        }
    }
    UINT m_answer;
    QTimer m_timer;
    std::set<HWND> m_done;
};

// Text typed into a study's report and not stored (the reporter's state 2)
// is work of the study: leaving asks the Save Data question with the
// reports bit even when nothing else changed. Cancel keeps the study on
// show and its report unstored; Save stores the report through the
// reporting module, then the study goes.
TEST_F(ReportAreaOnX, ATypedReportIsAskedAboutWhenTheStudiesAreLeftAndSaveStoresIt) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CRecordingReporter* reporter = m_reports.made;
    ASSERT_NE(reporter, nullptr);
    CDStudy* study = m_viewer->GetActiveStudy();
    ASSERT_NO_FATAL_FAILURE(MarkStoredAndSeen(study));
    ASSERT_TRUE(m_viewer->GetReportArea()->FinishReports());
    const std::string uid = study->GetInstanceUID().ToString().ToUtf8();
    NViewLeave::SetSaveDataFactory(nullptr);
    reporter->state = 2;
    {
        CSaveDataUser user(IDCANCEL);
        EXPECT_FALSE(NViewLeave::LeaveViewedStudies(nullptr, false)) << "cancelled, the studies stay";
        ASSERT_EQ(user.shown.size(), 1u) << "asked once";
        EXPECT_TRUE(user.shown[0] & VC_REPORTS) << std::hex << user.shown[0];
    }
    EXPECT_TRUE(m_reports.stored.empty());
    ASSERT_EQ(m_viewer->GetActiveStudy(), study);
    {
        CSaveDataUser user(IDYES);
        NTest::CLogCapture log(XvfbOut() + "/typedreport.log");
        EXPECT_TRUE(NViewLeave::LeaveViewedStudies(nullptr, false));
        EXPECT_EQ(user.shown.size(), 1u);
        EXPECT_EQ(m_reports.stored, std::vector<std::string>{uid}) << "the report stored on Save";
        // The test's study has no local database; the saver says so and the user lets it go.
        EXPECT_EQ(user.boxes, 1);
        EXPECT_TRUE(log.Logged(32290).empty());
    }
    RG<CDStudy*> left;
    CViewModuleInfo::Instance()->GetViewedPatients(m_viewer)->GetStudies(&left);
    EXPECT_TRUE(left.IsEmpty()) << "the studies were left";
}

// Don't Save leaves the typed report unstored; without anything typed
// (state 4) a stored study that was seen is left without a question.
TEST_F(ReportAreaOnX, DontSaveLeavesTheTypedReportAndNothingTypedAsksNothing) {
    for (const int state : {2, 4}) {
        SCOPED_TRACE("report state " + std::to_string(state));
        ASSERT_NO_FATAL_FAILURE(OpenViewer());
        CDStudy* study = m_viewer->GetActiveStudy();
        ASSERT_NO_FATAL_FAILURE(MarkStoredAndSeen(study));
        ASSERT_TRUE(m_viewer->GetReportArea()->FinishReports());
        NViewLeave::SetSaveDataFactory(nullptr);
        m_reports.made->state = state;
        CSaveDataUser user(IDNO);
        CloseViewer();
        EXPECT_EQ(user.shown.size(), state == 2 ? 1u : 0u);
        EXPECT_TRUE(m_reports.stored.empty());
        EXPECT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 0);
    }
}

// Where the settings leave changes unsaved without a question (two studies
// under "MultiStudySaveMode" NONE, a user who may not save studies), the
// typed report is not stored and a log line says what was left and why.
TEST_F(ReportAreaOnX, ChangesLeftUnsavedWithoutAQuestionAreLogged) {
    struct SCase {
        const char* name;
        bool none, mayModify;
        const char* why;
        const char* log;
    } const cases[] = {
        {"two studies under NONE", true, true, "\"MultiStudySaveMode\" is \"NONE\"", "/unsaved_none.log"},
        {"a user who may not save", false, false, "the user may not save changes of studies", "/unsaved_user.log"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGKey& module = CViewModuleInfo::Instance()->GetKeyModu();
        if (c.none)
            ASSERT_TRUE(module.SetTagCString(L"MultiStudySaveMode", L"NONE"));
        else
            module.DeleteTag(L"MultiStudySaveMode");
        if (!c.mayModify) LogOn(new NTest::CViewerOnlyAuthority);
        ASSERT_NO_FATAL_FAILURE(OpenViewer());
        CViewedPatients* record = CViewModuleInfo::Instance()->GetViewedPatients(m_viewer);
        ASSERT_TRUE(record->AddPatient(MrPatient()));
        RG<CDStudy*> studies;
        record->GetStudies(&studies);
        ASSERT_EQ(studies.GetSize(), 2);
        for (CDStudy* study : studies) ASSERT_NO_FATAL_FAILURE(MarkStoredAndSeen(study));
        NViewLeave::SetSaveDataFactory(nullptr);
        m_reports.made->state = 2;
        CSaveDataUser user(IDYES);
        NTest::CLogCapture log(XvfbOut() + c.log);
        CloseViewer();
        EXPECT_TRUE(user.shown.empty()) << "no question";
        EXPECT_TRUE(m_reports.stored.empty());
        const std::vector<std::string> lines = log.Logged(32290);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("the changes of the viewed studies (2) are left unsaved"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("reports among them: yes"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        if (!c.mayModify) LogOn(new CNoAuthority);
    }
    CViewModuleInfo::Instance()->GetKeyModu().DeleteTag(L"MultiStudySaveMode");
}

// Without reporting each frame still has its report-area bar, hidden, and
// the report area answers its defaults without a reporter.
TEST_F(ReportAreaOnX, WithoutReportingTheBarExistsHidden) {
    m_reports.available = false;
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    EXPECT_EQ(m_reports.made, nullptr);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_NE(Bar(i), nullptr);
        EXPECT_FALSE(Bar(i)->IsWindowVisible());
        EXPECT_FALSE(Bar(i)->IsReportingAvailable());
    }
    EXPECT_FALSE(m_viewer->HasVisibleReportArea());
    CReportArea* area = m_viewer->GetReportArea();
    CDStudy* study = m_viewer->GetActiveStudy();
    EXPECT_TRUE(area->FinishReports());
    EXPECT_EQ(area->GetReportState(study), 4);
    EXPECT_TRUE(area->IsReadyToLeave(study));
    const char* out = std::getenv("LV_XVFB_OUT");
    NTest::CLogCapture log(std::string(out ? out : ".") + "/reportarea.log");
    EXPECT_FALSE(area->RemoveAllReports());
    EXPECT_EQ(log.Logged(32273), (std::vector<std::string>{"Could not remove all reports, as reports.dll was not loaded."}));
}

// ---- the key images card and the key-note properties ----

struct SCardLayout {
    bool buttonsShown;
    CRect keyImagesOnly; // in the card's client coordinates
    CRect frame;
};

class KeyImagesOnX : public ViewerDeskTopOnX {
protected:
    // A key images card made in the first frame's tool tabs, as the viewer's
    // marking permission stands; the card shows as the current tab.
    CViewKeyImagesDlg* MakeCard(bool mayMark) {
        m_viewer->GetViewingMgr()->AllowMarkImages(mayMark);
        auto* bar = dynamic_cast<CLVControlBar*>(Frame(0)->GetControlBar(CLVDeskTopWnd::kBarTooltabs));
        auto* tooltabs = bar ? dynamic_cast<CLVTooltabs*>(bar->GetChild()) : nullptr;
        if (!tooltabs || !tooltabs->GetTabCtrl()) return nullptr;
        auto* card = new CViewKeyImagesDlg;
        if (!tooltabs->GetTabCtrl()->AddTab(card, nullptr, true)) {
            delete card;
            return nullptr;
        }
        Pump([card] { return card->IsWindowVisible() != FALSE; });
        Pump([] { return false; }, 0.3);
        return card;
    }
    SCardLayout Layout(CViewKeyImagesDlg* card) const {
        const auto place = [card](UINT id) {
            CRect r;
            card->GetDlgItem(id)->GetWindowRect(&r);
            card->ScreenToClient(&r);
            return r;
        };
        return {card->GetDlgItem(CViewKeyImagesDlg::kCmdCreate)->IsWindowVisible() != FALSE,
                place(CViewKeyImagesDlg::kCmdKeyImagesOnly), place(CViewKeyImagesDlg::kFrame)};
    }
};

// Without the marking permission the card keeps only the combo box and the
// key-images-only button, moved up into the room of the hidden buttons, in
// a frame shorter by as much (as the committed picture shows); with it, all
// buttons stand where the template has them.
TEST_F(KeyImagesOnX, WithoutTheMarkingPermissionOnlyTheComboAndTheShowButtonStayInAShorterFrame) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    ASSERT_EQ(NLVAccessors::GetViewingMgr(), m_viewer->GetViewingMgr());
    CViewKeyImagesDlg* full = MakeCard(true);
    ASSERT_NE(full, nullptr);
    const SCardLayout all = Layout(full);
    // The rows of the marking buttons, from the first one's top to the show button's.
    CRect create;
    full->GetDlgItem(CViewKeyImagesDlg::kCmdCreate)->GetWindowRect(&create);
    full->ScreenToClient(&create);
    const int room = all.keyImagesOnly.top - create.top;
    ASSERT_GT(room, 0);

    CViewKeyImagesDlg* card = MakeCard(false);
    ASSERT_NE(card, nullptr);
    const SCardLayout few = Layout(card);
    EXPECT_TRUE(all.buttonsShown);
    EXPECT_FALSE(few.buttonsShown);
    for (const UINT id : {CViewKeyImagesDlg::kCmdDelete, CViewKeyImagesDlg::kCmdEdit})
        EXPECT_FALSE(card->GetDlgItem(id)->IsWindowVisible()) << id;
    EXPECT_TRUE(card->GetDlgItem(CViewKeyImagesDlg::kComboKeyNotes)->IsWindowVisible());
    EXPECT_EQ(few.keyImagesOnly.top, create.top) << "the show button moved up, right below the combo box";
    EXPECT_EQ(few.keyImagesOnly.Height(), all.keyImagesOnly.Height());
    EXPECT_EQ(few.frame.top, all.frame.top);
    EXPECT_EQ(few.frame.bottom, all.frame.bottom - room) << "the frame lost that height";
    CRect r;
    card->GetWindowRect(&r);
    r.bottom = r.top + few.frame.bottom + 6;
    EXPECT_TRUE(LooksAsShot(Grab(r, "keyimages_card_nomark"), "keyimages_card_nomark"));
}

// The key-note properties over the label list: a note whose label the
// list offers has it selected; one with a label the list lacks shows its
// meaning and gets it back unchanged through OK; one without a label opens
// as "Name Key Note" with the first label chosen. The description typed is returned.
TEST_F(KeyImagesOnX, KeyNotePropertiesKeepALabelTheListDoesNotOffer) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    const RGQ<CDCodedItem>& labels = NKeyNoteLabels::Get();
    ASSERT_GT(labels.GetSize(), 0);
    CDCodedItem unlisted;
    unlisted.m_codingSchemeDesignator = L"99LOCAL";
    unlisted.m_codeValue = L"K1";
    unlisted.m_codeMeaning = L"Teaching case";
    struct SCase {
        const char* name;
        bool withLabel;
        CDCodedItem label;
        const char* title;
        const char* shown;
        CDCodedItem expected;
    };
    const CDCodedItem first = *labels[0];
    const SCase cases[] = {
        {"listed", true, first, "Edit Key Note", nullptr, first},
        {"unlisted", true, unlisted, "Edit Key Note", "Teaching case", unlisted},
        {"none", false, CDCodedItem(), "Name Key Note", nullptr, first},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPInstanceUID, CGUID::GenerateUID(OSTREL_UID_DATA_KEYNOTE).ToString());
        CDKeyNote note(std::move(set));
        if (c.withLabel) note.SetLabel(c.label);
        note.SetDescription(L"old words");
        CViewKeyNotePropertiesDlg dialog(Frame(0), &note);
        CString title, shown, description;
        CDCodedItem chosen;
        // The user's part, once the dialog stands: read it, type, press OK.
        std::function<void()> user = [&] {
            if (!dialog.GetSafeHwnd() || !dialog.IsWindowVisible()) {
                QTimer::singleShot(50, user);
                return;
            }
            dialog.GetWindowText(title);
            CUIComboBoxEx& combo = dialog.GetLabelCombo();
            EXPECT_GE(combo.GetCurSel(), 0) << "the combo always has a selection";
            if (combo.GetCurSel() >= 0) combo.GetLBText(combo.GetCurSel(), shown);
            dialog.GetDlgItem(CViewKeyNotePropertiesDlg::kEditDescription)->SetWindowText(L"new words");
            dialog.SendMessage(WM_COMMAND, IDOK, 0);
        };
        QTimer::singleShot(0, user);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(title.ToUtf8(), c.title);
        if (c.shown) {
            EXPECT_EQ(shown.ToUtf8(), c.shown);
        }
        const CDCodedItem& got = dialog.GetLabel();
        EXPECT_EQ(got.m_codeValue, c.expected.m_codeValue);
        EXPECT_EQ(got.m_codingSchemeDesignator, c.expected.m_codingSchemeDesignator);
        EXPECT_EQ(got.m_codingSchemeVersion, c.expected.m_codingSchemeVersion);
        EXPECT_EQ(got.m_codeMeaning, c.expected.m_codeMeaning);
        EXPECT_EQ(dialog.GetDescription().ToUtf8(), "new words");
    }
}


// The first window of the type below the window, depth first; null when none is.
template <class T>
T* FindChild(CWnd* parent) {
    for (CWnd* child = parent ? parent->GetWindow(GW_CHILD) : nullptr; child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (auto* found = dynamic_cast<T*>(child)) return found;
        if (T* found = FindChild<T>(child)) return found;
    }
    return nullptr;
}

// A right click of the user on the viewport of a viewer desktop over
// pydicom's CT slice opens its popup, read as the display shows it: the
// filters of the image's set of two (reset first), the two presentation
// states A and B as the frame's commands (the same ids at every display), a
// separator and the template's entries, undo right after reset; without the
// filtering permission no filter submenu, without the export permission no
// export item.
TEST_F(ViewerDeskTopOnX, ARightClickOpensTheViewportsPopupWithTheViewersEntriesByPermission) {
    const auto filters = [] {
        auto set = std::make_unique<CLVFilterSet>(L"CT", L"");
        RG<int> sharpen;
        for (int c : {-1, -1, -1, -1, 9, -1, -1, -1, -1}) sharpen.Add(c);
        set->AddFilter(CVFilterFactory::Instance()->CreateKernelFilter(L"Sharpen", 3, 3, sharpen));
        set->AddFilter(CVFilterFactory::Instance()->CreateKernelFilter(L"Sharpen more", 3, 3, sharpen));
        return set;
    };
    if (!CLVFilterMgr::Instance()->ModifyFilterSet(filters())) CLVFilterMgr::Instance()->AddSortedFilterSet(filters());
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CUIViewport* viewport = m_viewer->GetActiveViewport();
    ASSERT_NE(dynamic_cast<CViewport*>(viewport), nullptr);
    ASSERT_EQ(CLVFilterMgr::Instance()->FindFilterSet(viewport->GetImageContext()->GetImage())->GetCount(), 2);
    CDStudy* study = m_viewer->GetActiveStudy();
    // Each added loader goes first: B, then A.
    for (const wchar_t* label : {L"B", L"A"})
        m_viewer->GetViewingMgr()->AddContextLoader(ref_ptr<IVContextLoader>(
            new CVPresentationStateGroup(study->GetInstanceUID(), label, L"", L"Reader^M")));
    RGR<IVContextLoader> loaders;
    m_viewer->GetViewingMgr()->GetContextLoaders(&loaders, study->GetInstanceUID());
    std::vector<std::string> labels;
    for (int i = 0; i < loaders.GetSize(); ++i) labels.push_back(loaders[i]->GetLabel().ToUtf8());
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0], "A");
    EXPECT_EQ(labels[1], "B");

    const auto permission = [](const wchar_t* name, bool held) {
        const bool viewer = CString(name) == L"Filtering";
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER,
                             CGKey::StrKeyConcat(CGKey::GetKeyPrefix(),
                                                 viewer ? L"Modules\\Viewing\\Permissions" : L"Permissions"),
                             KEY_ALL_ACCESS, true));
        if (held)
            key.DeleteValue(name);
        else
            ASSERT_TRUE(key.SetValue(name, DWORD{0}));
        CViewModuleInfo::Instance()->RefreshPermissions(false);
    };
    const auto rightClick = [&] { return RightClick(viewport); };

    struct SCase {
        const wchar_t* withdrawn;
        bool filters;
        bool exportImage;
    } const cases[] = {{nullptr, true, true}, {L"Filtering", false, true}, {L"ExportToJPEG", true, false}};
    UINT idA = 0, idB = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.withdrawn ? CString(c.withdrawn).ToUtf8() : std::string("every permission held"));
        if (c.withdrawn) {
            ASSERT_NO_FATAL_FAILURE(permission(c.withdrawn, false));
        }
        const std::vector<SShownEntry> shown = rightClick();
        if (c.withdrawn) {
            ASSERT_NO_FATAL_FAILURE(permission(c.withdrawn, true));
        }
        ASSERT_FALSE(shown.empty());
        const SShownEntry* filterMenu = SubmenuWith(shown, CViewport::kCmdFirstFilter);
        EXPECT_EQ(filterMenu != nullptr, c.filters) << Ids(shown);
        if (filterMenu) {
            EXPECT_EQ(Ids(filterMenu->items), "30244 30245 30246");
            EXPECT_EQ(filterMenu->items[1].text, "Sharpen");
        }
        const SShownEntry* states = SubmenuWith(shown, 30398);
        ASSERT_NE(states, nullptr) << Ids(shown);
        // The study's loaders in their order (A, B, then the one of the image as stored), a separator, the template.
        ASSERT_EQ(states->items.size(), labels.size() + 4) << Ids(states->items);
        for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(states->items[i].text, labels[i]) << i;
        EXPECT_TRUE(states->items[labels.size()].separator);
        EXPECT_EQ(Ids({states->items.begin() + static_cast<std::ptrdiff_t>(labels.size()) + 1, states->items.end()}),
                  "30398 30404 30405");
        if (!idA) {
            idA = states->items[0].id;
            idB = states->items[1].id;
            EXPECT_NE(idA, 0u);
            EXPECT_NE(idA, idB);
        } else {
            EXPECT_EQ(states->items[0].id, idA) << "the frame's command keeps its id";
            EXPECT_EQ(states->items[1].id, idB);
        }
        EXPECT_EQ(PositionOf(shown, CViewport::kCmdExportImage) >= 0, c.exportImage) << Ids(shown);
        EXPECT_GE(PositionOf(shown, CViewport::kCmdExportAvi), 0);
        const int reset = PositionOf(shown, CViewport::kCmdReset);
        ASSERT_GE(reset, 0) << Ids(shown);
        EXPECT_EQ(PositionOf(shown, CViewport::kCmdUndo), reset + 1) << Ids(shown);
    }
}

// The popup's submenus show the checks of their items as the display draws
// them, each brought up to date as its submenu opens: the image submenu's
// invert and quality follow the image, and the key-images submenu's "Mark as
// Key Image" is checked exactly while the shown frame is a key image of the
// study's active note.
TEST_F(ViewerDeskTopOnX, ThePopupsSubmenusShowTheChecksOfTheShownImage) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    CUIViewport* viewport = m_viewer->GetActiveViewport();
    ASSERT_NE(viewport, nullptr);
    CVImageContext* context = viewport->GetStaticContext();
    ASSERT_NE(context, nullptr);
    CUIViewingMgr* manager = m_viewer->GetViewingMgr();
    CDStudy* study = m_viewer->GetActiveStudy();
    // The checked commands of the submenu that holds the anchor command.
    const auto checkedIn = [&](const std::vector<SShownEntry>& shown, UINT anchor) {
        std::vector<UINT> checked;
        const SShownEntry* sub = SubmenuWith(shown, anchor);
        if (!sub) {
            ADD_FAILURE() << "no submenu with " << anchor << " in " << Ids(shown);
            return checked;
        }
        for (const SShownEntry& item : sub->items)
            if (item.checked) checked.push_back(item.id);
        return checked;
    };
    const UINT pixel = NViewportIds::QUALITY_PIXEL, linear = NViewportIds::QUALITY_LINEAR;
    const UINT invert = NViewportIds::INVERT, mark = CViewport::kCmdMarkImage;
    const UINT keyImagesOnly = CViewport::kCmdKeyImagesOnly;
    const auto quality = [&] { return context->GetQuality() == QUALITY_INTERPOLATION ? linear : pixel; };
    struct SCase {
        const char* name;
        UINT command; // given first; 0 for none
        bool inverted, marked;
    } const cases[] = {{"as opened", 0, false, false},
                       {"inverted", invert, true, false},
                       {"marked as key image", mark, true, true},
                       {"unmarked", mark, true, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.command) viewport->SendMessage(WM_COMMAND, c.command, 0);
        ASSERT_TRUE(Pump([&] {
            const CDKeyNote* note = manager->GetActiveKeyNote(study);
            return context->GetInverted() == c.inverted && note &&
                   note->IsFrameReferenced(context->GetImage(), context->GetFrameIndex()) == c.marked;
        }));
        const std::vector<SShownEntry> shown = RightClick(viewport, {invert, keyImagesOnly});
        std::vector<UINT> image = {quality()};
        if (c.inverted) image.insert(image.begin(), invert);
        EXPECT_EQ(checkedIn(shown, invert), image);
        EXPECT_EQ(checkedIn(shown, keyImagesOnly), c.marked ? std::vector<UINT>{mark} : std::vector<UINT>{});
    }
}

// The viewer desktop makes the key images card and the presentation-state
// card for the card that hosts them, as children of the window it is given.
TEST_F(ViewerDeskTopOnX, TheViewerDesktopMakesItsCardsInTheGivenWindowAndThePresentationStateTipHasOneOrFourLines) {
    ASSERT_NO_FATAL_FAILURE(OpenViewer());
    auto* bar = dynamic_cast<CLVControlBar*>(Frame(0)->GetControlBar(CLVDeskTopWnd::kBarTooltabs));
    auto* tooltabs = bar ? dynamic_cast<CLVTooltabs*>(bar->GetChild()) : nullptr;
    ASSERT_TRUE(tooltabs && tooltabs->GetTabCtrl());
    CLVDeskTop* desk = m_viewer;
    std::unique_ptr<CLVTabCard> keyImages = desk->CreateKeyImagesDialog(tooltabs->GetTabCtrl(), tooltabs);
    std::unique_ptr<CLVTabCard> states = desk->CreatePresentationStatesDialog(tooltabs->GetTabCtrl(), tooltabs);
    ASSERT_TRUE(keyImages && states);
    EXPECT_NE(dynamic_cast<CViewKeyImagesDlg*>(keyImages.get()), nullptr);
    EXPECT_NE(dynamic_cast<CWndPresstateTab*>(states.get()), nullptr);
    EXPECT_EQ(keyImages->GetTabType(), TAB_KEY_IMAGES);
    EXPECT_EQ(states->GetTabType(), TAB_PRESENTATION_STATES);
    for (CLVTabCard* card : {keyImages.get(), states.get()}) {
        ASSERT_TRUE(card->GetSafeHwnd());
        EXPECT_EQ(card->GetParent(), tooltabs);
        EXPECT_EQ(card->GetTabCtrl(), tooltabs->GetTabCtrl());
    }

    // The presentation-state card lists the active viewport's loaders; the tip
    // its combo box asks for has one line for a PACS view state, four for a
    // presentation-state group.
    auto* stateCard = static_cast<CWndPresstateTab*>(states.get());
    const CGUID studyUID = m_viewer->GetActiveStudy()->GetInstanceUID();
    m_viewer->GetViewingMgr()->AddContextLoader(
        ref_ptr<IVContextLoader>(new CVPresentationStateGroup(studyUID, L"Lung", L"Lung window", L"Reader^M")));
    m_viewer->GetViewingMgr()->AddContextLoader(
        ref_ptr<IVContextLoader>(new CPacsViewStateLoader(studyUID, IXMLDOMElementPtr())));
    stateCard->UpdateFromViewport(m_viewer->GetActiveViewport());
    auto* combo = static_cast<CComboBox*>(stateCard->GetDlgItem(CWndPresstateTab::kCombo));
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(combo->GetCount(), 2);
    // The text the card answers to the tip's request, as the tip control asks; "-" when it leaves it.
    const auto tip = [&](UINT_PTR tool, UINT flags) {
        NMTTDISPINFOW info;
        info.hdr.hwndFrom = nullptr;
        info.hdr.idFrom = tool;
        info.hdr.code = TTN_NEEDTEXTW;
        info.uFlags = flags;
        stateCard->SendMessage(WM_NOTIFY, tool, reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? CString(info.lpszText).ToUtf8() : std::string("-");
    };
    int groups = 0, others = 0;
    for (int i = 0; i < combo->GetCount(); ++i) {
        combo->SetCurSel(i);
        const auto* loader = reinterpret_cast<const IVContextLoader*>(combo->GetItemData(i));
        const bool group = dynamic_cast<const CVPresentationStateGroup*>(loader) != nullptr;
        (group ? groups : others) += 1;
        const std::string text = tip(CWndPresstateTab::kCombo, 0);
        EXPECT_EQ(text.rfind("Label: " + loader->GetLabel().ToUtf8(), 0), 0u) << text;
        std::size_t lines = 1;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
        EXPECT_EQ(lines, group ? 4u : 1u) << text;
    }
    EXPECT_GT(groups, 0);
    EXPECT_GT(others, 0);
    EXPECT_EQ(tip(CWndPresstateTab::kCombo, TTF_IDISHWND), "-") << "a tool named by its window is not the combo's";
    EXPECT_EQ(tip(CWndPresstateTab::kSave, 0), "-") << "another tool of the card";
    keyImages->DestroyWindow();
    states->DestroyWindow();
}

class ViewRoadOnX : public ViewerDeskTopOnX {
protected:
    ViewRoadOnX() : ViewerDeskTopOnX(SharedHost()) {}
    // One host for the process: the viewer module, once started, keeps it.
    static NTest::CHostDouble& SharedHost() {
        static NTest::CHostDouble* s_host = new NTest::CHostDouble({L"Common", L"Viewing"});
        return *s_host;
    }
    void SetUp() override {
        // The module's keys in this test's registry, which holds its monitor
        // groups: those of the first test read nothing from here on, and the
        // viewer would open on one monitor in every test but the first.
        SharedHost().record.ReopenKeys();
        ViewerDeskTopOnX::SetUp();
        if (HasFatalFailure()) return;
        // The module started as the program starts it, once: the road finds the host through it.
        static const int s_started = NViewEntry::Start(1, m_host.Host(), nullptr);
        ASSERT_EQ(s_started, 1);
        m_stored.Start(m_dir.Path(), ORDERLINK_SCRIPTED, LV_STUDYLIST_SERVICE);
        if (HasFatalFailure()) return;
        m_folder = m_stored.StoreStudy(kRoadStudy, kRoadSeries, 2, {});
        ASSERT_FALSE(m_folder.empty());
        ref_ptr<IRisStudy> study(new CStoreStudy);
        auto* set = new NDcm::CSet;
        set->InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(kRoadStudy));
        set->InsertValue(NDcm::tagPatientID, CString(L"P156"));
        set->InsertValue(NDcm::tagPatientName, CString(L"Doe^Jane"));
        study->SetDcmSet(set);
        m_grid = new CSelectedGrid;
        m_grid->selection.Add(study.get());
        ASSERT_TRUE(CLVListFacade::Config()->SetActive(m_grid.get()));
    }
    void TearDown() override {
        CLVListFacade::Config()->SetActive(nullptr);
        m_grid = ref_ptr<CSelectedGrid>();
        if (m_viewer) CloseViewer();
        m_stored.Stop();
        ViewerDeskTopOnX::TearDown();
    }
    // The View command, as the selection desktop's menu sends it.
    void View() {
        CViewCommandHandler::Instance()->OnCmdMsg(CViewCommandHandler::kCmdView, CN_COMMAND, nullptr, nullptr);
    }
    // The toolkit's events and the messages sent to this thread (the list
    // controllers' answers among them), as the program's message loop runs them.
    bool Live(const std::function<bool()>& done, double seconds = 20) {
        return Pump(
            [&] {
                NMessageImpl::DispatchMessages();
                return done();
            },
            seconds);
    }

    NViewTest::CStoredStudies m_stored;
    std::string m_folder;
    ref_ptr<CSelectedGrid> m_grid;
};

// The data of a whole Direct View origin: the chosen origin's lock taken,
// an empty viewer desktop holding it; nothing asked while one shows.
TEST_F(ViewRoadOnX, AWholeOriginOpensAnEmptyViewerDesktopThatHoldsItsLock) {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    const auto directView = [&](bool on) {
        CGKey key;
        ASSERT_TRUE(key.Open(info->GetKeyUser(), L"DirectView", true));
        ASSERT_TRUE(key.SetTagBool(L"Enabled", on));
        ASSERT_TRUE(info->Init(1, m_host.Host()));
    };
    ASSERT_NO_FATAL_FAILURE(directView(true));
    int asked = 0;
    CViewCommandHandler::SetOriginChooser([&](CWnd*, CString* aeTitle, CString* host) {
        ++asked;
        *aeTitle = L"PACS";
        *host = L"pacs.example";
        return true;
    });
    const auto view = [] {
        CViewCommandHandler::Instance()->OnCmdMsg(CViewCommandHandler::kCmdViewFromOrigin, CN_COMMAND, nullptr,
                                                  nullptr);
    };
    ASSERT_TRUE(info->IsDirectViewEnabled());
    view();
    EXPECT_EQ(asked, 1);
    m_viewer = dynamic_cast<CViewDeskTop*>(info->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr) << "a new viewer desktop";
    CViewedPatients* viewed = info->GetViewedPatients(m_viewer);
    ASSERT_NE(viewed, nullptr);
    EXPECT_EQ(viewed->GetCount(), 0) << "the origin's data comes later";
    ASSERT_NE(viewed->GetOriginLock(), nullptr);
    EXPECT_TRUE(viewed->GetOriginLock()->IsHeld());
    EXPECT_TRUE(viewed->IsOriginLocked(L"PACS", L"pacs.example"));
    EXPECT_TRUE(info->IsDeskTopBusy(m_viewer));
    view();
    EXPECT_EQ(asked, 1) << "not while a viewer desktop shows";
    EXPECT_EQ(info->GetDeskTopCount(), 1);
    CViewCommandHandler::SetOriginChooser(nullptr);
    CloseViewer();
    ASSERT_NO_FATAL_FAILURE(directView(false));
}

TEST_F(ViewRoadOnX, AStoredStudySelectedInTheWorklistIsLoadedHungAndPaintedOnceTimedAndFailuresAreReported) {
    // First what cannot be loaded: reported, no viewer, no lock kept; the
    // store's files come back after.
    const std::string saved = (m_dir / "saved");
    std::filesystem::copy(m_folder, saved, std::filesystem::copy_options::recursive);
    {
        struct SCase {
            const char* what;
            bool lockedElsewhere;
            bool fileGone;
        } const cases[] = {
            {"another workstation holds the lock", true, false},
            {"the stored files are gone", false, true},
            {"both", true, true},
        };
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.lockedElsewhere) {
                ASSERT_TRUE(m_stored.OtherLocks(kRoadStudy));
            }
            if (c.fileGone) {
                std::vector<std::filesystem::path> files;
                for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder))
                    if (entry.is_regular_file()) files.push_back(entry.path());
                for (const auto& file : files) std::filesystem::remove(file);
            }
            CDialogCloser closer;
            View();
            EXPECT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 0) << "no viewer desktop";
            EXPECT_EQ(closer.Take(), (std::vector<std::string>{"Loading Studies: ",
                                                               "Viewer: None of the selected studies could be loaded."}));
            m_stored.ReleaseOtherLock();
            EXPECT_TRUE(m_stored.OtherLocks(kRoadStudy)) << "the viewer keeps no lock";
            m_stored.ReleaseOtherLock();
        }
    }
    std::filesystem::remove_all(m_folder);
    std::filesystem::copy(saved, m_folder, std::filesystem::copy_options::recursive);

    NTest::CLogCapture log(m_dir / "road.log");
    View();
    m_viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr) << "a new viewer desktop";
    ASSERT_TRUE(Pump([&] { return log.Logged(32621).size() == 1; })) << log.Text();
    // The timing: the command's line first, the first paint's once.
    const std::string text = log.Text();
    const auto started = text.find(":32622] OnView Command starting"), painted = text.find(":32621] First Image Displayed");
    ASSERT_NE(started, std::string::npos) << text;
    ASSERT_NE(painted, std::string::npos) << text;
    EXPECT_LT(started, painted);
    Pump([] { return false; }, 0.3);
    EXPECT_EQ(log.Logged(32621).size(), 1u) << "later paints are not the first image";

    // The study is on show, locked, hung on the monitors of the group.
    CViewedPatients* viewed = CViewModuleInfo::Instance()->GetViewedPatients(m_viewer);
    ASSERT_NE(viewed, nullptr);
    ASSERT_EQ(viewed->GetCount(), 1);
    CDStudy* study = viewed->GetPatient(0)->GetStudy(0);
    EXPECT_EQ(study->GetInstanceUID(), CGUID(kRoadStudy));
    EXPECT_EQ(study->GetImageCount(), 2);
    EXPECT_FALSE(m_stored.OtherLocks(kRoadStudy)) << "the viewer holds the study's lock";
    EXPECT_EQ(CViewModuleInfo::Instance()->GetActiveItems().GetSize(), 1);
    // The thumbnail index shows the opened study.
    ASSERT_TRUE(SettleThumbnails());
    bool indexed = false;
    for (int i = 0; i < m_viewer->GetDeskTopWndCount(); ++i)
        if (auto* thumbs = dynamic_cast<CUIThumbSheetSelector*>(Frame(i)->GetControlBar(CLVDeskTopWnd::kBarThumbSheet)))
            indexed = indexed || thumbs->IsStudyShown(CGUID(kRoadStudy));
    EXPECT_TRUE(indexed);

    ASSERT_NO_FATAL_FAILURE(ActivateFirstViewport());
    EXPECT_EQ(m_viewer->GetActiveStudy(), study);
    CRect r;
    m_viewer->GetActiveViewport()->GetWindowRect(&r);
    const std::string grab = Grab(r, "view_road_first_image");
    EXPECT_TRUE(LooksAsShot(grab, "view_road_first_image"));
}

TEST_F(ViewRoadOnX, TheViewingServiceShowsHandedPatientsOnlyOverTheSelectionDesktopAndTellsWhatIsViewed) {
    auto* service = dynamic_cast<ILVViewing*>(CViewCommandHandler::Instance()->QueryInterface(QI_VIEWING));
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(CViewCommandHandler::Instance()->QueryInterface(static_cast<EQueryInterface>(14)), nullptr);
    const auto ctPatient = [] {
        auto study = std::make_unique<CDStudy>();
        EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(kCtFile))));
        auto patient = std::make_unique<CDPatient>();
        patient->AddStudy(std::move(study));
        return patient;
    };
    // A caller that loaded the study itself hands over its tree and its lock.
    std::vector<std::unique_ptr<CDPatient>> patients;
    patients.push_back(ctPatient());
    const CGUID ctStudy = patients[0]->GetStudy(0)->GetInstanceUID();
    CDPatient* handed = patients[0].get();
    auto lock = std::make_unique<CAutoWriteLock>(ref_ptr<CSDB_QR_Client>(CLVListFacade::LocalDBClient().get()),
                                                 CGUID(kRoadStudy), EDB_LockType{2});
    EDB_LockResult answer{};
    ASSERT_TRUE(lock->GetWriteLock(&answer));
    std::vector<std::unique_ptr<CAutoWriteLock>> locks;
    locks.push_back(std::move(lock));
    NTest::CLogCapture log(m_dir / "service.log");
    // The selection is not loaded when patients are given: it names a study nobody holds.
    RGR<IRisBase> selection;
    ASSERT_TRUE(service->View(selection, &patients, &locks));
    EXPECT_TRUE(patients.empty());
    EXPECT_TRUE(locks.empty());
    m_viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr);
    EXPECT_FALSE(m_stored.OtherLocks(kRoadStudy)) << "the viewer holds the handed lock";

    // A whole study is one viewed item with only its study UID.
    std::vector<std::unique_ptr<IViewedItem>> items;
    service->GetViewedItems(&items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetStudyUID(), ctStudy);
    EXPECT_FALSE(items[0]->GetSeriesUID().IsValid());
    EXPECT_FALSE(items[0]->GetSOPInstanceUID().IsValid());
    EXPECT_EQ(service->FindPatient(ctStudy), handed);
    EXPECT_EQ(service->FindPatient(CGUID(kRoadStudy)), nullptr);
    EXPECT_FALSE(service->IsBusy());
    EXPECT_FALSE(service->SelectImage(nullptr, 0));

    // Over the viewer desktop the service shows nothing and takes nothing.
    ASSERT_TRUE(Pump([&] { return m_viewer->GetDeskTopWnd(0)->IsWindowVisible() != FALSE; }));
    patients.push_back(ctPatient());
    EXPECT_FALSE(service->View(selection, &patients, nullptr));
    EXPECT_EQ(patients.size(), 1u);
    EXPECT_EQ(CViewModuleInfo::Instance()->GetDeskTopCount(), 1);

    CloseViewer();
    EXPECT_TRUE(m_stored.OtherLocks(kRoadStudy)) << "the lock went with the viewer";
}

TEST_F(ViewRoadOnX, ASingleSelectedImageLoadsItsWholeStudyHungWithThatImage) {
    const ref_ptr<IRisStudy> study(dynamic_cast<IRisStudy*>(m_grid->selection[0]));
    ASSERT_TRUE(study);
    ref_ptr<IRisSeries> series(new CRRisSeries);
    auto* seriesSet = new NDcm::CSet;
    seriesSet->InsertValue(NDcm::tagSeriesInstanceUID, CString::FromUtf8(kRoadSeries));
    series->SetDcmSet(seriesSet);
    series->SetStudy(study);
    study->SeriesAdd(series);
    ref_ptr<IRisImage> image(new CRRisImage);
    auto* imageSet = new NDcm::CSet;
    const CString second = CString::FromUtf8(kRoadSeries) + L".2";
    imageSet->InsertValue(NDcm::tagSOPInstanceUID, second);
    image->SetDcmSet(imageSet);
    image->SetSeries(series);
    series->ImageAdd(image);
    m_grid->selection.RemoveAll();
    m_grid->selection.Add(image.get());

    View();
    m_viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr);
    CViewedPatients* viewed = CViewModuleInfo::Instance()->GetViewedPatients(m_viewer);
    ASSERT_NE(viewed, nullptr);
    ASSERT_EQ(viewed->GetCount(), 1);
    EXPECT_EQ(viewed->GetPatient(0)->GetStudy(0)->GetImageCount(), 2) << "the whole study";
    EXPECT_EQ(viewed->GetOpenedItemCount(), 1) << "the study remembered as opened";
    ASSERT_NO_FATAL_FAILURE(ActivateFirstViewport());
    CVImageContext* context = m_viewer->GetActiveViewport()->GetImageContext();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->GetImage(), nullptr);
    EXPECT_EQ(context->GetImage()->GetInstanceUID(), CGUID(second)) << "hung with the selected image";
}


// ---- the viewer's worklist pane and viewing in the same desktop ----

constexpr const char* kOtherStudy = "1.2.826.0.1.3680043.157.11";
constexpr const char* kOtherSeries = "1.2.826.0.1.3680043.157.11.1";

ref_ptr<IRisBase> StoreItem(const char* uid) {
    ref_ptr<IRisStudy> study(new CStoreStudy);
    auto* set = new NDcm::CSet;
    set->InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(uid));
    set->InsertValue(NDcm::tagPatientID, CString(L"P156"));
    set->InsertValue(NDcm::tagPatientName, CString(L"Doe^Jane"));
    study->SetDcmSet(set);
    return ref_ptr<IRisBase>(study.get());
}

TEST_F(ViewRoadOnX, TheWorklistPaneShowsOnTheFirstFrameWithItsControlOnlyWhileShown) {
    ASSERT_FALSE(m_stored.StoreStudy(kOtherStudy, kOtherSeries, 3, {}).empty());
    View();
    m_viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr);
    CViewCommandHandler* handler = CViewCommandHandler::Instance();
    std::vector<CViewListWnd*> panes;
    for (int i = 0; i < m_viewer->GetDeskTopWndCount(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        auto* pane = dynamic_cast<CViewListWnd*>(Frame(i)->GetControlBar(CLVDeskTopWnd::kBarDataSelector));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->m_dwDockStyle, DWORD{CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM});
        EXPECT_EQ(pane->IsWindowVisible() != FALSE, i == 0);
        EXPECT_EQ(pane->GetQueueGrid() != nullptr, i == 0) << "a control only while shown";
        panes.push_back(pane);
    }
    ASSERT_FALSE(panes.empty());
    ASSERT_EQ(handler->GetListPanes().size(), 1u);
    // Hidden, the pane lets its control go and leaves the toggle's list;
    // adding to the viewer needs it shown.
    m_viewer->ShowControlBar(Frame(0), CLVDeskTopWnd::kBarDataSelector, false, false, nullptr);
    ASSERT_TRUE(Pump([&] { return panes[0]->GetQueueGrid() == nullptr; }));
    EXPECT_TRUE(handler->GetListPanes().empty());
    CLVListFacade::Config()->SetActive(m_grid.get());
    m_grid->selection.RemoveAll();
    m_grid->selection.Add(StoreItem(kOtherStudy).get());
    handler->OnCmdMsg(CViewCommandHandler::kCmdAddToViewer, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(CViewModuleInfo::Instance()->GetViewedPatients(m_viewer)->GetCount(), 1) << "nothing added";
    m_viewer->ShowControlBar(Frame(0), CLVDeskTopWnd::kBarDataSelector, true, false, nullptr);
    ASSERT_TRUE(Pump([&] { return panes[0]->GetQueueGrid() != nullptr; }));
    EXPECT_EQ(handler->GetListPanes().size(), 1u);
    // Direct View is off: its command does nothing.
    CLVListFacade::Config()->SetActive(m_grid.get());
    handler->OnCmdMsg(CViewCommandHandler::kCmdDirectView, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(CViewModuleInfo::Instance()->GetViewedPatients(m_viewer)->GetCount(), 1);
    // Shown, the pane lets the selection join the studies on show, each locked.
    handler->OnCmdMsg(CViewCommandHandler::kCmdAddToViewer, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(CViewModuleInfo::Instance()->GetViewedPatients(m_viewer)->GetCount(), 2);
    EXPECT_EQ(CViewModuleInfo::Instance()->GetActiveItems().GetSize(), 2) << "the added item and the one viewed";
    EXPECT_FALSE(m_stored.OtherLocks(kOtherStudy));
    EXPECT_FALSE(m_stored.OtherLocks(kRoadStudy));
}

TEST_F(ViewRoadOnX, ADoubleClickInThePaneViewsTheItemInTheSameDesktopUnlessAnotherOrABusyOneIsOpen) {
    ASSERT_FALSE(m_stored.StoreStudy(kOtherStudy, kOtherSeries, 3, {}).empty());
    // The viewer desktop's commands reach the viewer as the program routes them.
    CViewerDispatcher dispatcher;
    g_pEventDispatcher = &dispatcher;
    View();
    m_viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr);
    auto* pane = dynamic_cast<CViewListWnd*>(Frame(0)->GetControlBar(CLVDeskTopWnd::kBarDataSelector));
    ASSERT_NE(pane, nullptr);
    CUIQueueGrid* paneGrid = pane->GetQueueGrid();
    ASSERT_NE(paneGrid, nullptr);
    // The item to open, as the worklist control the command reads shows it.
    CLVListFacade::Config()->SetActive(m_grid.get());
    m_grid->selection.RemoveAll();
    m_grid->selection.Add(StoreItem(kOtherStudy).get());
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    const auto shownStudy = [&] {
        CViewedPatients* viewed = info->GetViewedPatients(m_viewer);
        return viewed && viewed->GetCount() == 1 ? viewed->GetPatient(0)->GetStudy(0)->GetInstanceUID() : CGUID();
    };

    {
        const struct {
            const char* what;
            bool second, busy;
        } cases[] = {{"a second viewer desktop", true, false}, {"the desktop busy with an origin", false, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            CViewDeskTop second;
            if (c.second) info->AddDeskTop(&second, std::make_unique<CViewedPatients>());
            if (c.busy) info->GetViewedPatients(m_viewer)->SetOriginLock(std::make_unique<CAutoOriginLock>(L"ORIGIN", L"host"));
            paneGrid->EnterViewing();
            Pump([] { return false; }, 0.2);
            EXPECT_EQ(shownStudy(), CGUID(kRoadStudy)) << "nothing happens";
            if (c.second) info->RemoveDeskTop(&second);
            if (c.busy) info->GetViewedPatients(m_viewer)->SetOriginLock(nullptr);
        }
    }

    // The pane's control may have been activated meanwhile: the command reads the active one.
    CLVListFacade::Config()->SetActive(m_grid.get());
    paneGrid->EnterViewing();
    EXPECT_EQ(info->GetActiveDeskTop(), m_viewer) << "the same desktop";
    EXPECT_EQ(info->GetDeskTopCount(), 1);
    EXPECT_EQ(shownStudy(), CGUID(kOtherStudy));
    EXPECT_EQ(info->GetViewedPatients(m_viewer)->GetPatient(0)->GetStudy(0)->GetImageCount(), 3);
    EXPECT_FALSE(m_stored.OtherLocks(kOtherStudy)) << "the viewer holds the new study's lock";
    EXPECT_TRUE(m_stored.OtherLocks(kRoadStudy)) << "and gave the old one back";
    m_stored.ReleaseOtherLock();
    ASSERT_EQ(info->GetActiveItems().GetSize(), 1);
    EXPECT_EQ(info->GetActiveItems()[0], m_grid->selection[0]);
    // The thumbnail index and the viewport show the new study.
    ASSERT_TRUE(SettleThumbnails());
    auto* thumbs = dynamic_cast<CUIThumbSheetSelector*>(Frame(0)->GetControlBar(CLVDeskTopWnd::kBarThumbSheet));
    ASSERT_NE(thumbs, nullptr);
    EXPECT_TRUE(thumbs->IsStudyShown(CGUID(kOtherStudy)));
    EXPECT_FALSE(thumbs->IsStudyShown(CGUID(kRoadStudy)));
    ASSERT_NO_FATAL_FAILURE(ActivateFirstViewport());
    EXPECT_EQ(m_viewer->GetActiveStudy()->GetInstanceUID(), CGUID(kOtherStudy));

    // A prior of the patient on show joins what is shown instead.
    ref_ptr<IRisBase> prior = StoreItem(kRoadStudy);
    NDcm::CValue relation(NDcm::EVR_LO);
    ASSERT_TRUE(relation.Set(CString(L"PRIOR")));
    ASSERT_TRUE(
        prior->GetDcmSet().InsertPrivateValue(NDcm::CTag(0x3109, 0x100C), L"LUMIVUE_3109_10", relation).IsPrivate());
    m_grid->selection.RemoveAll();
    m_grid->selection.Add(prior.get());
    CLVListFacade::Config()->SetActive(m_grid.get());
    paneGrid->EnterViewing();
    ASSERT_EQ(info->GetViewedPatients(m_viewer)->GetCount(), 2);
    EXPECT_FALSE(m_stored.OtherLocks(kOtherStudy)) << "both held";
    EXPECT_FALSE(m_stored.OtherLocks(kRoadStudy));
    CloseViewer();
    g_pEventDispatcher = &m_host.dispatcher;
}


// The site's automated protocol for CT heads: on the first monitor the
// series in two viewports side by side, the second monitor's area for a
// further series. The built-in fallback would show one viewport a monitor.
const wchar_t kCTHeadProtocol[] = L"CT head side by side";

void InstallCTHeadProtocol(CViewModuleInfo* info, NTest::CHostDouble& host) {
    CGKey protocols;
    ASSERT_TRUE(protocols.Open(info->GetKeyUser(), L"HangingProtocols", true));
    // The attributes the selection scripts see: the modality of every
    // series, the body part of CT series.
    const struct {
        const wchar_t* modality;
        const wchar_t* description;
        DWORD tag;
    } attributes[] = {{L"Default", L"Modality", 0x00080060}, {L"CT", L"Body Part Examined", 0x00180015}};
    for (const auto& a : attributes) {
        CGKey key;
        ASSERT_TRUE(key.Open(protocols, CString(L"DICOMTags\\") + a.modality, true));
        ASSERT_TRUE(key.SetTagDWORD(a.description, a.tag));
    }
    // Chosen when a series of the selection is a CT of the head.
    const CString function = L"CheckSelectionCriteria_" + NHPUtils::MakeIdentifier(kCTHeadProtocol, L'_');
    const CString selection =
        L"\t" + function + L" = false\r\n"
        L"\tFor study = LBound(data_selection, 1) To UBound(data_selection, 1)\r\n"
        L"\t\tFor series = LBound(data_selection, 2) To UBound(data_selection, 2)\r\n"
        L"\t\t\tFor tag = LBound(data_selection, 3) To UBound(data_selection, 3)\r\n"
        L"\t\t\t\tIf data_selection(study, series, tag, 0) = Body_Part_Examined And "
        L"data_selection(study, series, tag, 1) = \"HEAD\" Then\r\n"
        L"\t\t\t\t\t" + function + L" = true\r\n"
        L"\t\t\t\tEnd If\r\n\t\t\tNext\r\n\t\tNext\r\n\tNext\r\n";
    const CCtlMonitorConfig config = info->GetHPMgr()->GetMonitorConfig();
    ASSERT_EQ(config.m_columns, 2) << "the group spans both monitors";
    const CString layout = CString(L"[L LayoutName(\"") + kCTHeadProtocol +
                           L"\") SplitVer 2 [S No(0) SplitVer 2 [V No(0) V] [V No(1) V] S] "
                           L"[S No(1) SplitNone [V No(0) V] S] L]";
    RGQ<CVHangingProtocol> added, changed, set;
    RG<CVHangingProtocol*> removed;
    added.Add(std::make_unique<CVHangingProtocol>(layout, selection, config, false, true));
    CGKeyEnumParent parent;
    ASSERT_TRUE(parent.SetKey(protocols, L"Automated" + NHPSets::ConfigText(config)));
    ASSERT_TRUE(NHPSets::SaveHPChanges(added, changed, removed, parent, set));
    // The manager reads its sets when the module starts.
    ASSERT_TRUE(info->Init(1, host.Host()));
}

// Counts the items a worklist control is asked to open (its event 9).
class CPaneOpens : public TIObserver<CUIWLEvent> {
public:
    void OnNotify(const CUIWLEvent& event) override { count += event.m_kind == CUIWLEvent::enterViewing; }
    int count = 0;
};

// The root row of the control's tree that lists the study, once the tree
// is not busy with a command; null until then.
HTREEITEM ListedStudyRow(CUIQueueGrid* grid, const CGUID& study) {
    CUIWLTreeCtrl* tree = grid->GetTree();
    if (!tree || !tree->GetSafeHwnd() || tree->IsProcessingCommand()) return nullptr;
    for (HTREEITEM row = tree->GetRootItem(); row; row = tree->GetNextSiblingItem(row)) {
        const ref_ptr<IRisBase> item = tree->GetItemRef(row);
        if (item && CGUID(std::as_const(*item).GetDcmSet().GetString(NDcm::tagStudyInstanceUID)) == study) return row;
    }
    return nullptr;
}

// The user double-clicks the study's row in the viewer's worklist pane,
// which lists it from the RIS layer's local study list as the program's
// pane does; the whole study replaces the one on show.
TEST_F(ViewRoadOnX, AFiveHundredImageCTStudyOpenedFromThePaneIsLoadedWholeAndShown) {
    ASSERT_NO_FATAL_FAILURE(InstallCTHeadProtocol(CViewModuleInfo::Instance(), m_host));
    // The CT slices saved by our store and indexed by the database double.
    const std::string medium = m_dir / "ct500";
    ASSERT_TRUE(NBench::WriteCTMedium(medium, 500));
    const std::string folder = m_stored.Work() / "store" / "ct500";
    ASSERT_TRUE(NBench::SaveCTMedium(medium, folder));
    // The list's entry carries the first slice's data set.
    const std::string entry = m_dir / "ct500-entry.dcm";
    std::filesystem::copy_file(medium + "/CT/I0000000", entry);
    std::filesystem::remove_all(medium);
    CGUID added;
    ASSERT_TRUE(m_stored.Other()->AddData(CString::FromUtf8(folder), RG<CGUID>(), CString(), false, &added));
    ASSERT_EQ(added, NBench::CTStudyUID());
    ASSERT_NO_FATAL_FAILURE(m_stored.ListLocalStudies({entry}));

    CViewerDispatcher dispatcher;
    g_pEventDispatcher = &dispatcher;
    // Double clicks are given time enough on a loaded machine.
    const int doubleClickMs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(1500);
    // A failed assertion leaves the dispatcher to the fixture's tear-down.
    const std::unique_ptr<CViewerDispatcher, std::function<void(CViewerDispatcher*)>> restore(
        &dispatcher, [this, doubleClickMs](CViewerDispatcher*) {
            g_pEventDispatcher = &m_host.dispatcher;
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(doubleClickMs);
        });
    // The worklist viewed from shows the local studies; the viewer's pane takes its view.
    const ref_ptr<IUIWLView> localStudies(CUIWLView::NewDefault(true, CGUID()));
    m_grid->SetView(localStudies.get());
    View();
    m_viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr);
    auto* pane = dynamic_cast<CViewListWnd*>(Frame(0)->GetControlBar(CLVDeskTopWnd::kBarDataSelector));
    ASSERT_NE(pane, nullptr);
    CUIQueueGrid* paneGrid = pane->GetQueueGrid();
    ASSERT_NE(paneGrid, nullptr);
    // What the View command read is gone: only the pane's row can open the study.
    m_grid->selection.RemoveAll();
    HTREEITEM row = nullptr;
    ASSERT_TRUE(Live([&] { return (row = ListedStudyRow(paneGrid, NBench::CTStudyUID())) != nullptr; }, 60))
        << "the pane lists the study from the view's list, " << paneGrid->GetView()->GetListUID().ToString().ToUtf8()
        << " (entries " << (paneGrid->GetList() ? paneGrid->GetList()->GetSize() : -1) << ")";
    CUIWLTreeCtrl* tree = paneGrid->GetTree();
    ASSERT_TRUE(Live([&] { return tree->IsWindowVisible() != FALSE; }));
    // The row's text where the pane shows it: the tree reaches beyond the
    // pane, which shows only its left part.
    CRect text, shown;
    ASSERT_TRUE(tree->GetItemRect(row, &text, TRUE));
    tree->ClientToScreen(&text);
    pane->GetWindowRect(&shown);
    ASSERT_TRUE(shown.IntersectRect(shown, text)) << "the row shows in the pane";
    CPoint at = shown.CenterPoint();
    CPoint client = at;
    tree->ScreenToClient(&client);
    UINT hit = 0;
    ASSERT_EQ(tree->HitTest(client, &hit), row);
    ASSERT_TRUE(hit & TVHT_ONITEMLABEL) << hit;
    NTest::CLogCapture log(m_dir / "ct500.log");
    CPaneOpens opens;
    paneGrid->AttachObserver(&opens);
    ASSERT_EQ(NTest::Run("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                         " click --repeat 2 --delay 80 1 2>&1"),
              0);
    const bool opened = Live(
        [&] {
            CViewedPatients* now = CViewModuleInfo::Instance()->GetViewedPatients(m_viewer);
            return now && now->GetCount() == 1 &&
                   now->GetPatient(0)->GetStudy(0)->GetInstanceUID() == NBench::CTStudyUID();
        },
        180);
    paneGrid->DetachObserver(&opens);
    EXPECT_EQ(opens.count, 1) << "the pane's control took the double-click as an item to open";
    ASSERT_TRUE(opened) << "the double-click views the study";
    // The click made the pane's control the active one, whose selection the command read.
    EXPECT_EQ(CLVListFacade::Config()->GetActive(), paneGrid);

    CViewedPatients* viewed = CViewModuleInfo::Instance()->GetViewedPatients(m_viewer);
    ASSERT_NE(viewed, nullptr);
    ASSERT_EQ(viewed->GetCount(), 1);
    EXPECT_EQ(viewed->GetPatient(0)->GetStudy(0)->GetInstanceUID(), NBench::CTStudyUID());
    EXPECT_EQ(viewed->GetPatient(0)->GetStudy(0)->GetImageCount(), 500) << "the whole study";
    ASSERT_NO_FATAL_FAILURE(ActivateFirstViewport());
    EXPECT_EQ(m_viewer->GetActiveStudy()->GetInstanceUID(), NBench::CTStudyUID());
    CVImageContext* context = m_viewer->GetActiveViewport()->GetImageContext();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->GetImage(), nullptr);
    EXPECT_EQ(context->GetImage()->GetStudy()->GetInstanceUID(), NBench::CTStudyUID()) << "the viewport shows it";
    ASSERT_TRUE(SettleThumbnails());
    auto* thumbs = dynamic_cast<CUIThumbSheetSelector*>(Frame(0)->GetControlBar(CLVDeskTopWnd::kBarThumbSheet));
    ASSERT_NE(thumbs, nullptr);
    EXPECT_TRUE(thumbs->IsStudyShown(NBench::CTStudyUID()));
    // Hung by the site's protocol, which the manager chose for the study,
    // not by the fallback: the first two slices side by side on the first
    // monitor, windowed by their own centre and width.
    CUIViewingArea* area = m_viewer->GetViewingArea();
    const RGR<CVLayout>& automated = area->GetAutomatedHangingProtocols();
    ASSERT_EQ(automated.GetSize(), 1);
    EXPECT_EQ(automated[0]->GetName(), CString(kCTHeadProtocol));
    ASSERT_NE(area->GetHPViewingSubArea()->GetLayout(), nullptr);
    EXPECT_EQ(area->GetHPViewingSubArea()->GetLayout()->GetName(), CString(kCTHeadProtocol));
    EXPECT_TRUE(log.Logged(10710).empty()) << "the choice did not fail";
    RG<CUISeriesArea*> series;
    area->GetAllSeriesAreas(&series);
    ASSERT_EQ(series.GetSize(), 2);
    ASSERT_EQ(series[0]->GetViewportCount(), 2);
    CRect r;
    for (int i = 0; i < series[0]->GetViewportCount(); ++i) {
        CVImageContext* shown = series[0]->GetViewportAt(i)->GetImageContext();
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->GetImage(), nullptr);
        EXPECT_EQ(shown->GetImage()->GetSet()->GetString(NDcm::CTag(0x0020, 0x0013)), FormatString(L"%d", i + 1));
        CRect viewport;
        series[0]->GetViewportAt(i)->GetWindowRect(&viewport);
        if (i) r.UnionRect(r, viewport);
        else r = viewport;
    }
    EXPECT_EQ(series[1]->GetViewportAt(0)->GetImageContext(), nullptr) << "the study has one series";
    EXPECT_TRUE(LooksAsShot(Grab(r, "viewer_ct500_protocol"), "viewer_ct500_protocol"));
    CloseViewer();
    g_pEventDispatcher = &m_host.dispatcher;
}

// The protocol manager's dialog as a user leaves it: OK with the default set
// edited, one protocol added, the options as they were.
class CAddingProtocolDialog : public IUIDlgHPMgr {
public:
    explicit CAddingProtocolDialog(const CUIDlgHPMgrArgs& args) : m_args(args) {}
    int DoModal() override { return IDOK; }
    void GetOptions(bool* startWithAutomated, bool* useFunctionality, bool* bestOneOnly) const override {
        *startWithAutomated = m_args.startWithAutomated;
        *useFunctionality = m_args.useFunctionality;
        *bestOneOnly = m_args.bestOneOnly;
    }
    unsigned GetEditedSets() const override { return editedDefault; }
    void GetHPLists(bool defaultSet, RGQ<CVHangingProtocol>* added, RGQ<CVHangingProtocol>*,
                    RG<CVHangingProtocol*>*) override {
        if (defaultSet) added->Add(DefaultProtocol(L"Three", 3, 2));
    }

private:
    CUIDlgHPMgrArgs m_args;
};

// The viewer's card in the tool tabs of the selection desktop: its layout
// buttons are those of the default protocols, made again (the old window
// destroyed) when the protocol manager saves a changed default set; the
// third button views the worklist's selection hung with its layout.
TEST_F(ViewRoadOnX, TheViewerTabCardRebuildsItsLayoutButtonsAndTheThirdViewsWithItsLayout) {
    MachineKey(L"Modules\\Viewing\\HangingProtocols");
    {
        CGKey config;
        ASSERT_TRUE(config.OpenUser(L"Modules\\Viewing\\HangingProtocols"));
        CGKeyEnumParent parent;
        ASSERT_TRUE(parent.SetKey(config, L"Buttons 1x2"));
        RGQ<CVHangingProtocol> added, changed, set;
        RG<CVHangingProtocol*> removed;
        added.Add(DefaultProtocol(L"One", 1, 0));
        added.Add(DefaultProtocol(L"Two", 2, 1));
        ASSERT_TRUE(NHPSets::SaveHPChanges(added, changed, removed, parent, set));
    }
    ASSERT_TRUE(CViewModuleInfo::Instance()->Init(1, m_host.Host()));

    // The selection desktop's tool tabs as its frame makes them; the viewer offers its card.
    auto* frame = dynamic_cast<CLVDeskTopWnd*>(m_root->GetDeskTopWnd(0));
    ASSERT_NE(frame, nullptr);
    auto made = std::make_unique<CLVTooltabs>(m_root, frame);
    CLVTooltabs* tooltabs = made.get();
    std::unique_ptr<CControlBar> bar = CLVTooltabs::CreateControlbar(frame, std::move(made));
    ASSERT_TRUE(bar);
    // A child of the frame that deletes itself with its window, as the frame's own bars do.
    bar->m_bAutoDelete = TRUE;
    (void)bar.release();
    EXPECT_EQ(tooltabs->GetPendingCount(), 1);
    RG<ETabType> order;
    order.Add(TAB_VIEWER);
    tooltabs->SetTabOrder(order);
    tooltabs->ShowTooltabs();
    EXPECT_EQ(tooltabs->GetPendingCount(), 0);
    CViewTabCard* card = FindChild<CViewTabCard>(tooltabs);
    ASSERT_NE(card, nullptr) << "the card is on a tab";
    ASSERT_TRUE(card->GetSafeHwnd());
    CLVLayoutButtonsWnd* before = card->GetLayoutButtons();
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->GetButtonCount(), 2);
    const HWND old = before->GetSafeHwnd();

    NHPUtils::SetManagerDialogFactory(
        [](const CUIDlgHPMgrArgs& args) { return std::make_unique<CAddingProtocolDialog>(args); });
    const bool saved = CViewModuleInfo::Instance()->GetHPMgr()->ShowDialog(nullptr, L"Protocols");
    NHPUtils::SetManagerDialogFactory(nullptr);
    ASSERT_TRUE(saved);
    CLVLayoutButtonsWnd* after = card->GetLayoutButtons();
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(::IsWindow(old)) << "the old buttons' window is destroyed";
    ASSERT_EQ(after->GetButtonCount(), 3);
    const ref_ptr<CVLayout> third = after->GetLayout(CLVLayoutButtonsWnd::kFirstDefaultId + 2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetName(), L"Three");

    // The third button pressed, as its click tells the buttons' window.
    CLVLayoutButton* button = after->GetButton(2);
    after->SendMessage(WM_COMMAND, MAKEWPARAM(button->GetDlgCtrlID(), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
    m_viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr) << "the selection is viewed";
    RG<CUISeriesArea*> areas;
    m_viewer->GetViewingArea()->GetAllSeriesAreas(&areas);
    ASSERT_EQ(areas.GetSize(), 1);
    EXPECT_EQ(areas[0]->GetViewportCount(), 3) << "hung with the third layout";
}

// Live loading under Direct View: the database double tells the viewer of
// images that DCMTK's storescu stored for the study on show; the viewer
// reads them into the open study while nobody else works on the desktop.
class LiveLoadOnX : public ViewRoadOnX {
protected:
    void SetUp() override {
        ViewRoadOnX::SetUp();
        if (HasFatalFailure()) return;
        // The channel the loader's steps reach this (the user-interface) thread through.
        NMessageImpl::InitMsg();
        ASSERT_NO_FATAL_FAILURE(DirectView(true));
        m_incoming = m_dir / "incoming";
        std::filesystem::create_directories(m_incoming);
        m_scp = std::make_unique<NNetTest::CStoreScp>(m_incoming, m_dir / "storescp.log");
        ASSERT_TRUE(m_scp->m_listening) << m_scp->Log();
        CCommandLoadStudy::SetOfferObserver([this](bool taken) { ++(taken ? m_taken : m_refused); });
    }
    void TearDown() override {
        CCommandLoadStudy::SetOfferObserver(nullptr);
        if (m_viewer) {
            // A Direct View import still runs: the user lets it go on without the viewer.
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&timer] {
                CDialog* box = NTest::ShownDialog();
                if (!box) return;
                timer.stop();
                CWnd* yes = box->GetDlgItem(IDYES);
                box->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDYES), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(yes ? yes->m_hWnd : nullptr));
            });
            timer.start(10);
            CloseViewer();
            timer.stop();
        }
        m_scp.reset();
        DirectView(false);
        ViewRoadOnX::TearDown();
        NMessageImpl::ExitMsg();
    }
    void DirectView(bool on) {
        CViewModuleInfo* info = CViewModuleInfo::Instance();
        CGKey key;
        ASSERT_TRUE(key.Open(info->GetKeyUser(), L"DirectView", true));
        ASSERT_TRUE(key.SetTagBool(L"Enabled", on));
        ASSERT_TRUE(info->Init(1, m_host.Host()));
    }
    // New images of the study on show, sent by storescu into storescp's folder.
    void Send(std::initializer_list<int> numbers, const char* study = kRoadStudy, const char* series = kRoadSeries) {
        const std::string medium = m_dir / "sent";
        std::filesystem::remove_all(medium);
        std::filesystem::create_directories(medium);
        std::string files;
        for (int number : numbers) {
            const std::string name = "I" + std::to_string(number);
            ASSERT_NO_FATAL_FAILURE(NViewTest::CStoredStudies::MakeImage(medium, name, study, series, number));
            files += " " + name;
        }
        std::string out;
        ASSERT_EQ(NTest::Run("cd '" + medium + "' && storescu -aet MODALITY -aec STORESCP 127.0.0.1 " +
                                 std::to_string(m_scp->m_port) + files + " 2>&1",
                             &out),
                  0)
            << out;
    }
    // The store takes the folder and tells the clients, as from the modality.
    void Announce() {
        CGUID added;
        ASSERT_TRUE(m_stored.Other()->AddData(CString::FromUtf8(m_incoming.string()), RG<CGUID>(), L"MODALITY@modality.example",
                                              false, &added));
        EXPECT_EQ(added, CGUID(kRoadStudy));
    }
    CDStudy* ShownStudy() const {
        CViewedPatients* viewed = CViewModuleInfo::Instance()->GetViewedPatients(m_viewer);
        return viewed && viewed->GetCount() == 1 ? viewed->GetPatient(0)->GetStudy(0) : nullptr;
    }
    int ShownImages() const { return ShownStudy() ? ShownStudy()->GetImageCount() : -1; }

    // An import of the study that expects this many instances in all.
    class CExpectingImport : public CViewCommandImport {
    public:
        CExpectingImport(IRisBase* study, int expected) : CViewCommandImport(nullptr, study, {}, nullptr) {
            SetExpectedCount(expected);
        }
    };

    std::filesystem::path m_incoming;
    std::unique_ptr<NNetTest::CStoreScp> m_scp;
    int m_taken = 0;
    int m_refused = 0;
};

TEST_F(LiveLoadOnX, StoredImagesJoinTheOpenStudyOnceTheDesktopIsFreeWithTheProgressAgainstTheImport) {
    NTest::CLogCapture log(m_dir / "live.log");
    View();
    m_viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr);
    ASSERT_EQ(ShownImages(), 2);
    const ref_ptr<CViewing_DB_Client> client = CViewModuleInfo::Instance()->GetDBClient();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->IsActive());
    auto* service = dynamic_cast<ILVViewing*>(CViewCommandHandler::Instance()->QueryInterface(QI_VIEWING));
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(service->IsBusy());

    // Two images, a file that the store named but that cannot be read, and
    // an image of another study, which the event does not name.
    ASSERT_NO_FATAL_FAILURE(Send({3, 4}));
    ASSERT_NO_FATAL_FAILURE(Send({1}, "1.2.826.0.1.3680043.157.90", "1.2.826.0.1.3680043.157.90.1"));
    const std::filesystem::path broken = m_incoming / "CT.1.2.826.0.1.3680043.157.10.1.99";
    std::ofstream(broken) << "not a DICOM file";
    const std::filesystem::path foreign = m_incoming / "CT.1.2.826.0.1.3680043.157.90.1.1";
    ASSERT_TRUE(std::filesystem::exists(foreign));
    {
        // Another operation holds the desktop: the tree is offered again and again, never taken.
        const ref_ptr<CRefObject> busy = m_viewer->GetCurrentItem();
        ASSERT_NO_FATAL_FAILURE(Announce());
        ASSERT_TRUE(Live([&] { return m_refused >= 3; })) << "offers refused: " << m_refused;
        EXPECT_EQ(m_taken, 0);
        EXPECT_EQ(ShownImages(), 2);
        EXPECT_TRUE(service->IsBusy()) << "the loader still holds new images";
        // A Direct View import of the study says how many instances will come.
        CViewModuleInfo::Instance()->GetViewedPatients(m_viewer)->AddImport(
            ref_ptr<CViewCommandImport>(new CExpectingImport(StoreItem(kRoadStudy).get(), 6)));
        // A key-image note made here meanwhile is no instance the store brought.
        ASSERT_TRUE(ShownStudy()->AddKeyNote(CDKeyNote::CreateInstance(99, 1)));
    }
    ASSERT_TRUE(Live([&] { return ShownImages() == 4; })) << ShownImages();
    EXPECT_EQ(m_taken, 1);
    // Each file not taken logged once, the other files still read.
    const std::vector<std::string> unreadable = log.Logged(32191);
    ASSERT_EQ(unreadable.size(), 2u) << log.Text();
    EXPECT_EQ(unreadable[0], "Could not load new data: " + broken.string());
    EXPECT_EQ(unreadable[1], "Could not load new data: " + foreign.string());
    EXPECT_EQ(CViewModuleInfo::Instance()->GetViewedPatients(m_viewer)->GetCount(), 1) << "no other study joined";
    EXPECT_EQ(Frame(0)->GetStatusBar()->GetPaneText(0).ToUtf8(), "Loading studies 4 / 6");
    // More than the import expected: the loading is done, not past its end.
    ASSERT_NO_FATAL_FAILURE(Send({5, 6, 7}));
    ASSERT_NO_FATAL_FAILURE(Announce());
    ASSERT_TRUE(Live([&] { return ShownImages() == 7; })) << ShownImages();
    EXPECT_EQ(Frame(0)->GetStatusBar()->GetPaneText(0).ToUtf8(), "");
    // What arrived counts as stored: nothing of it to save, every study "NEW".
    CDStudy* study = ShownStudy();
    ASSERT_NE(study, nullptr);
    const CDImage* added = study->FindImage(CGUID(std::string(kRoadSeries) + ".4"), false);
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(added->HasChanged());
    EXPECT_FALSE(m_stored.OtherLocks(kRoadStudy)) << "the viewer still holds the study's lock";
}

TEST_F(LiveLoadOnX, EndingTheClientEndsACommandThatWaitsForTheDesktop) {
    View();
    m_viewer = dynamic_cast<CViewDeskTop*>(CViewModuleInfo::Instance()->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr);
    const ref_ptr<CViewing_DB_Client> client = CViewModuleInfo::Instance()->GetDBClient();
    ASSERT_TRUE(client);
    ASSERT_NO_FATAL_FAILURE(Send({5}));
    const ref_ptr<CRefObject> busy = m_viewer->GetCurrentItem();
    ASSERT_NO_FATAL_FAILURE(Announce());
    ASSERT_TRUE(Live([&] { return m_refused >= 1; }));
    EXPECT_TRUE(client->IsProcessing());
    client->Terminate();
    EXPECT_FALSE(client->IsProcessing());
    const int offers = m_refused + m_taken;
    Live([] { return false; }, 2.0 * CCommandLoadStudy::kRetryMs / 1000);
    EXPECT_EQ(m_refused + m_taken, offers) << "the command has ended";
    EXPECT_EQ(ShownImages(), 2);
}

// A whole origin viewed before any of its data came: the first images the
// origin sends lock their study for the viewer, are read and shown; later
// ones join the study under the same lock.
TEST_F(LiveLoadOnX, AnAwaitedOriginsFirstImagesLockTheirStudyAndAreShown) {
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    CViewCommandHandler::SetOriginChooser([](CWnd*, CString* aeTitle, CString* host) {
        *aeTitle = L"MODALITY";
        *host = L"modality.example";
        return true;
    });
    CViewCommandHandler::Instance()->OnCmdMsg(CViewCommandHandler::kCmdViewFromOrigin, CN_COMMAND, nullptr, nullptr);
    CViewCommandHandler::SetOriginChooser(nullptr);
    m_viewer = dynamic_cast<CViewDeskTop*>(info->GetActiveDeskTop());
    ASSERT_NE(m_viewer, nullptr);
    CViewedPatients* viewed = info->GetViewedPatients(m_viewer);
    ASSERT_NE(viewed, nullptr);
    ASSERT_EQ(viewed->GetCount(), 0);

    constexpr const char* kAwaited = "1.2.826.0.1.3680043.157.20";
    constexpr const char* kAwaitedSeries = "1.2.826.0.1.3680043.157.20.1";
    const auto announce = [this] {
        CGUID added;
        // The origin's AE title in another case is still the origin.
        ASSERT_TRUE(m_stored.Other()->AddData(CString::FromUtf8(m_incoming.string()), RG<CGUID>(),
                                              L"modality@modality.example", false, &added));
    };
    ASSERT_NO_FATAL_FAILURE(Send({1, 2}, kAwaited, kAwaitedSeries));
    ASSERT_NO_FATAL_FAILURE(announce());
    ASSERT_TRUE(Live([&] { return viewed->GetCount() == 1; }));
    CDStudy* study = viewed->GetPatient(0)->GetStudy(0);
    EXPECT_EQ(study->GetInstanceUID(), CGUID(kAwaited));
    EXPECT_EQ(study->GetImageCount(), 2);
    EXPECT_NE(viewed->FindLock(CGUID(kAwaited)), nullptr) << "the viewer holds the study's lock";
    EXPECT_FALSE(m_stored.OtherLocks(kAwaited));
    const CStudyInfo* studyInfo = m_viewer->GetViewingMgr()->FindStudyInfo(CGUID(kAwaited));
    ASSERT_NE(studyInfo, nullptr);
    EXPECT_TRUE(studyInfo->IsDirectView());

    ASSERT_NO_FATAL_FAILURE(Send({3}, kAwaited, kAwaitedSeries));
    const int taken = m_taken;
    ASSERT_NO_FATAL_FAILURE(announce());
    ASSERT_TRUE(Live([&] { return m_taken > taken && study->GetImageCount() == 3; })) << study->GetImageCount();
    EXPECT_EQ(viewed->GetCount(), 1);
    EXPECT_EQ(viewed->GetLockCount(), 1) << "one lock, given back once";
}

} // namespace
