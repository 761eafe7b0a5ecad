// The PACS connection manager and its log-on dialog over Qt's offscreen
// platform, through the PACS client's stand-in bean: a worker's session
// request shows the dialog on the user-interface thread, the authority's
// session and the silent log-ons that follow, the terminate event during
// the dialog, dialogs cancelled or not shown; the two styles of log-on and
// the Quorm session of the trusted account; the dialog alone (over a log-on
// provider that says what the PACS would have said): its checks, the texts
// of fault names, the credentials as sqlite3 reads the store.
#include "dialogtesting.h"
#include "pacsstandin.h"
#include "qt_dialog_fixture.h"
#include "storedcredentials.h"

#include "archlink/session/kelvisession.h"
#include "archlink/session/pacsexception.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/logstream.h"
#include "basecraft/messages.h"
#include "basecraft/throb.h"
#include "platform/permgate/permgate.h"
#include "tagwidgets/taghandler.h"
#include "tasklane/sources/pacs/dlgpacslogon.h"
#include "tasklane/sources/pacs/logonprovider.h"
#include "tasklane/sources/pacs/msgspinelogoff.h"
#include "testsupport/deadline.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

using NTaskLaneTest::Holding;
using NTaskLaneTest::ShownMessageBox;
using NTaskLaneTest::TextOf;

// The template identifies the log-on dialog among whatever windows are up; the timer and the steps
// below look for it by this id, so another window of the program is never taken for it.
constexpr UINT kLogonDialog = CDlgPACSLogon::kTemplate;
// The reports URL of the server settings below, for the user "reader".
const char kReaderReportsUrl[] = "https://mid.example/fenwold/login?username=reader&amp;target=exportReport&amp;"
                                 "lic=false&amp;examCKey={nex:noderef/@dx:eky}";

// The click is posted, not sent, so this returns before the dialog has handled it. Callers rely on
// that: they can press Login from within a callback without being caught in the box or log-on that
// follows, and several presses are handled in the order they were posted.
void Press(CWnd* dialog, int id) {
    dialog->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                        reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
}

// The control has to exist in the dialog, as the result of GetDlgItem is used unchecked. It may be
// hidden: the new-password edits can be filled in either mode.
void SetText(CWnd* dialog, int id, const std::string& text) {
    dialog->GetDlgItem(id)->SetWindowText(CString::FromUtf8(text));
}

// A worker thread that asks the process's manager for one session.
class CSessionWorker : public CGThrob {
public:
    CSessionWorker() : CGThrob(L"PacsSessionWorker", L"Worker", COINIT_MULTITHREADED) {}
    // Written on the worker's thread without a lock, so it may be read only once the thread has
    // terminated. It stays empty when the manager gives no session.
    std::unique_ptr<CKelviSession> session;

protected:
    int Main() override {
        session = CPACSConnectionMgr::Instance()->GetSession();
        return 0;
    }
};

// A workstation user whose PACS identity the new style logs on with.
class CPacsIdentity : public CNoIdentity {
public:
    CPacsIdentity(CString user, CString password, bool ldap) : m_user(user), m_password(password), m_ldap(ldap) {}
    CString GetKelvUsername() const override { return m_user; }
    CString GetKelvPassword() const override { return m_password; }
    bool UseKelvLdap() const override { return m_ldap; }

private:
    CString m_user, m_password;
    bool m_ldap;
};

// The identity the new style is expected to log on with: user "nurse" and the LDAP flag set, both
// of which show up again in the session the test gets back.
class CPacsUserAuthority : public CNoAuthority {
public:
    std::unique_ptr<IPrincipal> LogOn() override {
        return std::make_unique<CNoPrincipal>(new CPacsIdentity(L"nurse", L"n-secret", true));
    }
};

// Attached for exactly its own lifetime, so a local instance counts the announcements made while
// it is in scope and leaves no observer behind for later tests.
class CSpineLogoffCounter : public TIObserver<CMsgSpineLogoff> {
public:
    CSpineLogoffCounter() { CMsgSpineLogoff::AttachObserver(this); }
    ~CSpineLogoffCounter() { CMsgSpineLogoff::DetachObserver(this); }
    void OnNotify(const CMsgSpineLogoff&) override { ++count; }
    int count = 0;
};

