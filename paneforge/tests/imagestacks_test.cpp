// Image stacks of a study made of pydicom's CT and MR test images, named
// from the four description templates.
#include "modeltest.h"

#include "modelcore/image.h"
#include "modelcore/imagestack.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";
constexpr NDcm::CTag tagImagePosition{0x0020, 0x0032};

// What pydicom reads of a file: "<modality>|<instance number>|<manufacturer>".
std::string Pydicom(const std::string& file) {
    std::string out;
    // The script sits in double quotes on the shell line, so its Python strings use single quotes.
    // The empty end keeps a newline out of the output, which the caller cuts up and compares
    // exactly.
    const std::string script = "import pydicom; d = pydicom.dcmread('" + kFiles + file +
                               "'); print(d.Modality, d.InstanceNumber, d.Manufacturer, sep='|', end='')";
    EXPECT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " -c \"" + script + "\"", &out), 0) << out;
    return out;
}

// Reads the file afresh on each call and overwrites its identifiers, so one file can stand for
// several images. A null number or position keeps the file's own value. The series UID is left
// alone, which keeps copies of one file in one series. An unreadable file fails the test and gives
// null.
std::unique_ptr<CDImage> Image(const std::string& file, const wchar_t* sop, const CString& study,
                               const wchar_t* number, const wchar_t* position) {
    std::unique_ptr<NDcm::CSet> set = NTest::ReadPart10(kFiles + file);
    EXPECT_TRUE(set) << file;
    if (!set) return nullptr;
    set->InsertValue(NDcm::tagSOPInstanceUID, CString(sop));
    set->InsertValue(NDcm::tagStudyInstanceUID, study);
    if (number) set->InsertValue(NDcm::tagInstanceNumber, CString(number));
    if (position) set->InsertValue(tagImagePosition, CString(position));
    return std::make_unique<CDImage>(std::move(set));
}

// The description templates are static state of CDImageStack, shared by all tests in the process.
// The fixture saves them as it is constructed, before the test body sets its own, and TearDown
// puts them back even after a failed ASSERT.
class ImageStacks : public ::testing::Test {
protected:
    void TearDown() override { CDImageStack::SetDescriptionFormat(m_saved.m_description, m_saved.m_singleImage,
                                                                  m_saved.m_multipleImages, m_saved.m_imageNumber); }
    CDImageStack::FORMAT m_saved = CDImageStack::GetDescriptionFormat();
};

