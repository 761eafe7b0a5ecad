// What the viewer contributes to the host's popup menus, read from the real
// menus it fills: by module origin (its own desktops, the data-selection
// desktops), menu origin (menu bar, viewport, worklist control) and whether
// the popup is real or only listed for the preference page, with the
// permissions, Direct View, the active worklist's kind and the viewer
// desktops deciding.
#include "desk_fixture.h"
#include "hostdouble.h"
#include "langbundles.h"

#include "basecraft/registry.h"
#include "basecraft/security.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "orderlink/tests/testlists.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "queuegrid/control/queuegrid.h"
#include "viewing/core/autooriginlock.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/vieweventhandler.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/viewdesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace {

// A worklist control that shows the list it is given.
class CListGrid : public CUIQueueGrid {
public:
    explicit CListGrid(ref_ptr<IRisList> list) : m_list(std::move(list)) {}
    ref_ptr<IRisList> GetList() const override { return m_list; }

private:
    ref_ptr<IRisList> m_list;
};

// The items of a menu: command ids, "-" for a separator, a popup's items in brackets.
std::string Items(const CMenu* menu) {
    if (!menu || !menu->GetSafeHmenu()) return "none";
    std::string text;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        if (!text.empty()) text += " ";
        UINT type = 0, id = 0;
        menu->GetMenuItemInfo(i, &type, &id);
        if (CMenu* popup = menu->GetSubMenu(i))
            text += "[" + Items(popup) + "]";
        else if (type & MFT_SEPARATOR)
            text += "-";
        else
            text += std::to_string(id);
    }
    return text;
}

class CViewEventHandlerTest : public NTest::CDeskTest {
protected:
    void SetUp() override {
        CDeskTest::SetUp();
        UseScreens({CRect(0, 0, 1280, 1024)});
        MachineKey(L"Modules\\Viewing");
        MachineKey(L"Modules\\Selector");
        NTagWidgetsTest::AddBundles(m_bundles, {"PaneForge_en-us.lvlang", "Viewing_en-us.lvlang"});
    }
    void TearDown() override {
        CLVListFacade::Config()->SetActive(nullptr);
        for (auto& desk : m_desks) CViewModuleInfo::Instance()->RemoveDeskTop(desk.get());
        m_desks.clear();
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        NTagWidgetsTest::RemoveBundles(m_bundles);
        CDeskTest::TearDown();
    }
    static void UserNumber(const wchar_t* path, const wchar_t* name, DWORD value) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), path), KEY_ALL_ACCESS,
                             true));
        ASSERT_TRUE(key.SetValue(name, value));
    }
    // A permission is withdrawn by a value of its name, held without one.
    static void Permission(const wchar_t* path, const wchar_t* name, bool held) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), path), KEY_ALL_ACCESS,
                             true));
        if (held)
            key.DeleteValue(name);
        else
            ASSERT_TRUE(key.SetValue(name, DWORD{0}));
    }
    void Start(bool directView, bool importStudy, bool showAll = true, bool configure = true) {
        UserNumber(L"Modules\\Viewing\\DirectView", L"Enabled", directView ? 1 : 0);
        Permission(L"Modules\\Selector\\Permissions", L"ImportStudy", importStudy);
        Permission(L"Modules\\Viewing\\Permissions", L"ViewWorklistShowAll", showAll);
        Permission(L"Modules\\Viewing\\Permissions", L"Configure", configure);
        Permission(L"Modules\\Viewing\\Permissions", L"CalibrateMonitors", configure);
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
    }
    void ActiveList(ERisListType type) {
        m_grid = new CListGrid(ref_ptr<IRisList>(new CTestPatientList(type)));
        CLVListFacade::Config()->SetActive(m_grid.get());
    }
    void DeskTops(int count, bool busy) {
        for (int i = 0; i < count; ++i) {
            m_desks.push_back(std::make_unique<NTest::CTestDeskTop>());
            auto viewed = std::make_unique<CViewedPatients>();
            if (busy) viewed->SetOriginLock(std::make_unique<CAutoOriginLock>(L"ORIGIN", L"host"));
            CViewModuleInfo::Instance()->AddDeskTop(m_desks.back().get(), std::move(viewed));
        }
    }
    std::string Contribution(int moduleOrigin, int menuOrigin, bool real) {
        CMenu menu;
        CViewEventHandler::Instance()->OnInitPopupMenu(moduleOrigin, menuOrigin, &menu, nullptr, real);
        return Items(&menu);
    }

    NTest::CHostDouble m_host{{L"Viewing"}};
    NTagWidgetsTest::BundleList m_bundles;
    ref_ptr<CListGrid> m_grid;
    std::vector<std::unique_ptr<NTest::CTestDeskTop>> m_desks;
};

using ViewerPopupMenus = CViewEventHandlerTest;

