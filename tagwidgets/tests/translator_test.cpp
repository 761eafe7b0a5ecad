// DICOM value translation tables: the files of a language with their
// fall-back to en-us, the tag and VR tables with their refusals of
// repeated values and texts, and the SOP-class names of the shipped file.
#include "tagwidgets/translator.h"

#include "basecraft/guserinfo.h"
#include "tagstream/appinfo.h"
#include "tagstream/servicetable.h"
#include "tagwidgets/displayconv.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Opens the root element and binds the prefix that the elements in a test's body use. A body is
// well-formed XML only between kHead and kTail.
const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<dcmtranslate:dict xmlns:dcmtranslate=\"https://lumivue.org/schemas/dcmtranslate\">\n";
const char kTail[] = "</dcmtranslate:dict>\n";

// A translation file of its own language beside the toolkit, removed after the test.
class TranslationFile {
public:
    // The language becomes part of the file name, so it must be the code later given to
    // SetLanguage: "zz-ta" makes dcmtranslate_zz-ta.xml. Use a made-up code, since the destructor
    // deletes whatever file has that name. Declare the object before the CTranslator, which has
    // read its file by the time its constructor returns.
    TranslationFile(const std::string& language, const std::string& body)
        : m_path(NDcm::GetModuleDirectory().ToUtf8() + "/dcmtranslate_" + language + ".xml") {
        NTest::WriteFile(m_path, body);
    }
    ~TranslationFile() { std::remove(m_path.c_str()); }
    // A copy would delete the file at its own end while the first object still needs it.
    TranslationFile(const TranslationFile&) = delete;
    TranslationFile& operator=(const TranslationFile&) = delete;

private:
    std::string m_path;
};

// Lists the table's display texts or its DICOM values in the table's own order. A null table gives
// an empty list, so a missing table shows as a failed comparison and not as a crash.
std::vector<std::string> Strings(const CTranslatorTable* table, bool display) {
    RG<CString> list;
    if (table) display ? table->GetDisplayStrings(&list) : table->GetDicomStrings(&list);
    std::vector<std::string> out;
    for (int i = 0; i < list.GetSize(); ++i) out.push_back(list[i].ToUtf8());
    return out;
}

