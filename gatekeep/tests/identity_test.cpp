// The identities and principals of user-name, service and smart-card
// log-ons, the choice of the smart card's current role profile, and the
// authentication and session messages.
#include "gatekeep/authmessages.h"
#include "gatekeep/pacsidentity.h"
#include "gatekeep/serviceidentity.h"
#include "gatekeep/spineidentity.h"
#include "platform/syncobjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What an identity answers, in its interface's order.
std::string Answers(const IIdentity& identity) {
    return identity.GetName().ToUtf8() + "|" + identity.GetInfo().ToUtf8() + "|" +
           (identity.IsAuthenticated() ? "auth" : "anon") + "|" + identity.GetKelvUsername().ToUtf8() + "|" +
           identity.GetKelvPassword().ToUtf8() + "|" + (identity.UseKelvLdap() ? "ldap" : "pacs") + "|" +
           std::to_string(identity.GetAuthType()) + "|" + identity.GetUserGroups().ToUtf8();
}

TEST(Identities, AnswerWhoTheUserIs) {
    const CPacsIdentity local(L"Windows user name", L"anna", L"pw", false, AuthTypeDefault);
    const CPacsIdentity ldap(L"Windows user name", L"bob", L"pw2", true, AuthTypeDefault, RG<CString>{L"alpha", L"beta"});
    const CPacsIdentity none(L"n", L"u", L"p", false, AuthTypeNone, RG<CString>{L"only"});
    const CServiceIdentity service;
    CSpineIdentity spine(L"Local user", L"555", L"token-1", L"kelv", L"kpw");
    struct SCase {
        const IIdentity* identity;
        std::string answers;
    } const cases[] = {
        {&local, "Windows user name|anna|auth|anna|pw|pacs|0|"},
        {&ldap, "Windows user name|bob|auth|bob|pw2|ldap|0|alpha\\\\beta"},
        {&none, "n|u|anon|u|p|pacs|-1|only"},
        {&service, "Service identity|Service|auth|||pacs|-1|"},
        // No profile chosen: the role is empty and the user not authenticated.
        {&spine, "555||anon|kelv|kpw|pacs|3|"},
    };
    for (const SCase& c : cases) EXPECT_EQ(Answers(*c.identity), c.answers);
    EXPECT_EQ(spine.GetId(), CString(L"555"));
    EXPECT_EQ(spine.GetToken(), CString(L"token-1"));
    RGQ<CUrp> profiles;
    profiles.Add(std::make_unique<CUrp>());
    profiles[0]->SetApplicability(true);
    profiles[0]->SetRole(L"Radiologist");
    spine.SetUserRoleProfiles(profiles, CString());
    EXPECT_EQ(Answers(spine), "555|Radiologist|auth|kelv|kpw|pacs|3|");
}

TEST(Principals, AnswerRoleQuestions) {
    auto spineWith = [](bool chosen) {
        auto* identity = new CSpineIdentity(L"Local user", L"555", L"t", L"k", L"p");
        RGQ<CUrp> profiles;
        profiles.Add(std::make_unique<CUrp>());
        profiles[0]->SetApplicability(chosen);
        identity->SetUserRoleProfiles(profiles, CString());
        return identity;
    };
    const CPacsPrincipal pacs(new CPacsIdentity(L"n", L"u", L"p", false, AuthTypeNone));
    const CServicePrincipal service(new CServiceIdentity);
    const CServicePrincipal nobody(nullptr);
    const CSpinePrincipal spine(spineWith(true), std::vector<CString>{L"StudyViewer", L"StudyCreator"});
    const CSpinePrincipal oneRole(spineWith(true), CString(L"StudyViewer"));
    const CSpinePrincipal noProfile(spineWith(false), std::vector<CString>{L"StudyViewer"});
    const CSpinePrincipal noRoles(spineWith(true));
    const std::vector<CString> none;
    const std::vector<CString> viewer{L"StudyViewer"};
    const std::vector<CString> either{L"StudyModifier", L"StudyCreator"};
    const std::vector<CString> otherCase{L"studyviewer"};
    struct SCase {
        const char* name;
        const IPrincipal* principal;
        bool authenticated, hasIdentity, inNone, inViewer, inEither, inOtherCase;
    } const cases[] = {
        // The identity's own answer does not matter: every role, always.
        {"pacs", &pacs, true, true, true, true, true, true},
        {"service", &service, true, true, false, false, false, false},
        {"service without identity", &nobody, false, false, false, false, false, false},
        {"spine", &spine, true, true, false, true, true, false},
        {"spine, one role", &oneRole, true, true, false, true, false, false},
        // Granted roles count only while a profile is chosen.
        {"spine without profile", &noProfile, false, true, false, false, false, false},
        {"spine without roles", &noRoles, true, true, false, false, false, false},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.principal->IsAuthenticated(), c.authenticated) << c.name;
        EXPECT_EQ(c.principal->GetIdentity() != nullptr, c.hasIdentity) << c.name;
        EXPECT_EQ(c.principal->IsInRole(none), c.inNone) << c.name;
        EXPECT_EQ(c.principal->IsInRole(viewer), c.inViewer) << c.name;
        EXPECT_EQ(c.principal->IsInRole(either), c.inEither) << c.name;
        EXPECT_EQ(c.principal->IsInRole(otherCase), c.inOtherCase) << c.name;
    }
}

