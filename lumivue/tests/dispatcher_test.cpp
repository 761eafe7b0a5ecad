// The event dispatcher over two or three handler doubles: their popup-menu
// contributions merged into a real menu in order and filtered by Common's
// stored exclusions, a handler that throws, commands routed to the active
// desktop's module first, and the walks that stop at the first refusal.
#include "host_fixture.h"

#include "common/desktop/lvdesktop.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/popupmenuexclude.h"
#include "platform/ui/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kViewer = 3;
constexpr int kGeneric = 16;
constexpr int kReports = 22;

// A module's handler: what it adds to a menu, the commands it takes,
// whether it lets a desktop go; every call noted in the shared trail.
class CHandlerDouble : public ILVEventHandler_01 {
public:
    CHandlerDouble(int origin, std::vector<std::string>* trail) : m_origin(origin), m_trail(trail) {}

    // Items as (id, text); a submenu of its own items when id is 0.
    struct SItem {
        UINT id;
        const wchar_t* text;
        std::vector<std::pair<UINT, const wchar_t*>> sub = {};
    };
    std::vector<SItem> items;
    bool throwsOnMenu = false;
    std::set<UINT> takes;
    bool letsGo = true;

    int GetModuleOrigin() override { return m_origin; }
    bool OnInitPopupMenu(int, int, CMenu* menu, IMenuData_01*, bool) override {
        Note("menu");
        if (throwsOnMenu) throw std::runtime_error("a module's fault");
        for (const SItem& item : items) {
            if (item.id) {
                menu->AppendMenu(MF_STRING, item.id, item.text);
                continue;
            }
            auto sub = std::make_unique<CMenu>();
            sub->CreatePopupMenu();
            for (const auto& [id, text] : item.sub) sub->AppendMenu(MF_STRING, id, text);
            menu->AppendMenu(MF_POPUP, std::move(sub), item.text);
        }
        return true;
    }
    void OnDeskTopCreated(int, CLVDeskTop*) override { Note("created"); }
    bool CanChange(int, CLVDeskTop*, bool, int) override {
        Note("change");
        return letsGo;
    }
    void OnDeskTopDestroyed(int, CLVDeskTop*) override { Note("destroyed"); }
    void AddTooltabs(int, CLVTooltabs*) override { Note("tooltabs"); }
    bool OnCommand(UINT id, int, void*, AFX_CMDHANDLERINFO*) override {
        Note(std::to_string(id));
        return takes.count(id) != 0;
    }

private:
    void Note(const std::string& what) { m_trail->push_back(std::to_string(m_origin) + ":" + what); }

    int m_origin;
    std::vector<std::string>* m_trail;
};

// A module's desktop that is never shown: only its module origin counts.
class CModuleDeskDouble : public CLVDeskTop {
public:
    explicit CModuleDeskDouble(int origin) : CLVDeskTop(static_cast<EModuleOrigin>(origin)) {}
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd*) override { return nullptr; }

protected:
    void CreateViewingArea() override {}
};

// A handler of the extended kind, which may say no to a query.
class CExtendedDouble : public ILVEventHandler_02 {
public:
    bool answer = true;
    int GetModuleOrigin() override { return kReports; }
    bool OnInitPopupMenu(int, int, CMenu*, IMenuData_01*, bool) override { return true; }
    void OnDeskTopCreated(int, CLVDeskTop*) override {}
    bool CanChange(int, CLVDeskTop*, bool, int) override { return true; }
    void OnDeskTopDestroyed(int, CLVDeskTop*) override {}
    void AddTooltabs(int, CLVTooltabs*) override {}
    bool OnCommand(UINT, int, void*, AFX_CMDHANDLERINFO*) override { return false; }
    bool OnQuery(int, bool) override { return answer; }
};

