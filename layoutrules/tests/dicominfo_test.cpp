// The attributes that selection scripts may look at, read per modality from
// "DICOMTags", and loaded studies turned into the data-selection array.
#include "hptest.h"

#include "layoutrules/dicominfo.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modeltest.h"
#include "tagstream/tags.h"

#include <gtest/gtest.h>

namespace {

using NTest::Cell;
using NTest::Dimensions;

class DicomInfo : public NTest::CHPRegistryTest {
protected:
    // An image of series `series` of a study; extra values as given.
    void AddImage(CDStudy* study, const wchar_t* series, const wchar_t* modality,
                  std::initializer_list<NTest::CTagText> extra = {}) {
        const CString sop = L"2.25." + CString(std::to_wstring(++m_count));
        auto set = NTest::MakeSet({{NDcm::tagSOPClassUID, L"1.2.840.10008.5.1.4.1.1.2"},
                                   {NDcm::tagSOPInstanceUID, sop},
                                   {NDcm::tagStudyInstanceUID, L"2.25.7"},
                                   {NDcm::tagSeriesInstanceUID, series},
                                   {NDcm::tagModality, modality}});
        for (const auto& [tag, text] : extra) set->InsertValue(tag, CString(text));
        auto* image = new CDImage(std::move(set));
        ASSERT_TRUE(image->AddToStudy(study));
    }
    int m_count = 0;
};

// A series that shows its one image many times over.
class CManyImagesSeries : public CDSeries {
public:
    CManyImagesSeries(int count, const wchar_t* uid) : m_count(count) { AddImage(NTest::MakeImage(uid, uid)); }
    int GetImageCount() const override { return m_count; }
    const CDImage* GetImage(int) const override { return GetChild(0); }
    CDImage* GetImage(int) override { return GetChild(0); }

private:
    int m_count;
};

std::string Descriptions(const CVHPsDICOMInfo& info) {
    RG<CVDICOMInfo*> all;
    info.GetDICOMInfo(&all);
    std::string text;
    for (const CVDICOMInfo* i : all) text += i->GetModality().ToUtf8() + ":" + i->GetDICOMTagDescr().ToUtf8() + " ";
    return text;
}

} // namespace

TEST_F(DicomInfo, WithoutConfigurationOnlyTheSummaryEntriesAreMade) {
    CVHPsDICOMInfo info(ConfigKey());
    EXPECT_EQ(Descriptions(info), "");
    VARIANT array;
    VariantInit(&array);
    ASSERT_TRUE(info.Convert(RG<CDStudy*>(), &array));
    EXPECT_EQ(Dimensions(array), (std::vector<LONG>{1, 1, 2, 3}));
    EXPECT_EQ(Cell(array, 0, 0, 0, 0), "StudiesInDataSelection");
    EXPECT_EQ(Cell(array, 0, 0, 0, 1), "V:0");
    EXPECT_EQ(Cell(array, 0, 0, 0, 2), "V:1");
    EXPECT_EQ(Cell(array, 0, 0, 1, 0), "SeriesInDataSelection");
    VariantClear(&array);
}

TEST_F(DicomInfo, ModalitiesAreReadDefaultFirstAndBrokenValuesSkipped) {
    Tag(L"ct", L"Body Part", 0x00180015);
    Tag(L"Default", L"Modality", 0x00080060);
    Tag(L"PT", L"Study", 0x00081030);
    Tag(L"MR", L"Modality", 0x00080060);
    CGKey mr;
    ASSERT_TRUE(mr.Open(ConfigKey(), L"DICOMTags\\MR"));
    ASSERT_TRUE(mr.SetTagCString(L"Echo", L"(0018,0081)"));
    NTest::CLogCapture log(m_dir / "log.txt");
    CVHPsDICOMInfo info(ConfigKey());
    // "Default" first, then in ordinal order: MR < PT < ct.
    EXPECT_EQ(Descriptions(info), "Default:Modality MR:Modality PT:Study CT:Body Part ");
    RG<CString> unique;
    info.GetUniqueTagDescrs(&unique);
    EXPECT_EQ(unique, (RG<CString>{L"Modality", L"Study", L"Body Part"}));
    // Only the exact "Default" applies to every modality.
    EXPECT_EQ(CVDICOMInfo(L"default", L"x", 1).GetModality(), L"DEFAULT");
    EXPECT_EQ(CVDICOMInfo(L"Default", L"x", 1).GetModality(), L"Default");
    EXPECT_EQ(log.Logged(10709).size(), 1u) << log.Text();
    EXPECT_NE(info.GetKeyName().Find(L"DICOMTags"), -1) << info.GetKeyName().ToUtf8();
}

