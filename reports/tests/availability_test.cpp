// Whether reporting is offered, with the result queries served by none, one
// or two of OrderLink's scripted RIS implementations, and the report menus
// the module adds to the host's popup menus: which appear, and which
// commands the user's permissions and administrator rights leave in them.
#include "reports_fixture.h"

#include "reports/reporteventhandler.h"
#include "reports/settings/reportoptions.h"

#include "platform/ui/menu.h"
#include "registry_fixture.h"

#include <unistd.h>

namespace {

// The command ids of a menu and its popups, in order, separated by blanks.
std::string MenuIds(const CMenu& menu) {
    std::string ids;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (const CMenu* sub = menu.GetSubMenu(i)) {
            const std::string inner = MenuIds(*sub);
            if (!inner.empty()) ids += (ids.empty() ? "" : " ") + inner;
        } else if (const UINT id = menu.GetMenuItemID(i); id != 0) {
            ids += (ids.empty() ? "" : " ") + std::to_string(id);
        }
    }
    return ids;
}

class ReportsAvailability : public NTest::CReportsTest {
protected:
    // The module started through the host double, with reports from outside
    // (through the HIS/RIS interface) unless told otherwise.
    void Start(bool local = false) {
        m_host = std::make_unique<NTest::CHostDouble>(std::vector<CString>{L"Reports"});
        ASSERT_EQ(InitLVModule(0, m_host->Host(), nullptr), 1);
        CSettingMgr::Instance()->SetReportingLocal(local, false);
    }
    // What the module adds to the popup menu of the module and menu origin:
    // "-" for nothing, else the commands of its menu.
    static std::string Menu(int module, int menu) {
        CMenu contribution;
        const bool attached = CReportEventHandler::Instance()->OnInitPopupMenu(module, menu, &contribution, nullptr, true);
        EXPECT_EQ(attached, contribution.GetSafeHmenu() != nullptr);
        return attached ? MenuIds(contribution) : "-";
    }
    static bool Available(int module) { return CReportsFactory::Instance()->IsReportingAvailable(module); }
    static void PermissionsChange() { (new CMsgPermissionChanged(static_cast<CMsgPermissionChanged::EReason>(1)))->Send(); }

    std::unique_ptr<NTest::CHostDouble> m_host;
};

