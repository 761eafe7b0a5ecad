// The thumbnail index's texts and menus translated from a hand-written TMX
// file of two languages, and the fall-back to the ids.
#include "thumbsheet/localisation.h"

#include "platform/ui/menu.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The loaded texts, the current language and the count of attached controls are shared by all
// users of NPILocale, so one test's settings could reach the next. The fixture therefore attaches
// a control and clears the language before each test, and detaches afterwards. Lookups combine the
// loaded file with the current language at the time of the call, and a miss gives back the id
// itself.
const CString kTmx = CString::FromUtf8(LV_TEST_DATA "/thumbsheet.tmx");

class PILocale : public testing::Test {
protected:
    void SetUp() override {
        NPILocale::AttachControl();
        // The language outlives the last detach, unlike the loaded texts, so it has to be cleared
        // here.
        NPILocale::SetLocaleId(L"");
    }
    void TearDown() override { NPILocale::DetachControl(); }
};

// Looks items up by position because an item that opens a submenu has no command id of its own to
// search for.
CString ItemText(CMenu* menu, int position) {
    CString text;
    menu->GetMenuString(position, text, MF_BYPOSITION);
    return text;
}

} // namespace

TEST(PILocaleFile, HandWrittenTranslationFileIsWellFormed) {
    // A missing tool fails the test instead of skipping it, so the check cannot drop out
    // unnoticed.
    ASSERT_EQ(NTest::Run("command -v xmllint >/dev/null 2>&1"), 0)
        << "xmllint is missing (scripts/deps.sh installs it)";
    std::string output;
    // The error stream is joined to the output so that a failure shows the parser's message.
    EXPECT_EQ(NTest::Run("xmllint --noout '" + kTmx.ToUtf8() + "' 2>&1", &output), 0) << output;
}

TEST_F(PILocale, TextsResolveInEachLanguageAndFallBackToTheirIds) {
    ASSERT_TRUE(NPILocale::LoadLocaleDb(kTmx));
    EXPECT_EQ(NPILocale::Translate(L"idsStudy"), L"idsStudy"); // no language yet
    const struct {
        const wchar_t* locale;
        const wchar_t* id;
        const char* text; // UTF-8; null: the id itself
    } cases[] = {
        {L"de-de", L"idsStudy", "Studie"},
        {L"de-de", L"idsSuffixImages", "Bilder"},
        {L"de-de", L"SeriesMenu.Menu.ids1ImageOutOf.ids3", "je 3"},
        {L"ja-jp", L"idsSeries", "シリーズ"},
        {L"ja-jp", L"ImageMenu.Menu.idsOneFrameOnly", "フレームを1つだけ"},
        {L"fr-fr", L"idsStudy", nullptr},
        {L"de-de", L"idsNotThere", nullptr},
        {L"de-de", L"ThumbSheet.idsStudy", nullptr}, // the prefix is added, never given
    };
    // One load serves every language. The last case fails to resolve because its id would be
    // looked up as "ThumbSheet.ThumbSheet.idsStudy".
    for (const auto& c : cases) {
        NPILocale::SetLocaleId(c.locale);
        EXPECT_EQ(NPILocale::Translate(c.id), c.text ? CString::FromUtf8(c.text) : CString(c.id))
            << CString(c.locale).ToUtf8() << " " << CString(c.id).ToUtf8();
    }
}