class PacsLogonTest : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        // A failed ASSERT in the base only returns from the base's SetUp. Without this check the
        // rest would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        m_log = std::make_unique<NTest::CLogCapture>(m_dir / "log.txt");
        NTest::PrepareStandin();
        NPacsTest::PrepareSource();
        // The reports URL names the middle tier; log-ons go to the bean directly.
        NTest::WriteFile(NTest::StandinAppData() + "/serversettings.xml",
                         "<settings><serversettings><defaulthost value=\"mid.example\"/><securitysvc value=\"\"/>"
                         "</serversettings></settings>");
        // Nobody is remembered and there is no default account: the user is asked.
        CPacsRegKey().SetUseDefaultUser(false);
        NMessageImpl::InitMsg();
        CGLogStream::SetPrefix(L"Main");
        // Made last, so that the settings file, the registry flag and the log capture are in place
        // for whatever the manager reads or logs from here on. The fixture only borrows the
        // pointer; Drop in TearDown ends the manager.
        m_manager = CPACSConnectionMgrTestAccess::Renew();
    }
    void TearDown() override {
        // The timer goes first, because its callback uses this fixture and the action of the test,
        // which may refer to locals that are already gone.
        m_timer.stop();
        CPACSConnectionMgrTestAccess::Drop();
        CAuthority::Instance()->LogOff();
        // The authority is one object for the whole process, so an implementation installed by a
        // test has to be taken out again or the next test would log on with it.
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        // Released after the manager and the authority have been wound down, and before the base's
        // TearDown, since the log file lies in the base's directory.
        m_log.reset();
        CQtDialogTest::TearDown();
    }

    // Pumps the user-interface thread until the worker has its answer.
    bool Finish(const ref_ptr<CSessionWorker>& worker) {
        // Simply waiting for the thread would deadlock: the worker waits for a dialog that only
        // this thread can show and answer. The wait of 0 merely polls, and the result is false if
        // the worker has not ended by the limit.
        return NTest::PumpUntil(
            m_app, [&] { return worker->IsThreadTerminated(0); }, 60);
    }
    static ref_ptr<CSessionWorker> StartWorker() {
        ref_ptr<CSessionWorker> worker(new CSessionWorker);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(worker->CreateThreadEx(nullptr, false));
        return worker;
    }
    // Answers every log-on dialog that shows: the action runs on it, once per dialog.
    void OnEveryDialog(std::function<void(CDialog*)> action) {
        // Drops the action set by an earlier call. Otherwise both would be connected, and a test
        // that first logs on and later cancels would still run the old action on the new dialog.
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
            CDialog* dialog = NTest::ShownDialog(kLogonDialog);
            // The mark sits on the window itself, so a dialog opened later starts without it and
            // is answered in its turn. While a message box is up nothing is done, and a later tick
            // tries again.
            if (!dialog || dialog->GetProp(L"Answered") || ShownMessageBox()) return;
            // Marked before the action runs, because an action may pump messages itself, as the
            // one in Meet does; a tick during that pumping must not act on the same dialog again.
            dialog->SetProp(L"Answered", this);
            // One entry for each dialog answered, so the size serves as the number of dialogs so
            // far. It is not reset by a new call of OnEveryDialog: the counts in a test add up
            // from its start.
            m_dialogThreads.push_back(NPlat::GetCurrentThreadId());
            action(dialog);
        });
        m_timer.start(10);
    }
    static void LogOnAs(CDialog* dialog, const std::string& user, const std::string& password, bool remember) {
        SetText(dialog, CDlgPACSLogon::kUserEdit, user);
        SetText(dialog, CDlgPACSLogon::kPasswordEdit, password);
        // Set in both directions, so the outcome does not depend on how the box stood when the
        // dialog opened.
        dialog->CheckDlgButton(CDlgPACSLogon::kRememberCheck, remember ? BST_CHECKED : BST_UNCHECKED);
        Press(dialog, IDOK);
    }
    std::string StoredCredentials() const { return NTaskLaneTest::StoredCredentials(UserFile()); }

    std::unique_ptr<NTest::CLogCapture> m_log;
    CPACSConnectionMgr* m_manager = nullptr;
    std::vector<DWORD> m_dialogThreads;
};

TEST_F(PacsLogonTest, AWorkersRequestShowsTheDialogOnTheUserInterfaceThreadThenLogsOnSilently) {
    OnEveryDialog([](CDialog* dialog) { LogOnAs(dialog, "reader", "secret", true); });
    ref_ptr<CSessionWorker> worker = StartWorker();
    ASSERT_TRUE(Finish(worker));
    ASSERT_TRUE(worker->session);
    EXPECT_EQ(L"reader", worker->session->GetUser());
    // Comparing whole vectors checks two things at once: that there was exactly one entry, and
    // which thread it names.
    EXPECT_EQ(std::vector<DWORD>{NPlat::GetCurrentThreadId()}, m_dialogThreads) << "one dialog, on this thread";
    // The authority's session came from a silent second log-on.
    EXPECT_EQ(2, NPacsTest::Requests("logon"));
    CKelviSession* lent = CPACSConnectionMgrTestAccess::AuthoritySession(*m_manager);
    ASSERT_TRUE(lent);
    EXPECT_NE(lent, worker->session.get());
    EXPECT_TRUE(CAuthority::Instance()->IsSessionSet());
    EXPECT_EQ(L"reader", CPACSConnectionMgrTestAccess::User(*m_manager));

    // The reports URL names the user and holds no password.
    EXPECT_EQ(kReaderReportsUrl, NVevavAzo::CTagHandler(false).Format(L"@31151704@").ToUtf8());

    // The next request logs on silently, on this thread too.
    std::unique_ptr<CKelviSession> next = m_manager->GetSession();
    ASSERT_TRUE(next);
    // Two log-ons for the worker's request, one through the dialog and one for the authority, and
    // now one more for this caller. The authority already has its session and needs none.
    EXPECT_EQ(3, NPacsTest::Requests("logon"));
    EXPECT_EQ(1u, m_dialogThreads.size());

    // The sessions handed out log off as they go; the authority's never does.
    const int logoffs = NPacsTest::Requests("logoff");
    next.reset();
    worker->session.reset();
    CPACSConnectionMgrTestAccess::Drop();
    // One log-off for next and one for the worker's session. Drop also ends the session lent to
    // the authority; if that one logged off as well, the difference would be 3. The pointer lent
    // is dead from here on.
    EXPECT_EQ(logoffs + 2, NPacsTest::Requests("logoff"));
    EXPECT_FALSE(CAuthority::Instance()->IsSessionSet()) << "the authority keeps no session that is gone";

    // The remembered password is sealed; neither the store nor the log holds it.
    const std::string stored = StoredCredentials();
    // The password's row is matched only up to its value, which is sealed. That the plain text is
    // nowhere in the store is checked separately with Holding.
    EXPECT_NE(std::string::npos, stored.find("PACSPassword|3|")) << stored;
    EXPECT_NE(std::string::npos, stored.find("PACSUsername|1|reader")) << stored;
    EXPECT_NE(std::string::npos, stored.find("StoreUnPw|4|1")) << stored;
    EXPECT_EQ(0, Holding(UserFile(), "secret"));
    EXPECT_EQ(std::string::npos, m_log->Text().find("secret"));
}

