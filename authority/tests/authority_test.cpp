// The authority and its role permissions.
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "authority/permission.h"
#include "basecraft/tests/registry_fixture.h"
#include "platform/permgate/permgate.h"

#include <gtest/gtest.h>

namespace {

using NTest::CLogCapture;

class Authority : public NTest::CRegistryTest {
protected:
    void TearDown() override {
        CAuthority::Instance()->Terminate();
        NTest::CRegistryTest::TearDown();
    }
};

// An implementation whose principal and destruction the test sees.
class CCountingImpl : public CNoAuthority {
public:
    CCountingImpl(int* deleted, int* logOffs, bool authenticated)
        : m_deleted(deleted), m_logOffs(logOffs), m_authenticated(authenticated) {}
    ~CCountingImpl() override { ++*m_deleted; }
    std::unique_ptr<IPrincipal> LogOn() override {
        struct CPrincipal : CNoPrincipal {
            explicit CPrincipal(bool a) : CNoPrincipal(new CNoIdentity), authenticated(a) {}
            bool IsAuthenticated() const override { return authenticated; }
            bool authenticated;
        };
        return std::make_unique<CPrincipal>(m_authenticated);
    }
    void LogOff() override { ++*m_logOffs; }

private:
    int* m_deleted;
    int* m_logOffs;
    bool m_authenticated;
};

TEST_F(Authority, PermissionRolesAreSplitAtBars) {
    const struct {
        const wchar_t* text;
        std::vector<CString> roles;
    } cases[] = {
        {L"StudyViewer|StudyExporter", {L"StudyViewer", L"StudyExporter"}},
        {L"|StudyViewer|", {L"StudyViewer"}},
        {L"A||B", {L"A", L"B"}},
        {L"||", {}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        const CPrincipalPermission permission(c.text);
        EXPECT_EQ(std::vector<CString>(permission.GetRoles().begin(), permission.GetRoles().end()), c.roles)
            << CString(c.text).ToUtf8();
    }
    EXPECT_EQ(CPrincipalPermission::StudyViewer().GetRoles()[0], L"StudyViewer");
}

TEST_F(Authority, DemandNeedsAPrincipalWhichTheAnonymousAuthorityGives) {
    CLogCapture log(m_dir / "log.txt");
    EXPECT_FALSE(CPrincipalPermission::StudyViewer().Demand());
    EXPECT_EQ(log.Count({"No principal permission available"}), 1);
    EXPECT_FALSE(CAuthority::Instance()->Authenticate());

    CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
    EXPECT_TRUE(CAuthority::Instance()->Authenticate());
    EXPECT_TRUE(CAuthority::Instance()->IsAuthenticated());
    EXPECT_EQ(CAuthority::Instance()->GetUserInfo(), CNoIdentity().GetInfo());
    EXPECT_TRUE(CPrincipalPermission::StudyViewer().Demand());
    EXPECT_TRUE(CPrincipalPermission(L"StudyModifier|Anything").Demand());
    EXPECT_FALSE(CAuthority::Instance()->InSpineEnvironment());
    EXPECT_FALSE(CAuthority::Instance()->IsSessionSet());

    // A principal taken before a log-off stays usable to its holder.
    const auto held = CAuthority::Instance()->GetCurrentPrincipal();
    CAuthority::Instance()->LogOff();
    EXPECT_FALSE(CAuthority::Instance()->GetCurrentPrincipal());
    ASSERT_TRUE(held);
    EXPECT_EQ(held->GetIdentity()->GetName(), L"Anonymous");
}

TEST_F(Authority, ImplementationsAndPrincipalsComeAndGo) {
    int deleted = 0, logOffs = 0;
    auto* first = new CCountingImpl(&deleted, &logOffs, true);
    CAuthority::Instance()->SetAuthorityImpl(first);
    CAuthority::Instance()->SetAuthorityImpl(first);
    EXPECT_EQ(deleted, 0);
    CAuthority::Instance()->LogOn();
    EXPECT_TRUE(CAuthority::Instance()->IsAuthenticated());

    int deleted2 = 0, logOffs2 = 0;
    CAuthority::Instance()->SetAuthorityImpl(new CCountingImpl(&deleted2, &logOffs2, false));
    EXPECT_EQ(deleted, 1);
    // A principal that is not authenticated is not kept, and the user is logged off.
    CAuthority::Instance()->LogOn();
    EXPECT_FALSE(CAuthority::Instance()->GetCurrentPrincipal());
    EXPECT_EQ(logOffs2, 1);

    CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
    EXPECT_EQ(deleted2, 1);
    CAuthority::Instance()->LogOn();
    CAuthority::Instance()->SetAuthorityImpl(nullptr);
    CAuthority::Instance()->LogOff();
    EXPECT_FALSE(CAuthority::Instance()->GetCurrentPrincipal());
}

TEST_F(Authority, LogOnOffIsSupportedForPacsInAnyCase) {
    EXPECT_FALSE(CAuthority::IsLogOnOffSupported());
    CGKey app = MachineKey();
    for (const auto& [value, expected] : std::vector<std::pair<CString, bool>>{
             {L"Pacs", true}, {L"pACS", true}, {L"", false}, {L"None", false}, {L"PacsX", false}}) {
        ASSERT_TRUE(app.SetTagCString(L"AuthorityType", value));
        EXPECT_EQ(CAuthority::IsLogOnOffSupported(), expected) << value.ToUtf8();
    }
}

} // namespace
