// The word-processor document commander on real documents in LibreOffice
// Writer (headless, one Writer for the program): templates made by
// tools/make_word_template.py, tag values of pydicom's CT_small as the tag
// formatter gives them, the template's Basic macros, the report text in
// and out, the locks of the report fields, the PDF print read back by
// pdftotext, and no Writer process or port left at the end.
#include "reports_fixture.h"

#include "platform/writer.h"
#include "reports/editors/wordcommander.h"
#include "reports/settings/reportsettingprofile.h"
#include "tagwidgets/taghandler.h"
#include "testsupport/tempdir.h"

#include <signal.h>

#include <cstdlib>
#include <unistd.h>

// UNO's runtime keeps its type descriptions and the bridge's strings to the
// end of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer asks this function for its suppressions, one "leak:" pattern per line, and
    // drops a leak when a frame of its allocation stack matches a pattern. Leaks from the
    // program's own code are therefore still reported.
    return "leak:libuno_cppu.so\nleak:libuno_sal.so\nleak:libuno_cppuhelpergcc3.so\nleak:libbinaryurplo.so\n"
           "leak:libreglo.so\nleak:libstorelo.so\nleak:libunoidllo.so\n";
}

namespace {

// Compared as UTF-8 strings, differing texts are printed readably when a check fails.
std::string U8(const CString& text) { return text.ToUtf8(); }

// Each test gets a fresh fixture, and with it its own directory, file counter and profile, while
// the Writer process is shared by all tests and stopped after the last one.
class WordWriter : public NTest::CReportsTest {
protected:
    // Writer without windows, whatever display the run has.
    static void SetUpTestSuite() { setenv("LV_WRITER_HEADLESS", "1", 1); }
    // The process id has to be read before StopWriter, since afterwards it is reported as 0.
    // Signal 0 delivers nothing and merely asks whether the process exists. The check needs a
    // positive id, because kill(0, 0) addresses the caller's own process group and would succeed.
    static void TearDownTestSuite() {
        const int pid = NPlat::WriterProcessId();
        NPlat::StopWriter();
        EXPECT_EQ(NPlat::WriterProcessId(), 0);
        if (pid > 0) {
            EXPECT_NE(kill(pid, 0), 0) << "Writer " << pid << " outlived the test";
        }
        std::string processes;
        // The bracket in "[s]office" keeps the pattern from matching the command line of the shell
        // that runs it. User and process id narrow the search to this run, and "|| true" covers
        // pgrep's exit code 1 when nothing matches, which is the result wanted here.
        NTest::Run("pgrep -f '[s]office.bin.*lvwriter_" + std::to_string(getuid()) + "_" + std::to_string(getpid()) + "_' || true",
                   &processes);
        EXPECT_EQ(processes, "");
    }
    void SetUp() override {
        NTest::CReportsTest::SetUp();
        m_profile.SetControlTypeStructured(2, false);
        m_profile.SetControlTypeDetached(2, false);
    }
    // Each call makes a new file (t1.odt, t2.odt and so on), so documents opened in one test never
    // share a file. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value. The options go to the template script's command line as they are.
    std::shared_ptr<NPlat::IWriterDocument> Open(const std::string& options = "") {
        const std::string path = m_dir / ("t" + std::to_string(++m_count) + ".odt");
        EXPECT_EQ(NTest::Run("python3 " LV_WORD_TEMPLATE_SCRIPT " " + path + " " + options), 0);
        return NPlat::OpenWriterDocument(CString::FromUtf8(path));
    }
    // The commander gets the address of the fixture's profile, so a test changes profile settings
    // before calling this. Tests often make a new commander for each step, which shows that text
    // and locks are kept in the document and not in the commander.
    std::unique_ptr<CWordCommander> Commander(const std::shared_ptr<NPlat::IWriterDocument>& document) {
        auto commander = std::make_unique<CWordCommander>(&m_profile);
        EXPECT_TRUE(commander->AttachDocument(document));
        return commander;
    }
    // Fields are numbered from 1. The result is null for an unknown name, and callers dereference
    // it at once, so pass only names that the template has.
    static std::shared_ptr<NPlat::IWriterField> Field(NPlat::IWriterDocument& document, const wchar_t* name) {
        for (int i = 1; i <= document.FieldCount(); ++i)
            if (document.Field(i)->Name() == name) return document.Field(i);
        return nullptr;
    }

