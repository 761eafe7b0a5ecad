// The log-on dialogs of GateKeep on a real X display (Xvfb), against the
// security services' stand-in (HTTPS): the local log-on dialog opened over
// remembered credentials, both its modes beside the PACS log-on form's
// committed pictures, the texts of the service's results with their log
// lines, the credentials remembered and forgotten as sqlite3 reads the
// store; the local access controller with the default user, the dialog
// and LDAP; and the smart card signing the service's challenge with the PIN
// that xdotool types into its dialog, verified by openssl.
#include "dialogtesting.h"
#include "pacslogon_xvfb.h"
#include "security_standin.h"
#include "softhsm_card.h"
#include "storedcredentials.h"

#include "archlink/settings/pacsregkey.h"
#include "authority/auditstore.h"
#include "authority/audittrail.h"
#include "gatekeep/dlgcardpin.h"
#include "gatekeep/localaccesscontroller.h"
#include "gatekeep/services/pacsconfigurationsvc.h"
#include "gatekeep/services/pacssecuritysvc.h"
#include "gatekeep/services/securitysvc.h"
#include "gatekeep/spineaccesscontroller.h"
#include "platform/sqlitedb.h"
#include "tasklane/sources/pacs/dlgpacslogonbase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace NGateKeepTest;
using NTaskLaneTest::Holding;
using NTaskLaneTest::ShownMessageBox;
using NTaskLaneTest::TextOf;
using NTest::Reply;

using CForm = CDlgPACSLogonBase;

void Press(CWnd* dialog, int id) {
    dialog->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
}

void SetText(CWnd* dialog, int id, const std::string& text) {
    dialog->GetDlgItem(id)->SetWindowText(CString::FromUtf8(text));
}

int FocusId() { return CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0; }

// A step: acts on the dialog of the template once it shows (and no box does).
std::function<bool()> On(std::function<void(CDialog*)> action, UINT templateId = CForm::kTemplate) {
    return [action, templateId] {
        CDialog* dialog = NTest::ShownDialog(templateId);
        if (!dialog || ShownMessageBox()) return false;
        action(dialog);
        return true;
    };
}

// A step: the shown box read as "text | caption", then closed.
std::function<bool()> ReadBox(std::string* box) {
    return [box] {
        CWnd* shown = ShownMessageBox();
        if (!shown) return false;
        *box = TextOf(shown->GetDlgItem(1001)) + " | " + TextOf(shown);
        shown->SendMessage(WM_CLOSE);
        return true;
    };
}

std::function<bool()> LogOnAs(const std::string& user, const std::string& password, bool remember) {
    return On([=](CDialog* d) {
        SetText(d, CForm::kUserEdit, user);
        SetText(d, CForm::kPasswordEdit, password);
        d->CheckDlgButton(CForm::kRememberCheck, remember ? BST_CHECKED : BST_UNCHECKED);
        Press(d, IDOK);
    });
}

std::function<bool()> ChangeTo(const std::string& newPassword) {
    return On([=](CDialog* d) {
        Press(d, CForm::kChangeButton);
        SetText(d, CForm::kNewPasswordEdit, newPassword);
        SetText(d, CForm::kConfirmEdit, newPassword);
        Press(d, IDOK);
    });
}

// Closes the form from either mode.
std::function<bool()> CancelForm() {
    return On([](CDialog* d) {
        Press(d, IDCANCEL);
        if (d->GetDlgItem(CForm::kNewPasswordEdit)->IsWindowVisible()) Press(d, IDCANCEL);
    });
}

// The SecuritySvc requests sent: "operation(in0,in2,in3)" each.
std::string LogonRequests() {
    std::string out;
    for (const std::string& request : Web().Requests()) {
        const auto operation = request.find("q1:");
        if (operation == std::string::npos) continue;
        const auto end = request.find_first_of(" >", operation);
        std::string line = request.substr(operation + 3, end - operation - 3) + "(";
        for (const char* parameter : {"<in0", "<in2", "<in3"}) {
            const auto at = request.find(parameter);
            if (at == std::string::npos) continue;
            if (parameter[3] != '0') line += ",";
            const auto start = request.find('>', at) + 1;
            line += request[start - 2] == '/' ? "" : request.substr(start, request.find('<', start) - start);
        }
        out += (out.empty() ? "" : " ") + line + ")";
    }
    return out;
}