TEST_F(ImageStacks, DescriptionsOfACtAndAnMrSeriesFollowTheFourTemplates) {
    // Three CT slices 5 mm apart numbered 7 to 9, and one MR image, in one study.
    const std::string ctPeer = Pydicom("CT_small.dcm"), mrPeer = Pydicom("MR_small.dcm");
    // The prefix is five characters long, so substr(5) below leaves just the manufacturer. It also
    // confirms instance number 1, which the MR image keeps and the first case expects as "Image
    // 1".
    ASSERT_EQ(ctPeer.substr(0, 5), "CT|1|");
    ASSERT_EQ(mrPeer.substr(0, 5), "MR|1|");
    const std::string ctMaker = ctPeer.substr(5), mrMaker = mrPeer.substr(5);
    std::unique_ptr<NDcm::CSet> ct = NTest::ReadPart10(kFiles + "CT_small.dcm");
    ASSERT_TRUE(ct);
    const CString studyUid = ct->GetUID(NDcm::tagStudyInstanceUID).ToString();
    CDStudy study;
    // Numbers 7 to 9 differ from the places 1 to 3 in the stack, so the cases can tell @00200013@
    // ("Images 7-9") from @ImageIndex@ ("Images 1-3").
    ASSERT_TRUE(study.AddIOD(Image("CT_small.dcm", L"2.25.7001", studyUid, L"7", L"-158.1358\\-179.0358\\-75.7")));
    ASSERT_TRUE(study.AddIOD(Image("CT_small.dcm", L"2.25.7002", studyUid, L"8", L"-158.1358\\-179.0358\\-70.7")));
    ASSERT_TRUE(study.AddIOD(Image("CT_small.dcm", L"2.25.7003", studyUid, L"9", L"-158.1358\\-179.0358\\-65.7")));
    ASSERT_TRUE(study.AddIOD(Image("MR_small.dcm", L"2.25.7101", studyUid, nullptr, nullptr)));
    ASSERT_EQ(study.GetSeriesCount(), 2);
    // The order of the two series is not assumed. With exactly two, the other index is 1 -
    // ctIndex, and the expected texts count from 1: index 0 is series "1".
    int ctIndex = study.GetSeries(0)->GetModality() == L"CT" ? 0 : 1;
    const int mrIndex = 1 - ctIndex;
    ASSERT_EQ(study.GetSeries(ctIndex)->GetImageCount(), 3);
    const std::string ctNo = std::to_string(ctIndex + 1), mrNo = std::to_string(mrIndex + 1);

    // Four templates, then the expected CT and MR texts. In the last case the image template gives
    // "#1" and "#3" for the ends of the CT stack, and "%1 to %2 (%1)" turns them into "#1 to #3
    // (#1)". A single image fills only %1, so %2 stays as written.
    struct Case {
        const wchar_t* series;
        const wchar_t* one;
        const wchar_t* several;
        const wchar_t* image;
        std::string ct, mr;
    } cases[] = {
        {L"@SeriesIndex@: @00080070@", L"Image %1", L"Images %1-%2", L"@00200013@",
         ctNo + ": " + ctMaker + " Images 7-9", mrNo + ": " + mrMaker + " Image 1"},
        // Without an image template the series text stands alone.
        {L"@00080070@", L"one", L"several", L"", ctMaker, mrMaker},
        // A series text that comes out empty becomes "Series <n>".
        {L"@0008103E@", L"Image %1", L"Images %1-%2", L"@ImageIndex@", "Series " + ctNo + " Images 1-3",
         "Series " + mrNo + " Image 1"},
        {L"S@SeriesIndex@", L"%1 alone %2", L"%1 to %2 (%1)", L"#@ImageIndex@", "S" + ctNo + " #1 to #3 (#1)",
         "S" + mrNo + " #1 alone %2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ct);
        CDImageStack::SetDescriptionFormat(c.series, c.one, c.several, c.image);
        RGR<CDImageStack> stacks;
        // Were this stack kept, the size below would be 3.
        stacks.Add(new CDImageStack); // the list is emptied first
        CDImageStack::ComputeImageStacks(&stacks, &study); // through the library's factory
        // Stacks are expected in series order, so the series indexes serve here too.
        ASSERT_EQ(stacks.GetSize(), 2);
        EXPECT_EQ(stacks[ctIndex]->GetImageCount(), 3);
        EXPECT_EQ(stacks[ctIndex]->GetDescription().ToUtf8(), c.ct);
        EXPECT_EQ(stacks[mrIndex]->GetDescription().ToUtf8(), c.mr);
    }
}

TEST_F(ImageStacks, SeriesWithoutStackImagesGetNoStack) {
    CDStudy study;
    ASSERT_TRUE(study.AddIOD(Image("SC_rgb_small_odd.dcm", L"2.25.7201", L"2.25.72", nullptr, nullptr)));
    ASSERT_TRUE(study.AddIOD(Image("MR_small.dcm", L"2.25.7202", L"2.25.72", nullptr, nullptr)));
    CDImageStack::SetDescriptionFormat(L"@00200013@", L"", L"", L"");
    RGR<CDImageStack> stacks;
    CDImageStack::ComputeImageStacks(&stacks, &study);
    ASSERT_EQ(stacks.GetSize(), 1) << "an empty stack was kept";
    // MR_small's own instance number, kept because Image got a null number; the empty image
    // template adds nothing to it.
    EXPECT_EQ(stacks[0]->GetDescription(), L"1");
}

} // namespace
