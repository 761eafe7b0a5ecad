// Hanging protocols exported to XML files, checked by xmllint, and read
// back all or nothing.
#include "hptest.h"

#include "layoutrules/hpxml.h"
#include "modeltest.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sys/stat.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace hpxml_test {

const CCtlMonitorConfig kOneByTwo{1, 2};

class HPXml : public ::testing::Test {
protected:
    void SetUp() override { CGUserInfo::Instance()->SetLanguage(L"en-us"); }
    CString Path(const std::string& name) const { return CString::FromUtf8(m_dir / name); }
    // A file of the given items after the general information.
    CString Write(const std::string& name, const std::string& items) const {
        NTest::WriteFile(m_dir / name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HANGINGPROTOCOL_FILE>\n"
                                       "<GENERAL_INFO><Application/><Version/><User/><DateTime/></GENERAL_INFO>\n" +
                                           items + "</HANGINGPROTOCOL_FILE>\n");
        return Path(name);
    }
    static std::string Item(const std::string& kind, const std::string& state, const std::string& config,
                            const std::string& layout = "[L LayoutName(&quot;x&quot;) SplitNone [S No(0) SplitNone "
                                                        "[V No(0) V] S] L]",
                            bool withSelection = true) {
        return "<HANGINGPROTOCOL_ITEM><Module>Viewing</Module><MonitorConfiguration>" + config +
               "</MonitorConfiguration><DefaultOrAutomated>" + kind + "</DefaultOrAutomated><LayoutDefinition>" +
               layout + "</LayoutDefinition>" + (withSelection ? "<SelectionCriteria>\tx = 1</SelectionCriteria>" : "") +
               "<EnabledOrDisabled>" + state + "</EnabledOrDisabled></HANGINGPROTOCOL_ITEM>\n";
    }
    NTest::CTempDir m_dir;
};

TEST_F(HPXml, ExportPassesXmllintAndRoundTrips) {
    auto chest = NTest::MakeHP(L"Thorax \u00fc \u4e2d", 3, true);
    chest->ModifySelectionCriteria(L"\tx = \"a\" & \"<b>\"\r\n\r\n\ty = 2\r\n");
    auto knee = NTest::MakeHP(L"Knee", 4, false);
    knee->ModifyStatus(false);
    RG<CVHangingProtocol*> list{chest.get(), knee.get()};
    CString error;
    ASSERT_TRUE(NHPUtils::SaveToXmlFile(Path("out.xml"), list, L"A&B <x>", kOneByTwo, &error)) << error.ToUtf8();

    std::string out;
    const int rc = NTest::Run("xmllint --noout '" + m_dir / "out.xml" + "' 2>&1", &out);
    ASSERT_NE(rc, 127) << "xmllint (libxml2-utils, scripts/deps.sh installs it) is missing";
    EXPECT_EQ(rc, 0) << out;
    const std::string text = NTest::ReadFile(m_dir / "out.xml");
    EXPECT_NE(text.find("\t\t<Module>A&amp;B &lt;x&gt;</Module>\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t<MonitorConfiguration>1x2</MonitorConfiguration>\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t<EnabledOrDisabled>Disabled</EnabledOrDisabled>\r\n"), std::string::npos);
    EXPECT_EQ(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<HANGINGPROTOCOL_FILE>\r\n"
                        "<GENERAL_INFO>\r\n\t<Application>"),
              0u);
    // The long texts are character references only.
    static const std::regex longText("<LayoutDefinition>\r\n((&#[0-9]+;)+)\r\n\t\t</LayoutDefinition>");
    EXPECT_TRUE(std::regex_search(text, longText));
    EXPECT_FALSE(std::ifstream(m_dir / "out.xml.part").good());

    RGQ<CVHangingProtocol> back;
    RG<CString> modules;
    ASSERT_TRUE(NHPUtils::LoadFromXmlFile(Path("out.xml"), &back, &modules, &error)) << error.ToUtf8();
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(modules, (RG<CString>{L"A&B <x>", L"A&B <x>"}));
    EXPECT_EQ(back[0]->GetName(), L"Thorax \u00fc \u4e2d");
    EXPECT_EQ(back[0]->GetLayoutDefinition(L"", false), chest->GetLayoutDefinition(L"", false));
    EXPECT_EQ(back[0]->GetSelectionCriteria(), chest->GetSelectionCriteria());
    EXPECT_TRUE(back[0]->IsDefault());
    EXPECT_TRUE(back[0]->IsEnabled());
    EXPECT_FALSE(back[1]->IsDefault());
    EXPECT_FALSE(back[1]->IsEnabled());
    EXPECT_EQ(back[1]->GetMonitorConfig().ToString(), L"1x2");
}