// Profiles written "id:flags", flags from A (applicable), D (default) and F (forced).
RGQ<CUrp> Profiles(const std::vector<std::string>& specs) {
    RGQ<CUrp> profiles;
    for (const std::string& spec : specs) {
        auto urp = std::make_unique<CUrp>();
        const auto colon = spec.find(':');
        urp->SetId(CString::FromUtf8(spec.substr(0, colon)));
        urp->SetRole(CString::FromUtf8("role " + spec.substr(0, colon)));
        const std::string flags = spec.substr(colon + 1);
        urp->SetApplicability(flags.find('A') != std::string::npos);
        urp->SetDefault(flags.find('D') != std::string::npos);
        urp->SetForced(flags.find('F') != std::string::npos);
        profiles.Add(std::move(urp));
    }
    return profiles;
}

TEST(SpineIdentity, ChoosesTheCurrentProfile) {
    struct SCase {
        std::vector<std::string> profiles;
        const wchar_t* preferred;
        // The current profile's id ("-" for none), the applicable count,
        // then forced, default and non-default current profile.
        std::string expected;
    } const cases[] = {
        {{"1:A"}, L"", "1 1 --U"},
        {{"1:"}, L"", "- 0 ---"},
        // The only profile is taken whatever the preferred id.
        {{"1:AF"}, L"9", "1 1 F-U"},
        {{"1:A", "2:AD"}, L"", "2 2 -D-"},
        {{"1:A", "2:A"}, L"", "- 2 ---"},
        {{"1:D", "2:A"}, L"", "2 1 --U"},
        {{"1:AD", "2:AD"}, L"", "1 2 -D-"},
        {{"1:A", "2:A", "ab:A"}, L"AB", "ab 3 --U"},
        {{"1:A", "7:D"}, L"7", "- 1 ---"},
        {{"1:A", "2:A"}, L"3", "- 2 ---"},
        {{}, L"", "- 0 ---"},
    };
    for (const SCase& c : cases) {
        CSpineIdentity identity(L"Local user", L"555", L"t", L"k", L"p");
        identity.SetUserRoleProfiles(Profiles(c.profiles), c.preferred);
        const CUrp current = identity.GetCurrentUrp();
        const std::string id = identity.IsAuthenticated() ? current.GetId().ToUtf8() : "-";
        const std::string got = id + " " + std::to_string(identity.GetUserRoleProfileCount()) + " " +
                                (identity.HasForcedUserRoleProfile() ? "F" : "-") +
                                (identity.HasDefaultUserRoleProfile() ? "D" : "-") +
                                (identity.HasUserRoleProfile() ? "U" : "-");
        EXPECT_EQ(got, c.expected) << testing::PrintToString(c.profiles) << " " << CString(c.preferred).ToUtf8();
        EXPECT_EQ(identity.GetInfo(), identity.IsAuthenticated() ? current.GetRole() : CString());
        // No current profile: an empty one.
        if (!identity.IsAuthenticated()) {
            EXPECT_TRUE(current.GetId().IsEmpty() && !current.IsApplicable());
        }
        // The identity keeps copies: the list it gives back is a new one.
        RGQ<CUrp> back;
        identity.GetUserRoleProfiles(&back);
        ASSERT_EQ(back.GetSize(), static_cast<int>(c.profiles.size()));
    }
}

