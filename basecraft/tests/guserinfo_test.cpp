#include "basecraft/guserinfo.h"

#include "testsupport/compiledlocale.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

namespace {

class CCounter : public TIObserver<CGUserInfo> {
public:
    int calls = 0;
    void OnNotify(const CGUserInfo&) override { ++calls; }
};

int g_locale = 0;
int FakeLocale() { return g_locale; }

class UserInfoTest : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        CRegistryTest::SetUp();
        m_oldQuery = CGUserInfo::SetLocaleMeasureQuery(FakeLocale);
    }
    void TearDown() override {
        CGUserInfo::SetLocaleMeasureQuery(m_oldQuery);
        CRegistryTest::TearDown();
    }
    void Store(const wchar_t* text) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(CString(), true));
        key.SetString(L"MeasurementSystem", text, 0);
    }

    CGUserInfo::LocaleMeasureQuery m_oldQuery = nullptr;
};

} // namespace

TEST_F(UserInfoTest, StoredTextsAreReadCaseSensitively) {
    const struct {
        const wchar_t* stored;
        EIMeasure expected;
    } cases[] = {
        {L"METRIC", IMEASURE_METRIC}, {L"US", IMEASURE_US},           {L"REGIONAL SETTINGS", IMEASURE_REGIONAL},
        {L"us", IMEASURE_METRIC},     {L"imperial", IMEASURE_METRIC},
    };
    for (const auto& c : cases) {
        Store(c.stored);
        CGUserInfo info;
        EXPECT_EQ(info.GetMeasurementSystem(false), c.expected) << CString(c.stored).ToUtf8();
    }
}

TEST_F(UserInfoTest, MissingLibraryKeyMeansMetric) {
    CGUserInfo info;
    EXPECT_EQ(info.GetMeasurementSystem(true), IMEASURE_METRIC);
}

TEST_F(UserInfoTest, RegionalSettingsAreResolvedFromTheLocaleOnlyWhenAsked) {
    NTest::CLogCapture log(m_dir / "log.txt");
    Store(L"REGIONAL SETTINGS");
    CGUserInfo info;
    g_locale = 1;
    EXPECT_EQ(info.GetMeasurementSystem(false), IMEASURE_REGIONAL);
    EXPECT_EQ(info.GetMeasurementSystem(true), IMEASURE_US);
    g_locale = 0;
    EXPECT_EQ(info.GetMeasurementSystem(true), IMEASURE_METRIC);
    g_locale = 7;
    EXPECT_EQ(info.GetMeasurementSystem(true), IMEASURE_METRIC);
    g_locale = -1;
    EXPECT_EQ(info.GetMeasurementSystem(true), IMEASURE_METRIC);
    EXPECT_EQ(info.GetMeasurementSystem(false), IMEASURE_REGIONAL) << "the locale's answer is not stored";
    EXPECT_EQ(log.Count({"<E>", ":10655] Unknown LOCALE IMEASURE value: 7, defaulting to metric"}), 1);
    EXPECT_EQ(log.Count({"<E>", ":10654] failed to obtain Locale Info for Measurement System; defaulting to metric"}),
              1);
}

TEST_F(UserInfoTest, ChangesAreStoredAndNotifiedOnce) {
    MachineKey();
    CGKey vestral;
    ASSERT_TRUE(vestral.OpenVestral(CString(), true));
    CGUserInfo info;
    CCounter counter;
    info.AttachObserver(&counter);

    info.SetLanguage(L"de-de");
    info.SetLanguage(L"de-de");
    EXPECT_EQ(info.GetLanguage(), CString(L"de-de"));
    info.SetMeasurementSystem(IMEASURE_US);
    info.SetMeasurementSystem(IMEASURE_US);
    EXPECT_EQ(counter.calls, 2);
    info.DetachObserver(&counter);

    CGUserInfo other;
    EXPECT_EQ(other.GetMeasurementSystem(false), IMEASURE_US);
}

using NTest::CCompiledLocale;

// The user's regional setting is answered from the locale the environment
// names, through the C library's own measurement table.
TEST_F(CCompiledLocale, RegionalSettingsFollowTheUsersLocale) {
    const struct {
        const char* locale;
        EIMeasure expected;
    } cases[] = {{"en_US", IMEASURE_US}, {"de_DE", IMEASURE_METRIC}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Use(c.locale)) << c.locale << ": the locales package's sources are needed";
        CGUserInfo info;
        info.SetMeasurementSystem(IMEASURE_REGIONAL);
        EXPECT_EQ(info.GetMeasurementSystem(true), c.expected) << c.locale;
    }
}
