// The smart-card session's windows on a real X display (Xvfb): the idle
// and session warnings stay on top (as xprop reads the window manager's
// state) and count down; Acknowledge minimises the session warning, and
// its log-off buttons each send one request. The session opens the idle
// warning when its thread reports the user idle, and closes it at the next
// tick once xdotool's real input reached the window layer. The role-profile
// choice: grey profiles, the preselected default, keys typed by xdotool
// that skip the grey ones, a click on a grey one in the open list that does
// nothing, and the refusal of a grey one.
#include "dialogtesting.h"
#include "pacslogon_xvfb.h"
#include "security_standin.h"
#include "softhsm_card.h"
#include "xmlsign_fixture.h"

#include "archlink/settings/pacsregkey.h"
#include "authority/audittrail.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/encryption.h"
#include "basecraft/messages.h"
#include "basecraft/security.h"
#include "basecraft/xmlutil.h"
#include "gatekeep/authmessages.h"
#include "gatekeep/dlgcardpin.h"
#include "gatekeep/dlgspinelogon.h"
#include "gatekeep/dlgspineurpselection.h"
#include "gatekeep/dlgspinewarnings.h"
#include "gatekeep/serviceidentity.h"
#include "gatekeep/services/pacsconfigurationsvc.h"
#include "gatekeep/services/pacssecuritysvc.h"
#include "gatekeep/spineaccesscontroller.h"
#include "gatekeep/spinesession.h"
#include "gatekeep/spinesessiontimer.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using NTaskLaneTest::ShownMessageBox;
using NTaskLaneTest::TextOf;

// The log-off requests sent: their kinds.
class CRequests : public TIObserver<CMsgAuthentication> {
public:
    CRequests() { CMsgAuthentication::AttachObserver(this); }
    ~CRequests() { CMsgAuthentication::DetachObserver(this); }
    void OnNotify(const CMsgAuthentication& m) override {
        m_kinds += (m_kinds.empty() ? "" : " ") + std::to_string(m.GetKind());
    }
    std::string m_kinds;
};

// The window manager's state of the top-level window with the title.
std::string WindowState(const std::string& title) {
    std::string out;
    NTest::Run("for w in $(xdotool search --name '^" + title + "$'); do xprop -id $w _NET_WM_STATE; done 2>&1", &out);
    return out;
}

class SpineSessionOnX : public NTaskLaneTest::CPacsLogonXvfbTest {
protected:
    static void SetUpTestSuite() {
        CPacsLogonXvfbTest::SetUpTestSuite();
        ASSERT_EQ(NTest::Run("command -v xprop >/dev/null"), 0) << "xprop is needed (x11-utils)";
    }
    void SetUp() override {
        CPacsLogonXvfbTest::SetUp();
        if (HasFatalFailure()) return;
        NMessageImpl::InitMsg();
    }
    // Runs Qt's events and the posted messages until done holds (true) or
    // a minute has passed (false).
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
            NMessageImpl::DispatchMessages();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static void Pump() {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            NMessageImpl::DispatchMessages();
        }
    }
};

