// The module entry and the generic event handler through the host double:
// the start and its refusals, what desktops of each module origin receive
// (command targets, the eight toolbar window buttons, the cards built so
// far), the annotation settings loaded and saved with the desktops (read
// back with sqlite3), and the generic menu as the program's dispatcher
// merges it, without the customise command for a user whose "Permissions"
// (seeded with sqlite3) hold "CustomizeUI".
#include "toolsuite/cards/cardtable.h"
#include "toolsuite/commands/cinecommandhandler.h"
#include "toolsuite/commands/cutlinecommandhandler.h"
#include "toolsuite/commands/genericeventhandler.h"
#include "toolsuite/commands/toolsuiteentry.h"
#include "toolsuite/controls/toolbarbuttons.h"

#include "doubles.h"
#include "hostdouble.h"
#include "registry_fixture.h"

#include "basecraft/registry.h"
#include "common/desktop/lvbuttonmap.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvtooltabs.h"
#include "common/services/commonmoduleinfo.h"
#include "inkmarks/annotsettingsimpl.h"
#include "lumivue/eventdispatcher.h"
#include "lumivue/interfacemgr.h"
#include "platform/ui/menu.h"
#include "tagwidgets/tests/langbundles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A module's desktop that is never shown: only its module origin counts.
class CModuleDesk : public CLVDeskTop {
public:
    explicit CModuleDesk(int origin) : CLVDeskTop(static_cast<EModuleOrigin>(origin)) {}
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd*) override { return nullptr; }

protected:
    void CreateViewingArea() override {}
};

class ToolSuiteEntry : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        MachineKey(L"Modules\\Common");
        MachineKey(L"Modules\\ToolSuite");
        NTagWidgetsTest::AddBundles(m_bundles, {"ToolSuite_en-us.lvlang"});
        ResetAnnotationSettings();
    }
    void TearDown() override {
        ResetAnnotationSettings();
        CCommonModuleInfo::Instance()->Init(0, nullptr);
        NTagWidgetsTest::RemoveBundles(m_bundles);
        CRegistryTest::TearDown();
    }
    static void ResetAnnotationSettings() { static_cast<CAnnotSettingsImpl*>(CAnnotSettings::Get())->Terminate(); }

    // Common started on the host, then ToolSuite: its handler as the dispatcher received it.
    ILVEventHandler_01* Start() {
        EXPECT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
        EXPECT_EQ(InitLVModule(1, m_host.Host(), nullptr), 1);
        // (A test may have given the host the program's dispatcher.)
        if (m_host.services[QI_EVENT_DISPATCHER] != &m_host.dispatcher) return CGenericEventHandler::Instance();
        return m_host.dispatcher.handlers.empty() ? nullptr : m_host.dispatcher.handlers.back();
    }
    std::string Sql(const std::string& file, const std::string& statements) {
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + file + "' \"" + statements + "\" 2>&1", &out), 0) << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // The menu's items, one a line: the id (or "popup") and the text; a submenu's items indented.
    static std::vector<std::string> Items(const CMenu& menu, const std::string& indent = "") {
        std::vector<std::string> items;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            const UINT id = menu.GetMenuItemID(i);
            CString text;
            menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
            const bool popup = menu.GetSubMenu(i) != nullptr;
            items.push_back(indent + (popup ? std::string("popup") : std::to_string(id)) + " " + text.ToUtf8());
            if (popup)
                for (const std::string& line : Items(*menu.GetSubMenu(i), indent + "  ")) items.push_back(line);
        }
        return items;
    }

    NTest::CHostDouble m_host{{L"Common", L"ToolSuite"}};
    NTagWidgetsTest::BundleList m_bundles;
};