TEST_F(DicomInfo, EntriesPerLevelMergeOnlyImageValues) {
    Tag(L"CT", L"Image Type", NDcm::tagImageType.GetValue());
    Tag(L"CT", L"Operators", 0x00081070);
    Tag(L"CT", L"Study Description", 0x00081030);
    Tag(L"MR", L"Body Part", 0x00180015);
    CVHPsDICOMInfo info(ConfigKey());
    CDStudy study;
    // 40 PRIMARY and 10 SECONDARY images; the first image gives the series'
    // three operators and the study's description.
    for (int i = 0; i < 50; ++i)
        AddImage(&study, L"2.25.70", L"CT",
                 {{NDcm::tagImageType, i < 40 ? L"ORIGINAL\\PRIMARY" : L"DERIVED\\SECONDARY"},
                  {NDcm::CTag(0x0008, 0x1070), L"Ann \\bob\\ Cy"},
                  {NDcm::CTag(0x0008, 0x1030), L" chest "},
                  {NDcm::tagBodyPartExamined, L"CHEST"}});
    // A second series of another modality still uses the CT attributes.
    AddImage(&study, L"2.25.71", L"MR", {{NDcm::tagImageType, L"ORIGINAL\\PRIMARY"}});
    RG<CDStudy*> studies;
    studies.Add(&study);
    VARIANT array;
    VariantInit(&array);
    ASSERT_TRUE(info.Convert(studies, &array));
    const CDSeries* ct = study.GetSeries(0);
    const LONG s = ct->GetImageCount() == 50 ? 1 : 2;
    EXPECT_EQ(Dimensions(array), (std::vector<LONG>{2, 3, 8, 3}));
    std::vector<std::string> cell;
    for (LONG e = 0; e < 8; ++e)
        cell.push_back(Cell(array, 1, s, e, 0) + "=" + Cell(array, 1, s, e, 1) + "/" + Cell(array, 1, s, e, 2));
    EXPECT_EQ(cell, (std::vector<std::string>{"ImagesInSeries=V:50/V:1", "Operators=ANN/V:1", "Operators=BOB/V:1",
                                              "Operators=CY/V:1", "Image Type=ORIGINAL/V:40",
                                              "Image Type=PRIMARY/V:40", "Image Type=DERIVED/V:10",
                                              "Image Type=SECONDARY/V:10"}));
    EXPECT_EQ(Cell(array, 1, 0, 0, 0) + Cell(array, 1, 0, 0, 1), "SeriesInStudyV:2");
    EXPECT_EQ(Cell(array, 1, 0, 1, 0) + Cell(array, 1, 0, 1, 1), "ImagesInStudyV:51");
    EXPECT_EQ(Cell(array, 1, 0, 2, 0) + Cell(array, 1, 0, 2, 1), "Study DescriptionCHEST");
    EXPECT_EQ(Cell(array, 1, 0, 3, 0), "");
    EXPECT_EQ(Cell(array, 0, 0, 1, 1), "V:2");
    VariantClear(&array);
}

// Counts beyond a 2-byte integer are passed whole.
TEST_F(DicomInfo, LargeCountsBecomeFourByteIntegers) {
    CVHPsDICOMInfo info(ConfigKey());
    CDStudy study;
    study.AddSeriesAtEnd(std::make_unique<CManyImagesSeries>(40000, L"2.25.81"));
    study.AddSeriesAtEnd(std::make_unique<CManyImagesSeries>(32767, L"2.25.82"));
    RG<CDStudy*> studies;
    studies.Add(&study);
    VARIANT array;
    VariantInit(&array);
    ASSERT_TRUE(info.Convert(studies, &array));
    EXPECT_EQ(Cell(array, 1, 0, 1, 0) + "=" + Cell(array, 1, 0, 1, 1), "ImagesInStudy=L:72767");
    EXPECT_EQ(Cell(array, 1, 1, 0, 1), "L:40000");
    EXPECT_EQ(Cell(array, 1, 2, 0, 1), "V:32767");
    VariantClear(&array);
}