TEST(SpineWarningText, FillsTheRemainingTimeAndItsUnit) {
    const struct {
        const wchar_t* text;
        long remaining;
        const char* shown;
    } cases[] = {
        {L"in %1 %2", 3600001, "in 2 [hr]"}, {L"in %1 %2", 3600000, "in 61 [min]"}, {L"in %1 %2", 60001, "in 2 [min]"},
        {L"in %1 %2", 60000, "in 61 [s]"},   {L"in %1 %2", 999, "in 1 [s]"},        {L"in %1 %2", 0, "in 1 [s]"},
        {L"no slots", 5000, "no slots"},     {L"%1, %1 %2", 5000, "6, 6 [s]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSpineWarning::FormatDeltaTime(c.text, c.remaining).ToUtf8(), c.shown) << c.remaining;
}

TEST_F(SpineSessionOnX, TheWarningsStayOnTopCountDownAndAskForTheLogOff) {
    CRequests requests;
    CDlgIdleWarning idle(nullptr);
    CDlgSessionWarning session(nullptr, nullptr);
    EXPECT_FALSE(idle.IsWindowVisible()) << "created hidden";
    idle.DoModeless();
    session.DoModeless();
    idle.SetDeltaTime(L"Idle: %1 %2", 90000);
    session.SetDeltaTime(L"Session: %1 %2", 3600001);
    ASSERT_TRUE(PumpUntil([] {
        return WindowState("Spine idle session expiration").find("_NET_WM_STATE_ABOVE") != std::string::npos &&
               WindowState("Spine session expiration").find("_NET_WM_STATE_ABOVE") != std::string::npos;
    })) << WindowState("Spine idle session expiration")
        << WindowState("Spine session expiration");
    EXPECT_EQ(TextOf(idle.GetDlgItem(CDlgIdleWarning::kText)), "Idle: 2 [min]");
    EXPECT_EQ(TextOf(session.GetDlgItem(CDlgSessionWarning::kText)), "Session: 2 [hr]");

    // Acknowledge: minimised, and still counting down.
    Click(session.GetDlgItem(CDlgSessionWarning::kAcknowledge));
    ASSERT_TRUE(PumpUntil([&] { return session.IsIconic() != FALSE; }));
    session.SetDeltaTime(L"Session: %1 %2", 59000);
    EXPECT_EQ(TextOf(session.GetDlgItem(CDlgSessionWarning::kText)), "Session: 60 [s]");
    EXPECT_EQ(requests.m_kinds, "");

    // The log-off buttons: one request each, the warning stays.
    session.ShowWindow(SW_RESTORE);
    Pump();
    Click(session.GetDlgItem(CDlgSessionWarning::kLogOff));
    ASSERT_TRUE(PumpUntil([&] { return !requests.m_kinds.empty(); }));
    Click(session.GetDlgItem(CDlgSessionWarning::kSaveAndLogOff));
    ASSERT_TRUE(PumpUntil([&] { return requests.m_kinds.size() > 1; }));
    Pump();
    EXPECT_EQ(requests.m_kinds, "2 1");
    EXPECT_TRUE(session.IsWindowVisible());
}

// The session's thread on the system's clock: once the user has been idle
// three seconds the warning shows; real input by xdotool closes it at the
// next tick (a second later at most).
TEST_F(SpineSessionOnX, RealInputClosesTheIdleWarning) {
    NTest::Run("xdotool mousemove 0 0");
    CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
    ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    {
        CSpineSession spine(new CPacsSecuritySvc(L"https://127.0.0.1:1"),
                            new CPacsConfigurationSvc(L"https://127.0.0.1:1"), std::make_unique<CSpineThreads>());
        CSpineThreads threads;
        threads.StartSessionTimer(&spine.GetController(), {0, 0x7FFFFFFF, 0, 60000, 57000}, false);
        CDialog* warning = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (warning = NTest::ShownDialog(CDlgIdleWarning::kTemplate)) != nullptr; }));
        EXPECT_NE(TextOf(warning->GetDlgItem(CDlgIdleWarning::kText))
                      .find("Due to inactivity, your session will "
                            "time out in"),
                  std::string::npos);
        CRect r;
        warning->GetWindowRect(&r);
        NTest::Run("xdotool mousemove --sync " + std::to_string(r.CenterPoint().x) + " " +
                   std::to_string(r.CenterPoint().y) + " key shift");
        EXPECT_TRUE(PumpUntil([] { return NTest::ShownDialog(CDlgIdleWarning::kTemplate) == nullptr; }));
        threads.Terminate();
    }
    CAuthority::Instance()->LogOff();
    CAuthority::Instance()->SetAuthorityImpl(nullptr);
}

