// The edge cases of the item classes, the list utilities and the list
// descriptions, as tables.
#include "basecraft/guid.h"
#include "orderlink/internalmetalistitem.h"
#include "orderlink/risevent.h"
#include "orderlink/risfunction.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rislutils.h"
#include "orderlink/rispatient.h"
#include "orderlink/risresults.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "testlists.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const NDcm::CTag kStudyUID(0x0020, 0x000D);
const NDcm::CTag kStudyKey(0x3115, 0x1701);
const NDcm::CTag kWorklistId(0x3109, 0x1020);

TEST(RisItemKinds, EveryClassAnswersItsKindAndKeepsItsOwnDataSet) {
    // Each object is made, asked its kind, and given back the set it holds.
    struct CCase {
        ERisItem kind;
        std::function<ERisItem(NDcm::CSet*, const NDcm::CSet**)> run;
    };
    auto item = [](auto* raw) {
        return [raw](NDcm::CSet* fresh, const NDcm::CSet** held) {
            const ref_ptr<std::remove_pointer_t<decltype(raw)>> object(raw);
            NDcm::CSet& own = object->GetDcmSet();
            object->SetDcmSet(&own);  // the same set: kept
            own.InsertValue(NDcm::CTag(0x0010, 0x0020), CString(L"kept"));
            object->SetDcmSet(nullptr);  // refused: kept
            EXPECT_EQ(object->GetDcmSet().GetString(NDcm::CTag(0x0010, 0x0020)), L"kept");
            object->SetDcmSet(fresh);  // adopted, the old one deleted
            *held = &object->GetDcmSet();
            return object->GetItemType();
        };
    };
    const CCase cases[] = {
        {RIS_ITEM_METALIST, item(new CRRisMetaListItem(L"d", CGUID(L"1.2"), RIS_LIST_STUDIES_LOCAL))},
        {RIS_ITEM_WORKLIST, item(new CTestWorkList(RIS_LIST_WORKLIST_REVIEW))},
        {RIS_ITEM_PATIENTLIST, item(new CTestPatientList(RIS_LIST_PATIENTS_LOCAL))},
        {RIS_ITEM_STUDYLIST, item(new CTestStudyList(RIS_LIST_STUDIES_LOCAL))},
        {RIS_ITEM_WORKLISTITEM, item(new CRRisWorkListItem)},
        {RIS_ITEM_PATIENTLISTITEM, item(new CRRisPatientListItem)},
        {RIS_ITEM_STUDYLISTITEM, item(new CRRisStudyListItem)},
        {RIS_ITEM_PATIENT, item(new CRRisPatient)},
        {RIS_ITEM_STUDY, item(new CRRisStudy)},
        {RIS_ITEM_SERIES, item(new CRRisSeries)},
        {RIS_ITEM_RESULT, item(new CRRisResult)},
        {RIS_ITEM_IMAGE, item(new CRRisImage)},
        {RIS_ITEM_INTERPRETATION, item(new CRRisInterpretation)},
        {RIS_ITEM_SAFERESULT, item(new CRRisSafeResult)},
        {RIS_ITEM_SAFEINTERPRETATION, item(new CRRisSafeInterpretation)},
    };
    for (const CCase& c : cases) {
        auto* fresh = new NDcm::CSet;
        const NDcm::CSet* held = nullptr;
        EXPECT_EQ(c.run(fresh, &held), c.kind);
        EXPECT_EQ(held, fresh) << c.kind;
    }
}

