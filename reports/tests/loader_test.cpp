// The reporting module started by the main program's own module loader
// from its "Filename" under "Modules": the host then reaches its factory
// under id 6 and its report menus through the event dispatcher, and the
// module's settings are stored in its key.
#include "host_fixture.h"
#include "lumivue_bundle.h"

#include "basecraft/guserinfo.h"
#include "lumivue/dlgsplash.h"
#include "platform/module.h"
#include "platform/ui/menu.h"
#include "reports/reportsentry.h"
#include "reports/reportsmoduleinfo.h"
#include "reports/settings/settingmgr.h"

#include <gtest/gtest.h>

namespace {

// The command ids of a menu and its popups, in order, separated by blanks.
std::string LdMenuIds(const CMenu& menu) {
    std::string ids;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        std::string id;
        if (const CMenu* sub = menu.GetSubMenu(i))
            id = LdMenuIds(*sub);
        else if (menu.GetMenuItemID(i) != 0)
            id = std::to_string(menu.GetMenuItemID(i));
        if (!id.empty()) ids += (ids.empty() ? "" : " ") + id;
    }
    return ids;
}

class ReportsLoaded : public NTest::CHostTest {
protected:
    static void SetUpTestSuite() { CGUserInfo::Instance()->SetLanguage(L"en-us"); }
    // The module's objects forget the test's host, which goes with the test.
    void TearDown() override {
        CSettingMgr::Instance()->Terminate();
        CReportsModuleInfo::Instance()->Init(0, nullptr);
        CReportsModuleInfo::Instance()->SetSystemInfo(nullptr);
        CHostTest::TearDown();
    }
    static int CommonStarted(int, IGUnknown*, bool*) { return 1; }
};

TEST_F(ReportsLoaded, TheProgramsLoaderStartsTheModule) {
    const CString library = NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&InitLVModule));
    ASSERT_TRUE(MachineKey(L"Modules\\Reports").SetTagCString(L"Filename", library));
    m_host->modules.AddStaticModule(L"Common", &CommonStarted);
    NTest::CLumivueBundle bundle;
    CDlgSplash splash; // never shown: it only keeps the texts
    ASSERT_TRUE(m_host->modules.LoadModules(&splash));
    EXPECT_EQ(m_host->modules.FindModule(L"Reports"), 1);

    auto* factory = dynamic_cast<IReportsFactory*>(m_host->registry.QueryInterface(QI_REPORTS_FACTORY));
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->IsReportingAvailable(2));
    EXPECT_FALSE(factory->IsReportingAvailable(12));

    // The data selector's desktop menu gets the module's popup: the
    // administrator running the tests may configure reporting.
    CMenu menu;
    ASSERT_TRUE(menu.CreateMenu());
    m_host->dispatcher.OnInitPopupMenu(3, MENU_ORIGIN_DESKTOP, &menu, nullptr, false);
    EXPECT_EQ(LdMenuIds(menu), "26001 26004");
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, CString(L"&Reports"));

    // Its settings lie in the module's key.
    CGKey key;
    ASSERT_TRUE(key.Open(m_host->modules.GetKeyModu(1), L"Profiles\\Default"));
    EXPECT_EQ(key.GetTagCString(L"ProfileName", CString()), CString(L"Default"));
}

} // namespace