// The smart-card log-on dialog: the configuration choice only for
// administrators; Continue clears an earlier choice; Escape is Exit.
TEST_F(SpineSessionOnX, TheLogOnDialogOffersTheConfigurationToAdministrators) {
    const bool administrator = CGSecurity::IsAdministrator() != 0;
    const auto run = [this](int button, bool* offered) {
        WhenShown(
            [button, offered](CDialog* d) {
                *offered = d->GetDlgItem(CDlgSpineLogOn::kConfiguration)->IsWindowVisible() &&
                           d->GetDlgItem(CDlgSpineLogOn::kConfigurationText)->IsWindowVisible();
                if (button)
                    d->PostMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                else
                    // The display's keyboard to the dialog first: run alone, the test
                    // has no other window that held it.
                    NTest::Run("xdotool search --name '^Spine log on$' windowfocus --sync key Escape");
            },
            nullptr, CDlgSpineLogOn::kTemplate);
    };
    CDlgSpineLogOn dialog(nullptr);
    bool offered = false;
    run(administrator ? CDlgSpineLogOn::kConfiguration : CDlgSpineLogOn::kContinue, &offered);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(offered, administrator);
    EXPECT_EQ(dialog.IsConfigurationOnly(), administrator);
    run(CDlgSpineLogOn::kContinue, &offered);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(dialog.IsConfigurationOnly()) << "Continue clears the choice";
    run(CDlgSpineLogOn::kExit, &offered);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    run(0, &offered);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "Escape";
}

// The key releases the display delivered to the program (each once,
// however many widgets it is handed on to).
class CKeyReleases : public QObject {
public:
    std::size_t Count() const { return m_times.size(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease) m_times.insert(static_cast<QKeyEvent*>(e)->timestamp());
        return false;
    }

private:
    std::set<quint64> m_times;
};

// Profiles [not applicable, applicable, applicable default].
RGQ<CUrp> ThreeProfiles() {
    RGQ<CUrp> profiles;
    const struct {
        const wchar_t* id;
        const wchar_t* role;
        bool applicable, isDefault;
    } rows[] = {
        {L"p1", L"Porter", false, false}, {L"p2", L"Radiologist", true, false}, {L"p3", L"Reporter", true, true}};
    for (const auto& row : rows) {
        auto profile = std::make_unique<CUrp>();
        profile->SetId(row.id);
        profile->SetRole(row.role);
        profile->SetApplicability(row.applicable);
        profile->SetDefault(row.isDefault);
        profiles.Add(std::move(profile));
    }
    return profiles;
}