TEST_F(ReportsAvailability, TheResultQueriesOfExactlyOneImplementationOfferReporting) {
    struct SCase {
        const char* what;
        EServing results;
        EServing interpretations;
        bool local;
        bool available;
        int logged; // 0: nothing
        const char* text;
    };
    const SCase cases[] = {
        {"each once", kOnce, kOnce, false, true, 0, ""},
        {"results by none", kNone, kOnce, false, false, 31767,
         "Reporting functionality not available, Query Results not supported"},
        {"results by two", kMany, kOnce, false, false, 31768,
         "Reporting functionality not available, Query Results multiple supported"},
        {"interpretations by none", kOnce, kNone, false, false, 31770,
         "Reporting functionality not available, Query Interpretation not supported"},
        {"interpretations by two", kOnce, kMany, false, false, 31771,
         "Reporting functionality not available, Query Interpretation multiply supported"},
        {"both by none", kNone, kNone, false, false, 31767,
         "Reporting functionality not available, Query Results not supported"},
        {"local reports ask no RIS", kNone, kMany, true, true, 0, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        FreshCase();
        InstallRis({{RIS_FUNC_RESULT, c.results}, {RIS_FUNC_INTERPRETATION, c.interpretations}});
        Start(c.local);
        std::map<int, std::size_t> before;
        for (int id = 31767; id <= 31772; ++id) before[id] = Logged(id).size();

        EXPECT_EQ(Available(2), c.available);
        EXPECT_EQ(Available(3), c.available);
        EXPECT_FALSE(Available(5)) << "only the viewer and the data selector";
        EXPECT_EQ(Menu(2, MENU_ORIGIN_VIEWPORT), c.available ? "26003" : "-");
        if (!c.local) {
            EXPECT_EQ(Menu(3, MENU_ORIGIN_QUEUEGRID), c.available ? "26001" : "-");
            // The viewer's worklist pane stands in for the data selector's worklist.
            EXPECT_EQ(Menu(2, MENU_ORIGIN_QUEUEGRID), c.available ? "26001" : "-");
        }
        EXPECT_EQ(Menu(3, MENU_ORIGIN_DESKTOP), "26001 26004") << "offered whatever the RIS";
        EXPECT_EQ(Menu(2, MENU_ORIGIN_DESKTOP), "-");
        EXPECT_EQ(Menu(3, MENU_ORIGIN_VIEWPORT), "-");

        for (int id = 31767; id <= 31772; ++id) {
            const auto lines = Logged(id);
            // Each question logs: three origins and two menus asked, and
            // with reports from outside the viewer's worklist pane too.
            const std::size_t expected = id == c.logged ? (c.local ? 5 : 6) : 0;
            EXPECT_EQ(lines.size() - before[id], expected) << id;
            if (id == c.logged && !lines.empty()) {
                EXPECT_EQ(lines.back(), c.text);
            }
        }
    }
}

TEST_F(ReportsAvailability, EachModuleFollowsItsOwnSetting) {
    InstallRis({{RIS_FUNC_RESULT, kOnce}, {RIS_FUNC_INTERPRETATION, kOnce}});
    Start();
    CSettingMgr* settings = CSettingMgr::Instance();
    settings->SetReportingInViewing(eViewingDisabled, false);
    EXPECT_FALSE(Available(2));
    EXPECT_TRUE(Available(3));
    EXPECT_EQ(Menu(2, MENU_ORIGIN_VIEWPORT), "-");
    settings->SetReportingInViewing(eViewingEnabled, false);
    settings->SetReportingInSelector(eSelectorDisabled, false);
    EXPECT_TRUE(Available(2));
    EXPECT_FALSE(Available(3));
    EXPECT_EQ(Menu(3, MENU_ORIGIN_QUEUEGRID), "-");
    EXPECT_EQ(Menu(2, MENU_ORIGIN_QUEUEGRID), "-") << "the viewer's worklist pane follows the selector's setting";
    settings->SetReportingInSelector(eSelectorEnabled, false);
    EXPECT_EQ(Menu(2, MENU_ORIGIN_QUEUEGRID), "26001");
    EXPECT_FALSE(Available(5));
    EXPECT_FALSE(Available(12));

    // Local reports need a selection of the workstation's own items: without a worklist there is none.
    settings->SetReportingLocal(true, false);
    EXPECT_TRUE(Available(3));
    EXPECT_EQ(Menu(3, MENU_ORIGIN_QUEUEGRID), "-");
}

TEST_F(ReportsAvailability, WithoutReadReportsNothingIsOfferedAndNoMenuCarriesTheReport) {
    InstallRis({{RIS_FUNC_RESULT, kOnce}, {RIS_FUNC_INTERPRETATION, kOnce}});
    Start();
    ASSERT_EQ(Menu(3, MENU_ORIGIN_QUEUEGRID), "26001");
    CPermissionDatabase::Instance()->SetRevokedPermission(MODULE_ORIGIN_REPORTING, ENormalizedPermission(1));
    PermissionsChange();
    for (int origin : {2, 3, 5}) EXPECT_FALSE(Available(origin)) << origin;
    EXPECT_EQ(Menu(3, MENU_ORIGIN_QUEUEGRID), "-");
    EXPECT_EQ(Menu(2, MENU_ORIGIN_VIEWPORT), "-");
    EXPECT_EQ(Menu(3, MENU_ORIGIN_DESKTOP), "26004");
}

TEST_F(ReportsAvailability, TheConfigurationIsOfferedToAdministratorsWithConfigureOnly) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the administrator, who also becomes another user";
    Start(true);
    EXPECT_EQ(Menu(3, MENU_ORIGIN_DESKTOP), "26001 26004");
    // Anyone else, with every permission.
    const std::string asNobody = NTest::RunInChild([] {
        if (!NTest::BecomeNobody()) return std::string("cannot become nobody");
        const std::string menu = Menu(3, MENU_ORIGIN_DESKTOP);
        return menu == "26001" ? std::string() : "nobody sees " + menu;
    });
    EXPECT_EQ(asNobody, "");
    // An administrator without Configure.
    CPermissionDatabase::Instance()->SetRevokedPermission(MODULE_ORIGIN_REPORTING, ENormalizedPermission(0));
    PermissionsChange();
    EXPECT_EQ(Menu(3, MENU_ORIGIN_DESKTOP), "26001");
}

} // namespace
