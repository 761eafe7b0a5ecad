// Trees of RIS items released in every order: nothing is left, and no link
// ever names an object that is gone.
#include "counted.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rispatient.h"
#include "orderlink/risresults.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

template <class T>
bool LinkOk(const ref_ptr<T>& link) {
    return !link || IsLive(link.get());
}

// One patient with a study (a series with an image, a result with an
// interpretation), shown by a patient-list, a study-list and a worklist
// item, beside a safe result with a safe interpretation.
struct CTree {
    ref_ptr<TCounted<CRRisPatient>> patient{new TCounted<CRRisPatient>};
    ref_ptr<TCounted<CRRisStudy>> study{new TCounted<CRRisStudy>};
    ref_ptr<TCounted<CRRisSeries>> series{new TCounted<CRRisSeries>};
    ref_ptr<TCounted<CRRisImage>> image{new TCounted<CRRisImage>};
    ref_ptr<TCounted<CRRisResult>> result{new TCounted<CRRisResult>};
    ref_ptr<TCounted<CRRisInterpretation>> interpretation{new TCounted<CRRisInterpretation>};
    ref_ptr<TCounted<CRRisPatientListItem>> patientItem{new TCounted<CRRisPatientListItem>};
    ref_ptr<TCounted<CRRisStudyListItem>> studyItem{new TCounted<CRRisStudyListItem>};
    ref_ptr<TCounted<CRRisWorkListItem>> workItem{new TCounted<CRRisWorkListItem>};
    ref_ptr<TCounted<CRRisSafeResult>> safeResult{new TCounted<CRRisSafeResult>};
    ref_ptr<TCounted<CRRisSafeInterpretation>> safeInterpretation{new TCounted<CRRisSafeInterpretation>};

    CTree() {
        patient->StudyAdd(study.get());
        study->SetPatient(patient.get());
        study->SeriesAdd(series.get());
        series->SetStudy(study.get());
        series->ImageAdd(image.get());
        image->SetSeries(series.get());
        study->ResultAdd(result.get());
        result->SetStudy(study.get());
        result->InterpretationAdd(interpretation.get());
        interpretation->SetResult(result.get());
        patientItem->SetPatient(patient.get());
        patient->SetPatientListItem(patientItem.get());
        studyItem->SetPatient(patient.get());
        studyItem->SetStudy(study.get());
        patient->SetStudyListItem(studyItem.get());
        workItem->AddPatient(patient.get());
        workItem->AddStudy(study.get());
        patient->SetWorkListItem(workItem.get());
        safeResult->InterpretationAdd(safeInterpretation.get());
        safeInterpretation->SetResult(safeResult.get());
    }

    // Every link of every object the test still holds names a live object.
    void ExpectNoDanglingLink() const {
        if (patient) {
            EXPECT_TRUE(LinkOk(patient->GetWorkListItem()));
            EXPECT_TRUE(LinkOk(patient->GetPatientListItem()));
            EXPECT_TRUE(LinkOk(patient->GetStudyListItem()));
        }
        EXPECT_TRUE(!study || LinkOk(study->GetPatient()));
        EXPECT_TRUE(!series || LinkOk(series->GetStudy()));
        EXPECT_TRUE(!image || LinkOk(image->GetSeries()));
        EXPECT_TRUE(!result || LinkOk(result->GetStudy()));
        EXPECT_TRUE(!interpretation || LinkOk(interpretation->GetResult()));
        EXPECT_TRUE(!studyItem || LinkOk(studyItem->GetStudy()));
        EXPECT_TRUE(!safeInterpretation || LinkOk(safeInterpretation->GetResult()));
    }
};

TEST(RisOwnership, TreesReleasedInEveryOrderLeaveNothingAndNoDanglingLink) {
    // Six holders, released in all 720 orders; the small items go with the
    // holder of their parent.
    const std::array<std::function<void(CTree&)>, 6> releases = {
        [](CTree& t) { t.patient = {}; },
        [](CTree& t) { t.study = {}; },
        [](CTree& t) { t.series = {}; t.image = {}; },
        [](CTree& t) { t.result = {}; t.interpretation = {}; },
        [](CTree& t) { t.patientItem = {}; t.workItem = {}; },
        [](CTree& t) { t.studyItem = {}; t.safeResult = {}; t.safeInterpretation = {}; },
    };
    std::array<int, 6> order = {0, 1, 2, 3, 4, 5};
    int orders = 0;
    do {
        {
            CTree tree;
            for (int step : order) {
                releases[step](tree);
                tree.ExpectNoDanglingLink();
            }
        }
        ASSERT_TRUE(LiveRisObjects().empty()) << "objects left after order " << orders;
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 720);
}

TEST(RisOwnership, ParentsClearTheLinksOfChildrenTheyGiveUp) {
    CTree tree;
    // The patient lives on in its list entries; the study-list entry goes.
    tree.studyItem = {};
    EXPECT_TRUE(IsLive(tree.patient.get()));
    EXPECT_FALSE(tree.patient->GetStudyListItem());
    EXPECT_EQ(tree.patient->GetPatientListItem().get(), tree.patientItem.get());

    // A patient destroyed while a caller holds one of its studies.
    tree.patientItem = {};
    tree.workItem = {};
    EXPECT_EQ(tree.study->GetPatient().get(), tree.patient.get());
    tree.patient = {};
    EXPECT_FALSE(tree.study->GetPatient());

    // A study that goes takes its series' and results' links with it.
    tree.study = {};
    EXPECT_FALSE(tree.series->GetStudy());
    EXPECT_FALSE(tree.result->GetStudy());
    EXPECT_EQ(tree.image->GetSeries().get(), tree.series.get());
    tree.series = {};
    EXPECT_FALSE(tree.image->GetSeries());
    tree.result = {};
    EXPECT_FALSE(tree.interpretation->GetResult());
    tree.safeResult = {};
    EXPECT_FALSE(tree.safeInterpretation->GetResult());
}

TEST(RisOwnership, AChildListReadsMinusOneAfterItsLastChildGoes) {
    CTree tree;
    EXPECT_EQ(tree.patient->StudyGetSize(), 1);
    tree.patient->StudyRemoveAt(0);
    EXPECT_EQ(tree.patient->StudyGetSize(), -1);
    EXPECT_FALSE(tree.study->GetPatient());

    EXPECT_EQ(tree.study->SeriesGetSize(), 1);
    tree.study->SeriesRemoveAt(0);
    EXPECT_EQ(tree.study->SeriesGetSize(), -1);
    EXPECT_EQ(tree.series->ImageGetSize(), 1);
    tree.series->ImageRemoveAll();
    EXPECT_EQ(tree.series->ImageGetSize(), -1);
    tree.result->InterpretationRemoveAt(0);
    EXPECT_EQ(tree.result->InterpretationGetSize(), -1);
    // A safe result has no unfilled state.
    EXPECT_TRUE(tree.safeResult->InterpretationRemoveAt(0));
    EXPECT_EQ(tree.safeResult->InterpretationGetSize(), 0);
}

} // namespace