TEST_F(PacsLogonTest, LogoffAnnouncesItselfOnceAndTheUserIsAskedAgain) {
    CSpineLogoffCounter announced;
    m_manager->Logoff();
    EXPECT_EQ(0, announced.count) << "nobody was remembered";

    OnEveryDialog([](CDialog* dialog) { LogOnAs(dialog, "reader", "secret", false); });
    // Called on the user-interface thread, the manager runs the dialog inside this call, and the
    // timer answers it from there. The session returned is a temporary and is gone at the end of
    // the statement.
    ASSERT_TRUE(m_manager->GetSession());
    EXPECT_EQ(1u, m_dialogThreads.size());
    m_manager->Logoff();
    EXPECT_EQ(1, announced.count);
    EXPECT_EQ(CString(), CPACSConnectionMgrTestAccess::User(*m_manager));

    // Replaces the action that logs on, so if the user is asked again the answer is now a cancel.
    OnEveryDialog([](CDialog* dialog) { Press(dialog, IDCANCEL); });
    EXPECT_FALSE(m_manager->GetSession());
    // One dialog from the first request and one from this. Compare the test of cancelled dialogs,
    // where the authority has no session yet and a single request costs two dialogs.
    EXPECT_EQ(2u, m_dialogThreads.size()) << "the authority already has its session: one dialog";
}

TEST_F(PacsLogonTest, TheTerminateEventDuringTheDialogEndsTheWaitEmpty) {
    // Created here but started only after the action is set, because the action needs the worker
    // to stop it, and the dialog could otherwise show before there is anyone to answer it.
    ref_ptr<CSessionWorker> worker(new CSessionWorker);
    // The waiter leaves while its dialog stays; closed afterwards, the
    // dialog finds the waiter's event still there.
    bool leftFirst = false;
    OnEveryDialog([&](CDialog* dialog) {
        worker->SetTerminateEvent();
        // This blocks the user-interface thread without pumping, so the worker can only end if its
        // wait heeds the terminate event by itself. The dialog is looked up after that wait, which
        // proves that it outlived its waiter.
        leftFirst = worker->IsThreadTerminated(NTest::kDeadlineMs) && NTest::ShownDialog(kLogonDialog) == dialog;
        Press(dialog, IDCANCEL);
    });
    ASSERT_TRUE(worker->CreateThreadEx(nullptr, false));
    ASSERT_TRUE(Finish(worker));
    EXPECT_TRUE(leftFirst);
    EXPECT_FALSE(worker->session);
    // The worker is already over when Finish looks, while the cancel has only been posted. The
    // dialog needs this further pumping to close, and the checks below count on its having done
    // so.
    ASSERT_TRUE(NTest::PumpUntil(
        m_app, [] { return !NTest::ShownDialog(kLogonDialog); }, 30));
    EXPECT_EQ(1u, m_dialogThreads.size()) << "no dialog for the authority of a thread that stops";
    EXPECT_FALSE(CAuthority::Instance()->IsSessionSet());
    EXPECT_EQ(0, NPacsTest::Requests("logon"));
}

TEST_F(PacsLogonTest, ALogOnDoneAfterItsWaiterLeftIsLoggedOffAndLeavesNothingPending) {
    ref_ptr<CSessionWorker> worker(new CSessionWorker);
    bool leftFirst = false;
    OnEveryDialog([&](CDialog* dialog) {
        worker->SetTerminateEvent();
        leftFirst = worker->IsThreadTerminated(NTest::kDeadlineMs);
        // The log-on is entered when the worker has already gone, so the manager gets a finished
        // session that no caller is waiting for.
        LogOnAs(dialog, "reader", "secret", false);
    });
    ASSERT_TRUE(worker->CreateThreadEx(nullptr, false));
    ASSERT_TRUE(Finish(worker));
    ASSERT_TRUE(NTest::PumpUntil(
        m_app, [] { return !NTest::ShownDialog(kLogonDialog); }, 30));
    EXPECT_TRUE(leftFirst);
    EXPECT_FALSE(worker->session);
    EXPECT_EQ(1, NPacsTest::Requests("logon"));
    // Nobody waits for that session: it is logged off, not kept for whoever comes next.
    EXPECT_FALSE(CPACSConnectionMgrTestAccess::HasPendingKelv(*m_manager));
    EXPECT_EQ(1, NPacsTest::Requests("logoff"));
    // The log-on itself counts: the next request logs on silently, afresh.
    EXPECT_EQ(L"reader", CPACSConnectionMgrTestAccess::User(*m_manager));
    ASSERT_TRUE(m_manager->GetSession());
    EXPECT_EQ(1u, m_dialogThreads.size());
    // One log-on from the dialog, then two silent ones. The worker left before the authority got a
    // session, so this request has to fetch that one too: 1 + 2 = 3.
    EXPECT_EQ(3, NPacsTest::Requests("logon")) << "the caller's and the authority's";
}

