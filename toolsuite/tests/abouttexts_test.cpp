// The about box's texts from the installation: the service pack's suffix
// of the workstation version and its row of the version list, as the
// application key holds them, with the time in the user's locale (en_US).
#include "toolsuite/dialogs/abouttexts.h"

#include "registry_fixture.h"

#include "basecraft/gkey.h"
#include "tagwidgets/tests/langbundles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class AboutTexts : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        NTagWidgetsTest::AddBundles(m_bundles, {"ToolSuite_en-us.lvlang"});
        if (const char* old = std::getenv("LC_ALL")) m_locale = old;
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    void TearDown() override {
        if (m_locale)
            ::setenv("LC_ALL", m_locale->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        NTagWidgetsTest::RemoveBundles(m_bundles);
        NTest::CRegistryTest::TearDown();
    }
    void Store(const wchar_t* number, const wchar_t* date) {
        CGKey app = MachineKey();
        if (number) {
            ASSERT_TRUE(app.SetTagCString(L"SPaNr", number));
        }
        if (date) {
            ASSERT_TRUE(app.SetTagCString(CString(L"Spa") + number + L"InstallDate", date));
        }
    }

    NTagWidgetsTest::BundleList m_bundles;
    std::optional<std::string> m_locale;
};

TEST_F(AboutTexts, TheServicePackNamesTheVersionAndItsRow) {
    struct SCase {
        const char* name;
        const wchar_t* number; // null: none stored
        const wchar_t* date;   // null: none stored
        const char* suffix;
        const char* row;
    } const cases[] = {
        {"none installed", nullptr, nullptr, "", ""},
        {"empty number", L"", nullptr, "", ""},
        {"5 at 7/15/09 14:30", L"5", L"7/15/09 14:30", " (SPa05)", "Service pack 5, installed 7/15/09 2:30:00 PM"},
        {"12 with seconds", L"12", L"1/2/10 8:05:09", " (SPa12)", "Service pack 12, installed 1/2/10 8:05:09 AM"},
        {"no date", L"3", nullptr, " (SPa03)", "Service pack 3, installed unknown date"},
        {"two quotes and a blank", L"3", L"\"\" ", " (SPa03)", "Service pack 3, installed unknown date"},
        {"too few numbers", L"3", L"7/15/09", " (SPa03)", "Service pack 3, installed 7/15/09"},
        {"no such day", L"3", L"13/40/09 10:00", " (SPa03)", "Service pack 3, installed 13/40/09 10:00"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CGKey app = MachineKey();
            app.DeleteTag(L"SPaNr");
        }
        Store(c.number, c.date);
        EXPECT_EQ(NAboutTexts::GetServicePackSuffix().ToUtf8(), c.suffix);
        // ICU versions differ in the blank before AM and PM (a narrow no-break space in newer ones).
        std::string row = NAboutTexts::GetServicePackText().ToUtf8();
        for (std::size_t at; (at = row.find("\xE2\x80\xAF")) != std::string::npos;) row.replace(at, 3, " ");
        EXPECT_EQ(row, c.row);
    }
    EXPECT_EQ(NAboutTexts::GetProductText(L"Lumivue", L"", L"Viewer").ToUtf8(), "Lumivue  Viewer");
}

} // namespace
