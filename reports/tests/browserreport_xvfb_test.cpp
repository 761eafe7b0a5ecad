// The browser report dialog on a real X display over the web module, its
// page served by a python http.server on loopback (tests/data/report_server.py,
// which logs every request decoded): tag values reach the page's address
// percent-encoded, so that a name full of URL syntax arrives whole; an
// address that is no web or file address is not opened; the tag and
// read-only scripts run once, on the first completed page; the save script
// runs through the page; other origins stay closed.
#include "reports/reportsmoduleinfo.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/settings/settingmgr.h"
#include "reports/windows/browserreportdlg.h"

#include "qt_dialog_fixture.h"
#include "reports_bundle.h"

#include "paneforge/framework/permissiondb.h"
#include "platform/ui/webbrowser.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "testsupport/logcapture.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kPageWait = 120; // seconds: Chromium starts slowly on a loaded machine

class BrowserReportOnX : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        NTest::CQtDialogTest::SetUp();
        if (HasFatalFailure()) return;
        NTest::AddReportsBundle(&m_bundle);
        if (HasFatalFailure()) return;
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "reports.log");
        const std::string portFile = m_dir / "port";
        m_requests = m_dir / "requests.log";
        m_server = fork();
        if (m_server == 0) {
            execlp("python3", "python3", LV_REPORTS_DATA "/report_server.py", portFile.c_str(), m_requests.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(m_server, 0);
        ASSERT_TRUE(NTest::PumpUntil(m_app, [&] { return std::filesystem::exists(portFile); }, 60));
        std::ifstream(portFile) >> m_port;
        ASSERT_GT(m_port, 0);
        CSettingMgr::Instance()->SetReportingLocal(false, false);
        CSettingMgr::Instance()->SetPageScriptTimeout(60, false);
        m_profile.SetRemoteType(1, false);
        m_profile.SetBrowserScriptLanguage(1, false);
        m_profile.SetBrowserSaveScript(L"Save();", false);
        m_profile.SetBrowserSetReadOnlyScript(L"SetReadOnly();", false);
        RG<CString> tags;
        tags.Add(L"SetTag('PatientName', '@00100010@');");
        m_profile.SetBrowserSetTagsScript(tags, false);
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, L"Report", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 700, 540),
                                    nullptr, 0));
    }
    void TearDown() override {
        m_dialog.reset();
        if (m_host.GetSafeHwnd()) m_host.DestroyWindow();
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        CReportsModuleInfo::Instance()->ReadPermissions();
        CSettingMgr::Instance()->Terminate();
        m_log.reset();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        NTest::CQtDialogTest::TearDown();
    }

    // A dialog for the address lines over a study-less item of that patient name, its report loaded.
    bool Show(const std::vector<std::string>& address, const CString& patientName) {
        RG<CString> lines;
        for (const std::string& line : address) lines.Add(CString::FromUtf8(line));
        m_profile.SetBrowserURL(lines, false);
        m_dialog = std::make_unique<CBrowserReportDlg>(&m_profile);
        EXPECT_TRUE(m_dialog->Create(&m_host));
        m_dialog->MoveWindow(0, 0, 640, 480);
        m_dialog->ShowWindow(SW_SHOW);
        NDcm::CSet set;
        set.InsertValue(NDcm::tagPatientName, patientName);
        EXPECT_TRUE(m_dialog->SetStudy(nullptr, set, nullptr));
        return m_dialog->LoadReport();
    }
    // The server's log lines.
    std::vector<std::string> Requests() const {
        std::vector<std::string> lines;
        std::ifstream in(m_requests);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    bool WaitFor(const std::function<bool()>& done) { return NTest::PumpUntil(m_app, done, kPageWait); }
    bool Requested(const std::string& start) const {
        for (const std::string& line : Requests())
            if (line.compare(0, start.size(), start) == 0) return true;
        return false;
    }
    int Count(const std::string& start) const {
        int n = 0;
        for (const std::string& line : Requests()) n += line.compare(0, start.size(), start) == 0;
        return n;
    }

    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    std::unique_ptr<NTest::CLogCapture> m_log;
    std::string m_requests;
    pid_t m_server = -1;
    int m_port = 0;
    CReportSettingProfile m_profile;
    CWnd m_host;
    std::unique_ptr<CBrowserReportDlg> m_dialog;
};

