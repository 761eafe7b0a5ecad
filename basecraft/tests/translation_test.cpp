// Translations from a TMX file: lookups, prefixes, languages and menus.
#include "basecraft/translation.h"
#include "basecraft/translation_menu.h"
#include "registry_fixture.h"

#include "basecraft/xmlutil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The units are chosen so that the text found shows which key was used: "ok" stands bare and as
// "dlg.ok" with different texts. Only dlg.cancel carries xml:lang instead of lang, dlg.it's puts
// an apostrophe into a key, and the File keys grow by one dotted part per menu level.
const char kTmx[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4">
  <header srclang="en" datatype="plaintext" segtype="sentence" adminlang="en" o-tmf="none" creationtool="test" creationtoolversion="1"/>
  <body>
    <tu tuid="dlg.ok">
      <tuv lang="de"><seg>Übernehmen</seg></tuv>
      <tuv lang="fr"><seg>Valider</seg></tuv>
    </tu>
    <tu tuid="ok"><tuv lang="de"><seg>ohne Präfix</seg></tuv></tu>
    <tu tuid="dlg.cancel"><tuv xml:lang="de"><seg>Abbrechen</seg></tuv></tu>
    <tu tuid="dlg.it's"><tuv lang="de"><seg>Apostroph</seg></tuv></tu>
    <tu tuid="File.Open"><tuv lang="de"><seg>Öffnen</seg></tuv></tu>
    <tu tuid="File.Recent"><tuv lang="de"><seg>Zuletzt</seg></tuv></tu>
    <tu tuid="File.Recent.Clear"><tuv lang="de"><seg>Leeren</seg></tuv></tu>
  </body>
</tmx>
)";

// The database is one process-wide instance, so locale, prefix and document would leak into the
// next test if TearDown did not reset them. A test starts with locale de, prefix dlg and the file
// written but not yet loaded.
class LocaleDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_dir / "ui.tmx";
        NTest::WriteFile(m_path, kTmx);
        Db()->SetLocale(L"de");
        Db()->SetDefaultPrefix(L"dlg");
    }
    // Terminate drops the document but keeps locale and prefix, so these two have to be cleared
    // separately.
    void TearDown() override {
        Db()->Terminate();
        Db()->SetLocale(CString());
        Db()->SetDefaultPrefix(CString());
    }
    static CLocaleDb* Db() { return CLocaleDb::Instance(); }

    NTest::CTempDir m_dir;
    // Built from m_dir, so it must stay declared after it: members are constructed in declaration
    // order and destroyed in reverse, which also ends the capture before the directory goes.
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    std::string m_path;
};

