// A RIS implementation plug-in loaded by file name: its factory is found by
// its plain name, every default of CRRisImplementation answers through its
// IRisAccess, and its lists are recognised by OrderLink's casts although
// the plug-in hides all its own symbols.
#include "orderlink/rislist.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rislutils.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risplugin.h"
#include "orderlink/risresults.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "platform/module.h"
#include "testlists.h"
#include "tagstream/set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace {

PFNewIRisImplementation LoadFactory() {
    const HINSTANCE module = NPlat::LoadLibrary(CString(ORDERLINK_TEST_PLUGIN));
    EXPECT_NE(module, nullptr) << "cannot load " << ORDERLINK_TEST_PLUGIN;
    if (!module) return nullptr;
    return reinterpret_cast<PFNewIRisImplementation>(NPlat::GetProcAddress(module, kNewIRisImplementationName));
}

std::string DynamicSymbols(const std::string& file) {
    const std::string command = "nm -D --defined-only '" + file + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
    return text;
}

TEST(RisPlugin, ExportsItsFactoryUnmangledAndNothingOfItsOwn) {
    const std::string symbols = DynamicSymbols(ORDERLINK_TEST_PLUGIN);
    ASSERT_FALSE(symbols.empty()) << "nm (binutils) is missing or cannot read " << ORDERLINK_TEST_PLUGIN;
    std::istringstream lines(symbols);
    std::string line;
    int factories = 0;
    while (std::getline(lines, line)) {
        if (line.size() > 25 && line.compare(line.size() - 25, 25, " T PNewIRisImplementation") == 0) ++factories;
        EXPECT_EQ(line.find("CTest"), std::string::npos) << line;
        EXPECT_FALSE(line.find("_Z") != std::string::npos && line.find("PNewIRisImplementation") != std::string::npos)
            << "mangled factory: " << line;
    }
    EXPECT_EQ(factories, 1) << symbols;
}

TEST(RisPlugin, EveryDefaultAnswersNotImplementedAndReleasesItsArgumentsOnce) {
    const PFNewIRisImplementation factory = LoadFactory();
    ASSERT_NE(factory, nullptr);
    const std::unique_ptr<IRisImplementation> implementation(factory(L"HIS_RIS\\Implementation\\Test", nullptr));
    ASSERT_NE(implementation, nullptr);
    EXPECT_EQ(implementation->GetDescription(), L"HIS_RIS\\Implementation\\Test");
    EXPECT_FALSE(implementation->ConfigureDll(nullptr));
    IRisAccess* access = implementation->Access();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access, dynamic_cast<IRisAccess*>(implementation.get()));

    const ref_ptr<IRisStudy> study(new CRRisStudy);
    const ref_ptr<IRisSeries> series(new CRRisSeries);
    const ref_ptr<IRisResult> result(new CRRisResult);
    const ref_ptr<IRisSafeResult> safe(new CRRisSafeResult);
    const ref_ptr<IRisMetaListItem> meta(new CRRisMetaListItem(L"list", CGUID(L"1.2.3"), RIS_LIST_STUDIES_LOCAL));
    const RG<unsigned long> tags;
    NDcm::CSet set;
    RGR<IRisMetaListItem> lists;
    const ref_ptr<IRisList> sentinel(new CTestStudyList(RIS_LIST_STUDIES_LOCAL));
    ref_ptr<IRisList> untouched = sentinel;
    ref_ptr<IRisSafeResult> retrieved;

    const struct {
        const char* operation;
        RISRESULT answer;
    } cases[] = {
        {"QueryMetaList", access->QueryMetaList(&lists)},
        {"QueryList", access->QueryList(meta, &untouched)},
        {"QueryPatient", access->QueryPatient(study.get(), tags)},
        {"QueryStudy", access->QueryStudy(study.get(), tags)},
        {"QuerySeries", access->QuerySeries(study, tags)},
        {"QueryImage", access->QueryImage(series, tags)},
        {"QueryResult", access->QueryResult(study, tags)},
        {"QueryInterpretation", access->QueryInterpretation(result, tags)},
        {"Notification", access->Notification(RIS_N_KEY_IMAGES, set)},
        {"Transaction", access->Transaction(RIS_T_PROCESS_DCMSET, set, &set)},
        {"RetrieveResult", access->RetrieveResult(study, 0, &retrieved)},
        {"StoreResult", access->StoreResult(safe)},
        {"RemoveResult", access->RemoveResult(safe)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.answer, RIS_E_NOT_IMPLEMENTED) << c.operation;
    EXPECT_TRUE(RIS_FAILED(RIS_E_NOT_IMPLEMENTED));
    EXPECT_EQ(lists.GetSize(), 0);
    EXPECT_EQ(untouched.get(), sentinel.get());
    EXPECT_FALSE(retrieved);
    // Each argument was the callee's own count, dropped once on return.
    for (const CRefObject* held : {static_cast<const CRefObject*>(study.get()), static_cast<const CRefObject*>(series.get()),
                                   static_cast<const CRefObject*>(result.get()), static_cast<const CRefObject*>(safe.get()),
                                   static_cast<const CRefObject*>(meta.get())})
        EXPECT_EQ(held->GetRefCount(), 1);

    for (int kind = 0; kind < RIS_NOTIFICATION_COUNT; ++kind)
        EXPECT_EQ(access->IsNotificationImplemented(static_cast<ERisNotification>(kind)),
                  RIS_S_NOTIFICATION_NOT_IMPLEMENTED);
    for (int kind = -1; kind <= 40; ++kind)
        EXPECT_EQ(access->IsTransactionImplemented(static_cast<ERisTransaction>(kind)),
                  RIS_S_TRANSACTION_NOT_IMPLEMENTED);
    EXPECT_FALSE(RIS_FAILED(RIS_S_NOTIFICATION_NOT_IMPLEMENTED));
    EXPECT_FALSE(RIS_FAILED(RIS_S_TRANSACTION_NOT_IMPLEMENTED));
}

