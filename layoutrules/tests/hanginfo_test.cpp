// Hang infos: criteria replaced by tag, and the rule that a viewport keeps
// settings of its own only once it pins cutlines or plays cine.
#include "basecraft/guserinfo.h"
#include "layoutrules/hanginfo.h"
#include "testsupport/logcapture.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

namespace {

CVHangCriteria* Modality(const wchar_t* value) {
    RG<CString> values;
    values.Add(value);
    return new CVHangCriteria(0x00080060, CVHangCriteria::IS_EQUAL_TO, values);
}

std::vector<unsigned int> Tags(const CVHangInfo& info) {
    std::vector<unsigned int> tags;
    for (const auto& c : info.GetHangCriteria()) tags.push_back(c->GetDICOMTag());
    return tags;
}

class CHangInfo : public ::testing::Test {
protected:
    void SetUp() override { CGUserInfo::Instance()->SetLanguage(L"en-us"); }
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    CString m_error;
};

TEST_F(CHangInfo, ACriterionOnTheSameTagReplacesTheFirst) {
    CVHangSeriesInfo info;
    EXPECT_FALSE(info.HangCriteriaSpecified());
    EXPECT_TRUE(info.AddDICOMCriteria(Modality(L"CT"), &m_error));
    RG<CString> values;
    values.Add(L"90");
    EXPECT_TRUE(info.AddDICOMCriteria(new CVHangCriteria(0x00180081, CVHangCriteria::LARGER_THAN, values), &m_error));
    EXPECT_TRUE(info.AddDICOMCriteria(Modality(L"MR"), &m_error));
    EXPECT_EQ(Tags(info), (std::vector<unsigned int>{0x00080060, 0x00180081})) << "in the first one's place";
    info.GetHangCriteria()[0]->GetValues(values);
    EXPECT_EQ(values[0], CString(L"MR"));

    CVHangSeriesInfo onlyTime;
    onlyTime.SetTimeCriteria(LEAST_RECENT, &m_error);
    EXPECT_TRUE(onlyTime.HangCriteriaSpecified());
}

TEST_F(CHangInfo, AViewportWithoutPinOrCineRefusesSettings) {
    const CString refusal = CUIMsgStr(19455, 0);
    ASSERT_FALSE(refusal.IsEmpty()) << "the library's language bundle is missing";
    CVHangViewportInfo viewport;
    EXPECT_FALSE(viewport.SetPropZoom(CVZoom(CVZoom::ABSOLUTE, 2), &m_error));
    EXPECT_EQ(m_error, refusal);
    CVZoom zoom;
    EXPECT_FALSE(viewport.GetPropZoom(&zoom));
    auto kept = std::unique_ptr<CVHangCriteria>(Modality(L"CT"));
    EXPECT_FALSE(viewport.AddDICOMCriteria(kept.get(), &m_error)) << "the criterion stays with the caller";
    EXPECT_FALSE(viewport.SetTimeCriteria(MOST_RECENT, &m_error));
    EXPECT_FALSE(viewport.SetPropAnnotation(ANNOT_LEVEL_FULL, &m_error));
    EXPECT_FALSE(viewport.HangCriteriaSpecified());
    EXPECT_EQ(m_log.Logged(10695), std::vector<std::string>(4, "There is no pin or cine "));
    EXPECT_FALSE(viewport.SetPlugIn(L"Fusion", &m_error));
}

TEST_F(CHangInfo, TheFirstPinAndTheFirstCineStartFromTheSeriesArea) {
    CVHangSeriesInfo series;
    series.AddDICOMCriteria(Modality(L"MR"), &m_error);
    RG<CString> values;
    values.Add(L"SE");
    series.AddDICOMCriteria(new CVHangCriteria(0x00180020, CVHangCriteria::CONTAINS, values), &m_error);
    series.SetTimeCriteria(MOST_RECENT, &m_error);
    series.SetPropAnnotation(ANNOT_LEVEL_BASIC, &m_error);

    CVHangViewportInfo viewport;
    viewport.SetPropPin(CUTLINE_SETS_ALL, series);
    EXPECT_EQ(Tags(viewport), Tags(series));
    EXPECT_EQ(viewport.GetTimeOrder(), MOST_RECENT);
    EXPECT_NE(viewport.GetHangCriteria()[0].get(), series.GetHangCriteria()[0].get()) << "copies";
    EVAnnotLevel level = ANNOT_LEVEL_NONE;
    EXPECT_TRUE(viewport.GetPropAnnotation(&level));
    EXPECT_EQ(level, ANNOT_LEVEL_BASIC);

    // Own settings now; a second pin keeps them.
    EXPECT_TRUE(viewport.SetTimeCriteria(LEAST_RECENT, &m_error));
    viewport.SetPropPin(CUTLINE_SETS_FIRST_LAST, series);
    EXPECT_EQ(viewport.GetTimeOrder(), LEAST_RECENT);
    // The first cine starts from the series area once more, and drops the pin.
    viewport.SetPropCine(CINE_ON, 10, CINE_BOUNCE, series);
    EXPECT_EQ(viewport.GetTimeOrder(), MOST_RECENT);
    EXPECT_FALSE(viewport.GetPropPin(nullptr));
    EXPECT_EQ(viewport.GetViewportProperties().GetPropCount(), 2) << "annotation and cine";
}

TEST_F(CHangInfo, APinnedViewportNeedsCriteriaOrATimeOrder) {
    CVHangSeriesInfo series;
    CVHangViewportInfo viewport;
    viewport.SetPropPin(CUTLINE_SETS_ALL, series);
    std::wstringstream errors;
    EXPECT_FALSE(viewport.Check(&errors));
    EXPECT_EQ(errors.str(), CString(CUIMsgStr(19458, 0)).Str() + L"\r\n");
    EXPECT_EQ(m_log.Logged(10700).size(), 1u);

    viewport.SetTimeCriteria(MOST_RECENT, &m_error);
    std::wstringstream none;
    EXPECT_TRUE(viewport.Check(&none));
    EXPECT_TRUE(none.str().empty());

    CVHangViewportInfo cine;
    cine.SetPropCine(CINE_DETECT, 1, CINE_DOWN, series);
    EXPECT_TRUE(cine.Check(&none)) << "cine alone asks for nothing";
}

} // namespace