TEST_F(SpineSessionOnX, TheProfileChoiceSkipsGreyProfiles) {
    RGQ<CUrp> profiles = ThreeProfiles();
    std::vector<int> selections;
    std::string box;
    auto list = [] {
        return static_cast<CDisabledItemComboBox*>(
            NTest::ShownDialog(CDlgSpineUrpSelection::kTemplate)->GetDlgItem(CDlgSpineUrpSelection::kProfileList));
    };
    // The key pressed by xdotool on the closed list, which holds the keyboard.
    CKeyReleases releases;
    QCoreApplication::instance()->installEventFilter(&releases);
    std::size_t pressed = 0;
    bool focused = false;
    auto key = [&](const char* name) {
        return [&, name] {
            if (!NTest::ShownDialog(CDlgSpineUrpSelection::kTemplate)) return false;
            if (!focused) {
                // The display's keyboard to the dialog, the dialog's to the list.
                list()->SetFocus();
                focused = NTest::Run("xdotool search --name '^User Role Profile selection$' windowfocus --sync") == 0;
                return false;
            }
            NTest::Run(std::string("xdotool key ") + name);
            ++pressed;
            return true;
        };
    };
    // The selection once the key has come and gone.
    auto note = [&] {
        if (releases.Count() < pressed) return false;
        selections.push_back(list()->GetCurSel());
        return true;
    };
    // The colour of an item's text as drawn: "grey", "black" or "other".
    std::vector<std::string> colours;
    auto drawn = [&](int item, UINT state) {
        CBitmap bitmap;
        bitmap.CreateBitmap(120, 16);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(&bitmap);
        DRAWITEMSTRUCT d{};
        d.CtlType = ODT_COMBOBOX;
        d.itemID = static_cast<UINT>(item);
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = state;
        d.hDC = &dc;
        d.rcItem = CRect(0, 0, 120, 16);
        list()->DrawItem(&d);
        // The darkest pixel: the text where it covers a whole pixel.
        COLORREF darkest = dc.GetPixel(0, 0);
        const auto sum = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); };
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 120; ++x)
                if (const COLORREF c = dc.GetPixel(x, y); sum(c) < sum(darkest)) darkest = c;
        // Text edges blend with the background: near 128 is the grey, near 0 black.
        const auto near = [&](int value, int within) {
            return std::abs(GetRValue(darkest) - value) <= within && std::abs(GetGValue(darkest) - value) <= within &&
                   std::abs(GetBValue(darkest) - value) <= within;
        };
        return near(128, 12) ? std::string("grey") : near(0, 40) ? std::string("black") : std::string("other");
    };
    const std::string closed = m_dir / "urpselection.png";
    QAbstractItemView* view = nullptr;
    std::chrono::steady_clock::time_point clicked;
    bool stillOpen = false;
    Steps({[&] { return NTest::ShownDialog(CDlgSpineUrpSelection::kTemplate) && note(); },
           [&] { return GrabSettled(NTest::ShownDialog(CDlgSpineUrpSelection::kTemplate), closed); },
           [&] {
               colours = {drawn(0, 0), drawn(0, ODS_SELECTED), drawn(1, 0)};
               return true;
           },
           key("Home"), note, key("Up"), note, key("End"), note, key("Down"), note, key("Up"), note,
           // The list opened by a click, a click on the grey profile in it.
           [&] {
               Click(list());
               return true;
           },
           [&] {
               for (QWidget* w : QApplication::allWidgets())
                   if (auto* box = qobject_cast<QComboBox*>(w); box && box->isVisible() && box->view()->isVisible())
                       view = box->view();
               if (!view) return false;
               const QPoint grey = view->viewport()->mapToGlobal(view->visualRect(view->model()->index(0, 0)).center());
               // (A synchronous move to where the pointer already is would wait for a motion that never comes.)
               NTest::Run("xdotool mousemove 0 0 mousemove --sync " + std::to_string(grey.x()) + " " +
                          std::to_string(grey.y()) + " click 1");
               clicked = std::chrono::steady_clock::now();
               return true;
           },
           [&] {
               // Nothing to wait for but the click's own turn.
               if (std::chrono::steady_clock::now() - clicked < std::chrono::milliseconds(500)) return false;
               stillOpen = view->isVisible();
               selections.push_back(list()->GetCurSel());
               NTest::Run("xdotool key Escape");
               return true;
           },
           [&] { return !view->isVisible(); },
           [&] {
               // A grey profile confirmed: refused, and the dialog stays.
               list()->SetCurSel(0);
               NTest::ShownDialog(CDlgSpineUrpSelection::kTemplate)
                   ->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
               return true;
           },
           [&] {
               CWnd* shown = ShownMessageBox();
               if (!shown) return false;
               box = TextOf(shown->GetDlgItem(1001)) + " | " + TextOf(shown);
               shown->SendMessage(WM_CLOSE);
               return true;
           },
           [&] {
               if (ShownMessageBox()) return false;
               list()->SetCurSel(1);
               NTest::ShownDialog(CDlgSpineUrpSelection::kTemplate)
                   ->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
               return true;
           }});
    CDlgSpineUrpSelection dialog(profiles, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    QCoreApplication::instance()->removeEventFilter(&releases);
    EXPECT_EQ(m_step, m_steps.size());
    // Preselected the default; Home skips the grey first one, and Up stays on
    // the first enabled one; End, Down at the end, Up.
    // The click on the grey profile in the open list chose nothing and left it open.
    EXPECT_EQ(selections, (std::vector<int>{2, 1, 1, 2, 2, 1, 1}));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(box, "Please select a valid Spine User Role Profile. | Invalid User Role Profile");
    EXPECT_EQ(dialog.GetSelectedUrp().GetId().ToUtf8(), "p2");
    ExpectLikeCommitted(closed, "urpselection.png");
    // The grey profile in grey, selected or not; an applicable one in the
    // window text's colour (black here).
    EXPECT_EQ(colours, (std::vector<std::string>{"grey", "grey", "black"}));
}

// The smart-card session's log-on on the display, against the security
// services' stand-in and the ticket stand-in with a SoftHSM2 token in:
// the boxes of each role-profile case as the user sees them, the audit
// records, and the choice between two profiles authenticated again with
// the chosen one's id.
class CAuditLines : public IAuditTrailListener {
public:
    explicit CAuditLines(std::string* lines) : m_lines(lines) {}
    void Write(const CAuditTrailMessage& m) override {
        *m_lines += (m_lines->empty() ? "" : ", ") + std::to_string(m.GetAuditTrailMessageType()) + " " +
                    m.GetUserNameW().ToUtf8() + "/" + m.GetReason().ToUtf8();
    }

private:
    std::string* m_lines;
};