// Two workers asking at once: the second comes while the first one's dialog
// is open. Whether it waited on that dialog (instead of being answered
// while it shows) is what the answer of the dialog then tells.
struct SMeeting {
    // The references keep both workers, and with them their sessions, alive until the test has
    // looked at them.
    ref_ptr<CSessionWorker> first, second;
    bool secondWaited = false;
};

class PacsLogonMeetingTest : public PacsLogonTest {
protected:
    // The first dialog starts the second worker, lets it reach the manager
    // (it cannot finish before the dialog does, unless it is answered
    // without it), then gets the answer; later dialogs get the answer too.
    SMeeting Meet(const std::function<void(CDialog*)>& answer) {
        SMeeting meeting;
        OnEveryDialog([&, answer](CDialog* dialog) {
            // Only the first dialog finds no second worker. On later dialogs, such as those for
            // the authority after a cancel, this is skipped and they are just answered.
            if (!meeting.second) {
                meeting.second = StartWorker();
                // PumpUntil gives false when the limit passes with the second worker still
                // running, and the negation turns that into "it waited". The good case therefore
                // always costs the full limit of 2. Pumping is needed, since an answer given too
                // early might itself need this thread.
                meeting.secondWaited = !NTest::PumpUntil(
                    m_app, [&] { return meeting.second->IsThreadTerminated(0); }, 2);
            }
            answer(dialog);
        });
        meeting.first = StartWorker();
        EXPECT_TRUE(Finish(meeting.first));
        // The first worker's end says nothing about the second, and the tests read both sessions.
        // The test for null covers the case that no dialog ever showed: the wait then fails at its
        // limit and does not follow a null reference.
        EXPECT_TRUE(NTest::PumpUntil(
            m_app, [&] { return meeting.second && meeting.second->IsThreadTerminated(0); }, 60));
        // The action refers to the local meeting, so no tick may reach it after this function has
        // returned.
        m_timer.stop();
        return meeting;
    }
};

TEST_F(PacsLogonMeetingTest, TwoWorkersAtOnceShareOneDialogAndEachGetsASessionOfItsOwn) {
    const SMeeting meeting = Meet([](CDialog* dialog) { LogOnAs(dialog, "reader", "secret", false); });
    EXPECT_TRUE(meeting.secondWaited) << "the second worker was answered while the dialog showed";
    EXPECT_EQ(1u, m_dialogThreads.size());
    ASSERT_TRUE(meeting.first->session && meeting.second->session);
    EXPECT_NE(meeting.first->session.get(), meeting.second->session.get());
    EXPECT_EQ(L"reader", meeting.second->session->GetUser());
    // A session finished in the dialog is held by the manager until a waiter takes it. With two
    // waiters on one dialog, nothing may be left over for a later caller.
    EXPECT_FALSE(CPACSConnectionMgrTestAccess::HasPendingKelv(*m_manager));
    EXPECT_TRUE(CAuthority::Instance()->IsSessionSet());
}

TEST_F(PacsLogonMeetingTest, TwoWorkersAtOnceWaitOnOneCancelledDialog) {
    const SMeeting meeting = Meet([](CDialog* dialog) { Press(dialog, IDCANCEL); });
    EXPECT_TRUE(meeting.secondWaited) << "the second worker was answered while the dialog showed";
    EXPECT_FALSE(meeting.first->session);
    EXPECT_FALSE(meeting.second->session);
    // One dialog for both callers, then one or two for the authority's session.
    EXPECT_GE(m_dialogThreads.size(), 2u);
    EXPECT_LE(m_dialogThreads.size(), 3u);
    EXPECT_EQ(0, NPacsTest::Requests("logon"));
}