class Translator : public ::testing::Test {
protected:
    // Must stay ahead of m_log, whose initializer uses the directory. Destruction runs in reverse,
    // so the log capture ends before its directory goes.
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(Translator, LoadCases) {
    // One file holds all the cases. For (0008,0060), the second CT repeats a value and MR repeats
    // the text "Computed", so both are dropped, while "ot" and "OT" count as two values. The tag
    // text " (0010, 0040" also lacks its closing bracket and is still read.
    const TranslationFile file("zz-ta", std::string(kHead) +
                                            "  <dcmtranslate:elem tag=\"(0008,0060)\" descr=\"Kind\">\n"
                                            "    <dcmtranslate:value dicom=\"CT\" display=\"Computed\"/>\n"
                                            "    <dcmtranslate:value dicom=\"CT\" display=\"Again\"/>\n"
                                            "    <dcmtranslate:value dicom=\"MR\" display=\"Computed\"/>\n"
                                            "    <dcmtranslate:value dicom=\"ot\"/>\n"
                                            "    <dcmtranslate:value dicom=\"OT\" display=\"Other\"/>\n"
                                            "  </dcmtranslate:elem>\n"
                                            "  <dcmtranslate:elem tag=\" (0010, 0040\" descr=\"Sex\">\n"
                                            "    <dcmtranslate:value dicom=\"M\" display=\"Male\"/>\n"
                                            "  </dcmtranslate:elem>\n"
                                            "  <dcmtranslate:elem tag=\"(0020,0060)\" descr=\"Side only\"/>\n"
                                            "  <dcmtranslate:elem tag=\"(0020)\" descr=\"one number\"/>\n"
                                            "  <dcmtranslate:elem tag=\"(FFFE,FFFF)\" descr=\"undefined\"/>\n"
                                            "  <dcmtranslate:elem_vr vr=\"CS\">\n"
                                            "    <dcmtranslate:value dicom=\"L\" display=\"Left\"/>\n"
                                            "    <dcmtranslate:value dicom=\"X\"/>\n"
                                            "    <dcmtranslate:value dicom=\"Y\"/>\n"
                                            "  </dcmtranslate:elem_vr>\n"
                                            "  <dcmtranslate:elem_vr vr=\"QQ\"/>\n" +
                                            kTail);
    // A settings object of the test's own keeps the made-up language out of the shared
    // CGUserInfo::Instance().
    CGUserInfo user;
    user.SetLanguage(L"zz-ta");
    CTranslator translator(&user);
    // No fall-back message: the file for zz-ta was found.
    EXPECT_EQ(m_log.Logged(10503).size(), 0u);

    // The first of two entries for one value, and for one text, stays.
    EXPECT_EQ(m_log.Logged(10512),
              std::vector<std::string>{"Dicom translation : Dicom value defined more than once : CT"});
    // Only "Computed" is reported. X and Y in the CS table both lack a text, and that does not
    // count as a repeat.
    EXPECT_EQ(m_log.Logged(10513),
              std::vector<std::string>{"Dicom translation : Translation value defined more than once : Computed"});
    // Capitals before small letters; no display text shows the value itself.
    EXPECT_EQ(Strings(translator.FindTable(NDcm::CTag(0x00080060)), false),
              (std::vector<std::string>{"CT", "OT", "ot"}));
    // Same order as the values above, so the two lists pair up by index: CT with Computed, OT with
    // Other.
    EXPECT_EQ(Strings(translator.FindTable(NDcm::CTag(0x00080060)), true),
              (std::vector<std::string>{"Computed", "Other", "ot"}));
    // Blanks in the tag's text do not matter; a single number or the undefined tag is refused.
    EXPECT_EQ(Strings(translator.FindTable(NDcm::CTag(0x00100040)), true), std::vector<std::string>{"Male"});
    EXPECT_EQ(m_log.Logged(10506),
              (std::vector<std::string>{"unspecified tag found (0020); tag will be ignored",
                                        "unspecified tag found (FFFE,FFFF); tag will be ignored"}));
    EXPECT_EQ(m_log.Logged(10507), std::vector<std::string>{"unspecified vr found QQ: VR will be ignored"});
    // A description without values: the tag's lookups go to its VR's table,
    // where values without display text keep empty text.
    const CTranslatorTable* side = translator.FindTable(NDcm::CTag(0x00200060));
    // (0020,0060) has VR CS, so the CS table answers. The tables are not merged: (0008,0060) is CS
    // too, yet its list above has no L, X or Y.
    EXPECT_EQ(Strings(side, false), (std::vector<std::string>{"L", "X", "Y"}));
    EXPECT_EQ(Strings(side, true), (std::vector<std::string>{"Left", "", ""}));
    // FindTagTable stays with the tag's own entry even when that has no values, which is how its
    // description can still be reached.
    ASSERT_TRUE(translator.FindTagTable(NDcm::CTag(0x00200060)));
    EXPECT_EQ(translator.FindTagTable(NDcm::CTag(0x00200060))->GetDescription(), CString(L"Side only"));
    // The reverse lookup ignores case.
    CString dicom;
    EXPECT_TRUE(translator.FindTable(NDcm::CTag(0x00080060))->FindDicom(L"OTHER", &dicom));
    EXPECT_EQ(dicom, CString(L"OT"));

    // A pair added at run time replaces silently and is gone after the next reload.
    translator.AddTagTranslation(NDcm::CTag(0x00080060), L"CT", L"Scanner", true);
    CString display;
    EXPECT_TRUE(translator.FindTable(NDcm::CTag(0x00080060))->FindDisplay(L"CT", &display));
    EXPECT_EQ(display, CString(L"Scanner"));
    // Still the one entry from loading: replacing CT's text at run time added none.
    EXPECT_EQ(m_log.Logged(10512).size(), 1u);
    // The measurement system has no bearing on the texts, yet changing it makes the translator
    // read its file again by the next lookup. The file must therefore still exist here.
    user.SetMeasurementSystem(IMEASURE_US);
    EXPECT_TRUE(translator.FindTable(NDcm::CTag(0x00080060))->FindDisplay(L"CT", &display));
    EXPECT_EQ(display, CString(L"Computed"));
}

TEST_F(Translator, MissingLanguagesFallBackToEnUs) {
    // An unknown code, an empty one and names with path parts all end the same way, and the
    // message quotes the name as it was given.
    for (const wchar_t* language : {L"fr-fr", L"", L"../x", L"de-de/../../x"}) {
        SCOPED_TRACE(CString(language).ToUtf8());
        NTest::CTempDir dir;
        // A fresh capture for each round, so that the exact counts below are not raised by earlier
        // rounds.
        NTest::CLogCapture log(dir / "log.txt");
        CGUserInfo user;
        user.SetLanguage(language);
        CTranslator translator(&user);
        EXPECT_EQ(log.Logged(10503), std::vector<std::string>{"requested language '" + CString(language).ToUtf8() +
                                                              "' not found: falling back to 'en-us'"});
        // Has to stop the test on failure, as the next line reads element 0.
        ASSERT_EQ(log.Logged(10504).size(), 1u);
        EXPECT_NE(log.Logged(10504)[0].find("/dcmtranslate_en-us.xml: loading"), std::string::npos);
        EXPECT_TRUE(translator.FindTable(NDcm::CTag(0x00100040)));
    }
}

TEST_F(Translator, BrokenFileKeepsTablesEmpty) {
    // The text ends inside a start tag and kTail is left out, so the XML is not well-formed.
    const TranslationFile file("zz-tb", std::string(kHead) + "<dcmtranslate:elem tag=\"(0008,0060)\"");
    CGUserInfo user;
    user.SetLanguage(L"zz-tb");
    CTranslator translator(&user);
    EXPECT_EQ(m_log.Logged(10508).size(), 1u);
    // The lookup would also accept a table for the tag's VR, so null means that neither kind was
    // filled.
    EXPECT_FALSE(translator.FindTable(NDcm::CTag(0x00080060)));
}

// The shipped en-us file names every storage SOP class.
TEST_F(Translator, EveryStorageSopClassHasAName) {
    CGUserInfo user;
    user.SetLanguage(L"en-us");
    CTranslator translator(&user);
    const RG<CGUID>& classes = NDcm::GetStorageSopClassTable();
    // Guards the loop below, which would pass without checking anything if the class table were
    // empty.
    ASSERT_GT(classes.GetSize(), 128);
    const CTranslatorTable* table = translator.FindTable(NDcm::CTag(0x00080016));
    ASSERT_TRUE(table);
    for (int i = 0; i < classes.GetSize(); ++i) {
        // Declared inside the loop so that a failed lookup cannot pass the emptiness check with
        // the previous class's name.
        CString name;
        EXPECT_TRUE(table->FindDisplay(classes[i].ToString(), &name)) << classes[i].ToString().ToUtf8();
        EXPECT_FALSE(name.IsEmpty());
    }
    // A repeated UID or name would have been refused while loading, so the shipped file must cause
    // neither message.
    EXPECT_EQ(m_log.Logged(10512).size() + m_log.Logged(10513).size(), 0u);
    CString ct;
    EXPECT_TRUE(table->FindDisplay(L"1.2.840.10008.5.1.4.1.1.2", &ct));
    EXPECT_EQ(ct, CString(L"CT Image Storage"));
}

TEST_F(Translator, FreeFunctions) {
    // The free functions take no user object and follow the shared settings, so the language is
    // set here first.
    CGUserInfo::Instance()->SetLanguage(L"en-us");
    RG<CString> list;
    list.Add(L"kept");
    EXPECT_FALSE(NVevavAzo::GetDisplayStrings(&list, NDcm::CTag(0x00100020))); // LO: no table
    EXPECT_EQ(list.GetSize(), 1);
    EXPECT_TRUE(NVevavAzo::GetDicomStrings(&list, NDcm::CTag(0x00100040)));
    // The values are appended: "kept" stays at index 0 and three values follow, F first in sort
    // order.
    ASSERT_EQ(list.GetSize(), 4);
    EXPECT_EQ(list[1], CString(L"F"));
    EXPECT_EQ(NVevavAzo::GetTagDescription(NDcm::CTag(0x00100040)), CString(L"Patient's Sex"));
    EXPECT_EQ(NVevavAzo::GetTagDescription(NDcm::CTag(0x00100020)), CString(L"Patient ID")); // the dictionary's
    NVevavAzo::AddTranslation(NDcm::CTag(0x00100040), L"M", L"Man");
    EXPECT_EQ(NVevavAzo::GetDisplayString(NDcm::CTag(0x00100040), L"M"), CString(L"Man"));
    // Switching the language loads other tables, so the "Man" added under en-us no longer answers
    // for M.
    CGUserInfo::Instance()->SetLanguage(L"de-de");
    EXPECT_EQ(NVevavAzo::GetDisplayString(NDcm::CTag(0x00100040), L"M"), CString(L"männlich"));
    EXPECT_EQ(NVevavAzo::GetTagDescription(NDcm::CTag(0x00100040)), CString(L"Geschlecht"));
    // The shared settings outlive this test, so they are left on en-us and not on German.
    CGUserInfo::Instance()->SetLanguage(L"en-us");
}

} // namespace
