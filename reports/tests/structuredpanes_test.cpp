// The panes of local reporting without a display: which reports the info
// pane lists and which it selects (latest content date and time, the first
// listed on a tie, the medium's last PDF report over all), and a structured
// report pane whose database update is refused answers false.
#include "reports_fixture.h"

#include "reports/editors/docpanel.h"
#include "reports/editors/xmlctrl.h"
#include "reports/settings/reportsettingprofile.h"
#include "reports/windows/structuredinfopane.h"
#include "reports/windows/structuredreportpane.h"

#include "basecraft/guidgen.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "platform/comauto.h"
#include "platform/oledatetime.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/tags.h"

#include <filesystem>
#include <fstream>

namespace {

// Tests the two panes of local reporting against studies built in a temporary directory.
// MediumStudy lays out a medium on disk and loads its image, AddReport puts dated or undated
// reports into the study, and Listed turns the info pane's entries and selection into one line
// that a table of cases can be compared with. The profile is shared within a test and has to be
// set before a pane is given its study. The second test follows a save through the report pane to
// a database client that refuses it.
class StructuredPanes : public NTest::CReportsTest {
protected:
    void SetUp() override {
        NTest::CReportsTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        // Tag 0020,0013 is the instance number, so each report is labelled with the number given
        // to AddReport; the expected lists below rely on this.
        m_profile.SetInfoReportID(L"@00200013@", false);
        m_profile.SetControlTypeStructured(3, false);
        m_profile.SetXmlScriptFile(CString::FromUtf8(NTest::ReportPages() + "/StructuredReport.htm"), false);
        m_profile.SetXmlPrototypeFile(CString::FromUtf8(NTest::ReportPages() + "/StructuredReportPrototype.xml"), false);
    }
    // CT_small on a medium (DICOMDAT/SDY00001/...), with an index of the PDF reports given.
    std::unique_ptr<CDStudy> MediumStudy(const std::vector<std::string>& pdfs) {
        const std::filesystem::path root = std::filesystem::path(m_dir.Path()) / "medium";
        // One test builds several media in the same place. Without this, the copy below would fail
        // on the existing image, and an index left by an earlier case would add its PDF reports to
        // a later one.
        std::filesystem::remove_all(root);
        const std::filesystem::path image = root / "DICOMDAT/SDY00001/SRS00000/IMG00000";
        std::filesystem::create_directories(image.parent_path());
        std::filesystem::copy_file(NTest::PydicomTestFile("CT_small.dcm"), image);
        if (!pdfs.empty()) {
            // The folder has the same name, SDY00001, as the image's study folder. The names go
            // into the XML unescaped, and the PDF files themselves are not created: the index
            // alone makes them listed.
            std::filesystem::create_directories(root / "EXAMDATA/SDY00001");
            std::ofstream index(root / "EXAMDATA/SDY00001/index.xml");
            index << "<reports>";
            for (const std::string& pdf : pdfs) index << "<report filename=\"" << pdf << "\" description=\"" << pdf << "\"/>";
            index << "</reports>";
        }
        // The index stream was closed at the end of the block above, so the file is complete
        // before the study is built.
        auto study = std::make_unique<CDStudy>();
        auto series = std::make_unique<CDSeries>();
        series->AddImage(std::make_unique<CDImage>(CString::FromUtf8(image.string())));
        study->AddSeries(std::move(series));
        return study;
    }
    // A report numbered n, dated day (0: undated) of January 2024.
    static void AddReport(CDStudy* study, int n, int day) {
        std::unique_ptr<CDStructuredReport> report = CDStructuredReport::CreateInstance(50, n);
        // Removes content and creation date and time, so that a report with day 0 has none of
        // them, whatever CreateInstance filled in.
        for (const NDcm::CTag tag : {NDcm::tagContentDate, NDcm::tagContentTime, NDcm::CTag(0x0008, 0x0012),
                                     NDcm::CTag(0x0008, 0x0013)})
            report->RemoveValue(tag);
        // The hour is the same for all reports, so two with the same day are an exact tie.
        if (day) report->SetDateTime(COleDateTime(2024, 1, day, 10, 0, 0));
        ASSERT_TRUE(study->AddStructuredReport(std::move(report)));
    }
    // Three entries with the second selected give "1 2* 3"; with nothing selected there is no
    // star, and an empty pane gives empty text.
    static std::string Listed(const CStructuredInfoPane& pane) {
        std::string out;
        for (int i = 0; i < pane.GetEntryCount(); ++i) {
            out += (i ? " " : "") + pane.GetEntry(i).GetLabel().ToUtf8();
            if (i == pane.GetSelection()) out += "*";
        }
        return out;
    }

