// The image contexts that series areas and viewports choose among their
// candidates: images of three studies that DCMTK's dump2dcm wrote, read
// through the object model, chosen by criteria and time order.
#include "layouttest.h"

#include "doubles.h"
#include "layoutrules/hanginfo.h"
#include "pixelvane/imagecontext.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Studies whose images carry the lines given; the candidates in the order
// the images were added.
class CSelection : public ::testing::Test {
protected:
    CDStudy* Study(const std::string& name) {
        auto& study = m_studies[name];
        if (!study) study = std::make_unique<CDStudy>();
        return study.get();
    }

    // An image of the study's series; `lines` add dates or the like.
    void Add(const std::string& study, const std::string& studyDate, const std::string& series,
             const char* modality, const std::string& lines = std::string()) {
        const std::string sop = "2.25." + std::to_string(1000 + m_contexts.size());
        std::string dump = std::string("(0008,0060) CS [") + modality + "]\n(0020,000d) UI [2.25.9" +
                           std::to_string(study[0]) + "]\n(0020,000e) UI [2.25.8" + std::to_string(series[0]) +
                           "]\n" + lines;
        // The object model reads a study's or series' date only with its time.
        if (!studyDate.empty()) dump += "(0008,0020) DA [" + studyDate + "]\n(0008,0030) TM [101500]\n";
        std::unique_ptr<NDcm::CSet> set = m_dumped.Dump(sop, dump);
        ASSERT_TRUE(set);
        auto* image = new CDImage(std::move(set));
        ASSERT_TRUE(image->AddToStudy(Study(study)));
        m_contexts.emplace_back(new CVImageContext(image, 0, m_loader.get()));
        m_candidates.Add(m_contexts.back().get());
        m_names[m_contexts.back().get()] = series + std::to_string(m_contexts.size());
    }

    std::string Name(const CVImageContext* context) const { return context ? m_names.at(context) : "none"; }

    // A series area's hang info over the given criteria and time order.
    static CVHangSeriesInfo Info(ETimeOrderValue order, const wchar_t* modality = L"MR") {
        CVHangSeriesInfo info;
        CString error;
        RG<CString> values;
        if (modality) {
            values.Add(modality);
            info.AddDICOMCriteria(new CVHangCriteria(0x00080060, CVHangCriteria::IS_EQUAL_TO, values), &error);
        }
        info.SetTimeCriteria(order, &error);
        return info;
    }

    std::string Pick(const CVHangInfo& info, bool perSeries, ECriteriaState expected = Satisfied) {
        CVImageContext* selected = nullptr;
        EXPECT_EQ(info.SelectBestVC(m_candidates, perSeries, &selected), expected);
        return Name(selected);
    }

