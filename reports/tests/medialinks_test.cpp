// The links of report pages (frame references) and the PDF reports that
// study media list in their index files.
#include "reports_fixture.h"

#include "reports/editors/framereference.h"
#include "reports/windows/reportpdf.h"

#include "basecraft/guid.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"

#include <filesystem>
#include <fstream>

namespace {

class MediaAndLinks : public NTest::CReportsTest {
protected:
    // A medium: DICOMDAT/SDY00001/SRS00000/IMG00000 (pydicom's CT_small)
    // beside EXAMDATA/SDY00001/index.xml with the given text.
    std::unique_ptr<CDStudy> MediumStudy(const std::string& index) {
        // The medium lies in a folder of its own below the test's directory, so it can be wiped
        // without touching other files there.
        const std::filesystem::path root = std::filesystem::path(m_dir.Path()) / "medium";
        // A test may call this several times. Each call replaces the medium at the same path, so a
        // study from an earlier call then sees the newer index.
        std::filesystem::remove_all(root);
        const std::filesystem::path image = root / "DICOMDAT/SDY00001/SRS00000/IMG00000";
        std::filesystem::create_directories(image.parent_path());
        std::filesystem::copy_file(NTest::PydicomTestFile("CT_small.dcm"), image);
        std::filesystem::create_directories(root / "EXAMDATA/SDY00001");
        // The stream is a temporary and closes at the end of the statement, so the index is
        // complete on disk before anything reads it.
        std::ofstream(root / "EXAMDATA/SDY00001/index.xml") << index;
        auto study = std::make_unique<CDStudy>();
        auto series = std::make_unique<CDSeries>();
        // The image's path is the only link to the index: the reports' folder is worked out from
        // it, so the copied file must lie in the real folder structure.
        series->AddImage(std::make_unique<CDImage>(CString::FromUtf8(image.string())));
        study->AddSeries(std::move(series));
        return study;
    }
    // Gives each report as "description=path" in the order ReadPdfReports delivers them, so that
    // one comparison covers order, duplicates and both texts.
    std::vector<std::string> Listed(const CDStudy* study) {
        RG<ref_ptr<CReportPDF>> reports;
        ReadPdfReports(study, &reports);
        std::vector<std::string> out;
        for (const ref_ptr<CReportPDF>& report : reports)
            out.push_back(report->GetDescription().ToUtf8() + "=" + report->GetFileName().ToUtf8());
        return out;
    }
    std::string Folder() const { return (std::filesystem::path(m_dir.Path()) / "medium/EXAMDATA/SDY00001").string(); }
};

TEST_F(MediaAndLinks, FrameReferences) {
    struct Case {
        const wchar_t* url;
        bool ok;
        const wchar_t* uid;
        int frame;
        // There is also -1, for a link of another kind or an empty one: it is not ok, but nothing
        // is logged and the error text stays empty.
        int logged; // 0 none, else the id
    };
    // Frames count from 1 in the link and from 0 in the result, so ":4" gives 3 and ": 12abc"
    // gives 11, read from the leading digits. Below 1, without digits or too large for an int is
    // 31744; a wrong number of parts is 31743. The prefix ignores case and may be longer, as in
    // "framereference".
    const Case cases[] = {
        {L"FrameRef:1.2.3", true, L"1.2.3", 0, 0},
        {L"frameref:1.2.3:4", true, L"1.2.3", 3, 0},
        {L"frameref: 1.2.3 : 12abc", true, L"1.2.3", 11, 0},
        {L"frameref:1.2.3:0", false, L"", 0, 31744},
        {L"frameref:1.2.3:-2", false, L"", 0, 31744},
        {L"frameref:1.2.3:x", false, L"", 0, 31744},
        {L"frameref:1.2.3:", false, L"", 0, 31744},
        {L"frameref:1.2.3:99999999999", false, L"", 0, 31744},
        {L"frameref:", true, L"", 0, 0},
        {L"frameref:1.2.3:4:5", false, L"", 0, 31743},
        {L"frameref", false, L"", 0, 31743},
        {L"framereference:1.2.3", true, L"1.2.3", 0, 0},
        {L"http://example.org/a:b", false, L"", 0, -1},
        {L"", false, L"", 0, -1},
    };
    for (const Case& c : cases) {
        // The log grows over the whole loop, so each case is judged by the lines it adds.
        const std::size_t before43 = Logged(31743).size(), before44 = Logged(31744).size();
        const CMsgNotifyClick message(c.url);
        // The three outputs start with values no case expects. A result that was not written shows
        // up, and "stale" must be cleared even when the link is fine or of another kind.
        CGUID uid(L"unchanged");
        int frame = -7;
        CString error(L"stale");
        const bool ok = message.ParseFrameReference(&uid, &frame, &error);
        const std::string name = CString(c.url).ToUtf8();
        EXPECT_EQ(ok, c.ok) << name;
        // After a refusal the uid and frame are not compared; callers can rely on them only when
        // true was returned.
        if (ok) {
            EXPECT_EQ(uid.ToString(), CString(c.uid)) << name;
            // "frameref:" is accepted with an empty uid, and that uid must not count as valid.
            EXPECT_FALSE(uid.IsValid() && CString(c.uid).IsEmpty()) << name;
            EXPECT_EQ(frame, c.frame) << name;
        }
        // Links of other kinds are no error; a malformed reference has a text to show.
        EXPECT_EQ(error.IsEmpty(), c.logged <= 0) << name;
        // Both ids are counted in every case, so a refusal logged under the wrong one fails, and
        // so does one logged twice.
        EXPECT_EQ(Logged(31743).size() - before43, c.logged == 31743 ? 1u : 0u) << name;
        EXPECT_EQ(Logged(31744).size() - before44, c.logged == 31744 ? 1u : 0u) << name;
    }
}

TEST_F(MediaAndLinks, IndexFolderBesideDicomdat) {
    // The folder starting with SDY is the anchor: EXAMDATA takes the place of a DICOMDAT before
    // it, or else stands beside it. Backslashes become slashes, a relative path gains a leading
    // slash, and lower-case "sdy" is not recognised and gives an empty folder.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/m/DICOMDAT/SDY00001/SRS00000/IMG00000", L"/m/EXAMDATA/SDY00001"},
        {L"/store/SDY00042/SRS00000/IMG00000", L"/store/EXAMDATA/SDY00042"},
        {L"SDY00003/SRS00000/IMG00000", L"/EXAMDATA/SDY00003"},
        {L"D:\\CD\\DICOMDAT\\SDY00007\\SRS00000\\IMG00000", L"D:/CD/EXAMDATA/SDY00007"},
        {L"/m/DICOMDAT/sdy00001/IMG00000", L""},
        {L"", L""},
    };
    for (const auto& [image, folder] : cases) EXPECT_EQ(PdfReportFolder(image), CString(folder)) << CString(image).ToUtf8();
}