    CReportSettingProfile m_profile;
};

TEST_F(StructuredPanes, InfoPaneListsAndSelects) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> reports; // number, day
        bool withMain;
        std::vector<std::string> pdfs;
        const char* listed; // "*" marks the selection
    };
    // In the first two cases report 2 has the latest date, day 9. With the main report shown it is
    // selected; left out, it vanishes from the list and report 3, day 7, is the latest of the
    // rest. In the PDF case b.pdf is selected although report 2 is dated.
    const Case cases[] = {
        {"latest wins", {{1, 5}, {2, 9}, {3, 7}}, true, {}, "1 2* 3"},
        {"main left out", {{1, 5}, {2, 9}, {3, 7}}, false, {}, "1 3*"},
        {"tie: first listed", {{1, 9}, {2, 9}, {3, 2}}, true, {}, "1* 2 3"},
        {"undated never preferred", {{1, 0}, {2, 3}, {3, 0}}, true, {}, "1 2* 3"},
        {"all undated", {{1, 0}, {2, 0}}, true, {}, "1* 2"},
        {"pdf reports last", {{1, 5}, {2, 9}}, true, {"a.pdf", "b.pdf"}, "1 2 a.pdf b.pdf*"},
        {"only pdf", {}, true, {"a.pdf"}, "a.pdf*"},
        {"nothing", {}, true, {}, ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDStudy> study = MediumStudy(c.pdfs);
        for (const auto& [n, day] : c.reports) AddReport(study.get(), n, day);
        m_profile.SetDisplayMostRecentAtAdditionals(c.withMain, false);
        CStructuredInfoPane pane(&m_profile);
        pane.SetStudy(study.get(), nullptr);
        EXPECT_EQ(Listed(pane), c.listed) << c.what;
    }

    // A report selected again replaces its entry and is selected.
    std::unique_ptr<CDStudy> study = MediumStudy({"a.pdf"});
    AddReport(study.get(), 1, 5);
    AddReport(study.get(), 2, 9);
    m_profile.SetDisplayMostRecentAtAdditionals(true, false);
    CStructuredInfoPane pane(&m_profile);
    pane.SetStudy(study.get(), nullptr);
    // Report 0 of the study is the one numbered 1. Its entry leaves the front of "1 2 a.pdf" and
    // comes back at the end, selected, so there is no duplicate.
    ASSERT_TRUE(pane.SelectReport(study->GetStructuredReport(0)));
    EXPECT_EQ(Listed(pane), "2 a.pdf 1*");
}

TEST_F(StructuredPanes, ReportPaneSavesOrAnswersFalse) {
    // A client that serves no database refuses every update.
    {
        std::unique_ptr<CDStudy> study = MediumStudy({});
        CStructuredReportPane pane(&m_profile, true, 3);
        ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(L"reports test"));
        pane.AttachStudy(study.get(), client);
        // The cast gives null for any other kind of editor, so it also checks which one the pane
        // chose.
        auto* editor = dynamic_cast<CXmlCtrl*>(pane.GetEditor());
        ASSERT_NE(editor, nullptr) << "documents of type 3 get the structured-report editor";
        EXPECT_EQ(pane.GetEditStatus(), eEditUnchanged);
        ASSERT_TRUE(editor->ShowStudyReport(study.get(), nullptr));
        ASSERT_TRUE(editor->GetDocument());
        // Marks the document as changed without a page; the pane's status must follow its
        // editor's.
        editor->SetChanged(true);
        EXPECT_EQ(pane.GetEditStatus(), eEditChanged);

        const std::size_t before = Logged(31775).size();
        EXPECT_FALSE(pane.SaveToDatabase()) << "the database is the only store of local reports";
        EXPECT_EQ(Logged(31775).size(), before + 1);
        // The study began without reports, so the one counted here was made by this save: it is in
        // the study even though the database refused the update and the pane answered false.
        EXPECT_EQ(study->GetStructuredReportCount(), 1) << "the new version is in the study";
    }
}

} // namespace