TEST(RisItemClasses, ChildListsFillAndEmptyAsDocumented) {
    const ref_ptr<IRisSeries> series(new CRRisSeries);
    EXPECT_EQ(series->ImageGetSize(), -1);
    const ref_ptr<IRisImage> images[2] = {new CRRisImage, new CRRisImage};
    EXPECT_EQ(series->ImageAdd(images[0]), 0);
    EXPECT_EQ(series->ImageGetSize(), 1);
    EXPECT_EQ(series->ImageAdd(images[1]), 1);
    for (const auto& image : images) image->SetSeries(series);
    series->ImageRemoveAll();
    EXPECT_EQ(series->ImageGetSize(), -1);
    for (const auto& image : images) EXPECT_FALSE(image->GetSeries());

    // Removing the results leaves the series and their links alone.
    const ref_ptr<IRisStudy> study(new CRRisStudy);
    const ref_ptr<IRisSeries> two[2] = {new CRRisSeries, new CRRisSeries};
    for (const auto& s : two) {
        study->SeriesAdd(s);
        s->SetStudy(study);
    }
    const ref_ptr<IRisResult> result(new CRRisResult);
    study->ResultAdd(result);
    result->SetStudy(study);
    study->ResultRemoveAll();
    EXPECT_FALSE(result->GetStudy());
    for (const auto& s : two) EXPECT_EQ(s->GetStudy().get(), study.get());
    EXPECT_EQ(study->SeriesGetSize(), 2);
    EXPECT_EQ(study->ResultGetSize(), -1);

    // A study added to a patient is not linked until it is told.
    const ref_ptr<IRisPatient> patient(new CRRisPatient);
    EXPECT_EQ(patient->StudyGetSize(), -1);
    EXPECT_EQ(patient->StudyAdd(study), 0);
    EXPECT_FALSE(study->GetPatient());
    study->SetPatient(patient);
    EXPECT_EQ(study->GetPatient().get(), patient.get());
    EXPECT_EQ(patient->StudyGetAt(0).get(), study.get());
}

TEST(RisItemClasses, ASafeResultRefusesIndexesOutsideItsList) {
    const ref_ptr<IRisSafeResult> result(new CRRisSafeResult);
    EXPECT_EQ(result->InterpretationGetSize(), 0);
    const ref_ptr<IRisSafeInterpretation> interpretation(new CRRisSafeInterpretation);
    EXPECT_EQ(result->InterpretationAdd(interpretation), 0);
    interpretation->SetResult(result);
    for (int index : {-1, 1, 2}) EXPECT_FALSE(result->InterpretationRemoveAt(index)) << index;
    EXPECT_EQ(result->InterpretationGetSize(), 1);
    EXPECT_EQ(interpretation->GetResult().get(), result.get());
    EXPECT_TRUE(result->InterpretationRemoveAt(0));
    EXPECT_FALSE(interpretation->GetResult());
    EXPECT_EQ(result->InterpretationGetSize(), 0);
}

TEST(RisListUtils, ItemTypeOfEveryListType) {
    const struct {
        int type;
        ERisItem item;
    } cases[] = {
        {-1, RIS_ITEM_STUDY}, {0, RIS_ITEM_PATIENT}, {1, RIS_ITEM_STUDY}, {2, RIS_ITEM_PATIENT},
        {3, RIS_ITEM_STUDY}, {4, RIS_ITEM_PATIENT}, {5, RIS_ITEM_STUDY}, {6, RIS_ITEM_WORKLISTITEM},
        {7, RIS_ITEM_WORKLISTITEM}, {8, RIS_ITEM_WORKLISTITEM}, {9, RIS_ITEM_WORKLISTITEM}, {10, RIS_ITEM_PATIENT},
        {11, RIS_ITEM_STUDY}, {12, RIS_ITEM_WORKLISTITEM}, {13, RIS_ITEM_STUDY}, {-100, RIS_ITEM_STUDY},
    };
    for (const auto& c : cases) EXPECT_EQ(NRLUtils::GetItemType(static_cast<ERisListType>(c.type)), c.item) << c.type;
}