// Reports in index order, duplicates kept, Windows separators taken; names
// that leave the study's folder are skipped and logged.
TEST_F(MediaAndLinks, PdfReportsOfTheMedium) {
    // Three of the names stay inside the folder. Five do not: two climb out, one of them only
    // after entering "sub", and the others are absolute, on a drive or a URL. The "other" element
    // is passed over without a log line.
    std::unique_ptr<CDStudy> study = MediumStudy(
        "<?xml version=\"1.0\"?>\n<reports>"
        "<report filename=\"final.pdf\" description=\"Final report\"/>"
        "<report filename=\"..\\..\\x.pdf\" description=\"up\"/>"
        "<report filename=\"sub\\\\prelim.pdf\" description=\"Preliminary\"/>"
        "<report filename=\"/abs/x.pdf\" description=\"absolute\"/>"
        "<report filename=\"C:\\x.pdf\" description=\"drive\"/>"
        "<report filename=\"http://h/x.pdf\" description=\"scheme\"/>"
        "<report filename=\"sub/../../x.pdf\" description=\"climbs\"/>"
        "<other filename=\"other.pdf\" description=\"not a report\"/>"
        "<report filename=\"final.pdf\" description=\"Again\"/>"
        "</reports>");
    const std::string folder = Folder();
    EXPECT_EQ(Listed(study.get()), (std::vector<std::string>{"Final report=" + folder + "/final.pdf",
                                                             "Preliminary=" + folder + "/sub/prelim.pdf",
                                                             "Again=" + folder + "/final.pdf"}));
    // One line for each of the five skipped names. 32630 stays empty because the index itself
    // could be read.
    EXPECT_EQ(Logged(32631).size(), 5u);
    EXPECT_TRUE(Logged(32630).empty());

    // No reports: another root, no index, no study folder in the image path, no images.
    for (const char* index : {"<reports/>", "<index><report filename=\"a.pdf\" description=\"a\"/></index>"})
        EXPECT_TRUE(Listed(MediumStudy(index).get()).empty()) << index;
    // The loop above rebuilt the medium, and the study's image path still leads to it. Removing
    // the index therefore tests a missing file with an otherwise intact structure.
    std::filesystem::remove(Folder() + "/index.xml");
    EXPECT_TRUE(Listed(study.get()).empty());
    // Without an image there is no path to derive a folder from, so the list is empty.
    CDStudy empty;
    EXPECT_TRUE(Listed(&empty).empty());
    // None of the cases without reports is an error: even a missing index is not logged as
    // unreadable.
    EXPECT_TRUE(Logged(32630).empty());
}

