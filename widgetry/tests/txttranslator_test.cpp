// The text translation dictionary: both directions per category, the
// entries a file may hold and the ones it skips, and the fall-back to
// en-us for languages without a file or with no usable code.
#include "widgetry/txttranslator.h"

#include "basecraft/guserinfo.h"
#include "basecraft/userinfo.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Tmx(const std::string& units) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header/><body>\n" + units +
           "</body></tmx>\n";
}

std::string Unit(const std::string& tuid, const std::string& seg) {
    return "<tu tuid=\"" + tuid + "\"><tuv xml:lang=\"zz\"><seg>" + seg + "</seg></tuv></tu>\n";
}

// The application data folder points at a folder of the test's own holding
// the shipped en-us file and the German test file.
class TxtTranslator : public ::testing::Test {
protected:
    TxtTranslator() {
        NTest::WriteFile(m_data / "TxtTranslate_en-us.xml", NTest::ReadFile(LV_WIDGETRY_DATA "/TxtTranslate_en-us.xml"));
        NTest::WriteFile(m_data / "TxtTranslate_de-de.xml",
                         NTest::ReadFile(LV_WIDGETRY_TESTDATA "/TxtTranslate_de-de.xml"));
        m_previous = NGUserInfo::GetApplicationDataURL();
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_data.Path()));
    }
    ~TxtTranslator() override { NGUserInfo::SetApplicationDataURL(m_previous); }

    NTest::CTempDir m_dir;
    NTest::CTempDir m_data;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    CString m_previous;
};

TEST_F(TxtTranslator, GermanNamesBothWaysAndBackToEnglish) {
    CGUserInfo user;
    user.SetLanguage(L"de-de");
    CTxtTranslator dictionary(&user);
    EXPECT_EQ(dictionary.GetDisplayString(L"Bone", L"Filter"), CString(L"Knochen"));
    CString text;
    EXPECT_TRUE(dictionary.GetInternalString(&text, L"Knochen", L"Filter"));
    EXPECT_EQ(text, CString(L"Bone"));
    // Another category does not hold it; unknown texts come back unchanged.
    EXPECT_FALSE(dictionary.GetInternalString(&text, L"Knochen", L"Worklist"));
    EXPECT_FALSE(dictionary.GetDisplayString(&text, L"Bone", L"Worklist"));
    EXPECT_EQ(dictionary.GetInternalString(L"Knochen", L"Worklist"), CString(L"Knochen"));
    EXPECT_EQ(dictionary.GetDisplayString(L"Marrow", L"Filter"), CString(L"Marrow"));

    // Run-time additions need both texts and last until the language changes.
    dictionary.AddTranslation(L"Marrow", L"", L"Filter");
    dictionary.AddTranslation(L"", L"Mark", L"Filter");
    EXPECT_EQ(dictionary.GetInternalString(L"Mark", L"Filter"), CString(L"Mark"));
    dictionary.AddTranslation(L"Marrow", L"Mark", L"Filter");
    EXPECT_EQ(dictionary.GetDisplayString(L"Marrow", L"Filter"), CString(L"Mark"));
    EXPECT_EQ(dictionary.GetInternalString(L"Mark", L"Filter"), CString(L"Marrow"));
    user.SetLanguage(L"en-us");
    EXPECT_EQ(dictionary.GetDisplayString(L"Marrow", L"Filter"), CString(L"Marrow"));
    EXPECT_EQ(dictionary.GetDisplayString(L"Bone", L"Filter"), CString(L"Bone"));
    EXPECT_EQ(dictionary.GetDisplayString(L"User", L"WindowLevelType"), CString(L"User defined"));
    // Both files are clean.
    for (int id : {10018, 10020, 10021, 10022, 10023, 10024}) EXPECT_TRUE(m_log.Logged(id).empty()) << id;
    EXPECT_EQ(m_log.Logged(10019).size(), 2u);
}

