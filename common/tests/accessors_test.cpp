// The viewing accessors over a desktop of two screens without a display:
// from the host's active desktop to its viewing area, manager, active
// viewport, image context and context loaders, and what each answers when
// a link of the chain is missing.
#include "hostdouble.h"
#include "viewarea_fixture.h"

#include "common/desktop/lvaccessors.h"
#include "common/services/systeminfo.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "pixelvane/psgroup.h"

#include <gtest/gtest.h>

namespace {

using NTest::CTestDeskTop;
using NTest::CTestViewingArea;
using NTest::CTestViewport;

// The host outlives every test: the cached system information points at it.
NTest::CHostDouble& AccessorHost() {
    static NTest::CHostDouble host;
    return host;
}

bool ListHolds(const RGR<IVContextLoader>& loaders, const IVContextLoader* loader) {
    for (const ref_ptr<IVContextLoader>& each : loaders)
        if (each.get() == loader) return true;
    return false;
}

class Accessors : public NTest::CDeskTest {
protected:
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"108"));
        ASSERT_NE(CSystemInfo::Init(AccessorHost().Host()), 0);
        UseGroups({L"1 2"});
        m_desk = NewRoot(DeskKey(L"1"));
        m_desk->GetKeyUser().SetTagInt(L"ShowScrollButtons", 0);
        m_area = new CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        m_series = new CUISeriesArea;
        m_area->GetViewingSubArea(0)->AddSeriesArea(m_series);
        ASSERT_TRUE(m_series->Create(CRect(97, 97, 503, 253), {CRect(100, 100, 300, 250), CRect(300, 100, 500, 250)}));
        for (int i = 0; i < 2; ++i) {
            m_viewports[i] = static_cast<CTestViewport*>(m_series->GetViewportAt(i));
            m_viewports[i]->SendMessage(WM_PAINT);
        }
        m_ct = NTest::CtStudy();
    }
    void TearDown() override {
        AccessorHost().SetActiveDeskTop(nullptr);
        if (m_desk) m_desk->CloseDeskTop(false, CUIDeskTop::SaveOnClose);
        while (m_app.PeekAppMessage()) {
            MSG msg{};
            if (!m_app.PumpMessage(&msg)) break;
        }
        NTest::CDeskTest::TearDown();
    }
    // The CT slice in viewport i, started from the loader (the default one for null).
    CVImageContext* Show(int i, IVContextLoader* loader) {
        ref_ptr<CVImageContext> context(new CVImageContext(NTest::FirstImage(m_ct.get()), 0, loader));
        m_viewports[i]->SetImageContext(context.get());
        m_viewports[i]->SendMessage(WM_PAINT);
        return context.get();
    }

    CTestDeskTop* m_desk = nullptr;
    CTestViewingArea* m_area = nullptr;
    CUISeriesArea* m_series = nullptr;
    CTestViewport* m_viewports[2] = {};
    std::unique_ptr<CDStudy> m_ct;
};

TEST_F(Accessors, TheChainLeadsFromTheActiveDesktopToTheActiveViewportsLoaders) {
    CUIViewingMgr* manager = m_area->GetViewingMgr();
    manager->GetStudyInfo(*m_ct);
    ref_ptr<CVPresentationStateGroup> group(
        new CVPresentationStateGroup(m_ct->GetInstanceUID(), L"PICKED", L"", L"Tester"));
    manager->AddContextLoader(ref_ptr<IVContextLoader>(group.get()));
    CVImageContext* shown = Show(1, group.get());
    m_viewports[1]->Activate(true);
    AccessorHost().SetActiveDeskTop(m_desk);

    EXPECT_EQ(NLVAccessors::GetActiveViewport(), m_viewports[1]);
    EXPECT_EQ(NLVAccessors::GetActiveImageContext(), shown);
    EXPECT_EQ(NLVAccessors::GetViewingArea(), m_area);
    EXPECT_EQ(NLVAccessors::GetViewingMgr(), manager);
    EXPECT_EQ(NLVAccessors::GetCurrentContextLoader().get(), group.get());
    EXPECT_EQ(NLVAccessors::GetContextLoader(m_viewports[1]).get(), group.get());

    RGR<IVContextLoader> loaders;
    ASSERT_TRUE(NLVAccessors::GetContextLoaders(&loaders, m_viewports[1]));
    RGR<IVContextLoader> expected;
    manager->GetContextLoaders(&expected, m_ct->GetInstanceUID());
    ASSERT_EQ(loaders.GetSize(), expected.GetSize());
    EXPECT_TRUE(ListHolds(loaders, group.get()));

    // Another viewport becomes active: the chain follows it.
    Show(0, nullptr);
    m_viewports[0]->Activate(true);
    EXPECT_EQ(NLVAccessors::GetActiveViewport(), m_viewports[0]);
    EXPECT_EQ(NLVAccessors::GetCurrentContextLoader().get(), IVContextLoader::GetDefault().get());
}

TEST_F(Accessors, AMissingLinkGivesNothingAndAGivenViewportStillAnswers) {
    ref_ptr<CVPresentationStateGroup> group(
        new CVPresentationStateGroup(m_ct->GetInstanceUID(), L"PICKED", L"", L"Tester"));
    m_area->GetViewingMgr()->GetStudyInfo(*m_ct);
    m_area->GetViewingMgr()->AddContextLoader(ref_ptr<IVContextLoader>(group.get()));
    Show(0, group.get());
    m_viewports[0]->Activate(true);

    // No active desktop.
    AccessorHost().SetActiveDeskTop(nullptr);
    EXPECT_EQ(NLVAccessors::GetActiveViewport(), nullptr);
    EXPECT_EQ(NLVAccessors::GetActiveImageContext(), nullptr);
    EXPECT_EQ(NLVAccessors::GetViewingArea(), nullptr);
    EXPECT_EQ(NLVAccessors::GetViewingMgr(), nullptr);
    EXPECT_FALSE(NLVAccessors::GetCurrentContextLoader());
    RGR<IVContextLoader> loaders;
    EXPECT_TRUE(NLVAccessors::GetContextLoaders(&loaders, m_viewports[0])) << "from the viewport alone";
    EXPECT_TRUE(ListHolds(loaders, group.get()));

    // A null viewport, and one that shows no image: nothing, the list as it was.
    EXPECT_FALSE(NLVAccessors::GetContextLoader(nullptr));
    EXPECT_FALSE(NLVAccessors::GetContextLoader(m_viewports[1]));
    const int before = loaders.GetSize();
    EXPECT_FALSE(NLVAccessors::GetContextLoaders(&loaders, m_viewports[1]));
    EXPECT_FALSE(NLVAccessors::GetContextLoaders(&loaders, nullptr));
    EXPECT_FALSE(NLVAccessors::GetContextLoaders(nullptr, m_viewports[0]));
    EXPECT_EQ(loaders.GetSize(), before);

    // An active desktop without an active viewport still has its area.
    AccessorHost().SetActiveDeskTop(m_desk);
    m_viewports[0]->Activate(false);
    EXPECT_EQ(NLVAccessors::GetActiveViewport(), nullptr);
    EXPECT_EQ(NLVAccessors::GetActiveImageContext(), nullptr);
    EXPECT_FALSE(NLVAccessors::GetCurrentContextLoader());
    EXPECT_EQ(NLVAccessors::GetViewingArea(), m_area);
}

} // namespace