TEST_F(HPXml, ItemsAreReadAsWritten) {
    const struct {
        const char* kind;
        const char* state;
        const char* config;
        bool isDefault, enabled;
        const wchar_t* configText;
    } cases[] = {
        {"Default", "Enabled", "2x3", true, true, L"2x3"},
        {"default", "enabled", "3", false, false, L"3x1"},
        {"Automated", "Disabled", "", false, false, L"0x0"},
    };
    for (const auto& c : cases) {
        RGQ<CVHangingProtocol> back;
        RG<CString> modules;
        CString error;
        ASSERT_TRUE(NHPUtils::LoadFromXmlFile(Write("in.xml", Item(c.kind, c.state, c.config)), &back, &modules,
                                              &error))
            << error.ToUtf8();
        ASSERT_EQ(back.GetSize(), 1);
        EXPECT_EQ(back[0]->IsDefault(), c.isDefault) << c.kind;
        EXPECT_EQ(back[0]->IsEnabled(), c.enabled) << c.state;
        EXPECT_EQ(back[0]->GetMonitorConfig().ToString(), c.configText);
        EXPECT_EQ(back[0]->GetSelectionCriteria(), L"\tx = 1");
    }
    RGQ<CVHangingProtocol> back;
    back.Add(NTest::MakeHP(L"Old", 0));
    RG<CString> modules{L"Old"};
    CString error;
    EXPECT_TRUE(NHPUtils::LoadFromXmlFile(Write("empty.xml", ""), &back, &modules, &error));
    EXPECT_EQ(back.GetSize(), 0);
    EXPECT_TRUE(modules.IsEmpty());
}

TEST_F(HPXml, ImportIsAllOrNothing) {
    const std::string good = Item("Default", "Enabled", "1x2");
    const std::string bad = Item("Default", "Enabled", "1x2", "[L broken");
    const struct {
        std::string items;
        CString error;
    } cases[] = {
        {good + bad + bad, CUIMsgStr(19781, 0).ToString() + CUIMsgStr(19781, 0).ToString()},
        {good + Item("Default", "Enabled", "1x2", "[L L]", false), L""},
    };
    for (const auto& c : cases) {
        RGQ<CVHangingProtocol> back;
        back.Add(NTest::MakeHP(L"Kept", 0));
        RG<CString> modules{L"Kept"};
        CString error;
        EXPECT_FALSE(NHPUtils::LoadFromXmlFile(Write("in.xml", c.items), &back, &modules, &error));
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(back.GetSize(), 1);
        EXPECT_EQ(back[0]->GetName(), L"Kept");
        EXPECT_EQ(modules, (RG<CString>{L"Kept"}));
    }
    RGQ<CVHangingProtocol> back;
    RG<CString> modules;
    CString error;
    EXPECT_FALSE(NHPUtils::LoadFromXmlFile(Path("missing.xml"), &back, &modules, &error));
    EXPECT_EQ(error, CUIMsgStr(19783, 1) << Path("missing.xml"));
    EXPECT_FALSE(NHPUtils::LoadFromXmlFile(CString(), &back, &modules, &error));
    EXPECT_EQ(error, CUIMsgStr(19782, 0).ToString());
}

TEST_F(HPXml, AnExportThatCannotBeWrittenIsReported) {
    auto hp = NTest::MakeHP(L"Chest", 0);
    RG<CVHangingProtocol*> list{hp.get()};
    ASSERT_EQ(::mkdir((m_dir / "folder").c_str(), 0755), 0);
    for (const std::string& target : {m_dir / "missing/out.xml", m_dir / "folder"}) {
        CString error;
        const CString path = CString::FromUtf8(target);
        EXPECT_FALSE(NHPUtils::SaveToXmlFile(path, list, L"Viewing", kOneByTwo, &error)) << target;
        EXPECT_EQ(error, CUIMsgStr(19784, 1) << path);
        EXPECT_FALSE(std::ifstream(target + ".part").good()) << "nothing half-written stays behind";
    }
    CString error;
    EXPECT_FALSE(NHPUtils::SaveToXmlFile(CString(), list, L"Viewing", kOneByTwo, &error));
    EXPECT_EQ(error, CUIMsgStr(19782, 0).ToString());
}

} // namespace hpxml_test
