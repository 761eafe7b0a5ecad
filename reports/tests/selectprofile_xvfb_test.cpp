// The choice of a profile for a study status on a real X display (Xvfb),
// driven by xdotool while it runs modally: a name that no profile has
// leaves the list without a selection and OK without effect until a profile
// is picked; the last of two profiles of the name in use is selected; the
// dialog looks as its committed grab.
#include "reports/reportsres.h"
#include "reports/settings/dlgselectprofile.h"
#include "reports/settings/reportsettingprofile.h"

#include "qt_dialog_fixture.h"
#include "reports_bundle.h"

#include "testsupport/shotcompare.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

std::string Text(CWnd* wnd) {
    CString text;
    if (wnd) wnd->GetWindowText(text);
    return text.ToUtf8();
}

// A click in the window, dy below its top edge (its middle without one): a
// drop-down list's window reaches down over its list's place.
void ClickOn(CWnd* wnd, int dy = -1) {
    CRect r;
    wnd->GetWindowRect(&r);
    const CPoint c(r.CenterPoint().x, dy < 0 ? r.CenterPoint().y : r.top + dy);
    NTest::Run("xdotool mousemove --sync " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
}

class SelectProfileOnX : public NTest::CQtDialogTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare >/dev/null"), 0)
            << "xdotool and ImageMagick are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        NTest::AddReportsBundle(&m_bundle);
        if (HasFatalFailure()) return;
        for (const wchar_t* name : {L"Default", L"Alpha", L"Night", L"Night"}) {
            auto profile = std::make_unique<CReportSettingProfile>();
            profile->SetProfileName(name, false);
            m_profiles.Add(std::move(profile));
        }
    }
    void TearDown() override {
        m_watch.stop();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        NTest::CQtDialogTest::TearDown();
    }

    // Runs the dialog modally while the steps run (each tried again at the
    // next tick until it answers true); a run that stalls is cancelled after
    // a generous time. Its result.
    INT_PTR Run(CDlgSelectProfile& dialog, std::vector<std::function<bool()>> steps) {
        Steps(std::move(steps));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QObject::disconnect(&m_watch, nullptr, nullptr, nullptr);
        QObject::connect(&m_watch, &QTimer::timeout, [this, deadline, &dialog] {
            if (std::chrono::steady_clock::now() < deadline || !dialog.GetSafeHwnd()) return;
            ADD_FAILURE() << "the dialog stalled at step " << m_step << " of " << m_steps.size();
            m_watch.stop();
            dialog.EndDialog(IDABORT);
        });
        m_watch.start(200);
        const INT_PTR result = dialog.DoModal();
        m_watch.stop();
        m_timer.stop();
        EXPECT_EQ(m_step, m_steps.size()) << "the dialog closed before its steps";
        return result;
    }
    // One grab of the window per call; true once two grabs in a row agree, the last one in file.
    bool GrabSettled(CWnd* wnd, const std::string& file) {
        CRect r;
        wnd->GetWindowRect(&r);
        const std::string import = "import -window root -crop " + std::to_string(r.Width()) + "x" +
                                   std::to_string(r.Height()) + "+" + std::to_string(r.left) + "+" +
                                   std::to_string(r.top) + " +repage ";
        if (NTest::Run(import + "'" + file + ".next.png' 2>&1") != 0) return false;
        const bool settled = m_grabs++ > 0 && NTest::PixelsApart(file + ".next.png", file, nullptr, "0") == 0;
        NTest::Run("mv '" + file + ".next.png' '" + file + "'");
        return settled;
    }
    static CComboBox* List(CWnd* dialog) {
        return static_cast<CComboBox*>(dialog->GetDlgItem(NReportsRes::kCtrlSelectProfileList));
    }

    RGQ<CReportSettingProfile> m_profiles;
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    QTimer m_watch;
    int m_grabs = 0;
    int m_seen = -2;
};

TEST_F(SelectProfileOnX, AnUnknownNameSelectsNothingAndOKWaitsForAChoice) {
    CDlgSelectProfile dialog(nullptr, m_profiles, L"Evening", L"FINAL");
    CWnd* shown = nullptr;
    int waited = 0;
    const std::string grab = OutDir() + "/select_profile.png";
    INT_PTR result = Run(
        dialog,
        {[&] {
             shown = NTest::ShownDialog(NReportsRes::kTemplateSelectProfile);
             return shown && List(shown)->GetCount() == 4;
         },
         [&] {
             EXPECT_EQ(List(shown)->GetCurSel(), -1);
             EXPECT_EQ(Text(shown), "Select profile");
             EXPECT_EQ(Text(shown->GetDlgItem(NReportsRes::kCtrlSelectProfileText)),
                       "Please select a profile for the status FINAL");
             return true;
         },
         [&] { return GrabSettled(shown, grab); },
         [&] {
             ClickOn(shown->GetDlgItem(IDOK));
             return true;
         },
         // Still open a good while after OK.
         [&] { return ++waited > 25 && shown->IsWindowVisible() && dialog.GetSelection() == -1; },
         // The list opened by a click, its second entry chosen with the keys.
         [&] {
             ClickOn(List(shown), 8);
             return true;
         },
         [&] { return List(shown)->GetDroppedState() != FALSE; },
         [&] { return NTest::Run("xdotool key --delay 60 Home Down Return") == 0; },
         [&] {
             m_seen = List(shown)->GetCurSel();
             return m_seen == 1;
         },
         [&] {
             ClickOn(shown->GetDlgItem(IDOK));
             return true;
         }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetSelection(), 1) << "the list showed " << m_seen;

    EXPECT_TRUE(NTest::ShotWithin(grab, std::string(LV_REPORTS_SHOTS) + "/select_profile.png", 40));
}

TEST_F(SelectProfileOnX, TheLastProfileOfTheNameInUseIsSelectedAndCancelChoosesNone) {
    CDlgSelectProfile dialog(nullptr, m_profiles, L"Night", L"READ");
    CWnd* shown = nullptr;
    const INT_PTR result = Run(dialog, {[&] {
                                            shown = NTest::ShownDialog(NReportsRes::kTemplateSelectProfile);
                                            return shown && List(shown)->GetCount() == 4;
                                        },
                                        [&] { return List(shown)->GetCurSel() == 3; },
                                        [&] {
                                            ClickOn(shown->GetDlgItem(IDCANCEL));
                                            return true;
                                        }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.GetSelection(), -1);
}

} // namespace