// A set with the given study UID, study key and worklist identifier (empty: absent).
std::unique_ptr<NDcm::CSet> MakeSet(const wchar_t* uid, const wchar_t* key, const wchar_t* worklistId) {
    auto set = std::make_unique<NDcm::CSet>();
    EXPECT_TRUE(!*uid || set->InsertValue(kStudyUID, CString(uid)));
    EXPECT_TRUE(!*key || set->InsertValue(kStudyKey, CString(key)));
    EXPECT_TRUE(!*worklistId || set->InsertValue(kWorklistId, CString(worklistId)));
    return set;
}

TEST(RisListUtils, IdentifiersFallBackToTheStudyKey) {
    const struct {
        const wchar_t* uid;
        const wchar_t* key;
        const wchar_t* worklistId;
        const wchar_t* identifier;
        const wchar_t* worklistIdentifier;
        const wchar_t* primaryKey;
    } cases[] = {
        {L"", L"", L"", L"", L".1.2.3", L""},
        {L"1.2.840.1", L"node7", L"", L"1.2.840.1", L"node7.1.2.3", L"1.2.840.1"},
        {L"", L"node7", L"", L"node7", L"node7.1.2.3", L"node7"},
        {L"", L"node7", L".1.2.3", L"node7", L"node7.1.2.3", L"node7"},
        {L"1.2.840.1", L"", L"1.2.840.1.1.2.3", L"1.2.840.1", L"1.2.840.1.1.2.3", L"1.2.840.1"},
        {L"", L"", L".1.2.3", L"", L".1.2.3", L""},
    };
    for (const auto& c : cases) {
        const auto set = MakeSet(c.uid, c.key, c.worklistId);
        EXPECT_EQ(NRLUtils::GetIdentifier(*set), c.identifier) << c.uid << " " << c.key;
        EXPECT_EQ(NRLUtils::GetWorklistIdentifier(*set), c.worklistIdentifier) << c.worklistId;
        CGUID key(L"stale");
        NRLUtils::GetStudyPrimaryKey(set.get(), &key);
        EXPECT_EQ(key.ToString(), c.primaryKey);
    }
}

TEST(RisMetaListItems, ServerSettingsOfEitherKindStayReadable) {
    const ref_ptr<CRInternalRisMetaListItem> item(
        new CRInternalRisMetaListItem(true, false, L"Remote", CGUID(L"1.2.999.31.4107.3.9"), RIS_LIST_PATIENTS_REMOTE));
    EXPECT_TRUE(item->IsPatientList());
    EXPECT_FALSE(item->IsLocal());
    EXPECT_FALSE(item->IsDICOMQuery());
    EXPECT_TRUE(item->GetSystem().IsEmpty());
    EXPECT_TRUE(item->GetPipename().IsEmpty());
    EXPECT_TRUE(item->GetID().IsEmpty());
    EXPECT_TRUE(item->GetAETitle().IsEmpty());
    EXPECT_EQ(item->GetPortNumber(), 0u);
    EXPECT_EQ(item->GetItemType(), RIS_ITEM_METALIST);
    EXPECT_EQ(item->GetDescription(), L"Remote");
    EXPECT_EQ(item->GetUID().ToString(), L"1.2.999.31.4107.3.9");
    EXPECT_EQ(item->GetType(), RIS_LIST_PATIENTS_REMOTE);

    const struct {
        bool dicom;
        bool dicomQuery;
        const wchar_t* system;
    } steps[] = {{true, true, L"pacs"}, {false, false, L"dbhost"}, {true, true, L"pacs"}};
    for (const auto& step : steps) {
        EXPECT_TRUE(step.dicom ? item->SetServerDICOM(L"ARCHIVE", L"pacs", 11112)
                               : item->SetServerOstrel(L"dbhost", L"\\\\.\\pipe\\db", L"7"));
        EXPECT_EQ(item->IsDICOMQuery(), step.dicomQuery);
        EXPECT_EQ(item->GetSystem(), step.system);
        // The other kind's settings remain.
        EXPECT_EQ(item->GetAETitle(), L"ARCHIVE");
        EXPECT_EQ(item->GetPortNumber(), 11112u);
    }
    EXPECT_EQ(item->GetPipename(), L"\\\\.\\pipe\\db");
    EXPECT_EQ(item->GetID(), L"7");
}

