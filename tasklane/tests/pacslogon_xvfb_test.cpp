// The PACS log-on dialog on a real X display (Xvfb): the log-on and the
// change mode, opened over remembered credentials and switched by a real
// click, each compared with its committed picture (ImageMagick's compare:
// pixels more than 10% apart); text typed by xdotool stops at 100
// characters in each edit. LV_UPDATE_REFERENCE=1 makes the grabs the
// pictures.
#include "qt_dialog_fixture.h"

#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/security.h"
#include "tasklane/sources/pacs/dlgpacslogon.h"
#include "tasklane/sources/pacs/logonprovider.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The pixels that compare counts more than 10% apart (it may print them
// as "1.31072e+06"); -1, with its words in *why, when it cannot compare.
double PixelsApart(const std::string& grab, const std::string& reference, std::string* why) {
    std::string out;
    NTest::Run("compare -metric AE -fuzz 10% '" + grab + "' '" + reference + "' null: 2>&1", &out);
    char* end = nullptr;
    const double pixels = std::strtod(out.c_str(), &end);
    if (end == out.c_str()) {
        *why = out;
        return -1;
    }
    return pixels;
}

class CAcceptingProvider : public ILogonProvider {
public:
    bool Logon(const CString&, const CString&) override { return true; }
    bool ChangePassword(const CString&, const CString&, const CString&) override { return true; }
};

class PacsLogonOnX : public NTest::CQtDialogTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool import compare >/dev/null"), 0)
            << "xdotool and ImageMagick are needed: scripts/deps.sh installs them";
    }
    void TearDown() override {
        m_timer.stop();
        NTest::CQtDialogTest::TearDown();
    }

    // Remembered credentials: the dialog opens filled in, the focus on Login.
    static void Remember(const CString& user, const CString& password) {
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, CGKey::GetKeyPrefix(), KEY_ALL_ACCESS, true));
        RG<unsigned char> sealed;
        ASSERT_TRUE(CGSecurity::EncryptData(password, &sealed,
                                            CBitMaskT<CGSecurity::EEncrypt>(CGSecurity::ENCRYPT_UI_FORBIDDEN)));
        key.SetValue(L"StoreUnPw", true);
        key.SetValue(L"PACSUsername", user);
        key.SetValue(L"PACSPassword", sealed, REG_BINARY);
    }
    static void Click(CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        const CPoint c = r.CenterPoint();
        NTest::Run("xdotool mousemove --sync " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
    }
    // One grab of the window per call; true once two grabs in a row agree, the last one in file.
    bool GrabSettled(CWnd* wnd, const std::string& file) {
        CRect r;
        wnd->GetWindowRect(&r);
        const std::string import = "import -window root -crop " + std::to_string(r.Width()) + "x" +
                                   std::to_string(r.Height()) + "+" + std::to_string(r.left) + "+" +
                                   std::to_string(r.top) + " +repage ";
        if (NTest::Run(import + "'" + file + ".next.png' 2>&1") != 0) return false;
        const bool settled = m_grabs++ > 0 && NTest::Run("compare -metric AE '" + file + ".next.png' '" + file +
                                                         "' null: >/dev/null 2>&1") == 0;
        NTest::Run("mv '" + file + ".next.png' '" + file + "'");
        if (settled) m_grabs = 0;
        return settled;
    }
    static void ExpectLikeCommitted(const std::string& file, const std::string& name) {
        const std::string committed = std::string(LV_TASKLANE_SHOTS) + "/" + name;
        const char* update = std::getenv("LV_UPDATE_REFERENCE");
        if (update && std::string(update) == "1") NTest::Run("cp '" + file + "' '" + committed + "'");
        std::string why;
        const double pixels = PixelsApart(file, committed, &why);
        ASSERT_GE(pixels, 0) << "compare " << file << " with " << committed << ": " << why;
        EXPECT_LE(pixels, 40) << file;
    }
    // A step that runs once the log-on dialog shows (and no box does).
    static std::function<bool()> On(std::function<bool(CDialog*)> action) {
        return [action] {
            CDialog* dialog = NTest::ShownDialog(CDlgPACSLogon::kTemplate);
            return dialog && action(dialog);
        };
    }

    CAcceptingProvider m_provider;
    int m_grabs = 0;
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