TEST_F(ToolSuiteEntry, StartsOnceWithTheHostsServicesAndRefusesWithoutThem) {
    const struct {
        const char* what;
        EQueryInterface missing;
        int result;
        std::vector<std::string> calls;
    } cases[] = {
        {"everything there", QI_NONE, 1, {"register"}},
        {"no module record", QI_MODULE_INFO, 0, {}},
        {"no event dispatcher", QI_EVENT_DISPATCHER, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NTest::CHostDouble host({L"Common", L"ToolSuite"});
        if (c.missing != QI_NONE) host.Drop(c.missing);
        bool upgraded = false;
        EXPECT_EQ(InitLVModule(1, host.Host(), &upgraded), c.result);
        EXPECT_TRUE(upgraded);
        EXPECT_EQ(host.dispatcher.calls, c.calls);
    }
    EXPECT_EQ(InitLVModule(1, nullptr, nullptr), 0);

    // The program's dispatcher keeps one entry: a second start adds nothing.
    CInterfaceMgr registry;
    CEventDispatcher dispatcher(&registry);
    m_host.services[QI_EVENT_DISPATCHER] = &dispatcher;
    std::vector<std::string> trail;
    ASSERT_EQ(InitLVModule(1, m_host.Host(), nullptr), 1);
    ASSERT_EQ(InitLVModule(1, m_host.Host(), nullptr), 1);
    CMenu menu;
    ASSERT_TRUE(menu.CreateMenu());
    dispatcher.OnInitPopupMenu(2, MENU_ORIGIN_DESKTOP, &menu, nullptr, false);
    EXPECT_EQ(menu.GetMenuItemCount(), 2) << "one contribution of two popups";
    EXPECT_EQ(CGenericEventHandler::Instance()->GetModuleOrigin(), 16);
}

TEST_F(ToolSuiteEntry, DesktopsGetTargetsButtonsAndCardsByTheirModuleOrigin) {
    ILVEventHandler_01* handler = Start();
    ASSERT_NE(handler, nullptr);
    const struct {
        int origin;
        unsigned cards;
        // Of them built: all eight kinds are.
        int built;
    } cases[] = {{1, 0x03, 2}, {2, 0xFF, 8}, {3, 0x00, 0}, {4, 0x33, 4}, {5, 0x73, 5}, {6, 0x1B, 4}, {12, 0x03, 2}};
    // The table's sizes: width | minimum width << 16, then the list's height.
    const struct {
        UINT id;
        SECButtonClass* buttonClass;
        UINT windowStyle;
        UINT sizes;
        UINT height;
    } buttons[] = {
        {30512, &classCLVComboBtnWindow, 0x00300003, 150 | 40 << 16, 350},
        {30515, &classCLVComboBtnFilter, 0x00300003, 130 | 40 << 16, 350},
        {30530, &classCLVComboBtnZoom, 0x00300002, 80 | 60 << 16, 550},
        {622, &classCLVComboBtnMaskType, 0x00300003, 200 | 40 << 16, 350},
        {30401, &classCLVCineSpeedBtn, 0, 150 | 40 << 16, 24},
        {30838, &classCLVCineSpeedIndicator, 0, 70 | 70 << 16, 24},
        {654, &classCLVComboBtnPresState, 0x00300003, 150 | 40 << 16, 350},
        {656, &classCLVComboBtnKeyNote, 0x00300003, 200 | 40 << 16, 350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("module origin " + std::to_string(c.origin));
        CModuleDesk desk(c.origin);
        handler->OnDeskTopCreated(c.origin, &desk);
        const bool lends = c.origin != 3;
        ASSERT_EQ(desk.GetCommandTargetCount(), lends ? 2 : 0);
        if (lends) {
            auto* cine = dynamic_cast<CUICineCommandHandler*>(desk.GetCommandTarget(0));
            auto* cutlines = dynamic_cast<CUICutlineCommandHandler*>(desk.GetCommandTarget(1));
            ASSERT_NE(cine, nullptr);
            ASSERT_NE(cutlines, nullptr);
            EXPECT_EQ(cine->GetDeskTop(), &desk);
            EXPECT_EQ(cutlines->GetDeskTop(), &desk);
        }
        const SECBtnMapEntry* entry = desk.GetButtonMap()->GetMapPtr();
        for (const auto& b : buttons) {
            if (!lends) break;
            SCOPED_TRACE(b.id);
            EXPECT_EQ(entry->m_pBtnClass, b.buttonClass);
            EXPECT_EQ(entry->m_nID, b.id);
            EXPECT_EQ(entry->m_nStyle, CLVButtonMap::kWindowStyleBit) << "style 0 of a window button";
            EXPECT_EQ(entry->m_nParams[0], b.id) << "the window id";
            EXPECT_EQ(entry->m_nParams[1], b.windowStyle);
            EXPECT_EQ(entry->m_nParams[2], b.sizes);
            EXPECT_EQ(entry->m_nParams[3], b.height);
            ++entry;
        }
        EXPECT_EQ(entry->m_pBtnClass, nullptr) << "the map ends here";

        // The card set of the origin; of its cards only those built so far come.
        EXPECT_EQ(NToolSuiteCards::GetCardSet(c.origin), c.cards);
        int built = 0;
        for (const NToolSuiteCards::SCard& card : NToolSuiteCards::GetCards())
            if ((card.bit & c.cards) && card.make) ++built;
        CLVTooltabs tooltabs(&desk, nullptr);
        handler->AddTooltabs(c.origin, &tooltabs);
        EXPECT_EQ(tooltabs.GetPendingCount(), built);
        EXPECT_EQ(built, c.built);
        EXPECT_TRUE(handler->CanChange(c.origin, &desk, true, 2));
        handler->OnDeskTopDestroyed(c.origin, &desk);
    }
    // The card table's order is the order the cards are added in.
    const ETabType order[] = {TAB_WINDOW_LEVEL, TAB_FLIP_ROTATE, TAB_FILTER,     TAB_CINE,
                              TAB_ANNOTATION,   TAB_MASK,        TAB_LAYOUT,     TAB_CUT_LINES};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(NToolSuiteCards::GetCards()[i].kind, order[i]) << i;
        EXPECT_EQ(NToolSuiteCards::GetCards()[i].bit, 1u << i) << i;
    }
    // A command nobody of ToolSuite maps goes on to the next module.
    EXPECT_FALSE(handler->OnCommand(4711, CN_COMMAND, nullptr, nullptr));
}

TEST_F(ToolSuiteEntry, AnnotationSettingsAreLoadedOnceWithTheDesktopsAndSavedWhenOneIsLeft) {
    ILVEventHandler_01* handler = Start();
    ASSERT_NE(handler, nullptr);
    // The store below Common's user key: every new annotation gets the prefix.
    {
        CGKey store;
        ASSERT_TRUE(store.Open(m_host.record.GetKeyUser(0), L"ImageAnnotations", true));
        ASSERT_TRUE(store.SetTagBool(L"AddPrefix", true));
    }
    CAnnotSettings* settings = CAnnotSettings::Get();
    const auto prefixed = [&] {
        return (settings->CreateSettings(NVAnnot::TYPE_DISTANCE, NVAnnot::ROI_NONE)->displayFlags &
                CVAnnot::DISPLAY_LABEL_PREFIX) != 0;
    };

    // A data selector's desktop neither loads nor saves.
    CModuleDesk selector(3);
    handler->OnDeskTopCreated(3, &selector);
    EXPECT_FALSE(prefixed());

    CModuleDesk first(2), second(5);
    handler->OnDeskTopCreated(2, &first);
    EXPECT_TRUE(prefixed()) << "loaded with the first desktop";
    ref_ptr<NTest::CFakeAnnot> marker(new NTest::CFakeAnnot);
    marker->SetLineStyle(3);
    settings->KeepSettingsForSameType(marker.get());
    // A second desktop does not read the store again over the change.
    handler->OnDeskTopCreated(5, &second);
    EXPECT_EQ(settings->CreateSettings(NVAnnot::TYPE_MARKER, NVAnnot::ROI_NONE)->lineStyle, 3);
    const std::string query = "SELECT v.data FROM vals v JOIN keys k ON v.key = k.id WHERE k.folded = 'marker' AND "
                              "v.folded = 'linestyle'";
    handler->OnDeskTopDestroyed(3, &selector);
    EXPECT_EQ(Sql(UserFile(), query), "") << "nothing saved when the data selector goes";
    handler->OnDeskTopDestroyed(5, &second);
    EXPECT_EQ(Sql(UserFile(), query), "3");
}

TEST_F(ToolSuiteEntry, TheMenuBarGetsTheGenericMenuWithCustomiseOnlyForUsersWhoMayCustomise) {
    CInterfaceMgr registry;
    CEventDispatcher dispatcher(&registry);
    m_host.services[QI_EVENT_DISPATCHER] = &dispatcher;
    ASSERT_NE(Start(), nullptr);
    const auto menuOf = [&](int menuOrigin) {
        CMenu menu;
        EXPECT_TRUE(menu.CreateMenu());
        dispatcher.OnInitPopupMenu(2, menuOrigin, &menu, nullptr, false);
        return Items(menu);
    };
    const std::vector<std::string> full = {
        "popup Tools",        "  30121 Customize...", "  14033 Preferences...", "popup Help",
        "  30137 User Manual", "  30380 Users...",     "  0 ",                   "  30643 About...",
    };
    const auto withoutAmpersands = [](std::vector<std::string> items) {
        for (std::string& item : items) std::erase(item, '&');
        return items;
    };
    EXPECT_EQ(withoutAmpersands(menuOf(MENU_ORIGIN_DESKTOP)), full);
    EXPECT_TRUE(menuOf(MENU_ORIGIN_VIEWPORT).empty()) << "other menus get nothing";

    // "CustomizeUI" under the user's "Permissions" denies customising.
    CGRegKey permissions;
    ASSERT_TRUE(permissions.Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"Permissions"),
                                 KEY_ALL_ACCESS, true));
    permissions.Close();
    Sql(UserFile(), "INSERT INTO vals(key, name, folded, type, data) SELECT id, 'CustomizeUI', 'customizeui', 4, "
                    "X'00000000' FROM keys WHERE folded = 'permissions';");
    ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host.Host()), 0);
    ASSERT_EQ(CCommonModuleInfo::Instance()->HasPermission(CCommonModuleInfo::CustomizeUI), 0);
    std::vector<std::string> limited = full;
    limited.erase(limited.begin() + 1);
    EXPECT_EQ(withoutAmpersands(menuOf(MENU_ORIGIN_DESKTOP)), limited);
}

} // namespace