class LocalLogonOnX : public NTaskLaneTest::CPacsLogonXvfbTest {
protected:
    void SetUp() override {
        CPacsLogonXvfbTest::SetUp();
        if (HasFatalFailure()) return;
        m_log = std::make_unique<CLogLines>(m_dir / "log.txt");
        PrepareSecurityStandin(m_dir.Path());
        if (HasFatalFailure()) return;
        // The middle tier that the log lines name.
        NTest::WriteFile(m_dir / "appdata/serversettings.xml",
                         "<settings><serversettings><defaulthost value=\"mid.example\"/></serversettings></settings>");
        CPacsRegKey().SetUseDefaultUser(false);
        m_security = ref_ptr<CSecuritySvc>(new CSecuritySvc(Base()));
        ASSERT_TRUE(m_security->Init(10000));
        m_log->NewLines();
    }
    void TearDown() override {
        m_timer.stop();
        m_security = ref_ptr<CSecuritySvc>();
        m_log.reset();
        EndSecurityStandin();
        CPacsLogonXvfbTest::TearDown();
    }

    // Runs the local log-on dialog with the steps: "user password" of the
    // credentials it gave.
    std::string RunDialog(std::vector<std::function<bool()>> steps, bool useLdap = false) {
        Steps(std::move(steps));
        const std::unique_ptr<CLocalUserCredentials> credentials =
            CLocalUserCredentials::GetUserCredentials(m_security, L"ws7", L"10.1.2.3", useLdap);
        EXPECT_EQ(m_steps.size(), m_step) << "the dialog closed before every step ran";
        return credentials->GetPacsUsername().ToUtf8() + " " + credentials->GetPacsPassword().ToUtf8();
    }
    std::string StoredCredentials() const { return NTaskLaneTest::StoredCredentials(UserFile()); }
    // The error lines of the PACS access control (id -1) since the last call.
    std::string ErrorLines() {
        std::string out;
        const std::string lines = m_log->NewLines() + " | ";
        for (std::size_t at = 0, next; (next = lines.find(" | ", at)) != std::string::npos; at = next + 3) {
            const std::string line = lines.substr(at, next - at);
            if (line.rfind("E:-1:", 0) == 0) out += (out.empty() ? "" : " | ") + line.substr(5);
        }
        return out;
    }

    std::unique_ptr<CLogLines> m_log;
    ref_ptr<CSecuritySvc> m_security;
};

TEST_F(LocalLogonOnX, RememberedValuesOpenFilledAndBothModesLookAsThePacsLogOnForm) {
    Remember(L"reader", L"secret");
    const std::string logon = m_dir / "logon.png";
    const std::string change = m_dir / "change.png";
    std::string seen;
    EXPECT_EQ(RunDialog({On([&](CDialog* d) {
                             seen = TextOf(d->GetDlgItem(CForm::kUserEdit)) + " " +
                                    TextOf(d->GetDlgItem(CForm::kPasswordEdit)) + " " +
                                    std::to_string(d->IsDlgButtonChecked(CForm::kRememberCheck)) + " " +
                                    std::to_string(FocusId());
                         }),
                         [&] { return GrabSettled(NTest::ShownDialog(CForm::kTemplate), logon); },
                         On([&](CDialog* d) { Click(d->GetDlgItem(CForm::kChangeButton)); }),
                         [&] {
                             CDialog* d = NTest::ShownDialog(CForm::kTemplate);
                             return d->GetDlgItem(CForm::kConfirmEdit)->IsWindowVisible() && GrabSettled(d, change);
                         },
                         On([](CDialog*) { NTest::Run("xdotool key Escape"); }),
                         [] {
                             CDialog* d = NTest::ShownDialog(CForm::kTemplate);
                             if (d->GetDlgItem(CForm::kConfirmEdit)->IsWindowVisible()) return false;
                             return NTest::Run("xdotool key Escape") == 0;
                         }}),
              " ");
    EXPECT_EQ(seen, "reader secret 1 1") << "filled in, ticked, the focus on Login";
    ExpectLikeCommitted(logon, "pacslogon.png");
    ExpectLikeCommitted(change, "pacslogon_change.png");
    EXPECT_TRUE(Web().Requests().empty());
}

