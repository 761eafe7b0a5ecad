// Module information against a host double: the module's keys through the
// host, the monitor groups a viewing module shows on with their warnings,
// the hanging-protocol manager it builds, and the layout manager.
#include "common/desktop/lvlayoutmanager.h"
#include "common/desktop/lvmoduleinfo.h"
#include "hostdouble.h"
#include "layoutrules/hpmgr.h"
#include "orderlink/risbase.h"
#include "monitor_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Checks module information and the layout manager against a host double whose per-module keys a
// test can edit. The fixture puts three monitor groups on four fake screens; the view tests then
// write the MonitorGroups and MonitorGroupHP tags, call Init, which reads them, and compare the
// configuration, the manager and the log with tables. Those tags count from 1 and the monitor
// system from 0, so entry "3" means SystemGroup(2). The layout-manager test uses no fixture and
// works on a process-wide instance, which it has to leave without handlers.
class CommonModuleInfo : public NTest::CMonitorTest {
protected:
    void SetUp() override {
        CMonitorTest::SetUp();
        // Three groups on four screens in a row: 1x1, 1x2 and 1x1.
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 1").SetTagCString(L"MonitorLayout", L"1 2");
        MonitorsKey(L"Group 2").SetTagCString(L"MonitorLayout", L"1 1");
        // Each screen is 1280 wide and starts where the one before ends. The groups need 1 + 2 + 1
        // = 4 screens, so every group gets its full layout.
        UseScreens({CRect(0, 0, 1280, 1024), CRect(1280, 0, 2560, 1024), CRect(2560, 0, 3840, 1024),
                    CRect(3840, 0, 5120, 1024)});
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on to
        // index a group that is not there.
        ASSERT_EQ(CCtlMonitorSystem::Instance()->GetMonitorGroupCount(), 3);
    }
    // Takes the index from 0 and gives the address of the system's own group, so the tests compare
    // identity and not just equal layouts.
    CCtlMonitorGroup* SystemGroup(int index) { return &CCtlMonitorSystem::Instance()->GetMonitorGroup(index); }
};

TEST_F(CommonModuleInfo, ReachesTheModulesKeysThroughTheHostAndFailsWithoutTheModuleRecord) {
    // Viewing sits at index 1 on purpose: a lookup that ignored the index would end at Common and
    // fail the checks below.
    NTest::CHostDouble host({L"Common", L"Viewing"});
    CLVModuleInfo info;
    ASSERT_NE(info.Init(1, host.Host()), 0);
    ASSERT_TRUE(info.GetKeyModu().SetTagCString(L"Probe", L"machine"));
    EXPECT_EQ(&info.GetKeyModu(), &host.record.GetKeyModu(1)) << "the host's own key, not a copy";
    // A key opened separately by its path shows that the write through the module information
    // reached the registry.
    CGKey check;
    ASSERT_TRUE(check.OpenApp(L"Modules\\Viewing"));
    EXPECT_EQ(check.GetTagCString(L"Probe", CString()), CString(L"machine"));
    EXPECT_EQ(info.GetDirWork(), CString(L"/work/Viewing"));

    // The target of the assignment was never initialised, so it can reach module 1's user key only
    // with what the assignment carried over.
    CLVModuleInfo copy;
    copy = info;
    EXPECT_EQ(&copy.GetKeyUser(), &host.record.GetKeyUser(1));

    // The host itself stays but no longer offers the module record; Init reports this with 0, as
    // it does for a null host.
    host.Drop(QI_MODULE_INFO);
    CLVModuleInfo without;
    EXPECT_EQ(without.Init(0, host.Host()), 0);
    EXPECT_EQ(without.Init(0, nullptr), 0);
}