// Hostile indexes: external entities are never read, a document nested
// too deeply or malformed is refused with 32630, and nothing is listed.
TEST_F(MediaAndLinks, HostileIndexesAreRefused) {
    // Lies beside the medium and not in it, because MediumStudy wipes that folder for every case.
    const std::string secret = (std::filesystem::path(m_dir.Path()) / "secret.txt").string();
    std::ofstream(secret) << "TOPSECRET";
    std::string deep = "<reports>";
    // 100000 open elements around one valid report. If the parser went on past its depth limit,
    // that report would appear in the list.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    deep += "<report filename=\"d.pdf\" description=\"deep\"/>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    deep += "</reports>";
    // Each entity repeats the one before ten times: a has 10 characters, b 100 and h 100 million.
    // The description uses h ten times, which would make a billion characters from a few hundred
    // bytes.
    const std::string laughs =
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
        "<reports><report filename=\"l.pdf\" description=\"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\"/></reports>";
    const std::pair<const char*, std::string> cases[] = {
        {"external entity", "<!DOCTYPE reports [<!ENTITY s SYSTEM \"file://" + secret +
                                "\">]><reports><report filename=\"s.pdf\" description=\"&s;\"/></reports>"},
        {"external DTD", "<!DOCTYPE reports SYSTEM \"file://" + secret +
                             "\"><reports><report filename=\"t.pdf\" description=\"t\"/></reports>"},
        {"deep", deep},
        {"entity expansion", laughs},
        {"malformed", "<reports><report filename=\"m.pdf\" description=\"m\"></reports>"},
    };
    // Fragments of the parser's messages; "ntity" matches with a capital or a small first letter.
    // The external DTD has no entry because at() would throw for it, so its case must leave the
    // loop before the lookup.
    const std::map<std::string, std::string> reasons = {{"external entity", "ntity"},
                                                        {"deep", "depth"},
                                                        {"entity expansion", "entity"},
                                                        {"malformed", "mismatch"}};
    for (const auto& [name, index] : cases) {
        const std::size_t before = Logged(32630).size();
        const std::vector<std::string> listed = Listed(MediumStudy(index).get());
        // Checked before the cases part ways, so it also covers the external DTD, the one document
        // that does list a report.
        for (const std::string& entry : listed) EXPECT_EQ(entry.find("TOPSECRET"), std::string::npos) << name;
        // The name is a plain character pointer; without the std::string the comparison would be
        // between addresses.
        if (std::string(name) == "external DTD") {
            // An external DTD that is never loaded leaves a well-formed document.
            EXPECT_EQ(listed.size(), 1u) << name;
            continue;
        }
        EXPECT_TRUE(listed.empty()) << name;
        const std::vector<std::string> logged = Logged(32630);
        // An ASSERT because back() on the next line needs at least one entry. Exactly one new line
        // also shows that the refusal is not reported twice.
        ASSERT_EQ(logged.size() - before, 1u) << name;
        // The parser's reason, not only that the file could not be read.
        EXPECT_NE(logged.back().find(reasons.at(name)), std::string::npos) << logged.back();
    }
}

} // namespace