// The security services' stand-in and the privilege mapping of the
// test's folder: signed, granting nothing and revoking nothing.
void PrepareSessionLogOn(const std::string& dir) {
    using namespace NGateKeepTest;
    PrepareSecurityStandin(dir);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    CGEncryption site;
    site.CreateSignatureKeyX(1024);
    CGRegKey library;
    ASSERT_TRUE(library.Open(HKEY_LOCAL_MACHINE, CGKey::GetKeyVestralPrefix(), KEY_ALL_ACCESS, true));
    ASSERT_TRUE(library.SetValue(L"SignedXmlPublicKey", site.GetB64KeyPublicX()));
    ASSERT_TRUE(PacsKey().SetValue(L"GateKeepSettingsFileName", L"GateKeepSettings.xml"));
    const std::string mapping = dir + "/appdata/GateKeepSettings.xml";
    NTest::WriteFile(mapping, "<settings><privilegesmapping><privileges2permissions/><privileges2roles/>"
                              "</privilegesmapping><permissionmapping><permissions2role/></permissionmapping>"
                              "<signature code=\"\"/></settings>");
    IXMLDOMDocument2Ptr signedFile = NGXml::CreateDocumentX(CString::FromUtf8(mapping), false, false, false);
    NTest::SignDocument(signedFile, site.GetB64KeyPairUnsafeX());
    NGXml::SaveNode(CString::FromUtf8(mapping), signedFile);
}

