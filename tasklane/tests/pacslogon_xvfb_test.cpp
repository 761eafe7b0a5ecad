// The PACS log-on dialog on a real X display (Xvfb): the log-on and the
// change mode, opened over remembered credentials and switched by a real
// click, each compared with its committed picture (ImageMagick's compare:
// pixels more than 10% apart); text typed by xdotool stops at 100
// characters in each edit. LV_UPDATE_REFERENCE=1 makes the grabs the
// pictures.
#include "pacslogon_xvfb.h"

#include "tasklane/sources/pacs/dlgpacslogon.h"
#include "tasklane/sources/pacs/logonprovider.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class CAcceptingProvider : public ILogonProvider {
public:
    bool Logon(const CString&, const CString&) override { return true; }
    bool ChangePassword(const CString&, const CString&, const CString&) override { return true; }
};

class PacsLogonOnX : public NTaskLaneTest::CPacsLogonXvfbTest {
protected:
    // A step that runs once the log-on dialog shows (and no box does).
    static std::function<bool()> On(std::function<bool(CDialog*)> action) {
        return [action] {
            CDialog* dialog = NTest::ShownDialog(CDlgPACSLogon::kTemplate);
            return dialog && action(dialog);
        };
    }

    CAcceptingProvider m_provider;
};

TEST_F(PacsLogonOnX, BothModesLookAsCommittedAndEditsTakeAHundredCharacters) {
    Remember(L"reader", L"secret");
    const std::string logon = m_dir / "logon.png";
    const std::string change = m_dir / "change.png";
    const std::string typed(120, 'k');
    std::vector<int> lengths;
    CDialog* shown = nullptr;
    std::vector<std::function<bool()>> steps = {
        On([&](CDialog* d) { return GrabSettled(shown = d, logon); }),
        On([&](CDialog* d) {
            Click(d->GetDlgItem(CDlgPACSLogon::kChangeButton));
            return true;
        }),
        On([&](CDialog* d) { return d->GetDlgItem(CDlgPACSLogon::kConfirmEdit)->IsWindowVisible() != FALSE; }),
        On([&](CDialog* d) { return GrabSettled(d, change); }),
    };
    // Each edit: clicked, typed into once it has the focus, read once a
    // Tab after the text has taken the focus away (every key before it has arrived).
    for (int id : {CDlgPACSLogon::kUserEdit, CDlgPACSLogon::kPasswordEdit, CDlgPACSLogon::kNewPasswordEdit,
                   CDlgPACSLogon::kConfirmEdit}) {
        steps.push_back(On([id](CDialog* d) {
            d->GetDlgItem(id)->SetWindowText(L"");
            Click(d->GetDlgItem(id));
            return true;
        }));
        steps.push_back(On([id, &typed](CDialog* d) {
            if (CWnd::GetFocus() != d->GetDlgItem(id)) return false;
            NTest::Run("xdotool type --delay 2 " + typed + " && xdotool key Tab");
            return true;
        }));
        steps.push_back(On([id, &lengths](CDialog* d) {
            if (CWnd::GetFocus() == d->GetDlgItem(id)) return false;
            lengths.push_back(d->GetDlgItem(id)->GetWindowTextLength());
            return true;
        }));
    }
    // Escape goes back to the log-on mode, a second one closes.
    steps.push_back(On([](CDialog*) { return NTest::Run("xdotool key Escape") == 0; }));
    steps.push_back(On([](CDialog* d) {
        if (d->GetDlgItem(CDlgPACSLogon::kConfirmEdit)->IsWindowVisible()) return false;
        return NTest::Run("xdotool key Escape") == 0;
    }));
    Steps(std::move(steps));
    CDlgPACSLogon dialog(&m_provider, nullptr);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ(m_steps.size(), m_step) << "the dialog closed before every step ran";
    EXPECT_NE(nullptr, shown);
    ExpectLikeCommitted(logon, "pacslogon.png");
    ExpectLikeCommitted(change, "pacslogon_change.png");
    EXPECT_EQ((std::vector<int>{100, 100, 100, 100}), lengths);
}

} // namespace