// The worklist control's popup, on the data-selection desktops (3) and in
// the viewer's own worklist pane (2). This system has no data-selection
// desktop, so the pane also carries that desktop's popup (15572, 15587
// with Direct View) and, after a separator, the popup of lists to show
// (15701 on: none here but the placeholder) and the lists' configuration.
TEST_F(ViewerPopupMenus, AWorklistPopupGetsWhatTheListDirectViewAndTheDesktopsAllow) {
    constexpr int kSelection = 3, kViewer = 2, kWorklist = 4;
    const struct {
        const char* what;
        int origin;
        bool real;
        ERisListType list;
        bool directView, importStudy;
        int desktops;
        bool busy;
        const char* items;
    } cases[] = {
        {"selection, query source, no Direct View", kSelection, true, RIS_LIST_PATIENTS_OTHER, false, true, 0, false,
         "none"},
        {"selection, query source, Direct View", kSelection, true, RIS_LIST_PATIENTS_OTHER, true, true, 0, false,
         "15589"},
        {"selection, query source, Direct View without ImportStudy", kSelection, true, RIS_LIST_STUDIES_OTHER, true,
         false, 0, false, "none"},
        {"selection, local list", kSelection, true, RIS_LIST_STUDIES_LOCAL, false, true, 0, false, "15572"},
        {"selection, local list, Direct View", kSelection, true, RIS_LIST_STUDIES_LOCAL, true, true, 0, false,
         "15572 15587"},
        {"selection, listed", kSelection, false, RIS_LIST_PATIENTS_OTHER, true, true, 0, false, "15572 15587 15589"},
        {"viewer pane, one desktop, local list", kViewer, true, RIS_LIST_STUDIES_LOCAL, false, true, 1, false,
         "15572 15574 15586 15573 - [15701] 15700"},
        {"viewer pane, one desktop, query source", kViewer, true, RIS_LIST_PATIENTS_OTHER, true, true, 1, false,
         "15572 15587 15589 15573 - [15701] 15700"},
        {"viewer pane, query source without Direct View", kViewer, true, RIS_LIST_PATIENTS_OTHER, false, true, 1,
         false, "15572 - [15701] 15700"},
        {"viewer pane, two desktops", kViewer, true, RIS_LIST_STUDIES_LOCAL, false, true, 2, false,
         "15572 15573 - [15701] 15700"},
        {"viewer pane, busy desktop", kViewer, true, RIS_LIST_STUDIES_LOCAL, false, true, 1, true, ""},
        {"viewer pane, listed, two desktops", kViewer, false, RIS_LIST_PATIENTS_OTHER, false, false, 2, true,
         "15572 15574 15586 15573 - [15701] 15700"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start(c.directView, c.importStudy));
        ActiveList(c.list);
        DeskTops(c.desktops, c.busy);
        EXPECT_EQ(Contribution(c.origin, kWorklist, c.real), c.items);
        for (auto& desk : m_desks) CViewModuleInfo::Instance()->RemoveDeskTop(desk.get());
        m_desks.clear();
    }

    // The Direct View item of a query source's popup reads as the viewer's text.
    ASSERT_NO_FATAL_FAILURE(Start(true, true));
    ActiveList(RIS_LIST_PATIENTS_OTHER);
    CMenu menu;
    CViewEventHandler::Instance()->OnInitPopupMenu(kSelection, kWorklist, &menu, nullptr, true);
    CString text;
    menu.GetMenuString(15589, text, MF_BYCOMMAND);
    EXPECT_EQ(text.ToUtf8(), "&Direct View");
}

// The viewport popup: the whole list when listed, whatever the user may
// do; a real viewport popup is the viewport's own.
TEST_F(ViewerPopupMenus, TheViewportListIsWholeWhenListedAndARealViewportPopupGetsNothing) {
    ASSERT_NO_FATAL_FAILURE(Start(false, false));
    CViewModuleInfo::Instance()->RefreshPermissions(true);
    EXPECT_EQ(Contribution(2, 2, true), "none");
    CMenu menu;
    CViewEventHandler::Instance()->OnInitPopupMenu(2, 2, &menu, nullptr, false);
    // 27 entries: the submenus of the viewport's menus (the presentation
    // states' template among them), the plain items, and the monitors'
    // submenu last.
    ASSERT_EQ(menu.GetMenuItemCount(), 27) << Items(&menu);
    std::string plain;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        if (!menu.GetSubMenu(i)) plain += std::to_string(menu.GetMenuItemID(i)) + " ";
    EXPECT_EQ(plain, "10062 10063 15596 10116 10064 10974 30527 30837 ");
    CMenu single;
    ASSERT_TRUE(single.LoadMenu(10624));
    // A resource menu goes in as its first popup, one level deep.
    EXPECT_EQ(Items(menu.GetSubMenu(26)), Items(single.GetSubMenu(0))) << "one monitor: the single-monitor menu";
    // Nothing for the other module origins.
    EXPECT_EQ(Contribution(1, 2, false), "none");
}