TEST_F(LocalLogonOnX, TheServicesResultsShowTheirTexts) {
    const std::string url = "PACS https://mid.example/axis/services/SecuritySvc: ";
    const struct {
        const char* what;
        bool change;
        std::string reply;
        std::string box;
        std::string line; // the dialog's error line
    } cases[] = {
        {"invalid", false, Reply(500, Fault("InvalidLoginException")),
         "Access denied, invalid login or password | Access denied", url + "logon for user anna failed: 1110"},
        {"expired", false, Reply(500, Fault("PasswordExpiredException")),
         "The password has expired. Please change your password | Access denied", ""},
        {"inactive", false, Reply(500, Fault("InactiveUserException")), "The user account is inactive | Access denied",
         url + "logon for user anna failed: 1116"},
        {"disabled", false, Reply(500, Fault("AccountTemporarilyDisabledException")),
         "The user account has been disabled | Access denied", url + "logon for user anna failed: 1117"},
        {"emergency", false, Reply(500, Fault("EmergencyAccountExpiredException")),
         "The emergency account has expired | Access denied", url + "logon for user anna failed: 1118"},
        {"unreachable", false, Reply(404, ""), "Access denied, invalid login or password | Access denied",
         url + "logon for user anna failed: 1110"},
        {"too short", true, Reply(500, Fault("ShortLengthPasswordValidationException")),
         "Password does not meet the minimum lenght requirement | Change of password failed",
         url + "failed to change password for user anna: 1112"},
        {"dictionary", true, Reply(500, Fault("DefaultPasswordDictionaryException")),
         "Password is part of a dictionary of unallowed passwords | Change of password failed",
         url + "failed to change password for user anna: 1113"},
        {"history", true, Reply(500, Fault("PasswordHistoryException")),
         "Password is the same as previous n passwords | Change of password failed",
         url + "failed to change password for user anna: 1114"},
        {"criteria", true, Reply(500, Fault("PasswordValidationException")),
         "Please contact your administrator | Change of password failed",
         url + "failed to change password for user anna: 1109"},
    };
    for (const auto& c : cases) {
        Serve({{kSecurityPath, c.reply}});
        std::string box, user;
        EXPECT_EQ(RunDialog({On([&](CDialog* d) {
                                 if (c.change) Press(d, CForm::kChangeButton);
                             }),
                             On([&](CDialog* d) {
                                 SetText(d, CForm::kUserEdit, "anna");
                                 SetText(d, CForm::kPasswordEdit, "old-pw");
                                 SetText(d, CForm::kNewPasswordEdit, "new-pw");
                                 SetText(d, CForm::kConfirmEdit, "new-pw");
                                 Press(d, IDOK);
                             }),
                             ReadBox(&box),
                             // The dialog stays open with its fields.
                             On([&](CDialog* d) { user = TextOf(d->GetDlgItem(CForm::kUserEdit)); }), CancelForm()}),
                  " ")
            << c.what;
        EXPECT_EQ(box, c.box) << c.what;
        EXPECT_EQ(user, "anna") << c.what;
        EXPECT_EQ(ErrorLines(), c.line) << c.what;
    }
    // Accepted: the credentials carry the pair.
    Serve({{kSecurityPath, Reply(200, Envelope(""))}});
    EXPECT_EQ(RunDialog({LogOnAs("anna", "old-pw", false)}), "anna old-pw");
    EXPECT_EQ(Holding(m_dir / "log.txt", "old-pw") + Holding(m_dir / "log.txt", "new-pw"), 0);
}

