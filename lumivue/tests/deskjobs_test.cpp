// The active desktop and the compose jobs: entering a desktop shows its
// job's window, leaving it hides it, on two desktops of a job each (the
// window layer without a display).
#include "bundle_fixture.h"
#include "desk_fixture.h"

#include "lumivue/hostsysteminfo.h"
#include "lumivue/interfacemgr.h"
#include "paneforge/framework/composejob.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Any dialog template of PaneForge will do for a job of the test.
constexpr unsigned int kJobTemplate = 10367;

class CJobDouble : public CUIComposeJob {
protected:
    void AddImageContext(CVImageContext*) override {}
};

class LumivueActiveDeskTop : public NTest::CDeskTest {
protected:
    void SetUp() override {
        CDeskTest::SetUp();
        UseGroups({L"1 1", L"1 1"});
        m_bundle = std::make_unique<NTest::CPaneForgeBundle>();
        ASSERT_TRUE(m_bundle->IsLoaded());
    }
    void TearDown() override {
        m_system.SetActiveDeskTop(nullptr);
        for (CUIDeskTop* desk : {m_left, m_right})
            if (desk) desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        m_bundle.reset();
        CDeskTest::TearDown();
    }
    // A job open over the desktop; the job is its window's own.
    static CUIComposeJob* OpenJob(NTest::CTestDeskTop* desk) {
        auto job = std::make_unique<CJobDouble>();
        if (!job->Create(kJobTemplate, static_cast<CUIDeskTopWnd*>(desk->GetDeskTopWnd(0)))) return nullptr;
        job->ShowWindow(SW_SHOW);
        return job.release();
    }

    std::unique_ptr<NTest::CPaneForgeBundle> m_bundle;
    CInterfaceMgr m_registry;
    CHostSystemInfo m_system{&m_registry};
    NTest::CTestDeskTop* m_left = nullptr;
    NTest::CTestDeskTop* m_right = nullptr;
};

TEST_F(LumivueActiveDeskTop, EnteringADesktopShowsItsJobAndLeavingItHidesIt) {
    m_left = NewRoot(DeskKey(L"1"));
    m_right = NewRoot(DeskKey(L"2"));
    CUIComposeJob* leftJob = OpenJob(m_left);
    CUIComposeJob* rightJob = OpenJob(m_right);
    ASSERT_TRUE(leftJob && rightJob);
    ASSERT_EQ(CUIComposeJob::GetComposeJob(m_left), leftJob);

    struct Step {
        CUIDeskTop* enter;
        bool leftShown;
        bool rightShown;
    } steps[] = {
        {m_left, true, true}, // nothing was active: only the entered desktop's job is shown
        {m_right, false, true}, // the left job hides
        {m_left, true, false}, // and back
        {nullptr, false, false}, // no desktop: the last one's job hides
        {m_right, false, true},
    };
    for (const Step& s : steps) {
        m_system.SetActiveDeskTop(s.enter);
        EXPECT_EQ(m_system.GetActiveDeskTop(), s.enter);
        EXPECT_EQ(leftJob->IsWindowVisible() != FALSE, s.leftShown);
        EXPECT_EQ(rightJob->IsWindowVisible() != FALSE, s.rightShown);
    }
}

} // namespace