TEST_F(LocaleDbTest, Lookups) {
    EXPECT_EQ(CLocaleDb::Instance(), Db());
    // A locale alone is not enough to be ready; a document is needed too.
    EXPECT_FALSE(Db()->IsReady());
    // Both values of the flag must give the same lookups. The second round also loads over a
    // document that is already there.
    for (bool flag : {false, true}) {
        ASSERT_TRUE(Db()->LoadXMLDb(CString(m_path), flag));
        EXPECT_TRUE(Db()->IsReady());
        // The text is expected for misses too: it is the identifier as passed, "missing" and not
        // "dlg.missing". The identifier "dlg.ok" misses because the prefix is put before it again,
        // giving "dlg.dlg.ok".
        struct Case {
            const wchar_t* locale;
            const wchar_t* id;
            bool found;
            const wchar_t* text;
        } cases[] = {
            {L"de", L"ok", true, L"Übernehmen"}, // looked up as dlg.ok
            {L"fr", L"ok", true, L"Valider"},       {L"it", L"ok", false, L"ok"}, // no fallback to another language
            {L"de", L"cancel", true, L"Abbrechen"}, // xml:lang of TMX 1.4
            {L"de", L"it's", true, L"Apostroph"},   {L"de", L"missing", false, L"missing"},
            {L"de", L"dlg.ok", false, L"dlg.ok"},   {L"de'", L"ok", false, L"ok"},
        };
        for (const Case& c : cases) {
            Db()->SetLocale(c.locale);
            CString text;
            // FindString fills the text even when it returns false. LoadStringW gives the same
            // string but no sign of whether a unit was found.
            EXPECT_EQ(Db()->FindString(c.id, text), c.found) << c.id;
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(CLocaleDb::LoadStringW(c.id), c.text);
        }
        // The last case leaves the locale with a stray quote; the lookups after the loop need de
        // again.
        Db()->SetLocale(L"de");
    }
    // Without a prefix the identifier stands alone.
    Db()->SetDefaultPrefix(CString());
    EXPECT_EQ(CLocaleDb::LoadStringW(L"ok"), L"ohne Präfix");
    // With no locale: the identifier, found.
    Db()->SetLocale(CString());
    // The document is still loaded here; the empty locale by itself makes the database not ready.
    EXPECT_FALSE(Db()->IsReady());
    CString text;
    EXPECT_TRUE(Db()->FindString(L"ok", text));
    EXPECT_EQ(text, L"ok");
    // With a locale but no document: the identifier, not found.
    Db()->SetLocale(L"de");
    Db()->Terminate();
    EXPECT_FALSE(Db()->IsReady());
    EXPECT_FALSE(Db()->FindString(L"ok", text));
    EXPECT_EQ(text, L"ok");
    // Neither hits nor misses write to the log.
    EXPECT_EQ(m_log.Text(), "");
}

TEST_F(LocaleDbTest, LoadingAndSettingDocuments) {
    EXPECT_FALSE(Db()->LoadXMLDb(CString(m_dir / "missing.tmx"), false));
    EXPECT_FALSE(Db()->IsReady());
    // The tu element is not closed, so this is not well-formed XML and the parse fails.
    NTest::WriteFile(m_dir / "broken.tmx", "<tmx><body><tu tuid='a'></body>");
    ASSERT_TRUE(Db()->LoadXMLDb(CString(m_path), false));
    // A failed load drops the document loaded before.
    EXPECT_FALSE(Db()->LoadXMLDb(CString(m_dir / "broken.tmx"), true));
    EXPECT_FALSE(Db()->IsReady());
    // The identifier comes back rather than "Übernehmen", so the lookup no longer reaches the
    // earlier document.
    EXPECT_EQ(CLocaleDb::LoadStringW(L"ok"), L"ok");
    // No log lines for failed loads.
    EXPECT_EQ(m_log.Text(), "");

    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(m_path), false, true, false);
    EXPECT_FALSE(Db()->SetXMLDb(nullptr));
    // SetXMLDb wants the document node: null and even the root element of a good document are
    // refused.
    EXPECT_FALSE(Db()->SetXMLDb(document->get_documentElement().GetInterfacePtr()));
    ASSERT_TRUE(Db()->SetXMLDb(document.GetInterfacePtr()));
    EXPECT_EQ(CLocaleDb::LoadStringW(L"ok"), L"Übernehmen");
}