TEST_F(LocalLogonOnX, CredentialsAreRememberedSealedAndForgotten) {
    Serve({{kSecurityPath, Reply(200, Envelope(""))}});
    EXPECT_EQ(RunDialog({LogOnAs("anna", "old-pw", true)}), "anna old-pw");
    std::string stored = StoredCredentials();
    EXPECT_NE(stored.find("PACSPassword|3|"), std::string::npos) << stored;
    EXPECT_NE(stored.find("PACSUsername|1|anna"), std::string::npos) << stored;
    EXPECT_NE(stored.find("StoreUnPw|4|1"), std::string::npos) << stored;
    EXPECT_EQ(Holding(UserFile(), "old-pw"), 0);

    // A password change: no log-on, and the new password is remembered.
    EXPECT_EQ(RunDialog({ChangeTo("new-pw")}), " ");
    std::string seen;
    EXPECT_EQ(RunDialog({On([&](CDialog* d) {
                  seen = TextOf(d->GetDlgItem(CForm::kUserEdit)) + " " + TextOf(d->GetDlgItem(CForm::kPasswordEdit));
                  Press(d, IDCANCEL);
              })}),
              " ");
    EXPECT_EQ(seen, "anna new-pw");
    EXPECT_EQ(LogonRequests(), "authenticateAndGetInfo(anna) changePassword(anna,new-pw)");

    // Cleared and logged on: both values go.
    EXPECT_EQ(RunDialog({LogOnAs("anna", "new-pw", false)}), "anna new-pw");
    EXPECT_EQ(StoredCredentials(), "StoreUnPw|4|0");
    EXPECT_EQ(Holding(m_dir / "log.txt", "old-pw") + Holding(m_dir / "log.txt", "new-pw"), 0);
}