    NTest::CTempDir m_dir;
    int m_count = 0;
    CReportSettingProfile m_profile;
};

// The expected values come from the same tag formatter that the commander's lines use, so this
// test covers the way into the fields and not the formatting itself. The check for a non-empty
// name keeps two empty strings from passing as a match.
TEST_F(WordWriter, TagsOfCtSmallFillTheirFieldsAroundTheStartupMacro) {
    auto document = Open();
    std::unique_ptr<CDStudy> study = NTest::CtSmallStudy();
    const CDDicomIOD* iod = study->GetFirstIOD();
    ASSERT_NE(iod, nullptr);
    NVevavAzo::CTagHandler handler(true);
    handler.AddIOD(iod);
    const CString name = handler.Format(L"@00100010@");
    const CString born = handler.Format(L"@00100030@");
    EXPECT_FALSE(name.IsEmpty());

    // The default lines: 00100020 and 00080020 have no field in the template.
    EXPECT_TRUE(Commander(document)->SetTags(iod, nullptr, &m_profile.GetWordReadOnlyFields()));
    // One field is found by its tag number between underscores, the other by a name of its own.
    EXPECT_EQ(U8(Field(*document, L"_00100010_")->Result()), U8(name));
    EXPECT_EQ(U8(Field(*document, L"PatientBirthDate")->Result()), U8(born));
    EXPECT_NE(document->Text().Find(L"StartupScript ran"), -1) << U8(document->Text());
    EXPECT_TRUE(document->IsFormProtected());
    EXPECT_EQ(Logged(31798).size(), 4u); // two lines without a field, in each pass
}

// The document shipped beside the program for word-processor profiles,
// under the default profile's settings: its macros run, the study's values
// and the report's sections go into its fields and come back.
TEST_F(WordWriter, TheShippedDocumentTakesTagsAndReportUnderTheDefaultProfile) {
    CReportSettingProfile defaults;
    EXPECT_EQ(U8(defaults.GetWordTemplateFile()), "%PROGRAMDIR%\\bin\\RptWord.doc");
    // The editors open a copy of it, as here.
    const std::string copy = m_dir / "scrpt1.doc";
    ASSERT_EQ(NTest::Run("cp " LV_REPORTS_SHIPPED "/RptWord.doc " + copy), 0);
    auto document = NPlat::OpenWriterDocument(CString::FromUtf8(copy));
    ASSERT_NE(document, nullptr);
    std::unique_ptr<CDStudy> study = NTest::CtSmallStudy();
    ASSERT_NE(study->GetFirstIOD(), nullptr);
    // Made by hand because the fixture's Commander() is tied to m_profile, and this test needs the
    // untouched defaults.
    auto commander = std::make_unique<CWordCommander>(&defaults);
    ASSERT_TRUE(commander->AttachDocument(document));
    EXPECT_TRUE(commander->SetTags(study->GetFirstIOD(), nullptr, &defaults.GetWordReadOnlyFields()));
    EXPECT_FALSE(Field(*document, L"_00100010_")->Result().IsEmpty());
    const CString text = L"Report field #1\r\nFindings\r\nReport field #2\r\nImpression";
    CString baseline;
    EXPECT_TRUE(commander->SetText(text, &baseline));
    CString back;
    EXPECT_TRUE(commander->GetText(&back));
    EXPECT_EQ(U8(back), "Report field #1\nFindings\nReport field #2\nImpression");
    // Event 31814 is what a failed RunScript logs, as the test with NoSuchMacro shows, so an empty
    // list means that the document's macros were found.
    EXPECT_TRUE(Logged(31814).empty());
    EXPECT_TRUE(document->IsFormProtected());
}

TEST_F(WordWriter, ReportTextGoesInAndComesBack) {
    auto document = Open();
    m_profile.SetWordFinishScript(L"FinishScript", false);
    // 30 times 10 characters gives a value of 300 characters, which has to come back uncut,
    // including its trailing blank.
    CString longer;
    for (int i = 0; i < 30; ++i) longer += L"long text ";
    const CString text = L"Report field #1\r\nFindings line 1\r\nFindings line 2\r\nReport field #2\r\nImpression\r\n"
                         L"Report field #3\r\n" + longer;
    CString baseline;
    EXPECT_TRUE(Commander(document)->SetText(text, &baseline));
    EXPECT_TRUE(document->IsFormProtected());
    // Line ends take three forms on the way: CR LF in the given text, a lone CR inside the field
    // and LF in the text read back. The line end before the next "Report field" heading belongs to
    // the separator and does not get into the field.
    EXPECT_EQ(U8(Field(*document, L"ReportText1")->Result()), "Findings line 1\rFindings line 2");
    EXPECT_EQ(U8(Field(*document, L"ReportText3")->Result()), U8(longer));
    EXPECT_NE(document->Text().Find(L"FinishScript ran"), -1);

    CString back;
    EXPECT_TRUE(Commander(document)->GetText(&back));
    EXPECT_TRUE(document->IsFormProtected());
    CString expected = text;
    expected.Replace(L"\r\n", L"\n");
    EXPECT_EQ(U8(back), U8(expected));

    // The baseline is held by the caller, so a commander that did not write the text can still
    // compare against it. Reading for the comparison must also leave the form protected.
    EXPECT_FALSE(Commander(document)->HasTextChanged(baseline));
    EXPECT_TRUE(document->IsFormProtected());
    auto field = Field(*document, L"ReportText2");
    // Writes to the field directly, past the commander, as typing in the document would.
    field->SetResult(field->Result() + L" edited");
    EXPECT_TRUE(Commander(document)->HasTextChanged(baseline));
}

TEST_F(WordWriter, ReportFieldsAreLockedAndUnlocked) {
    auto document = Open();
    // Each entry is a field name followed by the heading that introduces its section in the report
    // text. "Missing B" names no field of the template, yet SetReadOnly still succeeds, and
    // ReportText2 is not listed and so stays enabled.
    m_profile.SetWordReportFieldNames(
        RG<CString>({CString(L"ReportText1 A"), CString(L"Missing B"), CString(L"ReportText3 C")}), false);
    EXPECT_TRUE(Commander(document)->SetReadOnly(true, CString()));
    EXPECT_FALSE(Field(*document, L"ReportText1")->IsEnabled());
    EXPECT_FALSE(Field(*document, L"ReportText3")->IsEnabled());
    EXPECT_TRUE(Field(*document, L"ReportText2")->IsEnabled());
    EXPECT_TRUE(Commander(document)->SetReadOnly(false, CString()));
    EXPECT_TRUE(Field(*document, L"ReportText1")->IsEnabled());
    EXPECT_TRUE(Field(*document, L"ReportText3")->IsEnabled());
    // A locked field still takes the program's text.
    EXPECT_TRUE(Commander(document)->SetReadOnly(true, CString()));
    CString baseline;
    // With the headings A and C from the profile, "first" goes to ReportText1 and "third" to
    // ReportText3.
    EXPECT_TRUE(Commander(document)->SetText(L"A\nfirst\nC\nthird", &baseline));
    EXPECT_EQ(U8(Field(*document, L"ReportText3")->Result()), "third");
}

TEST_F(WordWriter, PrintsIntoAPdfFileAndRefusesAnUnknownQueue) {
    auto document = Open();
    CString baseline;
    ASSERT_TRUE(Commander(document)->SetText(L"Report field #1\nPrinted findings\nReport field #2\nPrinted impression",
                                             &baseline));
    const std::string pdf = m_dir / "report.pdf";
    // The same argument takes a file path or a queue name: a path ending in ".pdf" produces that
    // file, while a name that is no known queue makes Print fail with one event 31808.
    EXPECT_TRUE(Commander(document)->Print(CString::FromUtf8(pdf)));
    std::string text;
    // The "-" makes pdftotext write to standard output, which Run captures. This proves that the
    // text is in the PDF as text and not just that a file was made.
    ASSERT_EQ(NTest::Run("pdftotext " + pdf + " -", &text), 0);
    EXPECT_NE(text.find("Printed findings"), std::string::npos) << text;
    EXPECT_NE(text.find("Printed impression"), std::string::npos) << text;
    EXPECT_FALSE(Commander(document)->Print(L"lv-no-such-queue"));
    EXPECT_EQ(Logged(31808).size(), 1u);
}

TEST_F(WordWriter, ATemplateWithoutFieldsFindsNoneAndMissingMacrosFail) {
    auto document = Open("--no-fields");
    auto commander = Commander(document);
    CString text;
    // Reading a document without fields succeeds with an empty text and leaves only events behind,
    // whereas writing to it fails, so a caller learns that its report text found no place.
    EXPECT_TRUE(commander->GetText(&text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(Logged(31781).size(), 3u);
    CString baseline;
    EXPECT_FALSE(commander->SetText(L"Report field #1\nx", &baseline));
    EXPECT_EQ(Logged(31788).size(), 1u);
    EXPECT_FALSE(commander->RunScript(L"NoSuchMacro"));
    EXPECT_EQ(Logged(31814).size(), 1u);
}

// Opening a document makes sure that Writer is running; without a process id the search below
// would prove nothing.
TEST_F(WordWriter, WriterListensOnNoPort) {
    auto document = Open();
    const int pid = NPlat::WriterProcessId();
    ASSERT_GT(pid, 0);
    std::string sockets;
    NTest::Run("ss -ltnup", &sockets);
    // The comma ends the number, so that process 12 is not found in an entry for process 123.
    EXPECT_EQ(sockets.find("pid=" + std::to_string(pid) + ","), std::string::npos) << sockets;
}

} // namespace