// The file loaded again is read again once it has changed, whatever was
// loaded or set in between; unchanged, the same texts come back.
TEST_F(LocaleDbTest, LoadingAgainReadsAChangedFile) {
    // The check is an EXPECT because ASSERT returns without a value, which a lambda returning a
    // string does not allow.
    const auto okAfterLoad = [&] {
        EXPECT_TRUE(Db()->LoadXMLDb(CString(m_path), false));
        return CLocaleDb::LoadStringW(L"ok");
    };
    std::string changed = kTmx;
    // The length must be counted in bytes: in UTF-8 "Übernehmen" has 10 letters but 11 bytes, so
    // the changed file is 3 bytes shorter than the first.
    changed.replace(changed.find("Übernehmen"), std::string("Übernehmen").size(), "Anwenden");
    EXPECT_EQ(okAfterLoad(), L"Übernehmen");
    EXPECT_EQ(okAfterLoad(), L"Übernehmen");
    NTest::WriteFile(m_path, changed);
    EXPECT_EQ(okAfterLoad(), L"Anwenden") << "a changed file";
    // Replaced by a file of the same size: another file, read again.
    std::string same = changed;
    // Both words have 8 bytes, so the file's size cannot tell the new content from the old.
    same.replace(same.find("Anwenden"), 8, "Annehmen");
    NTest::WriteFile(m_dir / "other.tmx", same);
    std::filesystem::rename(m_dir / "other.tmx", m_path);
    EXPECT_EQ(okAfterLoad(), L"Annehmen") << "a file put in its place";
    // This document holds the first text again, so "Übernehmen" proves that it is in use, and
    // "Annehmen" after the next load proves that the file has replaced it.
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, false);
    ASSERT_TRUE(document->loadXML(CString::FromUtf8(kTmx)));
    ASSERT_TRUE(Db()->SetXMLDb(document.GetInterfacePtr()));
    EXPECT_EQ(CLocaleDb::LoadStringW(L"ok"), L"Übernehmen");
    EXPECT_EQ(okAfterLoad(), L"Annehmen") << "the file after a document was set";
    Db()->Terminate();
    EXPECT_EQ(okAfterLoad(), L"Annehmen") << "the file after the document was dropped";
}

TEST_F(LocaleDbTest, Menus) {
    ASSERT_TRUE(Db()->LoadXMLDb(CString(m_path), false));
    // A menu key starts with the name passed in, followed by a dot and the item's text, and a
    // submenu extends its own key: File, File.Recent, File.Recent.Clear. These units have no dlg
    // in front.
    Db()->SetDefaultPrefix(CString());
    // A fresh menu is needed for every translation, because the item texts are the source of the
    // keys and are overwritten: once "Open" reads "Öffnen", its key could not be formed again.
    const auto build = [](bool withExit) {
        auto recent = std::make_unique<CMenu>();
        recent->AppendMenu(MF_STRING, 201, L"Clear");
        auto file = std::make_unique<CMenu>();
        file->AppendMenu(MF_STRING | MF_GRAYED, 101, L"Open");
        file->AppendMenu(MF_SEPARATOR);
        file->AppendMenu(MF_BITMAP, 102, L"bitmap");
        file->AppendMenu(MF_STRING, std::move(recent), L"Recent");
        if (withExit) file->AppendMenu(MF_STRING, 103, L"Exit");
        return file;
    };
    auto file = build(false);
    // The separator and the bitmap item have no units, yet the result is true: they do not count
    // as misses. The positions used below are 0 Open, 1 separator, 2 bitmap, 3 Recent and, where
    // added, 4 Exit.
    EXPECT_TRUE(Db()->TranslateMenu(L"File", file.get()));
    CString text;
    file->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, L"Öffnen");
    EXPECT_EQ(file->GetMenuItemID(0), 101u);
    EXPECT_TRUE(file->GetMenuState(0, MF_BYPOSITION) & MF_GRAYED);
    file->GetMenuString(2, text, MF_BYPOSITION);
    EXPECT_EQ(text, L"bitmap");
    file->GetMenuString(3, text, MF_BYPOSITION);
    EXPECT_EQ(text, L"Zuletzt");
    ASSERT_NE(file->GetSubMenu(3), nullptr);
    file->GetSubMenu(3)->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, L"Leeren");

    // A missing unit leaves its key as the item's text, and the result false.
    file = build(true);
    EXPECT_FALSE(Db()->TranslateMenu(L"File", file.get()));
    file->GetMenuString(4, text, MF_BYPOSITION);
    EXPECT_EQ(text, L"File.Exit");
    EXPECT_EQ(file->GetMenuItemID(4), 103u);
    // The miss at Exit does not undo the items that were found.
    file->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, L"Öffnen");

    // Without a document every item shows its key.
    Db()->Terminate();
    file = build(false);
    EXPECT_FALSE(Db()->TranslateMenu(L"File", file.get()));
    // The walk still goes down into the submenu when nothing can be found.
    file->GetSubMenu(3)->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, L"File.Recent.Clear");
}

} // namespace
