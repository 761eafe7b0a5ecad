// The study's report text for older readers and back, its local report, and
// older images' key-image marks turned into one key-image note.
#include "dcmtkstudy.h"
#include "keystudy.h"

#include "basecraft/guidgen.h"
#include "basecraft/strutil.h"
#include "modelcore/interpretation.h"
#include "modelcore/results.h"
#include "platform/oledatetime.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

// Named: the unity build joins the tests' anonymous namespaces.
namespace studyreports_test {

constexpr NDcm::CTag tagShortText{0x4008, 0x010B};
constexpr NDcm::CTag tagLongText{0x4008, 0x0115};
const std::string kHeader = "--TRUNCATED REPORT FROM A LATER VERSION. DO NOT EDIT.--\r\n";

std::string Str(const CString& text) { return text.ToUtf8(); }

// The note's references as "instance:frame" entries.
std::string Frames(const CDKeyNote& note) {
    RG<CDImageFrame> frames;
    note.GetReferencedFrames(&frames);
    std::string out;
    for (const CDImageFrame& f : frames)
        out += (out.empty() ? "" : " ") + Str(f.m_image->GetInstanceUID().ToString()) + ":" + std::to_string(f.m_frame);
    return out;
}

class StudyReports : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"36"));
        m_study = NTest::KeyStudy();
    }

    // A report of the study with the text, dated at the time.
    CDStructuredReport* AddReport(const CString& text, const wchar_t* uid = nullptr, const wchar_t* time = nullptr) {
        std::unique_ptr<CDStructuredReport> report = CDStructuredReport::CreateInstance(9, 1);
        report->SetSimpleReport(text);
        if (uid) report->SetInstanceUID(CGUID(uid));
        if (time) report->InsertValue(NDcm::tagContentTime, CString(time));
        CDStructuredReport* added = report.get();
        m_study->AddStructuredReport(std::move(report));
        return added;
    }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    std::unique_ptr<CDStudy> m_study;
};

TEST_F(StudyReports, PackedTextFitsBothAttributes) {
    // 1500 characters with bare line feeds: the long copy gets CR LF, the short one is cut.
    std::wstring text;
    while (text.size() < 1500) text += L"Finding_" + std::to_wstring(text.size()) + L".\n";
    text.resize(1500);
    AddReport(CString(text));
    m_study->PackReportText();
    CString withCrs(text);
    NGStrUtil::InsertCRs(&withCrs);
    EXPECT_EQ(m_study->GetString(tagLongText), withCrs);
    const std::string shortText = Str(m_study->GetString(tagShortText));
    EXPECT_EQ(shortText.size(), 1024u);
    EXPECT_EQ(shortText.substr(0, kHeader.size()), kHeader);
    EXPECT_EQ(shortText.substr(kHeader.size()), Str(withCrs).substr(0, 1024 - kHeader.size()));

    // Restoring takes the long text.
    m_study->RemoveAllStructuredReports();
    m_study->RestoreReportText();
    ASSERT_EQ(m_study->GetStructuredReportCount(), 1);
    CDStructuredReport* restored = m_study->GetStructuredReport(0);
    CString back;
    EXPECT_TRUE(restored->GetSimpleReport(&back));
    EXPECT_EQ(back, withCrs);
    EXPECT_EQ(restored->GetDataStatus(), NDcm::dataUnchanged);
    COleDateTime when;
    ASSERT_TRUE(restored->GetDateTime(&when));
    EXPECT_EQ(when.GetYear() * 10000 + when.GetMonth() * 100 + when.GetDay(), 20240105);
    EXPECT_TRUE(restored->GetSequence(NDcm::CTag(0x0040, 0xA375)));
}

TEST_F(StudyReports, CrLfAcrossTheCutLosesItsCr) {
    // The CR of a CR LF falls on the short copy's last place.
    const int before = 1024 - static_cast<int>(kHeader.size()) - 1;
    AddReport(CString(std::wstring(static_cast<std::size_t>(before), L'a') + L"\r\n" + std::wstring(200, L'b')));
    m_study->PackReportText();
    const std::string shortText = Str(m_study->GetString(tagShortText));
    EXPECT_EQ(shortText.size(), 1023u);
    EXPECT_EQ(shortText.back(), 'a');
}

TEST_F(StudyReports, PackingWritesOnlyWhatChanged) {
    AddReport(L"First line\r\nsecond line", L"2.25.501", L"080000");
    AddReport(L"the newer report", L"2.25.502", L"090000");
    AddReport(L"an undated report");
    m_study->GetStructuredReport(2)->RemoveValue(NDcm::tagContentDate);
    m_study->MarkChanged(false);
    m_study->PackReportText();
    EXPECT_EQ(Str(m_study->GetString(tagLongText)), "the newer report");
    EXPECT_EQ(m_study->GetDataStatus(), NDcm::dataChanged);
    m_study->MarkChanged(false);
    m_study->PackReportText();
    EXPECT_EQ(m_study->GetDataStatus(), NDcm::dataUnchanged);

    // Equal times go to the greater instance UID.
    m_study->GetStructuredReport(0)->InsertValue(NDcm::tagContentTime, CString(L"090000"));
    m_study->GetStructuredReport(0)->SetInstanceUID(CGUID(L"2.25.503"));
    m_study->PackReportText();
    EXPECT_EQ(Str(m_study->GetString(tagLongText)), "First line\r\nsecond line");

    // A report without text downgrades nothing.
    CDStudy other;
    other.AddStructuredReport(CDStructuredReport::CreateInstance(1, 1));
    other.PackReportText();
    EXPECT_EQ(other.GetString(tagLongText), CString());
    EXPECT_EQ(m_log.Logged(10238),
              std::vector<std::string>{"Empty or invalid Structured Report will not be downgraded"});
}

