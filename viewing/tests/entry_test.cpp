// The viewer module as the main program starts it: listed under "Modules"
// (with sqlite3, as an installation lists it) and loaded by the program's
// own module loader over the program's registry, system information and
// event dispatcher. What the entry registers, and when it refuses to start.
// Each suite runs in a process of its own: a module registers its
// study-status permissions once per process.
#include "host_fixture.h"
#include "storesql.h"

#include "authority/auditstore.h"
#include "authority/audittrail.h"
#include "basecraft/guserinfo.h"
#include "common/services/autoroute.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "modelcore/studystate.h"
#include "monitor_fixture.h"
#include "platform/sqlitedb.h"
#include "platform/ui/resources.h"
#include "viewing/core/vieweventhandler.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/viewdesktop.h"
#include "widgetry/resourcemanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class CViewingStartTest : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        CMonitorTest::SetUp();
        UseScreens({CRect(0, 0, 1280, 1024)});
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "host.log");
        m_host = std::make_unique<NTest::CHost>();
        // The module's machine key, with the library's file, as the installation writes them.
        MachineKey(L"Modules\\Viewing");
        NViewTest::InsertValue(MachineFile(), "Modules\\Viewing", "Filename", 1, NViewTest::Quoted(LV_VIEWING_MODULE));
    }
    void TearDown() override {
        m_host.reset();
        m_log.reset();
        CMonitorTest::TearDown();
    }
    IGUnknown* Service(EQueryInterface id) const { return m_host->registry.QueryInterface(id); }
    std::vector<std::string> Logged(int id) const { return m_log->Logged(id); }

    std::unique_ptr<NTest::CLogCapture> m_log;
    std::unique_ptr<NTest::CHost> m_host;
};

bool TriggerRegistered(EForwardiaTriggers trigger) {
    RG<EForwardiaTriggers> triggers;
    NLVAutoRoute::GetRegisteredTriggers(&triggers);
    return std::find(triggers.begin(), triggers.end(), trigger) != triggers.end();
}

using ViewingModuleStart = CViewingStartTest;

TEST_F(ViewingModuleStart, TheLoaderKeepsTheModuleWithItsServicesHandlerTriggersAndTexts) {
    ASSERT_TRUE(m_host->modules.LoadModules(nullptr));
    EXPECT_EQ(m_host->modules.FindModule(L"Viewing"), 0) << "the entry answered 1";
    EXPECT_TRUE(Logged(31198).empty());

    auto* data = dynamic_cast<IViewDataManagement_01*>(Service(QI_VIEW_DATA_MANAGEMENT));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->QueryInterface(QI_VIEW_DATA_MANAGEMENT), data);
    EXPECT_EQ(data->QueryInterface(QI_VIEWING), nullptr);
    auto* viewing = dynamic_cast<ILVViewing*>(Service(QI_VIEWING));
    ASSERT_NE(viewing, nullptr);
    IGUnknown* automation = Service(QI_COM_VIEW_COMMAND_HANDLER);
    ASSERT_NE(automation, nullptr);
    EXPECT_EQ(Service(QI_COM_VIEW_COMMAND_HANDLER_2), automation) << "ids 14 and 17 are one object";
    EXPECT_EQ(Service(QI_REPORTS_FACTORY), nullptr);
    // A patient of two studies is refused.
    auto two = std::make_unique<CDPatient>();
    two->AddStudy(std::make_unique<CDStudy>());
    two->AddStudy(std::make_unique<CDStudy>());
    EXPECT_FALSE(data->AddPatient(std::move(two)));

    // The viewer's handler answers for a viewer desktop.
    CViewDeskTop desk;
    m_host->system.GetSetter()->SetActiveDeskTop(&desk);
    const int handler = m_host->dispatcher.FindActiveHandler();
    ASSERT_GE(handler, 0);
    m_host->system.GetSetter()->SetActiveDeskTop(nullptr);

    EXPECT_TRUE(TriggerRegistered(eForwardiaKeyImagesDefined));
    EXPECT_TRUE(TriggerRegistered(eForwardiaSaveAfterViewing));
    // The study-status permissions of module 2 stand: the engine takes no second set.
    EXPECT_FALSE(CDStudyStateProvider::SetPermissions(MODULE_ORIGIN_VIEWER, m_host->modules.GetKeyUser(0), false));
    // So do those of the data-selection desktop (origin 3), whose menus the
    // viewer's menu bar carries: a report opened from them finds its
    // statuses without an error.
    RG<CString> statuses;
    EXPECT_TRUE(CDStudyStateProvider(CString(L"CREATED"), MODULE_ORIGIN_DATASELECTOR).GetPossibleNewStates(&statuses));
    EXPECT_TRUE(Logged(10259).empty());
    EXPECT_TRUE(Logged(10260).empty()) << "origin 3 is registered";
    EXPECT_FALSE(
        CDStudyStateProvider::SetPermissions(MODULE_ORIGIN_DATASELECTOR, m_host->modules.GetKeyUser(0), false));

    // The library's texts came with it.
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    CString text;
    ASSERT_TRUE(NUi::LoadStringW(15127, &text));
    EXPECT_EQ(text.ToUtf8(), "View Study");
}