TEST_F(PacsLogonTest, CancelledOrUnshownDialogsGiveNoSession) {
    // Cancelled: offered once for the caller and once for the authority.
    OnEveryDialog([](CDialog* dialog) { Press(dialog, IDCANCEL); });
    ref_ptr<CSessionWorker> worker = StartWorker();
    ASSERT_TRUE(Finish(worker));
    EXPECT_FALSE(worker->session);
    // The timer stays armed with the cancel for the rest of the test, so a dialog shown in the
    // second half would be answered and would raise this count above 2.
    EXPECT_EQ(2u, m_dialogThreads.size());
    EXPECT_FALSE(CAuthority::Instance()->IsSessionSet());

    // Another dialog of the program is open: none is shown, from a worker or from here.
    CWnd other;
    // Any visible window of the program stands in for the other dialog here; it needs no dialog
    // template.
    ASSERT_TRUE(other.CreateEx(0, WC_WND, L"Other", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    worker = StartWorker();
    ASSERT_TRUE(Finish(worker));
    EXPECT_FALSE(worker->session);
    EXPECT_FALSE(m_manager->GetSession());
    EXPECT_EQ(2u, m_dialogThreads.size());
    EXPECT_EQ(0, NPacsTest::Requests("logon"));
    other.DestroyWindow();
}

TEST_F(PacsLogonTest, AuthorityTypeChoosesTheStyle) {
    const struct {
        const wchar_t* value; // null: absent
        bool newStyle;
    } cases[] = {
        {nullptr, false}, {L"", false},    {L"None", false},      {L"none", false},
        {L"NONE", false}, {L"Pacs", true}, {L"StandAlone", true}, {L"Archeon", true},
    };
    // Taken as a base and not assumed to be 0, since the manager made in SetUp may already have
    // logged this line.
    const int oldBefore = m_log->Count({"No AuthorityType key found in application registry (HKLM); old style"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? CString(c.value).ToUtf8() : "absent");
        CGKey application = MachineKey();
        if (c.value)
            application.SetTagCString(L"AuthorityType", c.value);
        else
            application.DeleteTag(L"AuthorityType");
        const int before = m_log->Count({"new style authentication used."});
        // Each case needs a manager of its own that meets the changed key. Renew replaces the one
        // from SetUp, so m_manager must not be used in this test.
        EXPECT_EQ(c.newStyle, CPACSConnectionMgrTestAccess::IsNewStyle(*CPACSConnectionMgrTestAccess::Renew()));
        EXPECT_EQ(before + (c.newStyle ? 1 : 0), m_log->Count({"new style authentication used."}));
    }
    // Five of the eight cases keep the old style: the absent value, the empty one and the three
    // spellings of None, whose letter case does not matter. Any other text in the table, known or
    // not, gives the new style.
    EXPECT_EQ(oldBefore + 5, m_log->Count({"No AuthorityType key found in application registry (HKLM); old style"}));
}

TEST_F(PacsLogonTest, TheNewStyleLogsOnAfreshWithTheWorkstationUsersIdentity) {
    MachineKey().SetTagCString(L"AuthorityType", L"Pacs");
    // SetUp's manager was made before the key was set. The order matters: first the key, then a
    // manager that follows it.
    m_manager = CPACSConnectionMgrTestAccess::Renew();
    CAuthority::Instance()->SetAuthorityImpl(new CPacsUserAuthority);
    // Nobody logged on to the workstation: nothing to log on with.
    EXPECT_FALSE(m_manager->GetSession());
    EXPECT_EQ(0, NPacsTest::Requests("logon"));

    // The authority installed above offers an identity only once it has been authenticated; that
    // is why the same call that gave nothing before gives sessions after this line.
    ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    std::unique_ptr<CKelviSession> first = m_manager->GetSession();
    std::unique_ptr<CKelviSession> second = m_manager->GetSession();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(L"nurse", first->GetUser());
    EXPECT_TRUE(second->GetLdap());
    // Each log-on is preceded by a log-off of the pseudo session: three log-ons, the authority's among them.
    const std::vector<std::string> calls = NTest::StandinCalls("doRequest");
    // Each log-on adds an n, each log-off an f, and other requests add nothing. The expected
    // "nfnfn" thus reads as three log-ons with a log-off before the second and before the third.
    std::string order;
    for (const std::string& call : calls)
        order += call.find("<logon") != std::string::npos ? "n" : call.find("<logoff") != std::string::npos ? "f" : "";
    EXPECT_EQ("nfnfn", order);
    EXPECT_EQ(std::string::npos, m_log->Text().find("n-secret"));

    // A refused log-on: the box on this thread, the log line, no session.
    NTest::StandinAnswerResponse("logon", "<errorresponse hise=\"5\"><log level=\"ERROR\">no</log></errorresponse>");
    std::string box;
    // Set up before the request, because the box is modal on this very thread: GetSession does not
    // come back until the handler has closed it.
    WhenShown(
        [&](CDialog* shown) {
            box = TextOf(shown->GetDlgItem(1001)) + " | " + TextOf(shown);
            shown->SendMessage(WM_CLOSE);
        },
        nullptr, 19001);
    EXPECT_FALSE(m_manager->GetSession());
    EXPECT_EQ("PACS authentication failed. | Authentication failure", box);
    EXPECT_EQ(1, m_log->Count({"PACS logon failed: ", "Access denied"}));
}

TEST_F(PacsLogonTest, QuormSessionsUseOnlyTheTrustedAccount) {
    // No action for dialogs is set in this test, so the call has to come back by itself: without a
    // trusted account it gives up and does not ask the user.
    EXPECT_FALSE(m_manager->GetQuormSession());
    EXPECT_EQ(1, m_log->Count({"(for Quorm audit logging) failed: no trusted account is configured"}));
    EXPECT_EQ(0, NPacsTest::Requests("logon"));

    CPacsRegKey().SetTrustedUser(L"audit", L"a-secret");
    // The same manager that failed above now succeeds, so the trusted account is looked up for
    // each request and not kept from the time the manager was made.
    std::unique_ptr<CKelviSession> quorm = m_manager->GetQuormSession();
    ASSERT_TRUE(quorm);
    EXPECT_EQ(L"-2", quorm->GetSessionId());
    EXPECT_EQ(L"audit", quorm->GetUser());
    EXPECT_EQ(CString(), CPACSConnectionMgrTestAccess::User(*m_manager)) << "the remembered user stays";
    EXPECT_EQ(std::string::npos, m_log->Text().find("a-secret"));
}

// The dialog alone, over a provider that plays the PACS.
class CScriptedProvider : public ILogonProvider {
public:
    // Says yes unless a test replaces it. A replacement may also throw, and the exception then
    // passes through the provider into the dialog as a fault of the PACS would.
    std::function<bool()> answer = [] { return true; };
    std::vector<std::string> calls;
    bool Logon(const CString& user, const CString& password) override {
        // Recorded before the answer is asked for, so a call that ends in an exception is in the
        // list too. The passwords are kept in plain text to let a test check which edit went into
        // which argument.
        calls.push_back("logon " + user.ToUtf8() + " " + password.ToUtf8());
        return answer();
    }
    bool ChangePassword(const CString& user, const CString& oldPassword, const CString& newPassword) override {
        calls.push_back("change " + user.ToUtf8() + " " + oldPassword.ToUtf8() + " " + newPassword.ToUtf8());
        return answer();
    }
};

class PacsLogonDialogTest : public PacsLogonTest {
protected:
    // Runs the dialog with the steps; its result.
    INT_PTR Run(std::vector<std::function<bool()>> steps) {
        // The steps must be queued first, since DoModal returns only when the dialog closes. The
        // last step therefore has to close it, or the run does not end by itself.
        Steps(std::move(steps));
        CDlgPACSLogon dialog(&m_provider, nullptr);
        return dialog.DoModal();
    }
    // A step: acts on the log-on dialog once it shows (and no box does).
    static std::function<bool()> On(std::function<void(CDialog*)> action) {
        // The action is copied into the step, which runs long after On has returned. False means
        // "not yet": with a box still open the step holds back, so steps that follow a ReadBox
        // cannot overtake it.
        return [action] {
            CDialog* dialog = NTest::ShownDialog(kLogonDialog);
            if (!dialog || ShownMessageBox()) return false;
            action(dialog);
            return true;
        };
    }
    // A step: the shown box read as "text | caption", then closed.
    static std::function<bool()> ReadBox(std::string* box) {
        return [box] {
            CWnd* shown = ShownMessageBox();
            if (!shown) return false;
            *box = TextOf(shown->GetDlgItem(1001)) + " | " + TextOf(shown);
            // Sent and not posted, so the close has been handled before the next step looks for a
            // box. The string behind the pointer has to outlive Run.
            shown->SendMessage(WM_CLOSE);
            return true;
        };
    }
    static std::function<bool()> Fill(const std::vector<std::pair<int, std::string>>& fields) {
        return On([fields](CDialog* dialog) {
            for (const auto& [id, text] : fields) SetText(dialog, id, text);
        });
    }

    CScriptedProvider m_provider;
};

TEST_F(PacsLogonDialogTest, EmptyFieldsAreRefusedInOrderWithTheFocusOnTheField) {
    using F = std::vector<std::pair<int, std::string>>;
    // Each row fills the fields up to the one that is to be refused, so together they fix the
    // order: user, password, new password, confirmation, match. The last row differs only in case,
    // "New" against "new", and must still be refused, with the focus on the new password and not
    // on the confirmation.
    const struct {
        bool change;
        F fields;
        std::string box;
        int focus;
    } cases[] = {
        {false, {}, "Please specify a username | Empty username", CDlgPACSLogon::kUserEdit},
        {false,
         {{CDlgPACSLogon::kUserEdit, "u"}},
         "Please specify a password | Empty password",
         CDlgPACSLogon::kPasswordEdit},
        {true,
         {{CDlgPACSLogon::kUserEdit, "u"}, {CDlgPACSLogon::kPasswordEdit, "p"}},
         "Please specify a new password | Empty new password",
         CDlgPACSLogon::kNewPasswordEdit},
        {true,
         {{CDlgPACSLogon::kUserEdit, "u"}, {CDlgPACSLogon::kPasswordEdit, "p"}, {CDlgPACSLogon::kNewPasswordEdit, "n"}},
         "Please confirm password | Empty confirm password",
         CDlgPACSLogon::kConfirmEdit},
        {true,
         {{CDlgPACSLogon::kUserEdit, "u"},
          {CDlgPACSLogon::kPasswordEdit, "p"},
          {CDlgPACSLogon::kNewPasswordEdit, "New"},
          {CDlgPACSLogon::kConfirmEdit, "new"}},
         "The supplied passwords do not match | Password mismatch",
         CDlgPACSLogon::kNewPasswordEdit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        std::string box;
        int focus = 0;
        std::vector<std::function<bool()>> steps;
        if (c.change) steps.push_back(On([](CDialog* d) { Press(d, CDlgPACSLogon::kChangeButton); }));
        steps.push_back(Fill(c.fields));
        steps.push_back(On([](CDialog* d) { Press(d, IDOK); }));
        steps.push_back(ReadBox(&box));
        steps.push_back(On([&focus](CDialog* d) {
            // Read before anything is pressed, as closing would move the focus. It is 0 when no
            // window has it, which matches no row.
            focus = CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0;
            Press(d, IDCANCEL);
            // In the change mode the first cancel only goes back to the log-on mode, so a second
            // one is needed to close. As the first is merely posted, the edit is still visible
            // here and tells which mode the dialog is in.
            if (d->GetDlgItem(CDlgPACSLogon::kNewPasswordEdit)->IsWindowVisible()) Press(d, IDCANCEL);
        }));
        EXPECT_EQ(IDCANCEL, Run(std::move(steps)));
        EXPECT_EQ(c.box, box);
        EXPECT_EQ(c.focus, focus);
    }
    // All the refusals come from the dialog's own checks; the provider is not called for any of
    // them.
    EXPECT_TRUE(m_provider.calls.empty());
}

TEST_F(PacsLogonDialogTest, FaultNamesGiveTheirTexts) {
    const struct {
        std::string name;
        std::string text;
    } cases[] = {
        {"InvalidLoginException", "Access denied, invalid login or password"},
        {"PasswordValidationException", "New password does not meet the required criteria for passwords"},
        {"ShortLengthPasswordValidationException", "Password does not meet the minimum lenght requirement"},
        {"DefaultPasswordDictionaryException", "Password is part of a dictionary of unallowed passwords"},
        {"PasswordHistoryException", "Password is the same as previous n passwords"},
        {"PasswordExpiredException", "The password has expired. Please change your password"},
        {"InactiveUserException", "The user account is inactive"},
        {"AccountTemporarilyDisabledException", "The user account has been disabled"},
        {"EmergencyAccountExpiredException", "The emergency account has expired"},
        {"invalidLoginException", "Please contact your administrator"},
        {"Access denied", "Please contact your administrator"},
    };
    for (const bool change : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + (change ? " (change)" : ""));
            const std::string name = c.name;
            // The return type has to be spelled out: a lambda that only throws would be deduced as
            // void and would not fit a function that returns bool.
            m_provider.answer = [name]() -> bool {
                throw CPACSUnknownException(L"logon", CString::FromUtf8(name), L"refused");
            };
            std::string box;
            std::vector<std::function<bool()>> steps;
            if (change) steps.push_back(On([](CDialog* d) { Press(d, CDlgPACSLogon::kChangeButton); }));
            // All four edits are filled in both modes. In the log-on mode the last two are hidden
            // but still exist, and what they hold has no effect on the log-on.
            steps.push_back(Fill({{CDlgPACSLogon::kUserEdit, "reader"},
                                  {CDlgPACSLogon::kPasswordEdit, "old-secret"},
                                  {CDlgPACSLogon::kNewPasswordEdit, "new-secret"},
                                  {CDlgPACSLogon::kConfirmEdit, "new-secret"}}));
            steps.push_back(On([](CDialog* d) { Press(d, IDOK); }));
            steps.push_back(ReadBox(&box));
            // The dialog stays open with its contents.
            std::string user;
            steps.push_back(On([&user](CDialog* d) {
                user = TextOf(d->GetDlgItem(CDlgPACSLogon::kUserEdit));
                Press(d, IDCANCEL);
                if (d->GetDlgItem(CDlgPACSLogon::kNewPasswordEdit)->IsWindowVisible()) Press(d, IDCANCEL);
            }));
            EXPECT_EQ(IDCANCEL, Run(std::move(steps)));
            EXPECT_EQ(c.text + (change ? " | Change of password failed" : " | Access denied"), box);
            EXPECT_EQ("reader", user);
        }
    }
    // Unknown names (the case variant too) are logged, each failed exchange too.
    EXPECT_EQ(2, m_log->Count({"soap fault not comprehended: invalidLoginException"}));
    EXPECT_EQ(2, m_log->Count({"soap fault not comprehended: Access denied"}));
    // Eleven names, each tried once in each mode, give eleven lines under either number.
    EXPECT_EQ(11u, m_log->Logged(13638).size());
    EXPECT_EQ(11u, m_log->Logged(13639).size());
    EXPECT_EQ(1, m_log->Count({"logon for user reader failed: ", "InvalidLoginException"}));
    // An expired password at log-on has its own text and no log line.
    m_provider.answer = []() -> bool { throw CPACSPasswordExpiredException(L"logon", L"PasswordExpired", L"x"); };
    std::string box;
    EXPECT_EQ(IDCANCEL,
              Run({Fill({{CDlgPACSLogon::kUserEdit, "reader"}, {CDlgPACSLogon::kPasswordEdit, "old-secret"}}),
                   On([](CDialog* d) { Press(d, IDOK); }), ReadBox(&box), On([](CDialog* d) { Press(d, IDCANCEL); })}));
    EXPECT_EQ("The password has expired. Please change your password | Access denied", box);
    EXPECT_EQ(11u, m_log->Logged(13638).size());
    // The bare "secret" is part of both "old-secret" and "new-secret", so one search covers both
    // passwords.
    EXPECT_EQ(std::string::npos, m_log->Text().find("secret"));
}

TEST_F(PacsLogonDialogTest, CredentialsAreRememberedSealedAndForgotten) {
    // Log-on with the box ticked: the user and the sealed password are stored.
    EXPECT_EQ(IDOK, Run({Fill({{CDlgPACSLogon::kUserEdit, "reader"}, {CDlgPACSLogon::kPasswordEdit, "old-secret"}}),
                         On([](CDialog* d) {
                             d->CheckDlgButton(CDlgPACSLogon::kRememberCheck, BST_CHECKED);
                             Press(d, IDOK);
                         })}));
    std::string stored = StoredCredentials();
    EXPECT_NE(std::string::npos, stored.find("PACSPassword|3|")) << stored;
    EXPECT_NE(std::string::npos, stored.find("PACSUsername|1|reader")) << stored;
    EXPECT_NE(std::string::npos, stored.find("StoreUnPw|4|1")) << stored;
    EXPECT_EQ(0, Holding(UserFile(), "old-secret"));

    // Shown again: filled in, ticked, the focus on Login. A password change
    // then remembers the new password.
    std::string seen;
    EXPECT_EQ(IDOK,
              Run({On([&](CDialog* d) {
                       seen = TextOf(d->GetDlgItem(CDlgPACSLogon::kUserEdit)) + " " +
                              TextOf(d->GetDlgItem(CDlgPACSLogon::kPasswordEdit)) + " " +
                              std::to_string(d->IsDlgButtonChecked(CDlgPACSLogon::kRememberCheck)) + " " +
                              std::to_string(CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0);
                       Press(d, CDlgPACSLogon::kChangeButton);
                   }),
                   Fill({{CDlgPACSLogon::kNewPasswordEdit, "new-secret"}, {CDlgPACSLogon::kConfirmEdit, "new-secret"}}),
                   On([](CDialog* d) { Press(d, IDOK); })}));
    // User, password, state of the check box and focused control. The first 1 is BST_CHECKED and
    // the second is IDOK, the id of the Login button.
    EXPECT_EQ("reader old-secret 1 1", seen);
    // The provider lives as long as the test, so the calls of both runs are in the list. The
    // password change was a single call, with no log-on before or after it.
    EXPECT_EQ((std::vector<std::string>{"logon reader old-secret", "change reader old-secret new-secret"}),
              m_provider.calls);
    EXPECT_EQ(IDCANCEL, Run({On([&](CDialog* d) {
                  seen = TextOf(d->GetDlgItem(CDlgPACSLogon::kPasswordEdit));
                  Press(d, IDCANCEL);
              })}));
    EXPECT_EQ("new-secret", seen);
    EXPECT_EQ(0, Holding(UserFile(), "new-secret"));

    // A password stored as anything but binary is not read.
    {
        // The block closes the key before the next dialog opens and reads the store.
        CGRegKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, CGKey::GetKeyPrefix(), KEY_ALL_ACCESS, false));
        key.SetValue(L"PACSPassword", CString(L"plain"));
    }
    EXPECT_EQ(IDCANCEL, Run({On([&](CDialog* d) {
                  seen = TextOf(d->GetDlgItem(CDlgPACSLogon::kPasswordEdit)) + "|" +
                         std::to_string(CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0);
                  Press(d, IDCANCEL);
              })}));
    // Nothing before the bar: the plain text was not taken over into the password edit. With no
    // password to offer, the focus is no longer on Login, which had id 1 above.
    EXPECT_EQ("|1061", seen);

    // Cleared and logged on: both values go, the flag stays false.
    EXPECT_EQ(IDOK, Run({Fill({{CDlgPACSLogon::kPasswordEdit, "new-secret"}}), On([](CDialog* d) {
                             // Only the password was typed in; the user name still comes from the
                             // store, and the dialog had opened with the box ticked.
                             d->CheckDlgButton(CDlgPACSLogon::kRememberCheck, BST_UNCHECKED);
                             Press(d, IDOK);
                         })}));
    // Compared as a whole and not searched, so this also proves that no row for the user or the
    // password is left.
    EXPECT_EQ("StoreUnPw|4|0", StoredCredentials());
    EXPECT_EQ(std::string::npos, m_log->Text().find("secret"));
}