TEST_F(SpineSessionOnX, TheSessionShowsItsProfileBoxes) {
    using namespace NGateKeepTest;
    PrepareSessionLogOn(m_dir.Path());
    ASSERT_FALSE(HasFatalFailure());
    // The card.
    NTest::CTempDir folder;
    ::setenv("LV_TICKET_STANDIN", folder.Path().c_str(), 1);
    CSoftHsmCard card(m_dir / "card");
    ASSERT_EQ(card.Insert("1234"), "");
    ASSERT_TRUE(PacsKey().SetValue(L"SpineTicketLibrary", CString::FromUtf8(LV_TICKET_STANDIN)));

    const std::string messages =
        NTest::Reply(200, Response("getConfiguredMessages",
                                   "<ns1:getConfiguredMessagesReturn>" +
                                       Item("SUCCESS_USER_LOGGED_IN", "Working as ROLE_PLACE_HOLDER") +
                                       "</ns1:getConfiguredMessagesReturn>",
                                   kConfigNs));
    const auto spine = [](const std::string& status, const std::string& urps = kOneUrp) {
        return NTest::Reply(200, Spine("authenticateSpine", status, urps));
    };
    const std::string assigned = NTest::Reply(
        200, Response("assignUserRole", "<assignUserRoleReturn><statusCode>SUCCESS</statusCode><userID>555</userID>"
                                        "<password>p2</password><privileges><privileges>B0082</privileges>"
                                        "</privileges>" +
                                            Urp("2", "false", "true") + "</assignUserRoleReturn>"));
    // A step: the shown box as "text | caption", answered with the button.
    const auto answer = [](std::string* seen, int button) {
        return [seen, button] {
            CWnd* box = ShownMessageBox();
            if (!box) return false;
            *seen = TextOf(box->GetDlgItem(1001)) + " | " + TextOf(box);
            box->PostMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            return true;
        };
    };
    const struct {
        const char* what;
        std::string pacs;
        int button; // 0: no box; -1: the profile choice, second profile
        const char* expected; // principal | box | audit
    } cases[] = {
        {"forced", spine("SUCCESS_USER_LOGGED_IN"), IDOK,
         "555 | Working as Clinical Practitioner | User Role Profile settings | 0 42/Authentication"},
        {"default", spine("SUCCESS"), 0, "555 |  | 0 42/Authentication"},
        {"non-default", spine("SUCCESS", Urp("7", "false", "true")), IDOK,
         "555 | Non-default User Role Profile (Clinical Practitioner) automatically selected. | User Role Profile "
         "settings | 0 7/Authentication"},
        {"none", spine("SUCCESS", Urp("7", "false", "false")), IDRETRY,
         "none | Could not establish an authenticated Spine session (invalid User Role Profile(s)).\r\nPlease, "
         "contact your system administrator. | Spine authentication failure | "},
        {"two, the second chosen",
         spine("SUCCESS", kThreeUrps) + ", " + spine("SUCCESS_SELECT_ROLE", kThreeUrps) + ", " + assigned, -1,
         "555 |  | 2 555/User role assignment, 0 2/Authentication"},
        // Last: Cancel ends the application (its quit message ends later modal runs at once).
        {"forced, cancelled", spine("SUCCESS_USER_LOGGED_IN"), IDCANCEL,
         "none | Working as Clinical Practitioner | User Role Profile settings | 0 42/Authentication"},
    };
    std::string got, expected;
    for (const auto& c : cases) {
        Serve({{kPacsPath, c.pacs}, {kConfigPath, messages}});
        Web().ClearRequests();
        std::string box, audit;
        CAuditTrail::Instance()->SetListener(new CAuditLines(&audit));
        if (c.button > 0) {
            Steps({answer(&box, c.button)});
        } else if (c.button < 0) {
            Steps({[] {
                CDialog* d = NTest::ShownDialog(CDlgSpineUrpSelection::kTemplate);
                if (!d) return false;
                static_cast<CComboBox*>(d->GetDlgItem(CDlgSpineUrpSelection::kProfileList))->SetCurSel(1);
                d->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                return true;
            }});
        } else {
            m_timer.stop();
        }
        std::string principal = "none";
        {
            ref_ptr<CPacsSecuritySvc> security(new CPacsSecuritySvc(Base()));
            ref_ptr<CPacsConfigurationSvc> configuration(new CPacsConfigurationSvc(Base()));
            ASSERT_TRUE(security->Init(10000) && configuration->Init(10000));
            CSpineSession session(security, configuration);
            std::unique_ptr<IPrincipal> p = session.LogOn(nullptr);
            if (p) principal = p->GetIdentity()->GetName().ToUtf8();
            session.LogOff();
        }
        m_timer.stop();
        CAuditTrail::Instance()->SetListener(nullptr);
        got += std::string(c.what) + ": " + principal + " | " + box + " | " + audit + "\n";
        expected += std::string(c.what) + ": " + c.expected + "\n";
        if (c.button < 0) {
            // The chosen profile's id went with the second authentication.
            int urpids = 0;
            for (const std::string& request : Web().Requests())
                urpids +=
                    request.find("assignUserRole") != std::string::npos && request.find(">2<") != std::string::npos;
            EXPECT_EQ(urpids, 1);
        }
    }
    EXPECT_EQ(got, expected);
    ::unsetenv("LV_TICKET_STANDIN");
    EndSecurityStandin();
}