TEST(RisPlugin, ItsListsAreKnownByKindInsideOrderLink) {
    const PFNewIRisImplementation factory = LoadFactory();
    ASSERT_NE(factory, nullptr);
    const std::unique_ptr<IRisImplementation> implementation(factory(L"lists", nullptr));
    ASSERT_NE(implementation, nullptr);
    IRisAccess* access = implementation->Access();

    const struct {
        ERisListType type;
        bool work, patient, study;
    } cases[] = {
        {RIS_LIST_PATIENTS_LOCAL, false, true, false},
        {RIS_LIST_STUDIES_LOCAL, false, false, true},
        {RIS_LIST_WORKLIST_REVIEW, true, false, false},
        {RIS_LIST_DICOM_WORKLIST, true, false, false},
    };
    for (const auto& c : cases) {
        ref_ptr<IRisList> list;
        ASSERT_EQ(access->QueryList(new CRRisMetaListItem(L"list", CGUID(L"1.2.3"), c.type), &list), RIS_S_FOUND);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->GetListType(), c.type);
        EXPECT_EQ(NRLUtils::AsWorkList(list.get()) != nullptr, c.work) << c.type;
        EXPECT_EQ(NRLUtils::AsPatientList(list.get()) != nullptr, c.patient) << c.type;
        EXPECT_EQ(NRLUtils::AsStudyList(list.get()) != nullptr, c.study) << c.type;
        EXPECT_EQ(list->GetSize(), 0);
        EXPECT_EQ(list->GetRefCount(), 1);
    }

    // Entries made here live in a list made there.
    ref_ptr<IRisList> list;
    access->QueryList(new CRRisMetaListItem(L"list", CGUID(L"1.2.3"), RIS_LIST_STUDIES_LOCAL), &list);
    IRisStudyList* studies = NRLUtils::AsStudyList(list.get());
    ASSERT_NE(studies, nullptr);
    const ref_ptr<CRRisStudyListItem> item(new CRRisStudyListItem);
    item->GetDcmSet().InsertValue(NDcm::CTag(0x0020, 0x000D), CString(L"1.2.3.4"));
    item->SetStudyList(studies);
    EXPECT_EQ(studies->Add(item.get()), 0);
    EXPECT_EQ(studies->GetAt(0).get(), item.get());
    list = {};
    EXPECT_FALSE(item->GetStudyList());
    EXPECT_EQ(item->GetRefCount(), 1);
}

} // namespace