TEST_F(LocalLogonOnX, TheControllerLogsOnWithTheDefaultUserOrThroughTheDialog) {
    std::string host, address;
    NTest::Run("/usr/bin/python3 -c 'import socket; h = socket.gethostname(); print(h)'", &host);
    NTest::Run("/usr/bin/python3 -c 'import socket; h = socket.gethostname(); "
               "print(socket.getaddrinfo(h, None, socket.AF_INET)[0][4][0])'",
               &address);
    host.pop_back();
    address.pop_back();
    const std::string accept = Reply(200, Envelope(""));
    const std::string refuse = Reply(500, Fault("InvalidLoginException"));
    const auto useDefault = [] {
        std::string flag;
        NTest::Run("sqlite3 '" + NPlat::MachineRegistryFile().ToUtf8() +
                       "' \"SELECT data FROM vals WHERE name = 'UseDefaultUser'\"",
                   &flag);
        return flag.substr(0, 1);
    };
    // Each attempt's audit record as the trail's store holds it,
    // "type:user:role:reason", those written since the last call.
    CAuditTrail::Instance()->Terminate(); // its store opens again in this test's data root
    long long lastRecord = 0;
    const auto records = [&lastRecord] {
        std::string lines;
        NPlat::CSqliteDb db(CAuditStore::DefaultPath(), false);
        auto row = db.Prepare(L"SELECT id, type || ':' || user || ':' || role || ':' || reason FROM audit WHERE id > " +
                              CString::FromUtf8(std::to_string(lastRecord)) + L" ORDER BY id");
        while (row.Step()) {
            lastRecord = row.Int(0);
            lines += (lines.empty() ? "" : ", ") + row.Text(1).ToUtf8();
        }
        return lines;
    };
    const struct {
        const char* what;
        bool ldap;
        const char* defaultUser; // null: not asked for
        std::string replies;
        bool dialog; // the user logs on as anna, or cancels
        bool cancel;
        std::string expected; // the principal's identity, the requests, the setting
        std::string audit;
    } cases[] = {
        {"dialog", false, nullptr, accept, true, false,
         "Windows user name|anna|anna-pw|pacs|0 authenticateAndGetInfo(anna) 0", "0:anna:Unknown:Authentication"},
        {"ldap", true, nullptr, accept, true, false,
         "Windows user name|anna|anna-pw|ldap|0 authenticateAndGetInfoIP(anna," + host + "," + address + ") 0",
         "0:anna:Unknown:Authentication"},
        {"default", false, "dflt", accept, false, false,
         "Windows user name|dflt|dflt-pw|pacs|0 authenticateAndGetInfo(dflt) 1", "0:dflt:Unknown:Authentication"},
        {"default ldap", true, "dflt", accept, false, false,
         "Windows user name|dflt|dflt-pw|ldap|0 authenticateAndGetInfoIP(dflt," + host + "," + address + ") 1",
         "0:dflt:Unknown:Authentication"},
        // Refused once, the default user is switched off for good.
        {"default refused", false, "dflt", refuse + ", " + accept, true, false,
         "Windows user name|anna|anna-pw|pacs|0 authenticateAndGetInfo(dflt) authenticateAndGetInfo(anna) 0",
         "1:dflt:Unknown:Authentication failure, 0:anna:Unknown:Authentication"},
        // An empty default user is never sent, and the setting stays.
        {"default empty", false, "", accept, true, false,
         "Windows user name|anna|anna-pw|pacs|0 authenticateAndGetInfo(anna) 1", "0:anna:Unknown:Authentication"},
        {"cancelled", false, nullptr, accept, true, true, "none  0", ""},
    };
    for (const auto& c : cases) {
        {
            CPacsRegKey settings;
            settings.SetUseDefaultUser(c.defaultUser != nullptr);
            settings.SetDefaultUser(c.defaultUser ? CString::FromUtf8(c.defaultUser) : CString(),
                                    c.defaultUser ? CString(L"dflt-pw") : CString());
        }
        Serve({{kSecurityPath, c.replies}});
        Web().ClearRequests();
        Steps({c.cancel ? CancelForm() : LogOnAs("anna", "anna-pw", false)});
        CLocalAccessController controller(m_security, c.ldap);
        std::unique_ptr<IPrincipal> principal = controller.LogOn(IXMLDOMDocumentPtr());
        EXPECT_EQ(m_step, c.dialog ? 1u : 0u) << c.what << ": the dialog shows only when asked for";
        m_timer.stop();
        std::string identity = "none";
        if (principal) {
            const IIdentity* i = principal->GetIdentity();
            identity = i->GetName().ToUtf8() + "|" + i->GetKelvUsername().ToUtf8() + "|" +
                       i->GetKelvPassword().ToUtf8() + "|" + (i->UseKelvLdap() ? "ldap" : "pacs") + "|" +
                       std::to_string(i->GetAuthType());
            EXPECT_TRUE(principal->IsAuthenticated());
        }
        EXPECT_EQ(identity + " " + LogonRequests() + " " + useDefault(), c.expected) << c.what;
        EXPECT_EQ(records(), c.audit) << c.what;
    }
    // The dialog's own attempts: a wrong password, then the right one.
    Serve({{kSecurityPath, refuse + ", " + accept}});
    std::string box;
    EXPECT_EQ(RunDialog({LogOnAs("anna", "wrong-pw", false), ReadBox(&box), LogOnAs("anna", "anna-pw", false)}),
              "anna anna-pw");
    EXPECT_EQ(records(), "1:anna:Unknown:Authentication failure, 0:anna:Unknown:Authentication");
    NPlat::CSqliteDb db(CAuditStore::DefaultPath(), false);
    auto texts = db.Prepare(L"SELECT user || role || reason || study || patient FROM audit");
    while (texts.Step()) EXPECT_EQ(texts.Text(0).Find(L"-pw"), -1) << "a password in the audit trail";
}