TEST_F(StudyReports, RestoreUsesTheShortTextForShortReports) {
    m_study->InsertValue(tagShortText, CString(L"short report"));
    m_study->InsertValue(tagLongText, CString(L"long but not longer than the short one"));
    m_study->RestoreReportText();
    ASSERT_EQ(m_study->GetStructuredReportCount(), 1);
    CString text;
    m_study->GetStructuredReport(0)->GetSimpleReport(&text);
    EXPECT_EQ(Str(text), "short report");

    CDStudy empty;
    empty.RestoreReportText();
    EXPECT_EQ(empty.GetStructuredReportCount(), 0);
}

TEST_F(StudyReports, LocalReportOnlyOfALocalFirstInterpretation) {
    EXPECT_EQ(m_study->GetLocalReport(), CString());
    struct {
        const wchar_t* type;
        const char* report;
    } cases[] = {{L"LOCAL", "Normal study."}, {L"local", ""}, {L"RIS", ""}};
    for (const auto& c : cases) {
        CDStudy study;
        auto results = std::make_unique<CDResults>();
        auto* interpretation = new CDInterpretation;
        interpretation->SetTypeID(c.type);
        interpretation->SetApprovedDiagnosis(L"Normal\r study.");
        results->AddInterpretation(interpretation);
        study.AddResults(std::move(results));
        EXPECT_EQ(Str(study.GetLocalReport()), c.report) << Str(CString(c.type));
    }
}

TEST_F(StudyReports, NoKeyImagesLeaveNoNoteAndNoRemovedItem) {
    m_study->MarkChanged(false);
    m_study->InstantiateLegacyKeyNotes();
    EXPECT_EQ(m_study->GetKeyNoteCount(), 0);
    EXPECT_FALSE(m_study->HasRemovedItems());
    EXPECT_EQ(m_study->GetDataStatus(), NDcm::dataUnchanged);
}

TEST_F(StudyReports, KeyImagesBecomeOneNoteOnce) {
    m_study->AddIOD(NTest::KeyImage(L"2.25.1022", L"2.25.120", L"2", nullptr, L"DERIVED\\SECONDARY\\KEY_IMAGE"));
    m_study->AddIOD(NTest::KeyImage(L"2.25.1023", L"2.25.120", L"3", L"4", L"ORIGINAL\\PRIMARY\\KEY_IMAGE"));
    m_study->AddIOD(NTest::KeyImage(L"2.25.1024", L"2.25.120", L"4", nullptr, L"ORIGINAL\\PRIMARY\\key_image"));
    m_study->InstantiateLegacyKeyNotes();
    ASSERT_EQ(m_study->GetKeyNoteCount(), 1);
    CDKeyNote* note = m_study->GetKeyNote(0);
    EXPECT_EQ(Frames(*note), "2.25.1022:0 2.25.1023:0 2.25.1023:1 2.25.1023:2 2.25.1023:3");
    EXPECT_EQ(Str(note->GetDescription()), "Legacy Key Image/Frame");
    EXPECT_EQ(Str(note->GetLabel().m_codeMeaning), "Of Interest");
    EXPECT_EQ(note->GetDataStatus(), NDcm::dataUnchanged);
    EXPECT_EQ(Str(note->GetString(NDcm::tagContentDate)), "20240105");
    m_study->InstantiateLegacyKeyNotes();
    EXPECT_EQ(m_study->GetKeyNoteCount(), 1);
}

// An image marked by DCMTK: frames 3 and 7 of interest, only the first a key frame.
TEST_F(StudyReports, KeyFramesOfAnImageMarkedByDcmtk) {
    NTest::CDcmtkStudy files;
    ASSERT_EQ(files.Error(), "");
    const std::string path = files.Dir() / "mr1-1.dcm";
    std::string out;
    ASSERT_EQ(NTest::Run("dcmodify -nb -i '(0008,0008)=ORIGINAL\\PRIMARY\\KEY_IMAGE' -i '(0028,0008)=8' "
                         "-i '(0028,6020)=3\\7' -i '(0028,6022)=KEY_FRAME\\NOT_A_KEY' '" +
                             path + "' 2>&1",
                         &out),
              0)
        << out;
    CDStudy study;
    ASSERT_TRUE(study.AddIOD(NTest::ReadObject(path)));
    study.InstantiateLegacyKeyNotes();
    ASSERT_EQ(study.GetKeyNoteCount(), 1);
    EXPECT_EQ(Frames(*study.GetKeyNote(0)), "2.25.1001:2");
}

} // namespace studyreports_test
