// The module's start against the host double: where each missing service,
// taken id or unusable key stops it, what a successful start registers and
// stores (read with sqlite3), the permissions it reads and follows, and the
// viewer report command's enabling that follows them.
#include "reports_fixture.h"

#include "reports/reportcommandhandler.h"
#include "reports/reporteventhandler.h"
#include "reports/settings/reportoptions.h"
#include "reports/settings/reportsettingprofile.h"

#include <algorithm>

namespace {

// A module record whose keys cannot be opened.
class CClosedRecord : public ILVModuleInfo_01 {
public:
    // Null for every id: as a module record this double can be asked for its keys and working
    // folder but leads to no further service.
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
    // The index is ignored and the same key, which nothing here opens, comes back by reference.
    // GetDirWork still gives a path, so in the last case of the failing-step table the keys alone
    // are what stops the start.
    CGKey& GetKeyModu(int) override { return m_closed; }
    CGKey& GetKeyUser(int) override { return m_closed; }
    CString GetDirWork(int) override { return L"/work/Reports"; }

private:
    CGKey m_closed;
};

// Another module's service under id 6.
class COtherService : public IGUnknown {
public:
    // The case "id 6 taken" needs only this object's address in the host's table. An occupied id
    // must stop the start even though its holder answers null to every query.
    IGUnknown* QueryInterface(EQueryInterface) override { return nullptr; }
};

// A reporter that only says when it goes.
class CReporterDouble : public IReportingWnd {
public:
    // The counter belongs to the caller and is written in the destructor, so it must outlive each
    // double. The test therefore declares it before the unique_ptrs that delete them.
    explicit CReporterDouble(int* deleted) : m_deleted(deleted) {}
    ~CReporterDouble() override { ++*m_deleted; }
    bool SetStudyReport(CDStudy*, const NDcm::CSet&, CSDB_Local_Client*, int) override { return false; }
    bool AddStudyReport(CDStudy*, const NDcm::CSet&, CSDB_Local_Client*, int, int) override { return false; }
    bool GetStudies(RG<CDStudy*>*) override { return false; }
    bool OnObjectAdded(CDDicomIOD*) override { return false; }
    bool RemoveReport(int, int) override { return false; }
    bool RemoveCurrentReport(int) override { return false; }
    bool RemoveAllReports() override { return false; }
    bool BeginEmbedded() override { return false; }
    CUIChildWndEx* CreateReportWindow(CWnd*, const CRect&) override { return nullptr; }
    bool EndEmbedded() override { return false; }
    bool IsReady() override { return true; }
    bool StoreStudyReport(CDStudy*) override { return false; }
    bool CheckStudyReport(CDStudy*) override { return false; }
    bool SetActiveStudy(CDStudy*) override { return false; }
    int GetStudyReportState(CDStudy*) override { return 4; }
    bool CanLeaveStudyReport(CDStudy*) override { return true; }
    bool MoveReports(int, int) override { return false; }
    bool MoveStudyReport(CDStudy*, int) override { return false; }

private:
    int* m_deleted;
};

class ReportsEntry : public NTest::CReportsTest {
protected:
    // What a start got to, as the host and the store show it.
    std::vector<std::string> Reached(NTest::CHostDouble& host) const {
        // The names are added in the fixed order factory, settings, handler, so a case can compare
        // the whole vector with one EXPECT_EQ.
        std::vector<std::string> reached;
        // count comes first because operator[] on a map would insert an empty entry for a missing
        // id. Comparing with the factory's own address matters too: with id 6 taken by another
        // object the id is present, yet "factory" must not be reported.
        if (host.services.count(QI_REPORTS_FACTORY) &&
            host.services[QI_REPORTS_FACTORY] == static_cast<IGUnknown*>(CReportsFactory::Instance()))
            reached.push_back("factory");
        // The part before the bar is the subkey, empty for the module's own key. This one value
        // stands as the sign that the settings were written.
        if (ModuleValues().count("|TabIdentification")) reached.push_back("settings");
        const auto& handlers = host.dispatcher.handlers;
        if (std::find(handlers.begin(), handlers.end(), CReportEventHandler::Instance()) != handlers.end())
            reached.push_back("handler");
        return reached;
    }
};

// Read together, the cases fix the order of a start: module record, permissions, system
// information, factory, dispatcher and settings, and the event handler last. Moving a step in
// InitLVModule changes the reached list or the number of permission lines of some case.
TEST_F(ReportsEntry, EachFailingStepStopsTheStartAtItsStep) {
    struct SCase {
        const char* what;
        // Changes the host after it is built and before the start runs. Some of these lambdas
        // capture by reference, so the two doubles they use are declared ahead of the table.
        std::function<void(NTest::CHostDouble&)> spoil;
        int result;
        std::vector<std::string> reached;
        // Number of 10561 lines the start adds, one for each of the three permissions. It is 0
        // only without a module record; the other failures come after the permissions were read.
        std::size_t permissionLines;
    };
    CClosedRecord closed;
    COtherService other;
    const SCase cases[] = {
        {"everything there", [](NTest::CHostDouble&) {}, 1, {"factory", "settings", "handler"}, 3},
        {"no module record", [](NTest::CHostDouble& h) { h.Drop(QI_MODULE_INFO); }, 0, {}, 0},
        {"no system information", [](NTest::CHostDouble& h) { h.Drop(QI_SYSTEM_INFO); }, 0, {}, 3},
        {"id 6 taken", [&](NTest::CHostDouble& h) { h.services[QI_REPORTS_FACTORY] = &other; }, 0, {}, 3},
        {"no event dispatcher", [](NTest::CHostDouble& h) { h.Drop(QI_EVENT_DISPATCHER); }, 0, {"factory"}, 3},
        {"module key cannot be opened", [&](NTest::CHostDouble& h) { h.services[QI_MODULE_INFO] = &closed; }, 0,
         {"factory"}, 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        FreshCase();
        // Counting from here makes the check a difference, so lines logged by earlier cases cannot
        // disturb it.
        const std::size_t before = Logged(10561).size();
        NTest::CHostDouble host({L"Reports"});
        c.spoil(host);
        EXPECT_EQ(InitLVModule(0, host.Host(), nullptr), c.result);
        EXPECT_EQ(Reached(host), c.reached);
        EXPECT_EQ(Logged(10561).size() - before, c.permissionLines);
    }
    // A null host is refused with the same 0 as a missing service, and no host double is needed to
    // show it.
    EXPECT_EQ(InitLVModule(0, nullptr, nullptr), 0);
}

TEST_F(ReportsEntry, AStartRegistersItsServicesAndStoresEverySetting) {
    NTest::CHostDouble host({L"Reports"});
    ASSERT_EQ(InitLVModule(0, host.Host(), nullptr), 1);

    // The host hands out a bare IGUnknown, so dynamic_cast also proves that the object registered
    // under the id really is a reports factory. A wrong object gives null and the next line ends
    // the test.
    IReportsFactory* factory = dynamic_cast<IReportsFactory*>(host.QueryInterface(QI_REPORTS_FACTORY));
    ASSERT_NE(factory, nullptr);
    // The cast makes both sides the same base pointer. The factory answers its own id with itself
    // and, as the next line shows, a foreign id with null.
    EXPECT_EQ(factory->QueryInterface(QI_REPORTS_FACTORY), static_cast<IGUnknown*>(factory));
    EXPECT_EQ(factory->QueryInterface(QI_VIEW_DATA_MANAGEMENT), nullptr);
    // Must be an ASSERT: handlers[0] is used right below and again at the end of the test.
    ASSERT_EQ(host.dispatcher.handlers.size(), 1u);
    EXPECT_EQ(host.dispatcher.handlers[0]->GetModuleOrigin(), 12);
    // The host double is itself the system information service. The cast picks that base, whose
    // address can differ from that of the whole object.
    EXPECT_EQ(CReportsModuleInfo::Instance()->GetSystemInfo(), static_cast<ILVSystemInfo_01*>(&host));

    // A new installation gets the whole key: the global values and the default profile.
    const auto values = ModuleValues();
    const std::map<std::string, std::string> globals = {
        {"|TabIdentification", "@00100010@"},
        {"|ReportingInSelector", "Enabled"},
        {"|ReportingInViewing", "Enabled"},
        {"|ReportingLocal", "1"},
        {"|PageScriptTimeout", "5"},
        {"|StatusMapping", ""},
    };
    // find rather than at, so that a missing value fails with its name instead of an exception.
    // The count after the loop then proves that the module's own key holds nothing beyond these
    // six.
    for (const auto& [name, data] : globals) {
        const auto at = values.find(name);
        ASSERT_NE(at, values.end()) << name;
        EXPECT_EQ(at->second, data) << name;
    }
    EXPECT_EQ(ValueNames("").size(), globals.size());
    EXPECT_EQ(ProfileKeys(), std::vector<std::string>{"Default"});
    EXPECT_EQ(ValueNames("Profiles/Default").size(), 37u);
    EXPECT_EQ(values.at("Profiles/Default|ProfileName"), "Default");
    EXPECT_EQ(values.at("Profiles/Default|RemoteType"), "HIS/RIS Interface");
    EXPECT_EQ(values.at("Profiles/Default|SplitAreaContents"), "Vertical split, Additional info at left");
    EXPECT_EQ(values.at("Profiles/Default|WordReadOnlyFields"), "00100010|00100020|00080020|00100030 PatientBirthDate");
    EXPECT_EQ(values.at("Profiles/Default|AmendmentType"), "Don't allow amendments");

    // The handler adds nothing to a desktop and never keeps the user there;
    // 26001 is the command handler's (without a worklist control it does nothing).
    ILVEventHandler_01* handler = host.dispatcher.handlers[0];
    // The four calls pass null for the objects they would work on, so the handler has to answer
    // from the ids and flags alone: 26001 is taken, 26002 is left for others.
    EXPECT_TRUE(handler->CanChange(3, nullptr, false, 0));
    EXPECT_TRUE(handler->OnCommand(26001, 0, nullptr, nullptr));
    EXPECT_FALSE(handler->OnCommand(26002, 0, nullptr, nullptr));
    EXPECT_FALSE(handler->OnInitPopupMenu(3, MENU_ORIGIN_DESKTOP, nullptr, nullptr, true));
}

TEST_F(ReportsEntry, PermissionsAreReadAtStartAndFollowEveryChange) {
    // Without a "Permissions" key all three are granted, each logged.
    NTest::CHostDouble host({L"Reports"});
    ASSERT_EQ(InitLVModule(0, host.Host(), nullptr), 1);
    // Compares the complete list, so order and number count: a fourth line or a second reading
    // during the start would fail here.
    EXPECT_EQ(Logged(10561), (std::vector<std::string>{"Permission enabled: Configure", "Permission enabled: ReadReports",
                                                       "Permission enabled: WriteReports"}));
    CReportsModuleInfo* info = CReportsModuleInfo::Instance();
    // One digit for each permission in the order Configure, ReadReports, WriteReports. "110" thus
    // means that only WriteReports is gone.
    const auto held = [info] {
        std::string out;
        for (auto p : {EReportPermission::Configure, EReportPermission::ReadReports, EReportPermission::WriteReports})
            out += info->HasPermission(p) ? "1" : "0";
        return out;
    };
    EXPECT_EQ(held(), "111");

    // A value under the user's "Permissions" withdraws its permission at the next reading.
    RawText(HKEY_CURRENT_USER, L"Modules\\Reports\\Permissions", L"WriteReports", L"");
    (new CMsgPermissionChanged(static_cast<CMsgPermissionChanged::EReason>(1)))->Send();
    // The registry value was written after the start and has an empty text, so its presence under
    // that name is what counts. It takes effect through the message, which makes the module read
    // its permissions again.
    EXPECT_EQ(held(), "110");

    // Permissions revoked for the reporting module after log-on; values beyond its three name nothing.
    CPermissionDatabase::Instance()->SetRevokedPermission(MODULE_ORIGIN_REPORTING, ENormalizedPermission(1));
    // Neither 7 nor the viewer's 0 may change anything. Only value 1 for the reporting module
    // counts and takes ReadReports, while WriteReports stays withdrawn by the registry value,
    // hence "100".
    CPermissionDatabase::Instance()->SetRevokedPermission(MODULE_ORIGIN_REPORTING, ENormalizedPermission(7));
    CPermissionDatabase::Instance()->SetRevokedPermission(MODULE_ORIGIN_VIEWER, ENormalizedPermission(0));
    (new CMsgPermissionChanged(static_cast<CMsgPermissionChanged::EReason>(1)))->Send();
    EXPECT_EQ(held(), "100");

    // Reason 0 withdraws everything.
    (new CMsgPermissionChanged(static_cast<CMsgPermissionChanged::EReason>(0)))->Send();
    EXPECT_EQ(held(), "000");
    // Calling the method directly with false reads both sources again. The registry value and the
    // revoked permission are still there, so the result is "100" as before and not "111".
    CReportsModuleInfo::Instance()->OnPermissionsChanged(false);
    EXPECT_EQ(held(), "100");
}

// Works on the factory alone, without a start. Ownership is the point: HoldReporter takes the
// object over, and GetReporter gives up a raw pointer that the caller must delete.
TEST_F(ReportsEntry, AHeldReporterGoesToTheNextCallerOnly) {
    CReportsFactory* factory = CReportsFactory::Instance();
    int deleted = 0;
    factory->HoldReporter(std::make_unique<CReporterDouble>(&deleted));
    // The raw pointer is kept only to compare addresses later; the factory owns the object from
    // the next line on.
    auto* second = new CReporterDouble(&deleted);
    factory->HoldReporter(std::unique_ptr<IReportingWnd>(second));
    EXPECT_EQ(deleted, 1) << "the reporter held before goes";
    std::unique_ptr<IReportingWnd> handedOut(factory->GetReporter());
    EXPECT_EQ(handedOut.get(), static_cast<IReportingWnd*>(second));
    // Then a new reporter each time.
    std::unique_ptr<IReportingWnd> fresh(factory->GetReporter());
    EXPECT_NE(fresh.get(), nullptr);
    // handedOut still keeps the second double alive here, so a new reporter cannot have been given
    // the same address and the comparison is meaningful.
    EXPECT_NE(fresh.get(), static_cast<IReportingWnd*>(second));
    handedOut.reset();
    // One deletion came from replacing the first double, one from the reset just above. The second
    // was not deleted when it was handed out.
    EXPECT_EQ(deleted, 2);
}

} // namespace

// The enabling of a command as the handler's update answers it.
class CEnableRecord : public CCmdUI {
public:
    // Stores the answer instead of passing it to a menu or button, so the update can be tested
    // without a window.
    void Enable(BOOL on) override { enabled = on != FALSE; }
    bool enabled = false;
};

TEST_F(ReportsEntry, TheViewersReportCommandIsEnabledOnlyWithReportingInViewingAndReadReports) {
    NTest::CHostDouble host({L"Reports"});
    ASSERT_EQ(InitLVModule(0, host.Host(), nullptr), 1);
    struct SCase {
        int inViewing;
        bool readRevoked;
        bool enabled;
    };
    // The two conditions in all four combinations; only the option enabled together with the
    // permission held gives true.
    const SCase cases[] = {
        {eViewingEnabled, false, true},
        {eViewingDisabled, false, false},
        {eViewingEnabled, true, false},
        {eViewingDisabled, true, false},
        // A stored value beyond the option's two is no "Enabled".
        {7, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.inViewing) + (c.readRevoked ? " without ReadReports" : " with ReadReports"));
        // The database is a singleton, so a revocation would last into the next case. The final
        // case, which holds the permission, follows two that revoke it.
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        if (c.readRevoked)
            CPermissionDatabase::Instance()->SetRevokedPermission(MODULE_ORIGIN_REPORTING, ENormalizedPermission(1));
        (new CMsgPermissionChanged(static_cast<CMsgPermissionChanged::EReason>(1)))->Send();
        // Checks the precondition first. If the permission did not follow the message, the
        // enabling below would be judged for the wrong case.
        ASSERT_EQ(CReportsModuleInfo::Instance()->HasPermission(EReportPermission::ReadReports), !c.readRevoked);
        CSettingMgr::Instance()->SetReportingInViewing(c.inViewing, false);
        CEnableRecord ui;
        // Starting from the opposite of the expected answer makes a handler that never calls
        // Enable fail.
        ui.enabled = !c.enabled;
        ui.m_nID = 30347;
        // TRUE asks for a command without a handler to be disabled, which would look right
        // wherever false is expected. The return value tells a real answer from that fallback.
        EXPECT_TRUE(ui.DoUpdate(CReportCommandHandler::Instance(), TRUE)) << "the handler answers it";
        EXPECT_EQ(ui.enabled, c.enabled);
    }
}
