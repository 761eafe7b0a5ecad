// The user group check: group lists given as tokens hold the comparison
// rules (case, the built-in domain, unnamed groups), and the effective
// user's real groups agree with id(1), also for nobody in a child process.
#include "lumivue/usergroupcheck.h"

#include "basecraft/userinfo.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace {

using NLVStartup::CGroupToken;

TEST(UserGroupCheck, TokensAreComparedInLowerCase) {
    const CGroupToken token = {{L"WS01", L"LV_USER"},
                               {L"BUILTIN", L"Administrators"},
                               {L"WS01", L"", false},
                               {L"", L"Staff"},
                               {L"WS01", L"Radiology"}};
    RG<CString> names;
    ASSERT_TRUE(NLVStartup::GetTokenGroupNames(CString(), token, &names));
    std::vector<std::string> listed;
    for (const CString& n : names) listed.push_back(n.ToUtf8());
    // The unnamed group is left out; the built-in one has no domain and no backslash.
    EXPECT_EQ(listed, (std::vector<std::string>{"ws01\\lv_user", "administrators", "staff", "ws01\\radiology"}));

    struct SCase {
        const wchar_t* group;
        bool member;
    } cases[] = {
        {L"WS01\\LV_USER", true},
        {L"ws01\\lv_user", true},
        {L"Ws01\\Lv_User", true},
        {L"administrators", true},
        {L"BUILTIN\\Administrators", false},
        {L"\\administrators", false},
        {L"ws02\\lv_user", false},
        {L"lv_user", false},
        {L"ws01\\radiology", true},
        {L"staff", true},
        {L"", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(NLVStartup::IsUserInGroup(c.group, token), c.member) << CString(c.group).ToUtf8();

    // Another replacement for the built-in domain.
    RG<CString> replaced;
    NLVStartup::GetTokenGroupNames(L"WS01", {{L"BUILTIN", L"Users"}, {L"builtin", L"Guests"}}, &replaced);
    ASSERT_EQ(replaced.GetSize(), 2);
    EXPECT_EQ(replaced[0].ToUtf8(), "ws01\\users");
    EXPECT_EQ(replaced[1].ToUtf8(), "builtin\\guests");
}

// The group names id(1) gives for a user.
std::vector<std::string> IdGroups(const std::string& user) {
    std::string out;
    EXPECT_EQ(NTest::Run("id -Gn '" + user + "'", &out), 0);
    std::istringstream words(out);
    std::vector<std::string> names;
    for (std::string w; words >> w;) names.push_back(w);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TokenGroups() {
    CGroupToken token;
    EXPECT_TRUE(NLVStartup::OpenEffectiveToken(&token));
    const CString host = NGUserInfo::GetComputerNameW();
    std::vector<std::string> names;
    for (const auto& account : token) {
        EXPECT_EQ(account.domain, host);
        if (account.found) names.push_back(account.name.ToUtf8());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UserGroupCheck, TheRunningUsersGroupsAgreeWithId) {
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    const std::vector<std::string> expected = IdGroups(me->pw_name);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(TokenGroups(), expected);
    const CString host = NGUserInfo::GetComputerNameW();
    for (const std::string& g : expected) {
        CString upper = host + L"\\" + CString::FromUtf8(g);
        upper.MakeUpper();
        EXPECT_TRUE(NLVStartup::IsUserInGroup(upper)) << upper.ToUtf8();
    }
    EXPECT_FALSE(NLVStartup::IsUserInGroup(host + L"\\lv-no-such-group"));
}

TEST(UserGroupCheck, NobodyIsCheckedWithNobodysGroups) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming nobody needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody here";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const std::vector<std::string> expected = IdGroups("nobody");
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    const std::vector<std::string> mine = IdGroups(me->pw_name);
    NTest::CChild child([&]() -> std::string {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return "cannot become nobody";
        if (TokenGroups() != expected) return "nobody's groups differ from id -Gn nobody";
        const CString host = NGUserInfo::GetComputerNameW();
        for (const std::string& g : expected)
            if (!NLVStartup::IsUserInGroup(host + L"\\" + CString::FromUtf8(g))) return "not in " + g;
        for (const std::string& g : mine)
            if (std::find(expected.begin(), expected.end(), g) == expected.end() &&
                NLVStartup::IsUserInGroup(host + L"\\" + CString::FromUtf8(g)))
                return "nobody counted in " + g;
        return std::string();
    });
    EXPECT_EQ(child.Finish(), "");
}

} // namespace
