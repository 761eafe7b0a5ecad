// Presentation states, key-object notes and verified reports made over a
// study that pydicom wrote in one character set and saved through the study
// store: each passes dciodvfy, keeps the character set of the images whose
// patient and study it copies (ISO_IR 192 for what that set cannot hold),
// and pydicom and dcmdump read every name as the images hold it; the
// store's DICOMDIR over them passes dciodvfy.
#include "caseshelf/savestrategy.h"

#include "basecraft/guidgen.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/tests/dicomdirerrors.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "modelcore/windowlevel.h"
#include "testsupport/dciodvfy.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

namespace {

using NCaseShelf::CSaveStrategy;

const std::string kPeer = std::string(LV_PYDICOM_PYTHON) + " " + LV_CHARSET_PEER;

// What pydicom decodes of each file: "charset | name | description".
std::vector<std::string> PydicomNames(const std::vector<std::string>& files) {
    std::string command = kPeer + " names";
    for (const std::string& file : files) command += " '" + file + "'";
    std::string out;
    if (NTest::Run(command + " 2>&1", &out) != 0) return {"error: " + out};
    return NTest::NonEmptyLines(out);
}

// dcmdump's text of the element's value, converted to UTF-8 where DCMTK
// can, else as the bytes stand in the file.
std::string DcmdumpValue(const std::string& path, const std::string& tag) {
    std::string out;
    if (NTest::Run("dcmdump -q +U8 +P " + tag + " '" + path + "' 2>/dev/null", &out) != 0)
        NTest::Run("dcmdump -q +P " + tag + " '" + path + "' 2>&1", &out);
    // Absent: no line at all.
    if (out.empty()) return std::string();
    const std::size_t open = out.find('['), close = out.rfind(']');
    return open == std::string::npos || close == std::string::npos ? "none: " + out
                                                                   : out.substr(open + 1, close - open - 1);
}

// The file's own (0008,0005): dcmdump +U8 would show ISO_IR 192.
std::string Declared(const std::string& path) {
    std::string out;
    NTest::Run("dcmdump -q +P 0008,0005 '" + path + "' 2>&1", &out);
    const std::size_t open = out.find('['), close = out.rfind(']');
    return open == std::string::npos || close == std::string::npos ? std::string()
                                                                   : out.substr(open + 1, close - open - 1);
}

struct SCharsetCase {
    const char* name;
    const char* charset; // as the images' (0008,0005) says it, "\" between values
    const char* patient; // UTF-8
    const char* description; // UTF-8
    const char* written; // (0008,0005) of the created objects
};

const SCharsetCase kCases[] = {
    {"ASCII", "", "Smith^John", "Chest CT", ""},
    {"Latin-1", "ISO_IR 100", "M\u00fcller^J\u00fcrgen", "Thorax \u00e4rztlich", "ISO_IR 100"},
    {"UTF-8 Japanese", "ISO_IR 192", "\u5c71\u7530^\u592a\u90ce=\u3084\u307e\u3060^\u305f\u308d\u3046",
     "\u80f8\u90e8 CT", "ISO_IR 192"},
    {"UTF-8 beyond ISO 2022", "ISO_IR 192", "\U00020BB7\u91ce^\u592a\u90ce", "\U00020BB7 CT", "ISO_IR 192"},
    {"JIS X 0208", "\\ISO 2022 IR 87", "Yamada^Tarou=\u5c71\u7530^\u592a\u90ce=\u3084\u307e\u3060^\u305f\u308d\u3046",
     "\u80f8\u90e8 CT", "\\ISO 2022 IR 87"},
    {"GB18030", "GB18030", "Wang^Xiaodong=\u738b^\u5c0f\u4e1c", "\u80f8\u90e8CT\u68c0\u67e5", "GB18030"},
    {"KS X 1001", "\\ISO 2022 IR 149", "Hong^Gildong=\u6d2a^\u5409\u6d1e=\ud64d^\uae38\ub3d9", "\ud749\ubd80 CT",
     "\\ISO 2022 IR 149"},
};

class SaveCreated : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"43")); }

    // The images of the case in a study of their own.
    std::unique_ptr<CDStudy> MakeStudy(const SCharsetCase& c, const std::string& folder) {
        std::string out;
        EXPECT_EQ(NTest::Run("mkdir -p '" + folder + "' && " + kPeer + " make '" + folder + "' '" + c.charset + "' '" +
                                 c.patient + "' '" + c.description + "' 2>&1",
                             &out),
                  0)
            << out;
        auto study = std::make_unique<CDStudy>();
        for (const char* file : {"ct.dcm", "mr.dcm"})
            EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(folder + "/" + file))));
        return study;
    }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

CDImage* Image(CDStudy& study, const wchar_t* sop) { return study.FindImage(CGUID(sop), false); }