TEST_F(TxtTranslator, EntriesAFileMaySkip) {
    const std::string file = m_data / "TxtTranslate_zz-tt.xml";
    NTest::WriteFile(file, Tmx(Unit("Filter.Bone", "Knochen") + Unit("Filter", "no dot") + Unit("Filter.A.B", "two") +
                               Unit("Filter.", "empty text") + Unit(".Plain", "no category") +
                               "<tu tuid=\"Filter.Bare\"/>\n" + Unit("Filter.Blank", "") +
                               "<tu tuid=\"Filter.Loose\"><seg>outside tuv</seg></tu>\n" + Unit("Filter.Soft", "Weich") +
                               Unit("Filter.Soft", "Weichteil") + Unit("Worklist.Zeta", "Same") +
                               Unit("Worklist.Alpha", "Same") + Unit("Filter.Esc", "a &amp; b &lt;c&gt;") +
                               "<tu tuid=\"Filter.Second\"><tuv><seg>first</seg></tuv><tuv><seg>second</seg></tuv></tu>\n"));
    CGUserInfo user;
    user.SetLanguage(L"zz-tt");
    CTxtTranslator dictionary(&user);
    const struct {
        const wchar_t* text;
        const wchar_t* category;
        const wchar_t* display; // empty: not in the dictionary
    } cases[] = {
        {L"Bone", L"Filter", L"Knochen"},   {L"Plain", L"", L"no category"}, {L"Soft", L"Filter", L"Weichteil"},
        {L"Esc", L"Filter", L"a & b <c>"},  {L"Second", L"Filter", L"first"}, {L"Bare", L"Filter", L""},
        {L"Blank", L"Filter", L""},         {L"Loose", L"Filter", L""},       {L"", L"Filter", L""},
        {L"A.B", L"Filter", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        CString display;
        EXPECT_EQ(dictionary.GetDisplayString(&display, c.text, c.category), *c.display != 0);
        if (*c.display) {
            EXPECT_EQ(display, CString(c.display));
        }
    }
    // Two equal display texts in one category: the key that sorts first wins.
    EXPECT_EQ(dictionary.GetInternalString(L"Same", L"Worklist"), CString(L"Alpha"));
    EXPECT_EQ(dictionary.GetInternalString(L"no category", L""), CString(L"Plain"));

    const std::string& path = file;
    EXPECT_EQ(m_log.Logged(10021),
              (std::vector<std::string>{"Invalid entry <Filter> found in text translation file: " + path,
                                        "Invalid entry <Filter.A.B> found in text translation file: " + path}));
    EXPECT_EQ(m_log.Logged(10022), std::vector<std::string>{"Empty entry <Filter.> found in text translation file: " + path});
    EXPECT_EQ(m_log.Logged(10023),
              (std::vector<std::string>{
                  "Empty display string found for text <Bare> in text translation file: " + path,
                  "Empty display string found for text <Blank> in text translation file: " + path,
                  "Empty display string found for text <Loose> in text translation file: " + path}));
}

// A language without a file, or one that is no language code, reads the
// en-us file; no file at all, or a broken one, leaves the dictionary empty.
TEST_F(TxtTranslator, FallBackAndBrokenFiles) {
    NTest::WriteFile(m_data / "TxtTranslate_zz-br.xml", Tmx(Unit("Filter.Bone", "Knochen")).substr(0, 90));
    NTest::WriteFile(m_data / "TxtTranslate_zz-ex.xml",
                     "<?xml version=\"1.0\"?>\n<!DOCTYPE tmx [<!ENTITY secret SYSTEM \"" + m_data / "secret.txt" +
                         "\">]>\n<tmx><body>" + Unit("Filter.Bone", "&secret;") + "</body></tmx>\n");
    NTest::WriteFile(m_data / "secret.txt", "leaked");
    NTest::WriteFile(m_data / "TxtTranslate_.xml", Tmx(Unit("Filter.Bone", "from the empty code")));
    // What "../x" would reach if it were joined into the name.
    NTest::Run("mkdir '" + m_data / "TxtTranslate_.." + "'");
    NTest::WriteFile(m_data / "TxtTranslate_../x.xml", Tmx(Unit("Filter.Bone", "from outside")));
    const std::string enUs = m_data / "TxtTranslate_en-us.xml";
    const struct {
        const wchar_t* language;
        bool fallsBack;
        bool loads;
        const wchar_t* bone; // display text of Filter.Bone
    } cases[] = {
        {L"fr-fr", true, true, L"Bone"},       {L"", true, true, L"Bone"},
        {L"../x", true, true, L"Bone"},        {L"de-de/../../x", true, true, L"Bone"},
        {L"DE-DE", true, true, L"Bone"},       {L"de-de", false, true, L"Knochen"},
        {L"zz-br", false, false, L"Bone"},     {L"zz-ex", false, true, L"Bone"},
    };
    CGUserInfo user;
    CTxtTranslator dictionary(&user);
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.language).ToUtf8());
        NTest::CTempDir dir;
        NTest::CLogCapture log(dir / "log.txt");
        dictionary.AddTranslation(L"Bone", L"stale", L"Filter");
        EXPECT_EQ(dictionary.SetLanguage(c.language), c.loads);
        EXPECT_EQ(dictionary.GetDisplayString(L"Bone", L"Filter"), CString(c.bone));
        if (c.fallsBack) {
            EXPECT_EQ(log.Logged(10018),
                      std::vector<std::string>{"Requested language '" + CString(c.language).ToUtf8() +
                                               "' not found. Falling back to 'en-us'."});
            EXPECT_EQ(log.Logged(10019), std::vector<std::string>{enUs + ": loading text translation dictionary"});
        } else {
            EXPECT_TRUE(log.Logged(10018).empty());
        }
        EXPECT_EQ(log.Logged(10024).size(), c.loads ? 0u : 1u);
    }
    // With no en-us file either, every lookup returns its input.
    NTest::Run("rm -f '" + m_data / "TxtTranslate_en-us.xml" + "'");
    NTest::CLogCapture log(m_dir / "log2.txt");
    user.SetLanguage(L"de-ch");
    EXPECT_EQ(log.Logged(10018).size(), 1u);
    ASSERT_EQ(log.Logged(10024).size(), 1u);
    EXPECT_EQ(log.Logged(10024)[0].rfind(enUs + ": error loading file: ", 0), 0u) << log.Logged(10024)[0];
    EXPECT_EQ(dictionary.GetDisplayString(L"Bone", L"Filter"), CString(L"Bone"));
    EXPECT_EQ(dictionary.GetInternalString(L"Knochen", L"Filter"), CString(L"Knochen"));
}

// Run under strace by the test "widgetry_txttranslate_paths": no file name
// is built from a code that is not one.
TEST(TxtTranslatorPaths, HostileLanguageOpensNoFile) {
    CGUserInfo user;
    user.SetLanguage(L"../x");
    CTxtTranslator dictionary(&user);
    dictionary.SetLanguage(L"de-de/../../y");
    EXPECT_EQ(dictionary.GetDisplayString(L"User", L"WindowLevelType"), CString(L"User defined"));
}

TEST(TxtTranslatorInstance, OneDictionaryFollowsTheUsersLanguage) {
    CTxtTranslator* dictionary = CTxtTranslator::Instance();
    EXPECT_EQ(dictionary, CTxtTranslator::Instance());
    EXPECT_EQ(dictionary->GetDisplayString(L"User", L"WindowLevelType"), CString(L"User defined"));
}

} // namespace