TEST_F(PacsLogonDialogTest, TheTwoModesAndTheirEdits) {
    struct SMode {
        std::string title, ok, label, change;
        bool remember, newPassword;
        int height, okTop;
    };
    const auto read = [](CDialog* d) {
        CRect window, ok;
        d->GetWindowRect(&window);
        d->GetDlgItem(IDOK)->GetWindowRect(&ok);
        // Relative to the dialog's client area, so the button's position can be compared between
        // the modes even if the window itself has moved.
        d->ScreenToClient(&ok);
        return SMode{TextOf(d),
                     TextOf(d->GetDlgItem(IDOK)),
                     TextOf(d->GetDlgItem(1075)),
                     TextOf(d->GetDlgItem(CDlgPACSLogon::kChangeButton)),
                     d->GetDlgItem(CDlgPACSLogon::kRememberCheck)->IsWindowVisible() != FALSE,
                     d->GetDlgItem(CDlgPACSLogon::kNewPasswordEdit)->IsWindowVisible() != FALSE,
                     window.Height(),
                     ok.top};
    };
    SMode logon, change, back;
    std::vector<int> lengths;
    const std::string typed(120, 'x');
    EXPECT_EQ(IDCANCEL, Run({On([&](CDialog* d) {
                                 logon = read(d);
                                 Press(d, CDlgPACSLogon::kChangeButton);
                             }),
                             On([&](CDialog* d) {
                                 change = read(d);
                                 // Typed or pasted, each edit takes 100 characters.
                                 for (int id : {CDlgPACSLogon::kUserEdit, CDlgPACSLogon::kPasswordEdit,
                                                CDlgPACSLogon::kNewPasswordEdit, CDlgPACSLogon::kConfirmEdit}) {
                                     CWnd* edit = d->GetDlgItem(id);
                                     // The 120 characters go in as one insertion and are cut to
                                     // 100. The single character sent next meets a full edit and
                                     // must be refused, so each length stays at 100 and does not
                                     // become 101.
                                     edit->SendMessage(EM_REPLACESEL, 0,
                                                       reinterpret_cast<LPARAM>(CString::FromUtf8(typed).GetString()));
                                     edit->SendMessage(WM_CHAR, 'y');
                                     lengths.push_back(edit->GetWindowTextLength());
                                 }
                                 // Escape in the change mode goes back to the log-on mode.
                                 Press(d, IDCANCEL);
                             }),
                             On([&](CDialog* d) {
                                 back = read(d);
                                 Press(d, IDCANCEL);
                             })}));
    EXPECT_EQ("PACS Login dialog|Login|Password:|Change >>|1|0",
              logon.title + "|" + logon.ok + "|" + logon.label + "|" + logon.change + "|" +
                  std::to_string(logon.remember) + "|" + std::to_string(logon.newPassword));
    EXPECT_EQ("PACS Password Change|OK|Old Password:|Change <<|0|1",
              change.title + "|" + change.ok + "|" + change.label + "|" + change.change + "|" +
                  std::to_string(change.remember) + "|" + std::to_string(change.newPassword));
    EXPECT_GT(change.height, logon.height);
    // The button moves down by exactly as much as the window grows, so the space below it is the
    // same in both modes.
    EXPECT_EQ(change.height - logon.height, change.okTop - logon.okTop);
    EXPECT_EQ(logon.height, back.height);
    EXPECT_EQ(logon.title, back.title);
    EXPECT_EQ((std::vector<int>{100, 100, 100, 100}), lengths);
}

} // namespace