TEST_F(LocalLogonOnX, TheCardSignsTheChallengeWithThePinTypedIntoItsDialog) {
    CSoftHsmCard card(m_dir / "card");
    ASSERT_EQ(card.Insert("card-pin-1234"), "");
    CGRegKey pacs = PacsKey();
    ASSERT_TRUE(pacs.SetValue(L"SpinePkcs11Module", CString::FromUtf8(CSoftHsmCard::kModule)));
    const std::string challenge = "challenge-7f3a 0x<&>";
    Serve({{kPacsPath, Reply(200, Response("requestChallenge", "<requestChallengeReturn>challenge-7f3a 0x&lt;&amp;&gt;"
                                                               "</requestChallengeReturn>"))}});
    ref_ptr<CPacsSecuritySvc> security(new CPacsSecuritySvc(Base()));
    ref_ptr<CPacsConfigurationSvc> configuration(new CPacsConfigurationSvc(Base()));
    ASSERT_TRUE(security->Init(10000) && configuration->Init(10000));
    CSpineAccessController controller(security, configuration, nullptr);
    m_log->NewLines();
    int prompts = 0;
    // Types the PIN into the dialog as the user would, and presses Return.
    // (The pointer is moved without waiting for it: each dialog shows in
    // the same place, and a wait for a move to where it is already lasts.)
    const auto typePin = [&](const std::string& pin) {
        return On(
            [&prompts, pin](CDialog* d) {
                ++prompts;
                CRect edit;
                d->GetDlgItem(CDlgCardPin::kPinEdit)->GetWindowRect(&edit);
                NTest::Run("xdotool mousemove " + std::to_string(edit.CenterPoint().x) + " " +
                           std::to_string(edit.CenterPoint().y) + " click 1 type --delay 5 '" + pin + "'");
                NTest::Run("xdotool key Return");
            },
            CDlgCardPin::kTemplate);
    };

    Steps({typePin("card-pin-1234")});
    CString signature;
    EXPECT_EQ(controller.RetrieveChallenge(&signature), ChallengeSigned);
    NTest::WriteFile(m_dir / "challenge.txt", challenge);
    NTest::WriteFile(m_dir / "signature.b64", signature.ToUtf8());
    std::string verified;
    NTest::Run("base64 -d '" + (m_dir / "signature.b64") + "' > '" + (m_dir / "signature.bin") +
                   "' && openssl dgst -sha256 -verify '" + card.PublicKey() + "' -signature '" +
                   (m_dir / "signature.bin") + "' '" + (m_dir / "challenge.txt") + "' 2>&1",
               &verified);
    EXPECT_EQ(verified, "Verified OK\n");

    // Asked again at every signing: a wrong PIN, then none.
    Steps({typePin("wrong-pin-4711")});
    EXPECT_EQ(controller.RetrieveChallenge(&signature), ChallengeUnavailable);
    EXPECT_EQ(ErrorLines(), "Error in communication with Client Authentication Component (CAC). CAC returned the "
                            "card refused the log-on (0xa0 CKR_PIN_INCORRECT)");
    Steps({On([](CDialog* d) { Press(d, IDCANCEL); }, CDlgCardPin::kTemplate)});
    EXPECT_EQ(controller.RetrieveChallenge(&signature), ChallengeUnavailable);
    EXPECT_EQ(ErrorLines(),
              "Error in communication with Client Authentication Component (CAC). CAC returned no PIN was given");
    EXPECT_EQ(prompts, 2);
    // Neither PIN is written anywhere.
    for (const std::string& file : {m_dir / "log.txt", UserFile(), MachineFile()})
        EXPECT_EQ(Holding(file, "pin-1234") + Holding(file, "pin-4711"), 0) << file;

    // Without the signing library, nothing is signed and nobody is asked.
    ASSERT_TRUE(pacs.SetValue(L"SpineSigningLibrary", CString::FromUtf8(m_dir / "absent.so")));
    Web().ClearRequests();
    CSpineAccessController unsigned_(security, configuration, nullptr);
    EXPECT_EQ(ErrorLines(),
              "Error loading the Client Authentication Component API. | Error initiating the Identity Agent API.");
    EXPECT_EQ(unsigned_.RetrieveChallenge(&signature), ChallengeUnavailable);
    EXPECT_TRUE(Web().Requests().empty());
}

} // namespace