TEST_F(CommonModuleInfo, MonitorGroupsOfTheModuleAndTheirWarnings) {
    struct Case {
        const wchar_t* groups;
        const char* config;
        int warning;
        const char* argument;
    };
    // Entries are separated by semicolon or comma, may have blanks around them and keep their
    // order: " 3 , 1" gives group 3 first. One bad entry discards the whole list and all three
    // groups are used. The trailing comma in "1,2," makes an empty entry that counts as 0, and the
    // twenty-digit number is reported as 1000000000 instead of wrapping round.
    const Case cases[] = {
        {L"", "1x1+1x2+1x1", 0, ""},
        {L"2", "1x2", 0, ""},
        {L"2;3", "1x2+1x1", 0, ""},
        {L" 3 , 1", "1x1+1x1", 0, ""},
        {L"none", "1x1+1x2+1x1", 31355, "0"},
        {L"1,2,", "1x1+1x2+1x1", 31355, "0"},
        {L"1,1", "1x1+1x2+1x1", 31354, "1"},
        {L"0", "1x1+1x2+1x1", 31355, "0"},
        {L"4", "1x1+1x2+1x1", 31355, "4"},
        {L"99999999999999999999", "1x1+1x2+1x1", 31355, "1000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.groups).ToUtf8());
        NTest::CHostDouble host({L"Viewing"});
        host.record.GetKeyModu(0).SetTagCString(L"MonitorGroups", c.groups);
        // The capture is open before the view exists, so it also gets what Init logs. The file is
        // unlinked at the end of each pass, so a pass counts only its own messages.
        NTest::CLogCapture log(m_dir / "groups.log");
        CLVModuleInfoView view;
        ASSERT_TRUE(view.Init(0, host.Host(), L"Viewing", 0));
        EXPECT_EQ(view.GetMonitorConfig().ToString().ToUtf8(), c.config);
        // Both ids are looked up in every case. A case with warning 0 matches neither, so it
        // demands a silent log.
        for (const int id : {31354, 31355}) {
            const auto logged = log.Logged(id);
            if (id != c.warning) {
                EXPECT_TRUE(logged.empty()) << id;
                continue;
            }
            ASSERT_EQ(logged.size(), 1u) << id;
            EXPECT_EQ(logged[0], std::string("Monitor group ") + c.argument +
                                     (id == 31354 ? " is defined more than once" : " is invalid"));
        }
        ::unlink((m_dir / "groups.log").c_str());
    }
}

TEST_F(CommonModuleInfo, TheHangingProtocolManagerIsMadeForTheChosenGroup) {
    struct Case {
        const wchar_t* groups;
        int hp; // -1: not set
        const char* config;
        int systemGroup;
    };
    // MonitorGroupHP is a position in the module's own list, not a system group number: "2;3" with
    // 2 picks the second entry, group 3, at system index 2. A missing value, 0 or 3 falls back to
    // the first entry. An empty list stands for all three groups, so 2 picks system index 1.
    const Case cases[] = {
        {L"2;3", -1, "1x2", 1}, {L"2;3", 2, "1x1", 2}, {L"2;3", 0, "1x2", 1},
        {L"2;3", 3, "1x2", 1},  {L"3", -1, "1x1", 2},   {L"", 2, "1x2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.groups).ToUtf8() + " " + std::to_string(c.hp));
        NTest::CHostDouble host({L"Viewing"});
        CGKey& key = host.record.GetKeyModu(0);
        key.SetTagCString(L"MonitorGroups", c.groups);
        // Without the deletion, a value stored by an earlier pass could still be in the key and
        // stand in for "not set".
        if (c.hp >= 0) key.SetTagDWORD(L"MonitorGroupHP", static_cast<DWORD>(c.hp));
        else key.DeleteTag(L"MonitorGroupHP");
        CLVModuleInfoView view;
        EXPECT_EQ(view.GetHPMgr(), nullptr);
        ASSERT_TRUE(view.Init(0, host.Host(), L"Viewing", 0));
        ASSERT_NE(view.GetHPMgr(), nullptr);
        EXPECT_EQ(view.GetHPMgr()->GetMonitorConfig().ToString().ToUtf8(), c.config);
        EXPECT_EQ(view.GetHPMgr()->GetMonitorGroup(), SystemGroup(c.systemGroup));
        EXPECT_FALSE(key.ExistsTag(L"MonitorGroupHP") && c.hp < 0) << "the default is not written back";
    }
    CGKey protocols;
    EXPECT_TRUE(protocols.OpenUser(L"Modules\\Viewing\\HangingProtocols", false));
}

TEST_F(CommonModuleInfo, AnotherInitReadsTheGroupsAnew) {
    NTest::CHostDouble host({L"Viewing"});
    CGKey& key = host.record.GetKeyModu(0);
    key.SetTagCString(L"MonitorGroups", L"2;3");
    CLVModuleInfoView view;
    ASSERT_TRUE(view.Init(0, host.Host(), L"Viewing", 0));
    key.SetTagCString(L"MonitorGroups", L"3");
    key.SetTagDWORD(L"MonitorGroupHP", 2);
    ASSERT_TRUE(view.Init(0, host.Host(), L"Viewing", 0));
    EXPECT_EQ(view.GetMonitorConfig().ToString().ToUtf8(), "1x1");
    // The second entry asked for is no more: the manager is of the first, group 3.
    EXPECT_EQ(view.GetHPMgr()->GetMonitorGroup(), SystemGroup(2));
    UseScreens({});
    EXPECT_FALSE(view.Init(0, host.Host(), L"Viewing", 0)) << "no monitor";
    EXPECT_EQ(view.GetMonitorConfig().ToString().ToUtf8(), "1x1") << "a failed Init keeps the groups too";
}

TEST_F(CommonModuleInfo, AFailedInitKeepsTheManagerItHad) {
    NTest::CHostDouble host({L"Viewing"});
    CLVModuleInfoView view;
    ASSERT_TRUE(view.Init(0, host.Host(), L"Viewing", 0));
    ASSERT_TRUE(view.Init(0, host.Host(), L"Viewing", 0)) << "the first manager goes (AddressSanitizer checks)";
    // Taken after the second Init, because that call replaces the manager and an earlier pointer
    // would dangle.
    CUIHPMgr* second = view.GetHPMgr();
    ASSERT_NE(second, nullptr);
    // Init is made to fail in two ways, first without monitors and then without the module record;
    // the same manager has to survive both.
    UseScreens({});
    EXPECT_FALSE(view.Init(0, host.Host(), L"Viewing", 0)) << "no monitor";
    EXPECT_EQ(view.GetHPMgr(), second);
    host.Drop(QI_MODULE_INFO);
    EXPECT_FALSE(view.Init(0, host.Host(), L"Viewing", 0));
    EXPECT_EQ(view.GetHPMgr(), second);
}

// A stub with a fixed answer that counts how often it is asked, which shows where the walk
// stopped.
class CLvTestLayoutHandler : public ILVLayoutHandler {
public:
    explicit CLvTestLayoutHandler(bool answer) : m_answer(answer) {}
    bool UpdateLayout(const RG<CDStudy*>&, const RGR<IRisBase>&) const override {
        ++asked;
        return m_answer;
    }
    mutable int asked = 0;

private:
    bool m_answer;
};

TEST(CommonLayoutManager, TheFirstHandlerThatAnswersEndsTheWalk) {
    CLVLayoutManager* mgr = CLVLayoutManager::Instance();
    ASSERT_EQ(mgr, CLVLayoutManager::Instance());
    const RG<CDStudy*> studies;
    const RGR<IRisBase> items;
    // Holds only while no other test in the process has left a handler registered.
    EXPECT_FALSE(mgr->UpdateLayout(studies, items)) << "no handler";

    CLvTestLayoutHandler no(false), yes(true), never(true);
    mgr->Unregister(&never); // unknown: nothing changes
    mgr->Register(&no);
    mgr->Register(&no);
    mgr->Register(&yes);
    mgr->Register(&never);
    // The walk goes in order of registration: no, no, yes. The true from the third ends it, so the
    // fourth is not asked.
    EXPECT_TRUE(mgr->UpdateLayout(studies, items));
    EXPECT_EQ(no.asked, 2) << "registered twice, asked twice";
    EXPECT_EQ(yes.asked, 1);
    EXPECT_EQ(never.asked, 0);

    mgr->Unregister(&yes);
    // Takes away one of the two registrations, so the next walk asks no once more and then never.
    mgr->Unregister(&no);
    EXPECT_TRUE(mgr->UpdateLayout(studies, items));
    EXPECT_EQ(no.asked, 3) << "the second registration stays";
    EXPECT_EQ(never.asked, 1);
    // The handlers are locals and the manager outlives them, so a registration left behind would
    // be a dangling pointer.
    mgr->Unregister(&no);
    mgr->Unregister(&never);
    EXPECT_FALSE(mgr->UpdateLayout(studies, items));
}

} // namespace
