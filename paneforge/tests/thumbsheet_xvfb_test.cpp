// The thumbnail index selector with the real thumbnail index control on a
// real X display (Xvfb): docked at the bottom of a desktop window over two
// studies of pydicom's CT_small and MR_small, it fills in over idle passes
// and its grab matches a committed picture; hidden it empties, shown again
// it fills itself once more.
#include "deskonx_fixture.h"
#include "editors_fixture.h"
#include "viewarea_fixture.h"

#include "basecraft/appmessages.h"
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"
#include "paneforge/viewing/viewingmgr.h"
#include "platform/classreg.h"
#include "platform/module.h"
#include "platform/ui/dockframe.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs one of the control module's registration exports, as an installer does.
HRESULT RunExport(const char* name) {
    HINSTANCE module = NPlat::LoadLibrary(CString(LV_THUMBSHEET_MODULE));
    if (!module) return E_FAIL;
    const auto fn = reinterpret_cast<HRESULT (*)()>(NPlat::GetProcAddress(module, name));
    const HRESULT hr = fn ? fn() : E_FAIL;
    NPlat::FreeLibrary(module);
    return hr;
}

class ThumbSheetOnX : public NTest::CDeskOnXTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v import compare >/dev/null"), 0)
            << "ImageMagick is needed: scripts/deps.sh installs it";
    }
    void SetUp() override {
        NTest::CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        MonitorsKey(L"Group 0").SetTagCString(L"MonitorLayout", L"1 1");
        MonitorsKey(L"Group 0").SetTagBool(L"IsColor", true);
        StartOnX();
        CString error;
        m_bundle = NEditorsTest::AddPaneForgeBundle(&error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        ASSERT_EQ(RunExport("DllRegisterServer"), S_OK);
        m_desk = NewRoot(DeskKey(L"1"));
        ASSERT_GE(m_desk->GetDeskTopWndCount(), 1);
        m_area = new NTest::CTestViewingArea;
        ASSERT_TRUE(m_area->Create(m_desk, NTest::ParentsOf(m_desk)));
        ASSERT_TRUE(Pump([&] { return Visible(m_desk->GetDeskTopWnd(0)); }));
    }
    void TearDown() override {
        if (m_selector) m_selector->DestroyWindow();
        NTest::CDeskOnXTest::TearDown();
        m_studies.clear();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
    }
    // The selector docked at the bottom of the first desktop window, shown.
    void NewSelector() {
        auto* frame = dynamic_cast<SECFrameWnd*>(m_desk->GetDeskTopWnd(0));
        ASSERT_NE(frame, nullptr);
        CGKey key = m_desk->GetKeyUser();
        m_selector = new CUIThumbSheetSelector(nullptr, &key, CRect(), frame, m_area);
        frame->ShowControlBar(m_selector, TRUE, FALSE);
        frame->RecalcLayout();
    }
    void SelectStudies() {
        m_studies.push_back(NTest::FileStudy("CT_small.dcm"));
        m_studies.push_back(NTest::FileStudy("MR_small.dcm"));
        m_area->GetViewingMgr()->TSubject<CUIMsgSelectStudy>::NotifyObservers(
            CUIMsgSelectStudy{{m_studies[0].get(), m_studies[1].get()}});
    }
    // Messages and idle passes (the test's loop makes none of its own) until
    // the selector has had nothing left to do for a while.
    bool Settle() {
        int quiet = 0;
        return Pump([&] {
            (new CGMsgIdle(0))->Send();
            const bool idle =
                m_selector->GetCmdProcessor()->GetCount() == 0 && m_selector->GetPendingRequestCount() == 0;
            quiet = idle ? quiet + 1 : 0;
            return quiet > 20;
        });
    }
    CRect BarRect() const {
        CRect r;
        m_selector->GetWindowRect(&r);
        return r;
    }

    NTest::CTestViewingArea* m_area = nullptr;
    CUIThumbSheetSelector* m_selector = nullptr;
    std::vector<std::unique_ptr<CDStudy>> m_studies;
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
};

TEST_F(ThumbSheetOnX, TheDockedBarFillsOverIdlePassesMatchesItsPictureAndRefillsWhenShownAgain) {
    NewSelector();
    SelectStudies();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_selector->IsStudyShown(m_studies[0]->GetInstanceUID()));
    EXPECT_TRUE(m_selector->IsStudyShown(m_studies[1]->GetInstanceUID()));
    const CRect bar = BarRect();
    EXPECT_EQ(bar.Height(), 180);
    const std::string grab = GrabRect(bar, "thumbsheet_bar");
    const std::string committed = std::string(LV_THUMBSHEET_SHOTS) + "/thumbsheet_bar.png";
    std::string output;
    NTest::Run("compare -metric AE -fuzz 10% '" + grab + "' '" + committed + "' null: 2>&1", &output);
    EXPECT_EQ(output, "0") << "grab " << grab << " differs from " << committed;

    auto* frame = dynamic_cast<SECFrameWnd*>(m_desk->GetDeskTopWnd(0));
    frame->ShowControlBar(m_selector, FALSE, FALSE);
    // Any news from the provider empties a hidden bar.
    m_area->GetViewingMgr()->TSubject<CUIMsgSelectStudy>::NotifyObservers(
        CUIMsgSelectStudy{{m_studies[0].get(), m_studies[1].get()}});
    EXPECT_TRUE(m_selector->GetShownStudies().IsEmpty());
    frame->ShowControlBar(m_selector, TRUE, FALSE);
    frame->RecalcLayout();
    ASSERT_TRUE(Pump([&] { return m_selector->GetShownStudies().GetSize() == 2; })) << "refilled at its paint";
    ASSERT_TRUE(Settle());
    const std::string again = GrabRect(BarRect(), "thumbsheet_bar_again");
    NTest::Run("compare -metric AE -fuzz 10% '" + again + "' '" + committed + "' null: 2>&1", &output);
    EXPECT_EQ(output, "0") << "shown again, the bar fills in as before";
}

} // namespace