// The session's other two ways in, on the display: with a card whose ticket
// cannot be read (the ticket library says there is none) the challenge is
// signed by the card with the PIN that xdotool types into its dialog, and
// the log-on sends it; when the ticket library fails outright the log-on
// dialog asks for the card, and an administrator's choice of the
// configuration gives the service principal, Continue none.
TEST_F(SpineSessionOnX, TheSessionLogsOnWithTheSignedChallengeOrForTheConfiguration) {
    using namespace NGateKeepTest;
    PrepareSessionLogOn(m_dir.Path());
    ASSERT_FALSE(HasFatalFailure());
    NTest::CTempDir tickets;
    ::setenv("LV_TICKET_STANDIN", tickets.Path().c_str(), 1);
    CSoftHsmCard card(m_dir / "card");
    ASSERT_EQ(card.Insert("card-pin-5"), "");
    ASSERT_TRUE(PacsKey().SetValue(L"SpineTicketLibrary", CString::FromUtf8(LV_TICKET_STANDIN)));
    ASSERT_TRUE(PacsKey().SetValue(L"SpinePkcs11Module", CString::FromUtf8(CSoftHsmCard::kModule)));
    const auto logOn = [] {
        ref_ptr<CPacsSecuritySvc> security(new CPacsSecuritySvc(Base()));
        ref_ptr<CPacsConfigurationSvc> configuration(new CPacsConfigurationSvc(Base()));
        EXPECT_TRUE(security->Init(10000) && configuration->Init(10000));
        CSpineSession session(security, configuration);
        std::unique_ptr<IPrincipal> principal = session.LogOn(nullptr);
        session.LogOff();
        return principal;
    };

    // No ticket while the card is in: the challenge, signed, for the fall-back log-on.
    ASSERT_TRUE(PacsKey().SetValue(L"SpineEnableFallback", true));
    NTest::WriteFile(tickets / "control", "readerror 80400005\n");
    Serve({{kPacsPath, NTest::Reply(200, Response("requestChallenge",
                                                  "<requestChallengeReturn>nonce-91</requestChallengeReturn>")) +
                           ", " + NTest::Reply(200, Spine("authenticateSpineFallBack", "SUCCESS_ON_FALLBACK_LOGIN"))},
           {kConfigPath, NTest::Reply(404, "")}});
    Web().ClearRequests();
    int prompts = 0;
    Steps({[&] {
        CDialog* pin = NTest::ShownDialog(CDlgCardPin::kTemplate);
        if (!pin) return false;
        ++prompts;
        CRect edit;
        pin->GetDlgItem(CDlgCardPin::kPinEdit)->GetWindowRect(&edit);
        NTest::Run("xdotool mousemove 0 0 mousemove --sync " + std::to_string(edit.CenterPoint().x) + " " +
                   std::to_string(edit.CenterPoint().y) + " click 1 type --delay 5 card-pin-5");
        NTest::Run("xdotool key Return");
        return true;
    }});
    std::unique_ptr<IPrincipal> signedIn = logOn();
    m_timer.stop();
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->GetIdentity()->GetName().ToUtf8(), "555");
    EXPECT_EQ(prompts, 1);
    // The fall-back log-on carried the signature of the challenge, which the
    // card's public key verifies, and no ticket.
    std::string signature;
    for (const std::string& request : Web().Requests()) {
        EXPECT_EQ(request.find("ticket-"), std::string::npos);
        if (request.find(":authenticateSpineFallBack") == std::string::npos) continue;
        const auto start = request.find('>', request.find("<in0")) + 1;
        signature = request.substr(start, request.find('<', start) - start);
    }
    ASSERT_FALSE(signature.empty()) << "no challenge in the log-on";
    NTest::WriteFile(m_dir / "challenge.txt", "nonce-91");
    NTest::WriteFile(m_dir / "signature.b64", signature);
    std::string verified;
    NTest::Run("base64 -d '" + (m_dir / "signature.b64") + "' > '" + (m_dir / "signature.bin") +
                   "' && openssl dgst -sha256 -verify '" + card.PublicKey() + "' -signature '" +
                   (m_dir / "signature.bin") + "' '" + (m_dir / "challenge.txt") + "' 2>&1",
               &verified);
    EXPECT_EQ(verified, "Verified OK\n") << signature;

    // The ticket library failing: the log-on dialog, Continue, then the configuration.
    NTest::WriteFile(tickets / "control", "readerror 80400001\n");
    Web().ClearRequests();
    const bool administrator = CGSecurity::IsAdministrator() != 0;
    for (const int button : {CDlgSpineLogOn::kContinue, CDlgSpineLogOn::kConfiguration}) {
        if (button == CDlgSpineLogOn::kConfiguration && !administrator) continue;
        WhenShown([button](CDialog* d) { d->PostMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }, nullptr,
                  CDlgSpineLogOn::kTemplate);
        std::unique_ptr<IPrincipal> principal = logOn();
        EXPECT_TRUE(m_acted) << "the log-on dialog did not show";
        if (button == CDlgSpineLogOn::kContinue) {
            EXPECT_FALSE(principal) << "Continue";
            continue;
        }
        ASSERT_TRUE(principal);
        EXPECT_NE(dynamic_cast<const CServicePrincipal*>(principal.get()), nullptr);
        EXPECT_TRUE(principal->IsAuthenticated());
        EXPECT_FALSE(principal->IsInRole({L"Reader"}));
    }
    EXPECT_TRUE(Web().Requests().empty()) << "nothing authenticated without a credential";
    ::unsetenv("LV_TICKET_STANDIN");
    EndSecurityStandin();
}

} // namespace