    NTest::CDumpedImages m_dumped;
    ref_ptr<NTest::CFakeLoader> m_loader{new NTest::CFakeLoader};
    std::map<std::string, std::unique_ptr<CDStudy>> m_studies;
    std::vector<ref_ptr<CVImageContext>> m_contexts;
    RG<CVImageContext*> m_candidates;
    std::map<const CVImageContext*, std::string> m_names;
    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

// Series "a" and "b" belong to study A of January, "c" and "d" to study B of
// March, "e" and "f" to study C of February; the first series of each is MR.
TEST_F(CSelection, TimeOrderPicksAmongThreeStudies) {
    Add("A", "20240110", "a", "MR");
    Add("A", "20240110", "a", "MR");
    Add("A", "20240110", "b", "CT");
    Add("B", "20240310", "c", "MR");
    Add("B", "20240310", "c", "MR");
    Add("B", "20240310", "d", "CT");
    Add("C", "20240210", "e", "MR");
    Add("C", "20240210", "f", "CT");
    ASSERT_FALSE(HasFailure());

    // Per series the qualifying list is a1, c4, e7; oldest first a1, e7, c4.
    const struct {
        ETimeOrderValue order;
        const char* perSeries;
        const char* perImage; // a1, a2, c4, c5, e7 by date: a1 a2 e7 c4 c5
    } cases[] = {
        {MOST_RECENT, "c4", "c5"},        {SECOND_MOST_RECENT, "e7", "c4"}, {THIRD_MOST_RECENT, "a1", "e7"},
        {FOURTH_MOST_RECENT, "none", "a2"}, {FOURTH_LEAST_RECENT, "none", "c4"}, {THIRD_LEAST_RECENT, "c4", "e7"},
        {SECOND_LEAST_RECENT, "e7", "a2"}, {LEAST_RECENT, "a1", "a1"},
        {static_cast<ETimeOrderValue>(8), "none", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(TimeOrderToString(c.order)).ToUtf8());
        const CVHangSeriesInfo info = Info(c.order);
        EXPECT_EQ(Pick(info, true, std::string(c.perSeries) == "none" ? NotSatisfied : Satisfied), c.perSeries);
        EXPECT_EQ(Pick(info, false, std::string(c.perImage) == "none" ? NotSatisfied : Satisfied), c.perImage);
    }

    // The newer study's whole MR series, in candidate order.
    RG<CVImageContext*> series;
    EXPECT_EQ(Info(MOST_RECENT).SelectBestVCs(m_candidates, &series, true), Satisfied);
    ASSERT_EQ(series.GetSize(), 2);
    EXPECT_EQ(Name(series[0]) + Name(series[1]), "c4c5");
    // Nothing appended when nothing qualifies.
    RG<CVImageContext*> none;
    EXPECT_EQ(Info(MOST_RECENT, L"US").SelectBestVCs(m_candidates, &none, true), NotSatisfied);
    EXPECT_TRUE(none.IsEmpty());
    // Without a time order the first qualifying candidate.
    EXPECT_EQ(Pick(Info(TIME_ORDER_NONE, L"CT"), true), "b3");
    EXPECT_EQ(m_log.Logged(10696).size(), 0u);
}

TEST_F(CSelection, EqualDatesKeepListOrderAndRunsOfASeriesCountOnce) {
    // Series a, a, b, a of one day: per series a1, b3, a4 qualify.
    Add("A", "20240110", "a", "MR");
    Add("A", "20240110", "a", "MR");
    Add("A", "20240110", "b", "MR");
    Add("A", "20240110", "a", "MR");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Pick(Info(MOST_RECENT), true), "a4");
    EXPECT_EQ(Pick(Info(SECOND_MOST_RECENT), true), "b3");
    EXPECT_EQ(Pick(Info(THIRD_MOST_RECENT), true), "a1");
    EXPECT_EQ(Pick(Info(FOURTH_MOST_RECENT), true, NotSatisfied), "none");
    EXPECT_EQ(Pick(Info(FOURTH_MOST_RECENT), false), "a1") << "per image all four count";
    // Without criteria a time order ranks every candidate.
    EXPECT_EQ(Pick(Info(LEAST_RECENT, nullptr), false), "a1");
}

TEST_F(CSelection, DatesFallBackFromImageToSeriesToStudy) {
    // The images' own dates come first per image, the study's per series.
    Add("A", "20240110", "a", "MR", "(0008,0023) DA [20241201]\n");
    Add("B", "20240310", "c", "MR", "(0008,0022) DA [20240101]\n");
    Add("C", "20240210", "e", "MR", "(0008,0021) DA [20240601]\n(0008,0031) TM [080000]\n");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Pick(Info(MOST_RECENT), false), "a1") << "content date";
    EXPECT_EQ(Pick(Info(LEAST_RECENT), false), "c2") << "acquisition date";
    EXPECT_EQ(Pick(Info(MOST_RECENT), true), "e3") << "series date before study dates";
    EXPECT_EQ(Pick(Info(LEAST_RECENT), true), "a1") << "study date";
}

TEST_F(CSelection, WithoutDatesTimeOrderIsImpossible) {
    Add("A", "", "a", "MR");
    Add("B", "", "c", "MR");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Pick(Info(MOST_RECENT), true, NotSatisfied), "none");
    EXPECT_EQ(Pick(Info(MOST_RECENT), false, NotSatisfied), "none");
    EXPECT_EQ(m_log.Logged(10696),
              std::vector<std::string>(2, "Problem finding the date and time of the data. Time ordering is impossible."));
    // Without a time order dates do not matter.
    EXPECT_EQ(Pick(Info(TIME_ORDER_NONE), true), "a1");
}

TEST_F(CSelection, NoCandidatesOrNoCriteria) {
    CVImageContext* selected = nullptr;
    const CVHangSeriesInfo bare;
    EXPECT_EQ(bare.SelectBestVC(m_candidates, true, &selected), NotSatisfied) << "no candidates at all";
    Add("A", "20240110", "a", "MR");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(bare.SelectBestVC(m_candidates, true, &selected), NoCriteria);
    EXPECT_EQ(selected, nullptr);
    EXPECT_EQ(Pick(Info(SECOND_MOST_RECENT), true, NotSatisfied), "none") << "one qualifying candidate";

    CVHangViewportInfo viewport;
    EXPECT_EQ(viewport.SelectBestVC(m_candidates, &selected, false), NoCriteria);

    // A hole in the list is passed over.
    m_candidates.InsertAt(0, nullptr);
    EXPECT_EQ(Pick(Info(MOST_RECENT), true), "a1");
    RG<CVImageContext*> series;
    EXPECT_EQ(Info(MOST_RECENT).SelectBestVCs(m_candidates, &series, true), Satisfied);
    EXPECT_EQ(series.GetSize(), 1);
}

} // namespace