TEST_F(PILocale, BothMenusLoadFromTheBundleWithTheirItemsTranslated) {
    ASSERT_TRUE(NPILocale::LoadLocaleDb(kTmx));
    NPILocale::SetLocaleId(L"de-de");
    const struct {
        UINT menu;
        // Listed in the order of the menu, which is not the order of the numbers: 50002 comes
        // before 50000.
        UINT ids[3]; // all, one, first-middle-last
        UINT firstOfN;
        const char* texts[3];
        const char* outOf;
    } menus[] = {
        {IDR_PI_SERIESMENU,
         {50002, 50000, 50001},
         50003,
         {"Alle Bilder zeigen", "Nur ein Bild", "Erstes, mittleres, letztes Bild"},
         "Ein Bild von"},
        {IDR_PI_IMAGEMENU,
         {50014, 50012, 50013},
         50015,
         {"Alle Teilbilder zeigen", "Nur ein Teilbild", "Erstes, mittleres, letztes Teilbild"},
         "Ein Teilbild von"},
    };
    for (const auto& m : menus) {
        CMenu menu;
        ASSERT_TRUE(NPILocale::LoadMenu(m.menu, &menu));
        // The loaded menu has one titled outer item, and the choices sit in the popup below it.
        CMenu* popup = menu.GetSubMenu(0);
        ASSERT_TRUE(popup);
        EXPECT_EQ(ItemText(&menu, 0), CString::FromUtf8("Menü"));
        ASSERT_EQ(popup->GetMenuItemCount(), 4);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(popup->GetMenuItemID(i), m.ids[i]);
            EXPECT_EQ(ItemText(popup, i), CString::FromUtf8(m.texts[i]));
        }
        EXPECT_EQ(ItemText(popup, 3), CString::FromUtf8(m.outOf));
        CMenu* outOf = popup->GetSubMenu(3);
        ASSERT_TRUE(outOf);
        ASSERT_EQ(outOf->GetMenuItemCount(), 9);
        // The entry for n is at position n - 2. In the series menu n = 2 has id 50003 and n = 10
        // has 50011, just below the image menu's first id, 50012.
        for (int n = 2; n <= 10; ++n) {
            EXPECT_EQ(outOf->GetMenuItemID(n - 2), m.firstOfN + n - 2);
            EXPECT_EQ(ItemText(outOf, n - 2), CString::FromUtf8(("je " + std::to_string(n)).c_str()));
        }
    }
    CMenu other;
    // An id that belongs to neither menu is refused.
    EXPECT_FALSE(NPILocale::LoadMenu(205, &other));
}

TEST_F(PILocale, UntranslatedMenusShowTheirKeys) {
    NPILocale::SetLocaleId(L"fr-fr");
    // The language is set before the file is loaded here, the reverse of the tests above; either
    // order works.
    ASSERT_TRUE(NPILocale::LoadLocaleDb(kTmx));
    CMenu menu;
    ASSERT_TRUE(NPILocale::LoadMenu(IDR_PI_SERIESMENU, &menu));
    EXPECT_EQ(ItemText(menu.GetSubMenu(0), 0), L"SeriesMenu.Menu.idsShowAllImages");
    // Position 1 is the entry for n = 3, hence the key ending in "ids3".
    EXPECT_EQ(ItemText(menu.GetSubMenu(0)->GetSubMenu(3), 1), L"SeriesMenu.Menu.ids1ImageOutOf.ids3");
}

TEST_F(PILocale, FileLivesWhileAControlDoesAndABrokenOneLoadsNothing) {
    ASSERT_TRUE(NPILocale::LoadLocaleDb(kTmx));
    NPILocale::SetLocaleId(L"de-de");
    NPILocale::AttachControl(); // a second control
    // The count goes from two back to one, so the texts stay loaded.
    NPILocale::DetachControl();
    EXPECT_EQ(NPILocale::Translate(L"idsStudy"), L"Studie");
    NPILocale::DetachControl(); // the last one
    EXPECT_EQ(NPILocale::Translate(L"idsStudy"), L"idsStudy");
    // Balances the detach in TearDown. Attaching does not bring the dropped texts back; the file
    // must be loaded again.
    NPILocale::AttachControl(); // the fixture's own again
    EXPECT_EQ(NPILocale::Translate(L"idsStudy"), L"idsStudy");

    NTest::CTempDir dir;
    const std::string broken = dir.Path() + "/broken.tmx";
    // Breaks off after a usable German text, so a loader that kept what it had read so far would
    // show up in the lookup below.
    NTest::WriteFile(broken, "<tmx><body><tu tuid='ThumbSheet.idsStudy'><tuv lang='de-de'>Studie");
    EXPECT_FALSE(NPILocale::LoadLocaleDb(CString::FromUtf8(broken.c_str())));
    EXPECT_FALSE(NPILocale::LoadLocaleDb(L"/nonexistent/thumbsheet.tmx"));
    EXPECT_EQ(NPILocale::Translate(L"idsStudy"), L"idsStudy");
    ASSERT_TRUE(NPILocale::LoadLocaleDb(kTmx));
    // The language is still the German set at the start, though the control count fell to zero in
    // between.
    EXPECT_EQ(NPILocale::Translate(L"idsStudy"), L"Studie");
}