TEST(RisResultCodes, FailuresReadBelowZeroAndInformationDoesNot) {
    for (RISRESULT code : {RIS_E_NOTIFICATION_FAILED, RIS_E_NOT_IMPLEMENTED, RIS_E_NOT_AVAILABLE, RIS_E_ACCESS_DENIED,
                           RIS_E_NO_ANSWER, RIS_E_TRANSACTION_FAILED, RIS_E_NOT_CONNECTED})
        EXPECT_LT(code, 0) << std::hex << code;
    for (RISRESULT code : {RIS_S_OK, RIS_S_IMPLEMENTED, RIS_S_IMPLEMENTED_ONCE, RIS_S_IMPLEMENTED_MANY, RIS_S_FOUND,
                           RIS_S_EMPTY, RIS_S_TRANSACTION_DONE, RIS_S_NOTIFIED_ONCE, RIS_S_NOTIFIED_MANY,
                           RIS_S_TRANSACTION_IMPLEMENTED, RIS_S_TRANSACTION_NOT_IMPLEMENTED,
                           RIS_S_NOTIFICATION_IMPLEMENTED, RIS_S_NOTIFICATION_NOT_IMPLEMENTED})
        EXPECT_GE(code, 0) << std::hex << code;
    EXPECT_EQ(sizeof(RISRESULT), 4u);
    // An implementation's own code carries its index in bits 10 to 15.
    EXPECT_EQ(RisImplementationIndex(RisCode(0x80040000u | (1u << 10) | 5u)), 1);
    EXPECT_EQ(RisImplementationIndex(RIS_E_NO_ANSWER), 0);
}

TEST(RisFunctions, AFunctionKeepsItsNamesAndACopyOfItsLoaders) {
    CRRisFunction function(RIS_FUNC_IMAGEEX, L"ImageEx", L"Query Image Ex");
    EXPECT_EQ(function.GetFunction(), RIS_FUNC_IMAGEEX);
    EXPECT_EQ(function.GetShortName(), L"ImageEx");
    EXPECT_EQ(function.GetDescription(), L"Query Image Ex");
    EXPECT_TRUE(function.GetRisDlls().IsEmpty());
    RG<CRRisDll*> dlls{reinterpret_cast<CRRisDll*>(&function), nullptr};
    function.SetRisDlls(dlls);
    dlls.RemoveAll();
    EXPECT_EQ(function.GetRisDlls().GetSize(), 2);
    EXPECT_EQ(function.GetRisDlls()[0], reinterpret_cast<CRRisDll*>(&function));
}

TEST(RisEvents, AnEventAndItsCopiesReferToTheRaisersSetAndCountTheirList) {
    NDcm::CSet set;
    set.InsertValue(kStudyUID, CString(L"1.2.3"));
    const ref_ptr<IRisList> list(new CTestStudyList(RIS_LIST_STUDIES_LOCAL));
    {
        const CRRisEvent event(L"Lumivue Default", RIS_EVENT_LIST_CHANGED, set, list);
        const CRRisEvent copy(event);
        EXPECT_EQ(copy.GetShortName(), L"Lumivue Default");
        EXPECT_EQ(copy.GetEvent(), RIS_EVENT_LIST_CHANGED);
        EXPECT_EQ(&copy.GetDcmSet(), &set);
        EXPECT_EQ(copy.GetList().get(), list.get());
        EXPECT_EQ(list->GetRefCount(), 3);
    }
    EXPECT_EQ(list->GetRefCount(), 1);
    const CRRisEvent empty(L"x", static_cast<ERisEvent>(7), set, ref_ptr<IRisList>());
    EXPECT_FALSE(empty.GetList());
    EXPECT_EQ(empty.GetEvent(), 7);
}

} // namespace
