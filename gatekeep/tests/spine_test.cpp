// The smart-card log-on below its dialogs: the privilege mapping over
// files signed here with a key of the test's ("SignedXmlPublicKey"), the
// ticket library's binding and the token reads over a stand-in library
// that answers while a SoftHSM2 token of the test's exists, and the access
// controller's log-on against the security services' stand-in.
#include "authority/audittrail.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/encryption.h"
#include "basecraft/lockswait.h"
#include "basecraft/messages.h"
#include "basecraft/xmlutil.h"
#include "gatekeep/authmessages.h"
#include "gatekeep/authrequest.h"
#include "gatekeep/services/pacsconfigurationsvc.h"
#include "gatekeep/services/pacssecuritysvc.h"
#include "gatekeep/smartcard/ticketapi.h"
#include "gatekeep/spineaccesscontroller.h"
#include "gatekeep/spinesession.h"
#include "gatekeep/spinesessionobserver.h"
#include "gatekeep/spinesessiontimer.h"
#include "gatekeep/spinetimers.h"
#include "paneforge/framework/permissiondb.h"
#include "platform/cardsign.h"
#include "platform/lasterror.h"
#include "platform/module.h"
#include "platform/syncobjects.h"
#include "registry_fixture.h"
#include "security_standin.h"
#include "softhsm_card.h"
#include "xmlsign_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct CSpineAccessControllerTestAccess {
    // The process as if no controller had bound the ticket library yet.
    static void ForgetTicketLibrary() {
        // The binding lives in two places, this static instance number and the process-wide
        // CTicketApi. Clearing just one would leave the other with what an earlier test bound.
        CSpineAccessController::s_ticketInstance.store(0);
        CTicketApi& tickets = CTicketApi::Process();
        // Unloading and dropping the pending error happen under one hold of the lock, so another
        // taker of it cannot find the library gone and the old error still waiting.
        std::lock_guard lock(tickets.m_lock);
        tickets.Unload();
        tickets.m_pendingError = 0;
    }
};

namespace {

using namespace NGateKeepTest;
using NTest::Reply;

// The same name goes into the registry value GateKeepSettingsFileName and into MappingPath(), so
// the file a test writes is the one the code under test is pointed to.
const std::string kSettingsFile = "GateKeepSettings.xml";

// Privileges B0082 and B0264 grant roles and keep permissions; "Guest"
// needs none; the export of the viewer needs "Writer", printing "Reader"
// and "Admin", which nobody is granted.
const std::string kMapping = R"(<settings>
  <privilegesmapping>
    <privileges2permissions>
      <privilege name="B0082">
        <permission module="Viewing.dll" name="View" enum="101"/>
        <!-- the case of a module does not matter -->
        <permission module="REPORTS.DLL" name="Write" enum="7"/>
      </privilege>
      <privilege name="B0264">
        <any module="Unknown.dll" name="x" enum="9"/>
        <permission module="common.dll" name="c" enum="3"/>
      </privilege>
    </privileges2permissions>
    <privileges2roles>
      <role name="Reader"><privilege name="B0082"/></role>
      <role name="Writer"><privilege name="B0082"/><privilege name="B0264"/></role>
      <role name="Guest"/>
      <role name="Reader"><privilege name="B9999"/></role>
    </privileges2roles>
  </privilegesmapping>
  <permissionmapping>
    <permissions2role>
      <permission module="Viewing.dll" name="Export" enum="55"><role name="Writer"/><role name=""/></permission>
      <permission module="Print.dll" name="Print" enum="12"><role name="Reader"/><role name="Admin"/></permission>
    </permissions2role>
  </permissionmapping>
  <signature code=""/>
</settings>
)";

// Takes the place of the timer threads: a call adds its text to the caller's string and nothing
// runs, so the order of calls can be compared as "stop, session ..., token 5000". The string is
// borrowed and has to outlive the controller that owns this object.
class CRecordingTimers : public ISpineTimers {
public:
    explicit CRecordingTimers(std::string* record) : m_record(record) {}
    // The five times are written in the order heartbeat, session, session warning, idle, idle
    // warning, then the heartbeat flag as a word. A fall-back session, for example, reads "session
    // 11000/3600000/12000/1200000/13000 silent".
    void StartSessionTimer(CSpineAccessController*, const SSpineSessionTimes& t, bool useHeartbeat) override {
        Note("session " + std::to_string(t.heartbeatInterval) + "/" + std::to_string(t.sessionTimeout) + "/" +
             std::to_string(t.sessionWarningPeriod) + "/" + std::to_string(t.idleTimeout) + "/" +
             std::to_string(t.idleWarningPeriod) + (useHeartbeat ? " heartbeat" : " silent"));
    }
    void StartTokenTimer(CSpineAccessController*, long interval) override { Note("token " + std::to_string(interval)); }
    void Terminate() override { Note("stop"); }
    void Suspend() override { Note("suspend"); }
    void Resume() override { Note("resume"); }

private:
    void Note(const std::string& what) { *m_record += (m_record->empty() ? "" : ", ") + what; }
    std::string* m_record;
};

// Writes each audit message as "type user/role/reason", for example "2 555/Clinical
// Practitioner/User role assignment", joined by commas. It keeps a pointer to a string of the
// test, so the listener has to be taken off the audit trail before that string goes out of scope.
class CRecordingAudit : public IAuditTrailListener {
public:
    explicit CRecordingAudit(std::string* record) : m_record(record) {}
    void Write(const CAuditTrailMessage& m) override {
        *m_record += (m_record->empty() ? "" : ", ") + std::to_string(m.GetAuditTrailMessageType()) + " " +
                     m.GetUserNameW().ToUtf8() + "/" + m.GetRoleName().ToUtf8() + "/" + m.GetReason().ToUtf8();
    }

private:
    std::string* m_record;
};

class SpineTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_log = std::make_unique<CLogLines>(m_dir / "log.txt");
        PrepareSecurityStandin(m_dir.Path());
        // One key pair plays both sides: the public half goes into the registry for the code that
        // verifies, and WriteMapping signs with the private half. The public key has to be stored
        // before a mapping is checked, or even a properly signed file would be refused.
        m_site.CreateSignatureKeyX(1024);
        CGRegKey library;
        ASSERT_TRUE(library.Open(HKEY_LOCAL_MACHINE, CGKey::GetKeyVestralPrefix(), KEY_ALL_ACCESS, true));
        ASSERT_TRUE(library.SetValue(L"SignedXmlPublicKey", m_site.GetB64KeyPublicX()));
        ASSERT_TRUE(PacsKey().SetValue(L"GateKeepSettingsFileName", CString::FromUtf8(kSettingsFile)));
        WriteMapping(kMapping, true);
        // The permission database is a single instance for the whole process, so it is reset both
        // here and in TearDown. Otherwise permissions revoked by one test would appear in the
        // Revoked() text of the next.
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        // Reading the new lines discards what the set-up itself logged, so a test that checks the
        // log sees just its own lines.
        m_log->NewLines();
    }
    void TearDown() override {
        // A test that was left early may still have its listener set, and that listener points to
        // a string of the test body, which no longer exists by now.
        CAuditTrail::Instance()->SetListener(nullptr);
        CPermissionDatabase::Instance()->ResetRevokedPermissions();
        m_log.reset();
        EndSecurityStandin();
        CRegistryTest::TearDown();
    }

    std::string MappingPath() const { return m_dir / ("appdata/" + kSettingsFile); }
    // The text as the mapping file, signed with the site's key when asked.
    void WriteMapping(const std::string& text, bool sign) {
        NTest::WriteFile(MappingPath(), text);
        if (!sign) return;
        // The signature is made over the loaded document, so the plain text has to be on disk
        // first. Saving the document then replaces the plain file with the signed one; without
        // signing, the plain file from the first step is what stays.
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString::FromUtf8(MappingPath()), false, false, false);
        NTest::SignDocument(document, m_site.GetB64KeyPairUnsafeX());
        NGXml::SaveNode(CString::FromUtf8(MappingPath()), document);
    }
    // Every module's revoked permissions: "origin:number ...".
    static std::string Revoked() {
        std::string out;
        // Origins come in ascending order, but numbers within one origin stay in the order the
        // database returns them, which is why "2:101 2:55" is not sorted. Permission 9 of
        // Unknown.dll shows as "0:9", so a module name that is not recognised lands under origin
        // 0. An origin above 14 would not appear in the text at all.
        for (int origin = 0; origin <= 14; ++origin)
            for (ENormalizedPermission p :
                 CPermissionDatabase::Instance()->GetRevokedPermissions(static_cast<EModuleOrigin>(origin)))
                out += (out.empty() ? "" : " ") + std::to_string(origin) + ":" + std::to_string(p);
        return out;
    }
    // The roles are taken by value because the mapping adds to the list, and the caller's table
    // entry must stay as it is. The mapping runs in a statement of its own before the text is put
    // together, so Revoked() shows the state after the call.
    static std::string Mapped(const RG<CString>& privileges, RG<CString> roles) {
        UserInfo user;
        user.privileges = privileges;
        const bool mapped = CSpineAccessController::MapPrivilegesToPermissionsAndRoles(&user, &roles);
        std::string names;
        for (const CString& role : roles) names += (names.empty() ? "" : ",") + role.ToUtf8();
        return std::string(mapped ? "true" : "false") + " roles=" + names + " revoked=" + Revoked();
    }

    CGEncryption m_site;
    std::unique_ptr<CLogLines> m_log;
};