class LumivueDispatcher : public NTest::CHostTest {
protected:
    void SetUp() override {
        CHostTest::SetUp();
        // Common's exclusions lie in its user key, over its machine key.
        MachineKey(L"Modules\\Common");
        m_host->modules.AddStaticModule(L"Common", [](int, IGUnknown*, bool*) { return 1; });
        ASSERT_NE(CCommonModuleInfo::Instance()->Init(0, m_host->system.AsHost()), 0);
        m_viewer.items = {{100, L"&Zoom"}, {0, L"&Tools", {{101, L"Ruler"}, {102, L"Angle"}}}};
        m_generic.items = {{200, L"Print"}, {201, L"Export"}};
    }
    void TearDown() override {
        m_host->system.SetActiveDeskTop(nullptr);
        m_desk.reset();
        CCommonModuleInfo::Instance()->Init(0, nullptr);
        CHostTest::TearDown();
    }
    void RegisterBoth() {
        m_host->dispatcher.RegisterEventHandler(&m_viewer);
        m_host->dispatcher.RegisterEventHandler(&m_generic);
    }
    // The menu's items, one a line: the id (or "sep", "popup") and the text; a submenu's items indented.
    static std::vector<std::string> Items(const CMenu& menu, const std::string& indent = "") {
        std::vector<std::string> items;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            const UINT id = menu.GetMenuItemID(i);
            CString text;
            menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
            items.push_back(indent +
                            (id == 0            ? "sep"
                             : id == kMenuError ? "popup"
                                                : std::to_string(id)) +
                            " " + text.ToUtf8());
            if (id == kMenuError)
                for (const std::string& line : Items(*menu.GetSubMenu(i), indent + "  ")) items.push_back(line);
        }
        return items;
    }
    // The desktop of a module, made the active one.
    void Activate(int origin) {
        m_host->system.SetActiveDeskTop(nullptr);
        m_desk = std::make_unique<CModuleDeskDouble>(origin);
        m_host->system.SetActiveDeskTop(m_desk.get());
    }

    std::vector<std::string> m_trail;
    CHandlerDouble m_viewer{kViewer, &m_trail};
    CHandlerDouble m_generic{kGeneric, &m_trail};
    std::unique_ptr<CModuleDeskDouble> m_desk;
};

TEST_F(LumivueDispatcher, ContributionsMergeInOrderAndExclusionsGoOnlyWhenAsked) {
    RegisterBoth();
    RG<unsigned long> ids;
    RG<CString> texts;
    ids.Add(201);
    texts.Add(L"Export");
    ids.Add(0xFFFFFFFF);
    texts.Add(L"Tools");
    ASSERT_TRUE(SetPopupmenuExcludes(static_cast<EModuleOrigin>(kViewer), MENU_ORIGIN_VIEWPORT, ids, texts));

    CMenu all;
    all.CreatePopupMenu();
    all.AppendMenu(MF_STRING, 10, L"Own");
    m_host->dispatcher.OnInitPopupMenu(kViewer, MENU_ORIGIN_VIEWPORT, &all, nullptr, false);
    EXPECT_EQ(Items(all), (std::vector<std::string>{"10 Own", "100 &Zoom", "popup &Tools", "  101 Ruler", "  102 Angle",
                                                    "200 Print", "201 Export"}));
    EXPECT_EQ(m_trail, (std::vector<std::string>{"3:menu", "16:menu"}));

    CMenu filtered;
    filtered.CreatePopupMenu();
    m_host->dispatcher.OnInitPopupMenu(kViewer, MENU_ORIGIN_VIEWPORT, &filtered, nullptr, true);
    EXPECT_EQ(Items(filtered), (std::vector<std::string>{"100 &Zoom", "200 Print"}));

    // The exclusions are those of the menu's module and kind.
    CMenu other;
    other.CreatePopupMenu();
    m_host->dispatcher.OnInitPopupMenu(kGeneric, MENU_ORIGIN_VIEWPORT, &other, nullptr, true);
    EXPECT_EQ(Items(other).size(), 6u);
}