// The listed viewport items read as the commands they run.
TEST_F(ViewerPopupMenus, TheListedViewportItemsReadAsTheirCommands) {
    ASSERT_NO_FATAL_FAILURE(Start(false, false));
    CMenu menu;
    CViewEventHandler::Instance()->OnInitPopupMenu(2, 2, &menu, nullptr, false);
    const std::pair<UINT, const char*> kLabels[] = {{15596, "&Save Display Settings..."},
                                                    {30527, "&Export Image..."},
                                                    {30837, "Export &AVI..."}};
    for (const auto& [id, label] : kLabels) {
        CString text;
        menu.GetMenuString(id, text, MF_BYCOMMAND);
        EXPECT_EQ(text.ToUtf8(), label) << id;
    }
}

// In every language the viewer brings, the item of command 15596 is named as
// the dialog it opens (template 15600), without its mnemonic and ellipsis.
TEST(ViewerBundles, TheSaveDisplaySettingsItemIsNamedAsItsDialog) {
    const std::filesystem::path lib =
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode)).ToUtf8();
    for (const char* language : {"en-us", "de-de"}) {
        CString error;
        const auto bundle = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / (std::string("Viewing_") + language + ".lvlang")).string()), &error);
        ASSERT_TRUE(bundle) << error.ToUtf8();
        CString item;
        ASSERT_TRUE(bundle->FindString(15596, &item)) << language;
        const auto dialog = bundle->FindTemplate(15600);
        ASSERT_TRUE(dialog) << language;
        item.Replace(L"&", L"");
        if (item.Right(3) == L"...") item = item.Left(item.GetLength() - 3);
        EXPECT_EQ(item.ToUtf8(), dialog->caption.ToUtf8()) << language;
    }
}

// In every language the viewer brings, each key-note item of the key-images
// menu (15582) is named for what its command does, as the key-images card
// (template 15580) names its button of the same command: "Edit Key Note..."
// edits, "Delete Key Note" asks to delete.
TEST(ViewerBundles, TheKeyNoteMenuItemsAreNamedAsTheCardsButtonsOfTheirCommands) {
    const std::filesystem::path lib =
        NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode)).ToUtf8();
    const auto plain = [](CString text) {
        text.Replace(L"&", L"");
        text.Replace(L"...", L"");
        text.MakeLower();
        return text;
    };
    for (const char* language : {"en-us", "de-de"}) {
        CString error;
        const auto bundle = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / (std::string("Viewing_") + language + ".lvlang")).string()), &error);
        ASSERT_TRUE(bundle) << error.ToUtf8();
        const auto menu = bundle->FindMenu(15582);
        const auto card = bundle->FindTemplate(15580);
        ASSERT_TRUE(menu && card) << language;
        ASSERT_EQ(menu->items.size(), 1u) << language;
        int matched = 0;
        for (const NUi::CMenuTemplate::CItem& item : menu->items[0].items) {
            if (item.id != CViewDeskTop::kCmdCreateKeyNote && item.id != CViewDeskTop::kCmdEditKeyNote &&
                item.id != CViewDeskTop::kCmdDeleteKeyNote)
                continue;
            const auto button = std::find_if(card->items.begin(), card->items.end(),
                                             [&](const CDialogItemTemplate& c) { return c.id == item.id; });
            ASSERT_NE(button, card->items.end()) << language << " " << item.id;
            EXPECT_NE(plain(item.text).Find(plain(button->text)), -1)
                << language << ": the item \"" << item.text.ToUtf8() << "\" runs the command of the button \""
                << button->text.ToUtf8() << "\"";
            ++matched;
        }
        EXPECT_EQ(matched, 3) << language;
    }
}

// The menu bars: the data-selection desktop's viewer menu without what the
// user may not do, the viewer's worklist menu (with the lists'
// configuration) only with "ViewWorklistShowAll".
TEST_F(ViewerPopupMenus, MenuBarsLeaveOutWhatTheUserMayNotDo) {
    ASSERT_NO_FATAL_FAILURE(Start(false, true, false));
    EXPECT_EQ(Contribution(2, 1, true), "none");
    const std::string calibrate = CGSecurity::IsAdministrator() ? "15560 " : "";
    EXPECT_EQ(Contribution(3, 1, true), "[15103 15592 " + calibrate + "-]");

    ASSERT_NO_FATAL_FAILURE(Start(true, true, true, false));
    EXPECT_EQ(Contribution(2, 1, true), "[15608 - 15700]");
    EXPECT_EQ(Contribution(3, 1, false), "[15592 - 15587]");
}

} // namespace