// Qt WebEngine starts once per process: the cases run in one test.
TEST_F(BrowserReportOnX, FillsTheAddressSafelyAndRunsThePageScriptsOnce) {
    // Not opened: nothing reaches the server, the refusal is logged.
    for (const char* address : {"javascript:SetReadOnly()//@00100010@", "data:text/html,<p>x</p>", "ftp://127.0.0.1/"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(Show({address}, L"A"));
    }
    EXPECT_EQ(m_log->Logged(31688).size(), 3u);

    // The address given in two lines, joined; the name of URL syntax arrives whole.
    const CString name = L"A&B=C#D/../x^Y";
    ASSERT_TRUE(Show({Base() + "/rpt?pn=", "@00100010@&x=1"}, name));
    // Before the page completed (no message was served yet) it may be left, and a save does nothing.
    EXPECT_FALSE(m_dialog->IsNavigationComplete());
    EXPECT_TRUE(m_dialog->IsReadyToLeave());
    EXPECT_TRUE(m_dialog->SaveReport());
    ASSERT_TRUE(WaitFor([&] { return m_dialog->IsNavigationComplete() && Requested("/log"); }));
    const std::vector<std::string> first = Requests();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], "/rpt\t{\"pn\": [\"A&B=C#D/../x^Y\"], \"x\": [\"1\"]}");
    // The tag line ran with the value as a JSON literal; the user may write: no read-only script.
    EXPECT_EQ(Count("/log\t{\"tag\""), 1);
    EXPECT_EQ(Count("/log\t{\"readonly\""), 0);

    // The page's own origin may be navigated to; the scripts do not run again there.
    ASSERT_TRUE(m_dialog->GetBrowser()->RunScript(L"location.href = '/next'; 1", nullptr));
    ASSERT_TRUE(WaitFor([&] { return Requested("/next"); }));
    EXPECT_EQ(Count("/log\t{\"tag\""), 1);
    // The save script runs in the page shown.
    EXPECT_TRUE(m_dialog->SaveReport());
    EXPECT_EQ(Count("/log\t{\"save\""), 1);
    // Without a has-changed script, a save script means "cannot tell, can save".
    EXPECT_EQ(m_dialog->GetEditStatus(), 1);

    // Without WriteReports: the read-only script, once, on the first page only.
    CPermissionDatabase::Instance()->SetRevokedPermission(MODULE_ORIGIN_REPORTING, ENormalizedPermission(2));
    CReportsModuleInfo::Instance()->OnPermissionsChanged(false);
    ASSERT_TRUE(Show({Base() + "/rpt?pn=@00100010@&second=1"}, L"B"));
    ASSERT_TRUE(WaitFor([&] { return Count("/log\t{\"readonly\"") == 1; }));
    ASSERT_TRUE(m_dialog->GetBrowser()->RunScript(L"location.href = '/next?again=1'; 1", nullptr));
    ASSERT_TRUE(WaitFor([&] { return Requested("/next\t{\"again\""); }));
    EXPECT_EQ(Count("/log\t{\"readonly\""), 1);

    // Another origin is refused: localhost is not 127.0.0.1. The page asks it
    // first and then its own origin, so the second request marks that the
    // first one was decided.
    const std::string other = "http://localhost:" + std::to_string(m_port) + "/next?elsewhere=1";
    ASSERT_TRUE(m_dialog->GetBrowser()->RunScript(
        CString::FromUtf8("try { var r = new XMLHttpRequest(); r.open('GET', '" + other +
                          "', false); r.send(); } catch (e) {} note('after=1'); 1"),
        nullptr));
    ASSERT_TRUE(WaitFor([&] { return Requested("/log\t{\"after\""); }));
    EXPECT_FALSE(Requested("/next\t{\"elsewhere\""));
    EXPECT_FALSE(m_dialog->GetBrowser()->Navigate(CString::FromUtf8(other)));

    // A page given by its path (backslashes as the default address writes
    // them) opens as a file URL, its query filled in as for a web page; the
    // tag line runs there with the value whole.
    const std::string folder = m_dir / "report pages";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/rpt.htm")
        << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>var tagged = [];"
           "function SetTag(n, v) { tagged.push(n + '=' + v); }</script></head><body>page</body></html>";
    std::string path = folder + "/rpt.htm";
    std::replace(path.begin(), path.end(), '/', '\\');
    ASSERT_TRUE(Show({path + "?pn=@00100010@"}, name));
    ASSERT_TRUE(WaitFor([&] { return m_dialog->IsNavigationComplete(); }));
    EXPECT_EQ(m_dialog->GetBrowser()->GetLocationURL().Find(L"file://"), 0)
        << m_dialog->GetBrowser()->GetLocationURL().ToUtf8();
    std::string tagged, query;
    bool answered = false;
    ASSERT_TRUE(m_dialog->GetBrowser()->RunScript(L"tagged.join('|') + '\\n' + decodeURIComponent(location.search)",
                                                  [&](const CString& result) {
                                                      const std::string text = result.ToUtf8();
                                                      tagged = text.substr(0, text.find('\n'));
                                                      query = text.substr(text.find('\n') + 1);
                                                      answered = true;
                                                  }));
    ASSERT_TRUE(WaitFor([&] { return answered; }));
    EXPECT_EQ(tagged, "PatientName=A&B=C#D/../x^Y");
    EXPECT_EQ(query, "?pn=A&B=C#D/../x^Y");
}

} // namespace