TEST_F(LumivueDispatcher, AThrowingHandlerAddsNothingAndTheOthersStillDo) {
    m_viewer.throwsOnMenu = true;
    CHandlerDouble silent{kReports, &m_trail}; // creates no menu
    RegisterBoth();
    m_host->dispatcher.RegisterEventHandler(&silent);
    CMenu menu;
    menu.CreatePopupMenu();
    m_host->dispatcher.OnInitPopupMenu(kGeneric, MENU_ORIGIN_DESKTOP, &menu, nullptr, false);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"200 Print", "201 Export"}));
    EXPECT_EQ(m_trail, (std::vector<std::string>{"3:menu", "16:menu", "22:menu"}));
    EXPECT_EQ(Logged(31191), std::vector<std::string>{"Exception in module 3 during query for menu items"});
}

TEST_F(LumivueDispatcher, ACommandGoesToTheActiveModuleFirst) {
    m_viewer.takes = {500, 501};
    m_generic.takes = {500, 600};
    RegisterBoth();
    struct Case {
        int active; // the module of the active desktop, 0 for none
        UINT command;
        bool handled;
        std::vector<std::string> asked;
    } cases[] = {
        {kGeneric, 500, true, {"16:500"}},
        {kGeneric, 501, true, {"16:501", "3:501"}},
        {kGeneric, 700, false, {"16:700", "3:700"}},
        {kViewer, 500, true, {"3:500"}},
        {0, 500, true, {"3:500"}},
        {0, 600, true, {"3:600", "16:600"}},
        {kReports, 600, true, {"3:600", "16:600"}}, // a module without a handler
    };
    for (const Case& c : cases) {
        if (c.active)
            Activate(c.active);
        else
            m_host->system.SetActiveDeskTop(nullptr);
        m_trail.clear();
        EXPECT_EQ(m_host->dispatcher.OnCommand(c.command, 0, nullptr, nullptr), c.handled)
            << c.active << " " << c.command;
        EXPECT_EQ(m_trail, c.asked) << c.active << " " << c.command;
    }
}

TEST_F(LumivueDispatcher, WalksStopAtTheFirstRefusal) {
    CHandlerDouble third{kReports, &m_trail};
    // Without handlers everything is allowed.
    EXPECT_TRUE(m_host->dispatcher.CanChange(kViewer, nullptr, false, 0));
    EXPECT_TRUE(m_host->dispatcher.QueryExtendedHandlers(1, false));
    EXPECT_FALSE(m_host->dispatcher.OnCommand(500, 0, nullptr, nullptr));

    RegisterBoth();
    RegisterBoth(); // twice: still one entry each
    m_host->dispatcher.RegisterEventHandler(&third);
    m_generic.letsGo = false;
    EXPECT_FALSE(m_host->dispatcher.CanChange(kViewer, nullptr, true, 1));
    EXPECT_EQ(m_trail, (std::vector<std::string>{"3:change", "16:change"}));

    m_trail.clear();
    m_host->dispatcher.UnregisterEventHandler(&m_generic);
    m_host->dispatcher.UnregisterEventHandler(&m_generic); // unknown by now: nothing changes
    EXPECT_TRUE(m_host->dispatcher.CanChange(kViewer, nullptr, true, 1));
    EXPECT_EQ(m_trail, (std::vector<std::string>{"3:change", "22:change"}));

    m_trail.clear();
    m_host->dispatcher.OnDeskTopCreated(kViewer, nullptr);
    m_host->dispatcher.AddTooltabs(kViewer, nullptr);
    m_host->dispatcher.OnDeskTopDestroyed(kViewer, nullptr);
    EXPECT_EQ(m_trail, (std::vector<std::string>{"3:created", "22:created", "3:tooltabs", "22:tooltabs", "3:destroyed",
                                                 "22:destroyed"}));

    // Only handlers of the extended kind are asked.
    CExtendedDouble extended;
    m_host->dispatcher.RegisterEventHandler(&extended);
    EXPECT_TRUE(m_host->dispatcher.QueryExtendedHandlers(1, false));
    extended.answer = false;
    EXPECT_FALSE(m_host->dispatcher.QueryExtendedHandlers(1, false));
}

} // namespace