TEST(Urp, CopiesEveryField) {
    CUrp urp;
    urp.SetId(L"1");
    urp.SetOrganization(L"org");
    urp.SetRoleCode(L"R8000");
    urp.SetRole(L"Clinical practitioner");
    urp.SetApplicability(true);
    urp.SetForced(true);
    urp.AddAowCode(L"a1");
    urp.AddAow(L"area");
    urp.AddActivityCode(L"b1");
    urp.AddActivity(L"act");
    urp.AddWorkgroupCode(L"w1");
    urp.AddWorkgroup(L"group");
    CUrp copy(urp);
    CUrp assigned;
    assigned = urp;
    const CUrp& same = assigned;
    assigned = same;
    for (const CUrp* c : {&copy, &assigned}) {
        EXPECT_EQ(c->GetId() + c->GetOrganization() + c->GetRoleCode() + c->GetRole(),
                  CString(L"1orgR8000Clinical practitioner"));
        EXPECT_TRUE(c->IsApplicable() && !c->IsDefault() && c->IsForced());
        EXPECT_EQ(c->GetAowCodes()[0] + c->GetAows()[0] + c->GetActivityCodes()[0] + c->GetActivities()[0] +
                      c->GetWorkgroupCodes()[0] + c->GetWorkgroups()[0],
                  CString(L"a1areab1actw1group"));
    }
    urp.AddAow(L"more");
    EXPECT_EQ(copy.GetAows().GetSize(), 1);
}

struct CAuthenticationObserver : TIObserver<CMsgAuthentication> {
    void OnNotify(const CMsgAuthentication& message) override {
        seen.push_back(name + ":" + std::to_string(message.GetKind()) + ":" + message.GetText().ToUtf8() + ":" +
                       (message.GetDoneEvent() ? "event" : "-"));
    }
    std::string name;
    std::vector<std::string>& seen;
    CAuthenticationObserver(std::string n, std::vector<std::string>& s) : name(std::move(n)), seen(s) {}
};

struct CSessionObserver : TIObserver<CMsgSession> {
    void OnNotify(const CMsgSession& message) override {
        seen.push_back(std::to_string(message.GetKind()) + ":" + (message.GetFlag() ? "true" : "false") + ":" +
                       std::to_string(message.GetValue()));
    }
    std::vector<std::string> seen;
};

TEST(AuthenticationMessages, ReachTheirObserversInOrder) {
    std::vector<std::string> seen;
    CAuthenticationObserver first("first", seen), second("second", seen);
    CMsgAuthentication::AttachObserver(&first);
    CMsgAuthentication::AttachObserver(&second);
    CEvent done;
    (new CMsgAuthentication(CMsgAuthentication::Authenticate, &done))->Send();
    (new CMsgAuthentication(CMsgAuthentication::LogOff, CString(L"Session expired")))->Send();
    CMsgAuthentication::DetachObserver(&first);
    (new CMsgAuthentication(CMsgAuthentication::SaveWorkAndLogOff))->Send();
    CMsgAuthentication::DetachObserver(&second);
    EXPECT_FALSE(CMsgAuthentication::HasObservers());
    EXPECT_EQ(seen, (std::vector<std::string>{"first:0::event", "second:0::event", "first:2:Session expired:-",
                                              "second:2:Session expired:-", "second:1::-"}));

    CSessionObserver session;
    CMsgSession::AttachObserver(&session);
    (new CMsgSession(4))->Send();
    (new CMsgSession(2, false, 300000))->Send();
    CMsgSession::DetachObserver(&session);
    EXPECT_EQ(session.seen, (std::vector<std::string>{"4:true:-1", "2:false:300000"}));
}

} // namespace
