// Word-processor documents in a real LibreOffice Writer, one for the whole
// program: form fields of a template made by reports/tools/
// make_word_template.py (read, written across paragraphs, locked, their
// maximum length), protection for forms, the template's Basic macro, the
// PDF print read back by pdftotext, and the end of Writer: no process and
// no listening port left.
#include "platform/writer.h"

#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

#include <string>

// UNO's runtime keeps its type descriptions and the bridge's strings to the
// end of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libuno_cppu.so\nleak:libuno_sal.so\nleak:libuno_cppuhelpergcc3.so\nleak:libbinaryurplo.so\n"
           "leak:libreglo.so\nleak:libstorelo.so\nleak:libunoidllo.so\n";
}

namespace {

std::string Template(const NTest::CTempDir& dir, const std::string& name, const std::string& options = "") {
    const std::string path = dir / name;
    EXPECT_EQ(NTest::Run("python3 " LV_WORD_TEMPLATE_SCRIPT " " + path + " " + options), 0);
    return path;
}

class WriterDocuments : public testing::Test {
protected:
    // Writer without windows, whatever display the run has.
    static void SetUpTestSuite() { setenv("LV_WRITER_HEADLESS", "1", 1); }
    static void TearDownTestSuite() {
        const int pid = NPlat::WriterProcessId();
        NPlat::StopWriter();
        EXPECT_EQ(NPlat::WriterProcessId(), 0);
        if (pid > 0) {
            EXPECT_NE(kill(pid, 0), 0) << "Writer " << pid << " outlived the test";
        }
    }
    std::shared_ptr<NPlat::IWriterDocument> Open(const std::string& options = "") {
        return NPlat::OpenWriterDocument(CString::FromUtf8(Template(m_dir, "t" + std::to_string(++m_count) + ".odt", options)));
    }
    std::shared_ptr<NPlat::IWriterField> Named(NPlat::IWriterDocument& document, const wchar_t* name) {
        for (int i = 1; i <= document.FieldCount(); ++i) {
            auto field = document.Field(i);
            if (field->Name() == name) return field;
        }
        return nullptr;
    }
    NTest::CTempDir m_dir;
    int m_count = 0;
};

TEST_F(WriterDocuments, FieldsInDocumentOrderTakeAndGiveTheirText) {
    auto document = Open("--max-length ReportText3=10");
    ASSERT_EQ(document->FieldCount(), 5);
    const wchar_t* names[] = {L"_00100010_", L"PatientBirthDate", L"ReportText1", L"ReportText2", L"ReportText3"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(document->Field(i + 1)->Name(), names[i]);
    EXPECT_THROW(document->Field(6), NPlat::CWriterError);
    EXPECT_EQ(Named(*document, L"ReportText3")->MaxLength(), 10);
    EXPECT_EQ(Named(*document, L"ReportText1")->MaxLength(), 0);

    // A new text is a change of the document until it is marked unchanged.
    EXPECT_FALSE(document->IsModified());
    auto first = Named(*document, L"ReportText1");
    first->SetResult(L"Findings\rsecond line");
    EXPECT_TRUE(document->IsModified());
    document->SetUnmodified();
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(first->Result(), L"Findings\rsecond line");
    first->SetResult(L"short");
    EXPECT_EQ(first->Result(), L"short");
    CString longText;
    for (int i = 0; i < 40; ++i) longText += L"0123456789";
    document->SetFormProtected(false);
    Named(*document, L"ReportText2")->SetRangeText(longText);
    EXPECT_EQ(Named(*document, L"ReportText2")->Result(), longText);
    // The other fields keep their places and texts.
    EXPECT_EQ(document->FieldCount(), 5);
    EXPECT_EQ(first->Result(), L"short");

    EXPECT_FALSE(document->IsFormProtected());
    document->SetFormProtected(true);
    EXPECT_TRUE(document->IsFormProtected());

    // A locked field keeps its place, its text and its maximum length, and
    // still takes the program's text.
    auto third = Named(*document, L"ReportText3");
    third->SetResult(L"kept");
    EXPECT_TRUE(third->IsEnabled());
    third->SetEnabled(false);
    EXPECT_FALSE(third->IsEnabled());
    ASSERT_EQ(document->FieldCount(), 5);
    EXPECT_EQ(document->Field(5)->Name(), L"ReportText3");
    EXPECT_EQ(third->Result(), L"kept");
    EXPECT_EQ(third->MaxLength(), 10);
    third->SetResult(L"new\rtext");
    EXPECT_FALSE(third->IsEnabled());
    EXPECT_EQ(third->Result(), L"new\rtext");
    third->SetEnabled(true);
    EXPECT_TRUE(third->IsEnabled());
    EXPECT_EQ(third->Result(), L"new\rtext");
    EXPECT_EQ(third->MaxLength(), 10);
    EXPECT_EQ(document->FieldCount(), 5);
    EXPECT_EQ(first->Result(), L"short");
}

TEST_F(WriterDocuments, MacrosRunByNameAndAMissingOneFails) {
    auto document = Open();
    document->RunMacro(L"StartupScript");
    EXPECT_NE(document->Text().Find(L"StartupScript ran"), -1) << document->Text().ToUtf8();
    document->RunMacro(L"Standard.Module1.FinishScript");
    EXPECT_NE(document->Text().Find(L"FinishScript ran"), -1);
    EXPECT_THROW(document->RunMacro(L"NoSuchSub"), NPlat::CWriterError);
    EXPECT_THROW(document->RunMacro(L"Start\"; Shell(\"x\")"), NPlat::CWriterError);
}

TEST_F(WriterDocuments, PrintsIntoAPdfFileAndRefusesAnUnknownQueue) {
    auto document = Open();
    auto field = Named(*document, L"ReportText1");
    field->SetResult(L"Printed findings");
    const std::string pdf = m_dir / "out.pdf";
    document->Print(CString::FromUtf8(pdf));
    std::string text;
    ASSERT_EQ(NTest::Run("pdftotext " + pdf + " -", &text), 0);
    EXPECT_NE(text.find("Printed findings"), std::string::npos) << text;
    EXPECT_THROW(document->Print(L"no-such-queue-lv168"), NPlat::CWriterError);
}

TEST_F(WriterDocuments, WriterListensOnNoPortAndEndsWhenStopped) {
    auto document = Open();
    const int pid = NPlat::WriterProcessId();
    ASSERT_GT(pid, 0);
    std::string sockets;
    NTest::Run("ss -ltnp", &sockets);
    EXPECT_EQ(sockets.find("pid=" + std::to_string(pid) + ","), std::string::npos) << sockets;
    document.reset();
    NPlat::StopWriter();
    EXPECT_EQ(NPlat::WriterProcessId(), 0);
    EXPECT_NE(kill(pid, 0), 0);
    // The next document starts another.
    document = Open();
    EXPECT_EQ(document->FieldCount(), 5);
}

} // namespace