using ViewingModuleRefusal = CViewingStartTest;

// Without the event dispatcher the entry stops after the module information
// (whose permission lines are logged) and registers nothing.
TEST_F(ViewingModuleRefusal, AHostWithoutEventDispatcherGetsNothingRegistered) {
    ASSERT_TRUE(m_host->registry.UnregisterInterface(QI_EVENT_DISPATCHER));
    ASSERT_TRUE(m_host->modules.LoadModules(nullptr));
    EXPECT_EQ(m_host->modules.FindModule(L"Viewing"), -1);
    EXPECT_EQ(Logged(31198), std::vector<std::string>{"Viewing: module could not be initialized"});
    EXPECT_EQ(Logged(10561).size(), 17u) << "every permission but ImportStudy, read and logged";
    EXPECT_TRUE(CViewModuleInfo::Instance()->HasPermission(CViewModuleInfo::ViewStudies));
    for (EQueryInterface id : {QI_VIEW_DATA_MANAGEMENT, QI_COM_VIEW_COMMAND_HANDLER, QI_VIEWING,
                               QI_COM_VIEW_COMMAND_HANDLER_2})
        EXPECT_EQ(Service(id), nullptr) << id;
    EXPECT_FALSE(TriggerRegistered(eForwardiaKeyImagesDefined));
    EXPECT_FALSE(TriggerRegistered(eForwardiaSaveAfterViewing));
}

// A user whose "Permissions" withdraw "ViewStudies" (the value written with
// sqlite3 into the user's store) has no viewer, and is told so.
TEST_F(ViewingModuleRefusal, AUserWithoutViewStudiesHasNoViewer) {
    CAuditTrail::Instance()->Terminate(); // its store opens again in this test's data root
    CGKey user;
    ASSERT_TRUE(user.OpenUser(L"Modules\\Viewing"));
    CGKey permissions;
    ASSERT_TRUE(permissions.Open(user, L"Permissions", true));
    permissions.Close();
    NViewTest::InsertValue(UserFile(), "Modules\\Viewing\\Permissions", "ViewStudies", 4, "0");

    ASSERT_TRUE(m_host->modules.LoadModules(nullptr));
    EXPECT_EQ(m_host->modules.FindModule(L"Viewing"), -1);
    EXPECT_FALSE(CViewModuleInfo::Instance()->HasPermission(CViewModuleInfo::ViewStudies));
    const std::vector<std::string> lines = Logged(10561);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Permission disabled: ViewStudies"), lines.end());
    EXPECT_EQ(Service(QI_VIEWING), nullptr);
    EXPECT_EQ(Service(QI_VIEW_DATA_MANAGEMENT), nullptr);
    // The user was shown the access-denied box, and the trail keeps the refusal.
    EXPECT_EQ(m_log->Count({"Access denied."}), 1);
    NPlat::CSqliteDb db(CAuditStore::DefaultPath(), false);
    auto records = db.Prepare(L"SELECT type || ':' || user || ':' || reason FROM audit");
    std::vector<std::string> stored;
    while (records.Step()) stored.push_back(records.Text(0).ToUtf8());
    EXPECT_EQ(stored, std::vector<std::string>{"1:Unknown user:Access denied: ViewStudies"});
}

} // namespace