TEST_F(SaveCreated, ObjectsKeepTheirStudysCharacterSet) {
    for (const SCharsetCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string images = m_dir / (std::string("images-") + std::to_string(&c - kCases));
        std::unique_ptr<CDStudy> study = MakeStudy(c, images);
        ASSERT_EQ(study->GetSeriesCount(), 2);
        CDImage* ct = Image(*study, L"2.25.71001");
        CDImage* mr = Image(*study, L"2.25.71002");
        ASSERT_TRUE(ct && mr);

        std::unique_ptr<CDPresentationState> made =
            CDPresentationState::CreateInstance(study->GetNewSeriesNumber(), 1, L"WINDOW");
        ASSERT_TRUE(made);
        CDPresentationState* state = made.get();
        ASSERT_TRUE(study->AddPresentationState(std::move(made)));
        state->InsertWindowLevel(CDWindowLevel(CDMinMaxPrime::FromCW(40, 400), WT_USER, L"SOFT TISSUE"), nullptr, 0);
        RG<CDImageFrame> frames;
        frames.Add(CDImageFrame(ct, 0));
        EXPECT_TRUE(state->InsertImageReferences(frames).empty());

        std::unique_ptr<CDKeyNote> madeNote = CDKeyNote::CreateInstance(study->GetNewSeriesNumber(), 1);
        ASSERT_TRUE(madeNote);
        CDKeyNote* note = madeNote.get();
        ASSERT_TRUE(study->AddKeyNote(std::move(madeNote)));
        ASSERT_TRUE(note->InsertImageRef(ct));
        ASSERT_TRUE(note->InsertImageRef(mr));

        std::unique_ptr<CDStructuredReport> madeReport =
            CDStructuredReport::CreateInstance(study->GetNewSeriesNumber(), 1);
        ASSERT_TRUE(madeReport);
        CDStructuredReport* report = madeReport.get();
        ASSERT_TRUE(study->AddStructuredReport(std::move(madeReport)));
        ASSERT_TRUE(report->SetSimpleReport(L"No acute findings."));
        report->MarkVerified(L"Verifier^Vera", L"Lumivue Hospital");
        ASSERT_TRUE(report->IsVerified());

        const std::string folder = m_dir / (std::string("store-") + std::to_string(&c - kCases));
        CSaveStrategy save(CString::FromUtf8(folder), CSaveStrategy::typeStudy, CString());
        ASSERT_TRUE(save.SaveStudy(*study, nullptr, COstrelTick()));

        // pydicom reads the source image, the three files and the index at once.
        const std::string source = images + "/ct.dcm";
        std::vector<std::string> files{source};
        for (const CDDicomIOD* object : std::initializer_list<const CDDicomIOD*>{
                 study->GetPresentationState(0), study->GetKeyNote(0), study->GetStructuredReport(0)})
            files.push_back(object->GetURL().ToUtf8());
        files.push_back(folder + "/DICOMDIR");
        const std::vector<std::string> decoded = PydicomNames(files);
        ASSERT_GT(decoded.size(), 4u) << decoded[0];
        const std::string& expected = decoded[0];
        for (std::size_t i = 1; i < 4; ++i) {
            const std::string& file = files[i];
            SCOPED_TRACE(file);
            EXPECT_EQ(NTest::Dciodvfy(file, "-new").ErrorText(), "");
            EXPECT_EQ(Declared(file), c.written);
            EXPECT_EQ(decoded[i], expected);
            for (const char* tag : {"0010,0010", "0008,1030"})
                EXPECT_EQ(DcmdumpValue(file, tag), DcmdumpValue(source, tag)) << tag;
        }

        // The index names the patient and study as the images do, and its
        // records of the created objects declare what their files do.
        EXPECT_EQ(NTest::StoreDicomDirErrors(folder), std::vector<std::string>());
        const std::string declared = *c.written ? c.written : "-";
        const std::string name = expected.substr(expected.find(" | ") + 3);
        std::vector<std::string> indexed;
        for (std::size_t i = 4; i < decoded.size(); ++i)
            if (decoded[i].rfind("SERIES", 0) != 0 && decoded[i].rfind("IMAGE", 0) != 0) indexed.push_back(decoded[i]);
        EXPECT_EQ(indexed, (std::vector<std::string>{
                               "PATIENT: " + declared + " | " + name.substr(0, name.find(" | ")) + " | -",
                               "STUDY: " + declared + " | - | " + name.substr(name.find(" | ") + 3),
                               "PRESENTATION: " + declared + " | - | -", "SR DOCUMENT: " + declared + " | - | -",
                               "KEY OBJECT DOC: " + declared + " | - | -"}));

        // Loaded back, the report holds what its file holds: the keys the
        // index filled in for its readers are none of its values.
        std::unique_ptr<CDPatient> loaded =
            NCaseShelf::CLoadStrategy(CString::FromUtf8(folder), false, false).LoadAll();
        ASSERT_TRUE(loaded && loaded->GetStudyCount() == 1);
        const CDStudy* back = loaded->GetStudy(0);
        ASSERT_EQ(back->GetStructuredReportCount(), 1);
        const CDStructuredReport* verified = back->GetStructuredReport(0);
        EXPECT_TRUE(verified->IsVerified());
        EXPECT_EQ(verified->FindValue(NDcm::CTag(0x0040, 0xA030)), nullptr);
        EXPECT_EQ(verified->GetString(NDcm::tagPatientName).ToUtf8(), c.patient);
        EXPECT_EQ(back->GetPresentationStateCount(), 1);
        EXPECT_EQ(back->GetKeyNoteCount(), 1);
    }
}

} // namespace