// Take "reader", who holds only B0082. Reader is granted and Writer is not, as it also needs
// B0264; Guest needs nothing. Permissions 101 and 7 stay, while 9 and 3 under B0264 are revoked.
// Export 55 goes for want of Writer, and Print 12 goes although Reader is held, because a
// permission needs all of its named roles and Admin is granted to nobody.
TEST_F(SpineTest, PrivilegesBecomeRolesAndRevokedPermissions) {
    const struct {
        const char* what;
        RG<CString> privileges;
        // These are roles held before the call. In the case "case", the held "writer" does not
        // count as "Writer", so Export 55 remains revoked; in "held", Reader stays in the list
        // once even though no privilege supports it.
        RG<CString> roles;
        // With both privileges only "11:12" is left, since Admin is still missing. That Export 55
        // is absent also shows that the empty role name in its entry does not block it, and that
        // the second Reader entry with B9999 does not undo the first.
        std::string expected;
    } cases[] = {
        // Every permission under a privilege goes; only the role without privileges is granted.
        {"nobody", {}, {}, "true roles=Guest revoked=0:9 1:3 2:101 2:55 11:12 12:7"},
        {"reader", {L"B0082"}, {}, "true roles=Reader,Guest revoked=0:9 1:3 2:55 11:12"},
        {"writer", {L"B0082", L"B0264"}, {}, "true roles=Reader,Writer,Guest revoked=11:12"},
        // Privileges and roles are compared with case.
        {"case", {L"b0082"}, {L"writer"}, "true roles=writer,Guest revoked=0:9 1:3 2:101 2:55 11:12 12:7"},
        // A role held already is not examined again, nor added twice.
        {"held", {}, {L"Reader"}, "true roles=Reader,Guest revoked=0:9 1:3 2:101 2:55 11:12 12:7"},
    };
    for (const auto& c : cases) EXPECT_EQ(Mapped(c.privileges, c.roles), c.expected) << c.what;
    // The mapping holds an unrecognised module, an element named "any" among the permissions and
    // an empty role name. None of these may be logged as an error or a warning; the number under
    // "any" is revoked like the others.
    const std::string lines = m_log->NewLines();
    EXPECT_EQ(lines.find("E:"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("W:"), std::string::npos) << lines;

    // A second call first clears what the first revoked.
    Mapped({}, {});
    // The call before it held nothing and revoked all five permissions. If these were not cleared
    // first, 0:9, 1:3, 2:101, 2:55 and 12:7 would still stand in this text beside 11:12.
    EXPECT_EQ(Mapped({L"B0082", L"B0264"}, {}), "true roles=Reader,Writer,Guest revoked=11:12");
}

// A mapping that fails answers false and hands the roles back as they came in, so a user keeps
// "Held" but gains nothing, not even Guest, which needs no privilege.
TEST_F(SpineTest, AFileThatCannotBeTrustedOrReadGrantsNothing) {
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        // Only the first occurrence is replaced, and it has to exist: when the text is not found,
        // the position is npos and std::string::replace throws.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The path as the settings give it: the folder, a backslash, the name.
    const std::string verifyLine =
        "-0001] Could not verify the authenticity of '" + (m_dir / "appdata") + "\\" + kSettingsFile + "'";
    const struct {
        const char* what;
        // The file is written when the case's turn comes, not while the table is built, because
        // the cases all use the same path and each overwrites or deletes what the one before left
        // there.
        std::function<void()> write;
        std::string line; // what the log shows
    } cases[] = {
        {"unsigned", [&] { WriteMapping(kMapping, false); }, verifyLine},
        {"altered",
         [&] {
             // The file is signed first and changed afterwards, so it carries a signature that no
             // longer fits its content. This is a different path from "unsigned", yet both have to
             // end in the same log line.
             WriteMapping(kMapping, true);
             NTest::WriteFile(MappingPath(), replaced(NTest::ReadFile(MappingPath()), "\"B0264\"", "\"B0265\""));
         },
         verifyLine},
        {"missing", [&] { NTest::Run("rm -f '" + MappingPath() + "'"); }, "No such file or directory"},
        {"malformed", [&] { NTest::WriteFile(MappingPath(), "<settings><signature code=''/>"); },
         "could not load XML file"},
        // Signed, but a permission without its number half-way through.
        {"no attribute", [&] { WriteMapping(replaced(kMapping, " enum=\"3\"", ""), true); },
         "attribute \"enum\" missing at /settings/privilegesmapping/privileges2permissions/privilege[@name=\"B0264\"]"},
        {"no number", [&] { WriteMapping(replaced(kMapping, "enum=\"55\"", "enum=\"5x\""), true); },
         "permission number \"5x\""},
    };
    for (const auto& c : cases) {
        c.write();
        // The length of the log is taken after the file was written, so that the text cut out
        // below holds only what the mapping itself logged.
        const std::size_t seen = m_log->Log().Text().size();
        // The first 22 characters reach just into the word "revoked". What follows is cut off
        // because it differs by case: a file that fails half-way has already revoked something,
        // one that fails its signature check has not.
        EXPECT_EQ(Mapped({}, {L"Held"}).substr(0, 22), "false roles=Held revok") << c.what;
        const std::string lines = m_log->Log().Text().substr(seen);
        EXPECT_NE(lines.find(c.line), std::string::npos) << c.what << ": " << lines;
    }
    // What a failed file revoked before its fault stays revoked; nothing before it does.
    WriteMapping(replaced(kMapping, " enum=\"3\"", ""), true);
    // The file is worked through in order: B0082 revokes 101 and 7, B0264 revokes 9 and then stops
    // at the entry without its number. The roles and the permissions 55 and 12 come later and are
    // not reached, hence three revoked numbers and no Guest.
    EXPECT_EQ(Mapped({}, {}), "false roles= revoked=0:9 2:101 12:7");
    WriteMapping(kMapping, false);
    // The three numbers revoked by the call before are gone, although this file fails its
    // signature check. So the old revocations are cleared before the file is verified, and a
    // refused file leaves nothing revoked; what protects the user's rights then is the false
    // answer, which callers must heed.
    EXPECT_EQ(Mapped({}, {}), "false roles= revoked=");
}

TEST_F(SpineTest, TheTicketLibrarysBindingAndItsOwnErrors) {
    const CString standin = CString::FromUtf8(LV_TICKET_STANDIN);
    NTest::CTempDir folder;
    ::setenv("LV_TICKET_STANDIN", folder.Path().c_str(), 1);
    // Besides giving the library its instructions, this deletes the list of calls, so that calls()
    // afterwards tells only of the step that follows.
    const auto control = [&](const std::string& text) {
        NTest::WriteFile(folder / "control", text);
        NTest::Run("rm -f '" + (folder / "calls") + "'");
    };
    const auto calls = [&] {
        std::string out;
        for (const std::string& line : NTest::ReadLines(folder / "calls")) out += (out.empty() ? "" : ",") + line;
        return out;
    };
    // Yields "answer length text", where the length is the one reported by the call and includes
    // the closing NUL. It therefore reads one more than the visible text has characters.
    const auto describe = [](CTicketApi& api, std::uint32_t code) {
        char text[256] = {};
        std::uint32_t length = 0;
        const std::uint32_t answer = api.GetErrorDescription(0, code, text, sizeof text, &length);
        return std::to_string(answer) + " " + std::to_string(length) + " " + text;
    };
    const struct {
        const char* what;
        CString path;
        std::string control;
        std::uint32_t error; // what GetLastError answers once
        // The calls show how far the binding got. A version conflict stops it after GetDllVersion,
        // so Initialize is never sent to a library of the wrong version. When Initialize is
        // refused, the library's own last error is fetched at once, within the same Initialize
        // call of the binding, and kept for later. A load failure reaches no function at all and
        // is reported as kLoadFailed plus the errno value.
        std::string calls;
    } failures[] = {
        {"version 1", standin, "version 01020304", CTicketApi::kVersionConflict, "GetDllVersion"},
        {"version 3", standin, "version 03000000", CTicketApi::kVersionConflict, "GetDllVersion"},
        {"refused", standin, "instance 0 lasterror 80800003", CTicketApi::kNoServer,
         "GetDllVersion,Initialize 02010001,getLastError"},
        {"no such file", CString::FromUtf8(folder / "absent.so"), "", CTicketApi::kLoadFailed + ENOENT, ""},
        {"relative", L"libticket.so", "", CTicketApi::kLoadFailed + EINVAL, ""},
        {"not configured", CString(), "", CTicketApi::kLoadFailed + ENOENT, ""},
        // A library without the interface.
        {"no interface", CString::FromUtf8(CSoftHsmCard::kModule), "", CTicketApi::kNotInstalled, ""},
    };
    for (const auto& f : failures) {
        control(f.control);
        // Each case gets a binding of its own, so a pending error that one case leaves cannot be
        // answered in the next.
        CTicketApi api;
        EXPECT_EQ(api.Initialize(f.path), 0u) << f.what;
        EXPECT_FALSE(api.IsLoaded()) << f.what;
        EXPECT_EQ(calls(), f.calls) << f.what;
        // The pending error once, then the binding's own.
        EXPECT_EQ(api.GetLastError(0), f.error) << f.what;
        EXPECT_EQ(api.GetLastError(0), CTicketApi::kNotInitialized) << f.what;
        char buffer[64];
        std::uint32_t length = 0;
        EXPECT_EQ(api.GetTicketBuf(0, buffer, sizeof buffer, &length), CTicketApi::kNotInitialized) << f.what;
        EXPECT_EQ(calls(), f.calls) << f.what << ": nothing more reached the library";
    }

    // Without the library, the binding's texts, copied with their NUL.
    CTicketApi api;
    // The system's text for ENOENT is asked for at run time instead of being written out, since
    // its wording and length belong to the platform.
    const std::string noFile = NPlat::SystemErrorText(ENOENT).ToUtf8();
    EXPECT_EQ(describe(api, CTicketApi::kLoadFailed + ENOENT), "0 " + std::to_string(noFile.size() + 1) + " " + noFile);
    EXPECT_EQ(describe(api, CTicketApi::kNotInitialized),
              "0 64 [TCK_API_ERR_NOT_INITIALIZED] TicketApiDll.dll not initialized.");
    EXPECT_EQ(describe(api, CTicketApi::kVersionConflict),
              "0 81 [TCK_API_ERR_VERSION_CONFLICT] Interface version conflict with TicketApiDll.dll.");
    EXPECT_EQ(describe(api, CTicketApi::kNotInstalled),
              "0 73 [TCK_API_ERR_NOT_INSTALLED] TicketApiDll.dll is not correctly installed.");
    EXPECT_EQ(describe(api, CTicketApi::kNoServer),
              "0 90 [TCK_API_ERR_NO_SERVERFOUND] The TicketAPIDll.dll was not able to connect the GAC engine.");
    // A code for which the binding has no text is no failure: the answer is 0, the text is empty
    // and the length 1 counts just the NUL.
    EXPECT_EQ(describe(api, CTicketApi::kNoToken), "0 1 ");
    // A buffer that cannot hold text and NUL: the length it needs.
    char small[64] = {};
    std::uint32_t length = 0;
    // The message has 63 characters and needs 64 bytes with its NUL. A size of 63 is therefore
    // refused and the needed 64 reported, while 64 in the next call is just enough.
    EXPECT_EQ(api.GetErrorDescription(0, CTicketApi::kNotInitialized, small, 63, &length), CTicketApi::kBufferTooSmall);
    EXPECT_EQ(length, 64u);
    EXPECT_EQ(api.GetErrorDescription(0, CTicketApi::kNotInitialized, small, 64, &length), 0u);
    EXPECT_EQ(small[63], '\0');

    // Initialised: the library answers, the binding only passes on.
    control("");
    // The number 0x51 is the instance the library handed out, passed on unchanged. Zero means
    // failure, as in the cases above, and later calls take this number as their first argument.
    EXPECT_EQ(api.Initialize(standin), 0x51u);
    EXPECT_TRUE(api.IsLoaded());
    EXPECT_EQ(api.GetLastError(0x51), 0u);
    // The same code was answered with the binding's own sentence while no library was loaded. Now
    // the text comes from the library: 23 characters and the NUL give the 24.
    EXPECT_EQ(describe(api, CTicketApi::kNotInitialized), "0 24 stand-in error 80100002");
    EXPECT_EQ(calls(), "GetDllVersion,Initialize 02010001,getLastError,getErrorDescription");
    ::unsetenv("LV_TICKET_STANDIN");
}

TEST_F(SpineTest, TokensAreReadWhileTheCardIsIn) {
    NTest::CTempDir folder;
    ::setenv("LV_TICKET_STANDIN", folder.Path().c_str(), 1);
    CSoftHsmCard card(m_dir / "card");
    ASSERT_EQ(card.Insert("1234"), "");
    ref_ptr<CPacsSecuritySvc> security(new CPacsSecuritySvc(Base()));
    ref_ptr<CPacsConfigurationSvc> configuration(new CPacsConfigurationSvc(Base()));
    // The token starts as "untouched", so a read that leaves its output alone can be told from one
    // that empties it. The number in front is the result: 0 for the session's token, 1 for no
    // token, 2 for a different token, -1 for a failure.
    auto read = [](CSpineAccessController& controller, bool quietly) {
        CString token = L"untouched";
        const int result = controller.RetrieveToken(quietly, &token);
        return std::to_string(result) + " " + token.ToUtf8();
    };

    // Before the library is bound: -1, and the library is not asked.
    CSpineAccessControllerTestAccess::ForgetTicketLibrary();
    // The path has to be in the registry before a controller is constructed, because the
    // constructor binds the library. Forgetting the old binding comes first as well, or a library
    // bound by an earlier test would be used and this path not tried.
    ASSERT_TRUE(PacsKey().SetValue(L"SpineTicketLibrary", CString::FromUtf8(folder / "absent.so")));
    {
        CSpineAccessController controller(security, configuration, nullptr);
        EXPECT_EQ(read(controller, false), "-1 untouched");
    }
    EXPECT_NE(m_log->NewLines().find("E:-1:Error initiating the Identity Agent API."), std::string::npos);
    EXPECT_FALSE(NTest::Exists(folder / "calls"));

    ASSERT_TRUE(PacsKey().SetValue(L"SpineTicketLibrary", CString::FromUtf8(LV_TICKET_STANDIN)));
    // This controller binds although the one before it failed, so a failed attempt is not
    // remembered and a corrected path takes effect with the next controller.
    CSpineAccessController controller(security, configuration, nullptr);
    EXPECT_EQ(m_log->NewLines().find("Identity Agent"), std::string::npos);
    const std::string first = read(controller, false);
    ASSERT_EQ(first.substr(0, 9), "0 ticket-");
    // Cuts off the result and the blank, "0 ", to keep the bare ticket for comparing with later
    // reads.
    const std::string ticket = first.substr(2);
    EXPECT_EQ(read(controller, true), "0 " + ticket);
    // Another card: its token is read, the session's stays.
    ASSERT_TRUE(card.Remove());
    EXPECT_EQ(read(controller, true), "1 untouched") << "no card, no token";
    ASSERT_EQ(card.Insert("1234"), "");
    // The caller is given the new card's token together with result 2, but the controller does not
    // adopt it. Had it done so, the read after this one would compare the token with itself and
    // answer 0 instead of 2.
    const std::string other = read(controller, true);
    EXPECT_EQ(other.substr(0, 9), "2 ticket-");
    EXPECT_NE(other.substr(2), ticket);
    EXPECT_EQ(read(controller, false).substr(0, 2), "2 ") << "the first token is still the session's";
    // A failed read: the library's text of its last error.
    NTest::WriteFile(folder / "control", "readerror 80400001 lasterror 80400001");
    // On a failure the output stays as it was and the message is logged even though the read is a
    // quiet one. The next check compares the whole of the new log text, so it also proves that the
    // earlier reads, with no card or with another one, logged nothing.
    EXPECT_EQ(read(controller, true), "-1 untouched");
    EXPECT_EQ(m_log->NewLines(), "E:-1:Error in communication with Identity Agent (IA). IA returned stand-in error "
                                 "80400001 (Has smart card been removed?)");
    // The process keeps its binding: a new controller initialises nothing again.
    NTest::WriteFile(folder / "calls", "");
    CSpineAccessController again(security, configuration, nullptr);
    EXPECT_EQ(NTest::ReadFile(folder / "calls"), "");
    ::unsetenv("LV_TICKET_STANDIN");
}

// The token thread polls the card while a user is logged on, and tells the
// session once the card no longer holds the session's token.
TEST_F(SpineTest, TheTokenThreadNoticesTheCardGoing) {
    struct CObserver : ISpineSessionObserver {
        CEvent removed{false, true};
        // The callback runs on the token thread while the test reads the number from its own,
        // hence the atomic. It is raised before the event is set, so whoever wakes from the event
        // finds this removal already counted.
        std::atomic<int> count{0};
        void OnSmartcardRemoved() override {
            ++count;
            removed.SetEvent();
        }
        void OnSessionTimeout() override {}
        void OnSessionTimeoutWarning(bool, long) override {}
        void OnIdleTimeout() override {}
        void OnIdleTimeoutWarning(bool, long) override {}
        void OnHeartbeat() override {}
    } observer;
    NTest::CTempDir folder;
    ::setenv("LV_TICKET_STANDIN", folder.Path().c_str(), 1);
    CSoftHsmCard card(m_dir / "card");
    ASSERT_EQ(card.Insert("1234"), "");
    ASSERT_TRUE(PacsKey().SetValue(L"SpineTicketLibrary", CString::FromUtf8(LV_TICKET_STANDIN)));
    CSpineAccessController controller(new CPacsSecuritySvc(Base()), new CPacsConfigurationSvc(Base()), &observer);
    CString token;
    // This first read makes the card's token the session's, and the polls need it as the one to
    // compare with. It has to succeed before the thread starts.
    ASSERT_EQ(controller.RetrieveToken(false, &token), TokenRetrieved);
    CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
    ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    {
        CSpineThreads threads;
        threads.StartTokenTimer(&controller, 10);
        // With an interval of 10 and a wait of 300 there is time for many polls, so running into
        // the time-out means that repeated reads of an unchanged card stay silent.
        EXPECT_EQ(VestralWaitForSingleObject(observer.removed, COstrelTick(300), false), WAIT_TIMEOUT)
            << "the card is in";
        // Another card holds another token: the session's card went.
        ASSERT_TRUE(card.Remove());
        ASSERT_EQ(card.Insert("1234"), "");
        EXPECT_EQ(VestralWaitForSingleObject(observer.removed, COstrelTick(60000), false), WAIT_OBJECT_0);
        // The thread is ended before the count is read, so no poll can still change it. The count
        // stays at 1 although the card still holds a foreign token, because the loop ends with its
        // first notice.
        threads.Terminate();
        EXPECT_EQ(observer.count.load(), 1) << "the thread left its loop";

        // Nobody logged on: no polls.
        CAuthority::Instance()->LogOff();
        ASSERT_TRUE(card.Remove());
        // The polls of the first half filled this file. Emptying it before the second start means
        // that any call found afterwards came from the new thread, which should make none while
        // nobody is logged on.
        NTest::WriteFile(folder / "calls", "");
        threads.StartTokenTimer(&controller, 10);
        VestralSleep(COstrelTick(200));
        threads.Terminate();
        EXPECT_EQ(NTest::ReadFile(folder / "calls"), "");
        EXPECT_EQ(observer.count.load(), 1);
    }
    CAuthority::Instance()->SetAuthorityImpl(nullptr);
    ::unsetenv("LV_TICKET_STANDIN");
}

// The session hears of the card going from its token thread and asks the
// application to log the user off, without a text.
TEST_F(SpineTest, TheSessionAsksForTheLogOffWhenTheCardGoes) {
    struct CRequests : TIObserver<CMsgAuthentication> {
        CRequests() { CMsgAuthentication::AttachObserver(this); }
        ~CRequests() { CMsgAuthentication::DetachObserver(this); }
        void OnNotify(const CMsgAuthentication& m) override {
            // Each request is added as kind and quoted text, so "2'' " stands for one request of
            // kind 2 with an empty text, and a second request would lengthen the string.
            kinds += std::to_string(m.GetKind()) + "'" + m.GetText().ToUtf8() + "' ";
        }
        std::string kinds;
    } requests;
    NMessageImpl::InitMsg();
    NTest::CTempDir folder;
    ::setenv("LV_TICKET_STANDIN", folder.Path().c_str(), 1);
    CSoftHsmCard card(m_dir / "card");
    ASSERT_EQ(card.Insert("1234"), "");
    ASSERT_TRUE(PacsKey().SetValue(L"SpineTicketLibrary", CString::FromUtf8(LV_TICKET_STANDIN)));
    CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
    ASSERT_TRUE(CAuthority::Instance()->Authenticate());
    {
        CSpineSession session(new CPacsSecuritySvc(Base()), new CPacsConfigurationSvc(Base()));
        CString token;
        ASSERT_EQ(session.GetController().RetrieveToken(false, &token), TokenRetrieved);
        CSpineThreads threads;
        threads.StartTokenTimer(&session.GetController(), 10);
        // Deletes tokens until a deletion fails, which is the sign that none is left under that
        // label.
        while (card.Remove()) {}
        // The token thread only posts its request; OnNotify runs when this thread dispatches
        // messages, so waiting without dispatching would never end. The 6000 rounds are a ceiling
        // for a slow machine, and the loop normally stops at the first request.
        for (int i = 0; i < 6000 && requests.kinds.empty(); ++i) {
            NMessageImpl::DispatchMessages();
            VestralSleep(COstrelTick(10));
        }
        threads.Terminate();
        // One more dispatch after the thread has ended brings in whatever was still queued, so a
        // second log-off request would be seen by the comparison below.
        NMessageImpl::DispatchMessages();
    }
    EXPECT_EQ(requests.kinds, "2'' ");
    EXPECT_NE(m_log->NewLines().find("I:-1:Smart card removal detected, logoff command issued."), std::string::npos);
    CAuthority::Instance()->LogOff();
    CAuthority::Instance()->SetAuthorityImpl(nullptr);
    ::unsetenv("LV_TICKET_STANDIN");
}

// A smart-card authentication document of the method with the texts given
// (an empty one is left out), from the workstation "ws7" at 10.1.2.3.
IXMLDOMDocumentPtr Document(const std::string& method, const std::string& token, const std::string& challenge,
                            const std::string& urpid) {
    IXMLDOMDocument2Ptr document = NAuthenticationRequest::CreateX();
    IXMLDOMElementPtr root = document->get_documentElement();
    root->setAttribute(L"method", CString::FromUtf8(method));
    const auto add = [&](IXMLDOMNodePtr parent, const wchar_t* name, const std::string& text) {
        // An empty text creates no element at all, so the controller meets a missing credential
        // and not one that is present but blank.
        if (text.empty()) return;
        // The node is created in the schema's namespace explicitly, since a child appended in the
        // DOM does not take over its parent's. Without it the element would have the right name
        // but not match in a namespace-aware look-up.
        IXMLDOMNodePtr node = document->createNode(NODE_ELEMENT, name, CString::FromUtf8(kSchemaNs));
        node->put_text(CString::FromUtf8(text));
        parent->appendChild(node);
    };
    // The elements are found by position: the new document's first child takes the credentials and
    // its last child the client's data. A change in the order that CreateX builds would put the
    // texts in the wrong place.
    IXMLDOMNodePtr credentials = root->get_firstChild();
    IXMLDOMNodePtr client = root->get_lastChild();
    add(credentials, L"token", token);
    add(credentials, L"challenge", challenge);
    add(credentials, L"urpid", urpid);
    add(client, L"hostname", "ws7");
    add(client, L"ipaddress", "10.1.2.3");
    return IXMLDOMDocumentPtr(document);
}

// The operations the stand-in was asked for, with their first parameter.
std::string Operations() {
    // The longer name has to stand before "authenticateSpine". The search below matches a
    // beginning and stops at the first hit, so in the other order a fall-back request would be
    // listed as a plain one.
    static const char* const kOperations[] = {"authenticateSpineFallBack", "authenticateSpine", "assignUserRole",
                                              "getTimeoutValues", "requestChallenge"};
    std::string out;
    for (const std::string& request : Web().Requests()) {
        for (const char* operation : kOperations) {
            if (request.find(std::string(":") + operation) == std::string::npos) continue;
            const auto in0 = request.find("<in0");
            std::string first;
            if (in0 != std::string::npos) {
                // The tag may carry attributes, so the value starts after the next ">" and ends at
                // the next "<": an element in0 holding tok-1 gives "(tok-1)". An operation without
                // such an element, like getTimeoutValues, is listed with no brackets.
                const auto start = request.find('>', in0) + 1;
                first = "(" + request.substr(start, request.find('<', start) - start) + ")";
            }
            out += (out.empty() ? "" : ", ") + std::string(operation) + first;
            break;
        }
    }
    return out;
}

std::string TimeoutValues(const std::string& items) {
    return Envelope("<ns1:getTimeoutValuesResponse xmlns:ns1=\"" + kConfigNs + "\"><ns1:getTimeoutValuesReturn>" +
                    items + "</ns1:getTimeoutValuesReturn></ns1:getTimeoutValuesResponse>");
}

TEST_F(SpineTest, LogOnAuthenticatesTheDocumentsCredentials) {
    // The registry's timings, where the configuration service gives none;
    // no polling of the card.
    CGRegKey pacs = PacsKey();
    // The registry values differ from all the service's values, so the expected text shows which
    // source a time came from. The polling interval 0 means no token thread, which is why the rows
    // without service timings end after "session ...".
    for (const auto& [name, value] :
         std::vector<std::pair<const wchar_t*, DWORD>>{{L"SpineSmartcardPollingInterval", 0},
                                                       {L"SpineHeartbeatInterval", 11000},
                                                       {L"SpineSessionTimeoutWarningPeriod", 12000},
                                                       {L"SpineIdleTimeoutWarningPeriod", 13000}})
        ASSERT_TRUE(pacs.SetValue(name, value));
    // The units differ by item. The heartbeat 2 and the warnings 3 and 4 are minutes and become
    // 120000, 180000 and 240000, while the polling interval 5 is seconds and becomes 5000. The
    // session's 3600000 and the idle 1200000 are not given here; they come with the authentication
    // reply.
    const std::string timeouts =
        Reply(200, TimeoutValues(Item("SmartCardPollingInterval", "5") + Item("HeartBeatInterval", "2") +
                                 Item("SessionTimeWarningPeriod", "3") + Item("IdleTimeWarningPeriod", "4")));
    const std::string noTimeouts = Reply(404, "");
    const auto spine = [](const std::string& status, const std::string& operation = "authenticateSpine") {
        return Reply(200, Spine(operation, status));
    };
    // User and privileges both differ from the first reply, so the principal reveals which one was
    // used: 556 with only B0082 gives Reader and Guest, where 555 also had Writer.
    const std::string assigned =
        Reply(200, Response("assignUserRole", "<assignUserRoleReturn><statusCode>SUCCESS</statusCode><userID>556"
                                              "</userID><password>p2</password><privileges><privileges>B0082"
                                              "</privileges></privileges></assignUserRoleReturn>"));
    const std::string refused =
        Reply(200, Response("assignUserRole", "<assignUserRoleReturn><statusCode>FAILED</statusCode>"
                                              "</assignUserRoleReturn>"));
    // The service's times and the configuration service's intervals.
    const std::string serviceTimers = "stop, session 120000/3600000/180000/1200000/240000 heartbeat, token 5000";
    const struct {
        const char* what;
        // The texts decide the path. A token is used whenever there is one, even with a challenge
        // beside it; a challenge alone works only with fall-back enabled; and urpid matters when
        // the reply asks for a role to be selected, as it is then sent on with assignUserRole.
        std::string method, token, challenge, urpid;
        bool fallback;
        // Replies joined by a comma are given out one after another, so the role cases answer the
        // authentication first and the role assignment second.
        std::string pacsReplies, configReplies;
        // In "role refused" the principal of the first reply remains, but nothing is asked about
        // time-outs and no timer starts, the same as when no role was chosen. Timers start only
        // once the role is settled, and their text begins with "stop" because the old ones are
        // ended first.
        std::string expected; // principal | operations | timers | audit
    } cases[] = {
        {"another method", "PASSWORD", "tok-1", "", "", true, spine("SUCCESS"), timeouts, "none |  |  | "},
        {"token", "SPINE", "tok-1", "", "", false, spine("SUCCESS"), timeouts,
         "555/Clinical Practitioner/Reader,Writer,Guest | authenticateSpine(tok-1), getTimeoutValues | " +
             serviceTimers + " | "},
        {"token wins", "SPINE", "tok-1", "signed", "", true, spine("SUCCESS_USER_LOGGED_IN"), timeouts,
         "555/Clinical Practitioner/Reader,Writer,Guest | authenticateSpine(tok-1), getTimeoutValues | " +
             serviceTimers + " | "},
        {"fall-back off", "SPINE", "", "signed", "", false, spine("SUCCESS"), timeouts, "none |  |  | "},
        // A fall-back session has no heartbeat and no token thread; the
        // registry's timings stand in for the configuration service's.
        {"fall-back", "SPINE", "", "signed", "", true, spine("SUCCESS_ON_FALLBACK_LOGIN", "authenticateSpineFallBack"),
         noTimeouts,
         "555/Clinical Practitioner/Reader,Writer,Guest | authenticateSpineFallBack(signed), getTimeoutValues | stop, "
         "session 11000/3600000/12000/1200000/13000 silent | "},
        {"profile changed", "SPINE", "tok-1", "", "", false, spine("SUCCESS_URP_CHANGED"), noTimeouts,
         "555/Clinical Practitioner/Reader,Writer,Guest | authenticateSpine(tok-1), getTimeoutValues | stop, "
         "session 11000/3600000/12000/1200000/13000 heartbeat | "},
        // A profile to choose and none chosen: a principal, but no timers yet.
        {"select role", "SPINE", "tok-1", "", "", false, spine("SUCCESS_SELECT_ROLE"), timeouts,
         "555/Clinical Practitioner/Reader,Writer,Guest | authenticateSpine(tok-1) |  | "},
        {"role assigned", "SPINE", "tok-1", "", "42", false, spine("SUCCESS_SELECT_ROLE") + ", " + assigned, timeouts,
         "556/Clinical Practitioner/Reader,Guest | authenticateSpine(tok-1), assignUserRole(555), getTimeoutValues | " +
             serviceTimers + " | 2 555/Clinical Practitioner/User role assignment"},
        {"role refused", "SPINE", "tok-1", "", "42", false, spine("SUCCESS_SELECT_ROLE") + ", " + refused, timeouts,
         "555/Clinical Practitioner/Reader,Writer,Guest | authenticateSpine(tok-1), assignUserRole(555) |  | "
         "3 555/Unknown/User role assignment failure"},
        {"invalid token", "SPINE", "tok-1", "", "", false, spine("INVALID_TOKEN"), timeouts,
         "none | authenticateSpine(tok-1) |  | "},
    };
    std::string got, expected;
    for (const auto& c : cases) {
        ASSERT_TRUE(pacs.SetValue(L"SpineEnableFallback", c.fallback));
        Serve({{kPacsPath, c.pacsReplies}, {kConfigPath, c.configReplies}});
        // Clearing the requests for each case keeps Operations() from listing those of the cases
        // before.
        Web().ClearRequests();
        ref_ptr<CPacsSecuritySvc> security(new CPacsSecuritySvc(Base()));
        ref_ptr<CPacsConfigurationSvc> configuration(new CPacsConfigurationSvc(Base()));
        ASSERT_TRUE(security->Init(10000) && configuration->Init(10000));
        std::string timers, audit;
        CAuditTrail::Instance()->SetListener(new CRecordingAudit(&audit));
        std::string principal = "none";
        {
            CSpineAccessController controller(security, configuration, nullptr,
                                              std::make_unique<CRecordingTimers>(&timers));
            std::unique_ptr<IPrincipal> p = controller.LogOn(Document(c.method, c.token, c.challenge, c.urpid));
            if (p) {
                principal = p->GetIdentity()->GetName().ToUtf8() + "/" + p->GetIdentity()->GetInfo().ToUtf8() + "/";
                std::string roles;
                for (const wchar_t* role : {L"Reader", L"Writer", L"Guest"})
                    if (p->IsInRole({CString(role)})) roles += (roles.empty() ? "" : ",") + CString(role).ToUtf8();
                principal += roles;
            }
            const std::string ops = Operations();
            // The line is put together while the controller still exists, so a timer call made
            // during its destruction does not enter the comparison.
            got += std::string(c.what) + ": " + principal + " | " + ops + " | " + timers + " | " + audit + "\n";
        }
        expected += std::string(c.what) + ": " + c.expected + "\n";
        CAuditTrail::Instance()->SetListener(nullptr);
    }
    // All cases are compared as one text, so a single run shows every case that differs and not
    // just the first.
    EXPECT_EQ(got, expected);
}

// The smart-card session's log-on with the card in (the ticket stand-in's
// token) or out (no token, and no signing library to sign a challenge):
// which profile the session settles on, its audit records and log lines,
// and the operations the services were asked for. Without a window layer
// every box answers at once and a dialog does not run.
TEST_F(SpineTest, TheSessionSettlesTheProfile) {
    NTest::CTempDir folder;
    ::setenv("LV_TICKET_STANDIN", folder.Path().c_str(), 1);
    CSoftHsmCard card(m_dir / "card");
    ASSERT_TRUE(PacsKey().SetValue(L"SpineTicketLibrary", CString::FromUtf8(LV_TICKET_STANDIN)));
    ASSERT_TRUE(PacsKey().SetValue(L"SpineSigningLibrary", CString::FromUtf8(folder / "absent.so")));
    // Forgetting the binding makes the first session bind the library named above. Later cases
    // then keep that binding, as it belongs to the process.
    CSpineAccessControllerTestAccess::ForgetTicketLibrary();
    const auto operations = [] {
        std::string out = Operations();
        // Each inserted card is a new token with a ticket of its own, so the parameters cannot be
        // written into the table. Every bracketed part is erased, leaving the names:
        // "authenticateSpine(ticket-...)" becomes "authenticateSpine".
        for (std::size_t open; (open = out.find('(')) != std::string::npos;) out.erase(open, out.find(')') - open + 1);
        return out;
    };
    const std::string config = Reply(404, "");
    const struct {
        const char* what;
        bool cardIn;
        // The profiles in the reply decide the outcome. One applicable profile is taken without
        // asking, default or not, and its number, 42 or 7, is the user name in the audit record
        // while the principal stays 555. With two applicable profiles a choice is needed; the
        // dialog does not run, so there is no principal and no audit record.
        std::string pacsReply;
        const char* expected; // principal | operations | audit | log
    } cases[] = {
        {"default profile", true, Reply(200, Spine("authenticateSpine", "SUCCESS")),
         "555/Clinical Practitioner | authenticateSpine, getTimeoutValues | 0 42/Clinical Practitioner/Authentication "
         "| Default User Role Profile (Clinical Practitioner) automatically selected."},
        {"one non-default profile", true, Reply(200, Spine("authenticateSpine", "SUCCESS", Urp("7", "false", "true"))),
         "555/Clinical Practitioner | authenticateSpine, getTimeoutValues | 0 7/Clinical Practitioner/Authentication | "
         "Non-default User Role Profile (Clinical Practitioner) automatically selected."},
        {"no applicable profile", true, Reply(200, Spine("authenticateSpine", "SUCCESS", Urp("7", "false", "false"))),
         "none | authenticateSpine, getTimeoutValues |  | Spine authentication failure (no valid User Role Profile)."},
        {"two applicable profiles, none chosen", true, Reply(200, Spine("authenticateSpine", "SUCCESS", kThreeUrps)),
         "none | authenticateSpine, getTimeoutValues |  | "},
        {"refused", true, Reply(200, Spine("authenticateSpine", "INVALID_TOKEN")),
         "none | authenticateSpine |  | Spine authentication failure."},
        {"no card", false, Reply(200, Spine("authenticateSpine", "SUCCESS")),
         "none |  |  | Spine challenge retrieval from CAC failed. Authentication process (re-)started"},
    };
    std::string got, expected;
    for (const auto& c : cases) {
        while (card.Remove()) {}
        if (c.cardIn) {
            ASSERT_EQ(card.Insert("1234"), "");
        }
        Serve({{kPacsPath, c.pacsReply}, {kConfigPath, config}});
        Web().ClearRequests();
        ref_ptr<CPacsSecuritySvc> security(new CPacsSecuritySvc(Base()));
        ref_ptr<CPacsConfigurationSvc> configuration(new CPacsConfigurationSvc(Base()));
        ASSERT_TRUE(security->Init(10000) && configuration->Init(10000));
        std::string timers, audit;
        CAuditTrail::Instance()->SetListener(new CRecordingAudit(&audit));
        std::string principal = "none";
        // Drops the lines that preparing the card and the services may have logged, so the text
        // read after the log-on belongs to this case alone.
        m_log->NewLines();
        {
            CSpineSession session(security, configuration, std::make_unique<CRecordingTimers>(&timers));
            std::unique_ptr<IPrincipal> p = session.LogOn(nullptr);
            if (p) principal = p->GetIdentity()->GetName().ToUtf8() + "/" + p->GetIdentity()->GetInfo().ToUtf8();
        }
        // The lines of the profile's settlement and of its failures.
        std::string lines;
        const std::string log = m_log->NewLines() + " | ";
        // Log lines come joined by " | ". The separator added to the end lets the last line be
        // found like the others, and "next + 3" steps over it.
        for (std::size_t at = 0, next; (next = log.find(" | ", at)) != std::string::npos; at = next + 3) {
            const std::string line = log.substr(at, next - at);
            // A line would be added twice if it matched two keys. The opening bracket in the first
            // key prevents that for "Spine authentication failure (no valid User Role Profile).",
            // where a closing bracket follows instead. The five characters cut off are the prefix,
            // as in "I:-1:".
            for (const char* key : {"User Role Profile (", "Spine authentication failure", "retrieval from CAC failed"})
                if (line.find(key) != std::string::npos) lines += (lines.empty() ? "" : " ") + line.substr(5);
        }
        got += std::string(c.what) + ": " + principal + " | " + operations() + " | " + audit + " | " + lines + "\n";
        expected += std::string(c.what) + ": " + c.expected + "\n";
        CAuditTrail::Instance()->SetListener(nullptr);
    }
    EXPECT_EQ(got, expected);
    ::unsetenv("LV_TICKET_STANDIN");
}

TEST_F(SpineTest, NoPrincipalAndNoTimersWhenThePrivilegesCannotBeMapped) {
    Serve(
        {{kPacsPath, Reply(200, Spine("authenticateSpine", "SUCCESS"))}, {kConfigPath, Reply(200, TimeoutValues(""))}});
    ref_ptr<CPacsSecuritySvc> security(new CPacsSecuritySvc(Base()));
    ref_ptr<CPacsConfigurationSvc> configuration(new CPacsConfigurationSvc(Base()));
    ASSERT_TRUE(security->Init(10000) && configuration->Init(10000));
    // Replaces the fixture's signed mapping by an unsigned one, so the service accepts the token
    // but the privileges cannot be turned into roles.
    WriteMapping(kMapping, false);
    std::string timers;
    CSpineAccessController controller(security, configuration, nullptr, std::make_unique<CRecordingTimers>(&timers));
    EXPECT_FALSE(controller.LogOn(Document("SPINE", "tok-1", "", "")));
    EXPECT_EQ(timers, "");
    // The mapping is tried before the time-outs are asked for, so its failure ends the log-on
    // after the first request. No timer call was made either, not even the "stop" that comes
    // before a start.
    EXPECT_EQ(Operations(), "authenticateSpine(tok-1)");
    controller.SuspendTimers();
    controller.ResumeTimers();
    controller.LogOff();
    // Suspending, resuming and logging off are passed on to the timers even though nobody was
    // logged on and no timer was started.
    EXPECT_EQ(timers, "suspend, resume, stop");
}

// Our signing library, called as the controller calls it: each failure
// says why, and the PIN is asked for only once a card is there.
TEST_F(SpineTest, TheSigningLibrarySaysWhyItSignedNothing) {
    HINSTANCE library = NPlat::LoadLibrary(CString::FromUtf8(LV_CARDSIGN_MODULE));
    ASSERT_TRUE(library);
    const auto configure = reinterpret_cast<PFNConfigureSigning>(NPlat::GetProcAddress(library, "ConfigureSigning"));
    const auto sign = reinterpret_cast<PFNSignChallenge>(NPlat::GetProcAddress(library, "SignChallenge"));
    const auto why = reinterpret_cast<PFNLastErrorString>(NPlat::GetProcAddress(library, "LastErrorString"));
    ASSERT_TRUE(configure && sign && why);
    struct SPrompt {
        int asked = 0;
        const char* pin = nullptr;
    } prompt;
    // The library calls back through a plain function pointer, so the lambda captures nothing and
    // gets its state through the context. It answers 0 when there is no PIN or when the PIN and
    // its NUL do not fit: with a size of 4, "1234" is refused.
    const PFNCardPinPrompt answer = [](void* context, char* pin, int size) {
        auto* p = static_cast<SPrompt*>(context);
        ++p->asked;
        if (!p->pin || static_cast<int>(std::strlen(p->pin)) >= size) return 0;
        std::strcpy(pin, p->pin);
        return 1;
    };
    CSoftHsmCard card(m_dir / "card");
    std::vector<char> signature(NCardSign::kSignedChallengeSize);
    const auto attempt = [&](const std::string& module, const char* pin) {
        configure(module.c_str(), answer, &prompt);
        prompt.pin = pin;
        // Starting at -1 shows that the library sets the length itself: a failed attempt has to
        // read "1 0 ...", not "1 -1 ...".
        int length = -1;
        const int result = sign("challenge", signature.data(), &length);
        // The reason is asked for after the signing call has finished and is copied into the
        // returned string, so a later attempt cannot change it.
        return std::to_string(result) + " " + std::to_string(length) + " " + why();
    };
    EXPECT_EQ(attempt("", "1234"), "1 0 no PKCS#11 module is configured");
    EXPECT_EQ(attempt("libsofthsm2.so", "1234"),
              "1 0 the PKCS#11 module libsofthsm2.so is refused: it is no absolute path to a file that only its owner "
              "can change");
    EXPECT_EQ(attempt(LV_TICKET_STANDIN, "1234"),
              std::string("1 0 the library ") + LV_TICKET_STANDIN + " is no PKCS#11 module");
    // The checks come in a fixed order: a module configured, an acceptable path, a real PKCS#11
    // module, then a card. Each attempt up to here gets one step further than the one before.
    EXPECT_EQ(attempt(CSoftHsmCard::kModule, "1234"), "1 0 no smart card is present");
    EXPECT_EQ(prompt.asked, 0) << "nobody is asked for a PIN without a card";
    ASSERT_EQ(card.Insert("1234"), "");
    EXPECT_EQ(attempt(CSoftHsmCard::kModule, nullptr), "1 0 no PIN was given");
    EXPECT_EQ(attempt(CSoftHsmCard::kModule, "1234"), "0 344 ");
    // Only the two attempts with a card count: the one where the prompt gave no PIN and the one
    // that signed.
    EXPECT_EQ(prompt.asked, 2);
    // Null for all three arguments has to be tolerated. The attempt after it configures the
    // library anew and shows that it still answers with a plain failure.
    configure(nullptr, nullptr, nullptr);
    EXPECT_EQ(attempt("", "1234").substr(0, 4), "1 0 ");
    // The three function pointers are invalid from here on, so the library is released only after
    // the last attempt.
    NPlat::FreeLibrary(library);
}

} // namespace
