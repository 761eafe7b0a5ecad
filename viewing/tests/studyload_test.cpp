// Loading a selection for viewing against the study-list database double in
// a process of its own, over a study made by DCMTK's dump2dcm and dcmmkdir
// and saved in our store: one load item per study, each study locked once
// and loaded whole, the load audited; a study locked by another workstation
// fails and keeps nothing; a study held elsewhere needs Direct View.
#include "desk_fixture.h"
#include "hostdouble.h"
#include "langbundles.h"
#include "storedstudies.h"

#include "authority/audittrail.h"
#include "basecraft/guidgen.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "orderlink/rismanager.h"
#include "orderlink/rislistitems.h"
#include "orderlink/rispatient.h"
#include "orderlink/risseries.h"
#include "orderlink/risstudy.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "platform/ui/winapp.h"
#include "svcbridge/database/autowritelock.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/worklist.h"
#include "tasklane/sources/clientdicom.h"
#include "tasklane/sources/source.h"
#include "testsupport/tempdir.h"
#include "viewing/core/loaditem.h"
#include "viewing/core/selectioncreator.h"
#include "viewing/core/viewcommandimport.h"
#include "viewing/core/viewload.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/core/viewres.h"
#include "viewing/ui/dlgviewloadresult.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kStudy = "1.2.826.0.1.3680043.156.10";
constexpr const char* kSeries = "1.2.826.0.1.3680043.156.10.1";

// The audit records written, as "reason|study".
class CAuditRecorder : public IAuditTrailListener {
public:
    explicit CAuditRecorder(std::vector<std::string>* records) : m_records(records) {}
    void Write(const CAuditTrailMessage& message) override {
        m_records->push_back(message.GetReason().ToUtf8() + "|" + message.GetStudyGuid().ToUtf8());
    }

private:
    std::vector<std::string>* m_records;
};

// What the load reports, text by text.
class CReportedTexts : public CDlgViewLoadResult {
public:
    CReportedTexts() : CDlgViewLoadResult(nullptr) {}
    bool Add(const NDcm::CSet& set, CString resultText, bool success) override {
        texts.push_back(resultText.ToUtf8());
        return CDlgViewLoadResult::Add(set, std::move(resultText), success);
    }
    std::vector<std::string> texts;
};

std::string Text(UINT id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text.ToUtf8();
}

class ViewerStudyLoad : public NTest::CDeskTest {
protected:
    void SetUp() override {
        CDeskTest::SetUp();
        ASSERT_TRUE(CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"156"));
        UseScreens({CRect(0, 0, 1280, 1024)});
        MachineKey(L"Modules\\Viewing");
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        m_stored.Start(m_dir.Path(), ORDERLINK_SCRIPTED, LV_STUDYLIST_SERVICE);
        if (HasFatalFailure()) return;
        m_work = m_stored.Work();
        CAuditTrail::Instance()->SetListener(new CAuditRecorder(&m_audit));
        // A refused lock is told in Common's words.
        ASSERT_NO_FATAL_FAILURE(NTagWidgetsTest::AddBundles(m_bundles, {"Common_en-us.lvlang"}));
        ASSERT_NO_FATAL_FAILURE(Store());
    }
    void TearDown() override {
        NTagWidgetsTest::RemoveBundles(m_bundles);
        CAuditTrail::Instance()->SetListener(nullptr);
        m_stored.Stop();
        CDeskTest::TearDown();
    }

    // Two CT images of one series, made by dump2dcm and indexed by dcmmkdir,
    // saved by our store and added to the service's index.
    void Store() { ASSERT_NO_FATAL_FAILURE(StoreStudy(kStudy, kSeries, 2, {})); }
    static void MakeImage(const std::string& medium, const std::string& name, const char* study, const char* series,
                          int number) {
        NViewTest::CStoredStudies::MakeImage(medium, name, study, series, number);
    }
    void StoreStudy(const char* study, const char* series, int images, const std::vector<std::string>& others) {
        m_stored.StoreStudy(study, series, images, others);
    }
    static ref_ptr<IRisStudy> RisStudy(const char* uid) {
        ref_ptr<IRisStudy> study(new CRRisStudy);
        auto* set = new NDcm::CSet;
        set->InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(uid));
        study->SetDcmSet(set);
        return study;
    }
    static ref_ptr<IRisSeries> RisSeries(const ref_ptr<IRisStudy>& study, const char* uid) {
        ref_ptr<IRisSeries> series(new CRRisSeries);
        auto* set = new NDcm::CSet;
        set->InsertValue(NDcm::tagSeriesInstanceUID, CString::FromUtf8(uid));
        series->SetDcmSet(set);
        series->SetStudy(study);
        study->SeriesAdd(series);
        return series;
    }
    // Another workstation's try at the study's lock.
    bool OtherLocks() { return m_stored.OtherLocks(kStudy); }

    NTest::CHostDouble m_host{{L"Viewing"}};
    NViewTest::CStoredStudies m_stored;
    std::filesystem::path m_work;
    std::vector<std::string> m_audit;
    NTagWidgetsTest::BundleList m_bundles;
};

TEST_F(ViewerStudyLoad, AStudyAndItsSeriesLoadOnceWholeLockedAndAudited) {
    const ref_ptr<IRisStudy> study = RisStudy(kStudy);
    const ref_ptr<IRisSeries> series = RisSeries(study, kSeries);
    RGR<IRisBase> selection;
    selection.Add(series.get());
    selection.Add(study.get());
    RGQ<CLoadItem> items;
    CDlgViewLoadResult result(nullptr);
    NViewLoad::BuildLoadItems(selection, &items, &result, false, false);
    ASSERT_EQ(items.GetSize(), 1) << "one load item for the study";
    CLoadItem* item = items[0];
    ASSERT_EQ(item->m_pendingItems.GetSize(), 1) << "the study stands for its series";
    EXPECT_EQ(item->m_pendingItems[0], static_cast<IRisBase*>(study.get()));

    item->Execute(nullptr, &result, nullptr);
    ASSERT_TRUE(item->m_patient);
    EXPECT_TRUE(item->m_wholeStudyLoaded);
    ASSERT_EQ(item->m_patient->GetStudyCount(), 1);
    CDStudy* loaded = item->m_patient->GetStudy(0);
    ASSERT_EQ(loaded->GetSeriesCount(), 1);
    EXPECT_EQ(loaded->GetSeries(0)->GetImageCount(), 2);
    ASSERT_NE(item->m_writeLock, nullptr);
    EXPECT_FALSE(OtherLocks()) << "the viewer holds the study's lock";
    EXPECT_EQ(m_audit, std::vector<std::string>{"Study loaded for viewing|" + std::string(kStudy)});
    const RG<bool> results = result.GetResult();
    EXPECT_EQ(std::vector<bool>(results.begin(), results.end()), std::vector<bool>{true});
    EXPECT_TRUE(item->m_pendingItems.IsEmpty());
    EXPECT_EQ(item->m_handledItems.GetSize(), 1);

    // Nothing more for a study loaded whole; a second pass does nothing.
    item->AddItem(series.get());
    EXPECT_TRUE(item->m_pendingItems.IsEmpty());
    item->Execute(nullptr, &result, nullptr);
    EXPECT_EQ(result.GetResult().GetSize(), 1);
    EXPECT_EQ(m_audit.size(), 1u);

    // The lock goes with the item.
    items.RemoveAll();
    EXPECT_TRUE(OtherLocks());
}

TEST_F(ViewerStudyLoad, AStudyLockedElsewhereFailsAndKeepsNothing) {
    ASSERT_TRUE(OtherLocks());
    RGR<IRisBase> selection;
    const ref_ptr<IRisStudy> study = RisStudy(kStudy);
    selection.Add(study.get());
    RGQ<CLoadItem> items;
    CDlgViewLoadResult result(nullptr);
    NViewLoad::BuildLoadItems(selection, &items, &result, false, false);
    ASSERT_EQ(items.GetSize(), 1);
    CLoadItem* item = items[0];
    item->Execute(nullptr, &result, nullptr);
    EXPECT_FALSE(item->m_patient);
    EXPECT_EQ(item->m_writeLock, nullptr);
    EXPECT_FALSE(item->m_study);
    EXPECT_TRUE(m_audit.empty());
    const RG<bool> results = result.GetResult();
    EXPECT_EQ(std::vector<bool>(results.begin(), results.end()), std::vector<bool>{false});
}

// A study held elsewhere: without Direct View it needs its copy in the
// store; with Direct View and a retrieve AE title it loads without a tree,
// locked, to be imported when saved; without the title it fails.
TEST_F(ViewerStudyLoad, AStudyWithoutALocalCopyLoadsOnlyThroughDirectView) {
    RGR<IRisBase> selection;
    const ref_ptr<IRisStudy> study = RisStudy("1.2.826.0.1.3680043.156.99");
    selection.Add(study.get());
    RGQ<CLoadItem> items;
    CReportedTexts result;
    NViewLoad::BuildLoadItems(selection, &items, &result, false, false);
    EXPECT_EQ(items.GetSize(), 0);
    EXPECT_EQ(result.GetFailureCount(), 1);
    EXPECT_EQ(result.texts, std::vector<std::string>{Text(NViewRes::kTextNoLocalCopy)});

    // Direct View without a retrieve AE title: nothing serves the study.
    NViewLoad::BuildLoadItems(selection, &items, &result, true, false);
    ASSERT_EQ(items.GetSize(), 1);
    items[0]->Execute(nullptr, &result, nullptr);
    EXPECT_FALSE(items[0]->m_study) << "failed and reset";
    EXPECT_EQ(result.GetFailureCount(), 2);

    // With one the study is imported on saving.
    CGKey directView;
    ASSERT_TRUE(directView.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"DirectView", true));
    ASSERT_TRUE(directView.SetTagCString(L"RetrieveAETitle", L"PACS"));
    ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
    items.RemoveAll();
    NViewLoad::BuildLoadItems(selection, &items, &result, true, false);
    ASSERT_EQ(items.GetSize(), 1);
    CLoadItem* item = items[0];
    item->Execute(nullptr, &result, nullptr);
    EXPECT_FALSE(item->m_patient);
    EXPECT_TRUE(item->m_importOnSave);
    EXPECT_NE(item->m_writeLock, nullptr);
    EXPECT_EQ(result.GetFailureCount(), 2);
    EXPECT_EQ(result.GetSuccessCount(), 1);
    EXPECT_EQ(result.texts, (std::vector<std::string>{Text(NViewRes::kTextNoLocalCopy),
                                                      Text(NViewRes::kTextNoConnection),
                                                      Text(NViewRes::kTextImportOnSave)}));
    EXPECT_TRUE(m_audit.empty()) << "nothing loaded yet";
}

// A list whose study loader is a DICOM node's placeholder, which reads
// nothing.
class CNodeList : public CWorklist {
public:
    using CWorklist::CWorklist;
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase>) override {
        return std::make_unique<CDStudyLoaderDummy>();
    }
};

// A node's study under Direct View: its list's placeholder loader is no
// loader, so the study, locked, is to be imported from the retrieve AE
// title; without the title it fails.
TEST_F(ViewerStudyLoad, ANodesStudyBehindAPlaceholderLoaderIsImportedUnderDirectView) {
    ref_ptr<CMetaListItemLVWL> definition(new CMetaListItemLVWL());
    ref_ptr<CNodeList> list(new CNodeList(*definition));
    RGR<IRisBase> selection;
    const ref_ptr<IRisStudy> study = RisStudy("1.2.826.0.1.3680043.156.98");
    selection.Add(study.get());
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled ? "with a retrieve AE title" : "without one");
        CGKey directView;
        ASSERT_TRUE(directView.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"DirectView", true));
        ASSERT_TRUE(directView.SetTagCString(L"RetrieveAETitle", titled ? L"ORTHWL" : L""));
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        RGQ<CLoadItem> items;
        CReportedTexts result;
        NViewLoad::BuildLoadItems(selection, &items, &result, true, false);
        ASSERT_EQ(items.GetSize(), 1);
        CLoadItem* item = items[0];
        item->Execute(nullptr, &result, list.get());
        if (!titled) {
            EXPECT_FALSE(item->m_study) << "failed and reset";
            EXPECT_EQ(result.texts, std::vector<std::string>{Text(NViewRes::kTextNoConnection)});
            continue;
        }
        EXPECT_FALSE(item->m_patient);
        EXPECT_TRUE(item->m_importOnSave);
        EXPECT_NE(item->m_writeLock, nullptr);
        EXPECT_TRUE(item->CreateImportCommand(nullptr)) << "the viewer queues its import";
        EXPECT_EQ(result.texts, std::vector<std::string>{Text(NViewRes::kTextImportOnSave)});
    }
}

// A study that holds only a presentation state (made by DCMTK's dcmpsmk)
// whose requested procedure's evidence is a prior study: the first pass
// loads it and collects the prior, the second pass loads the prior whole.
TEST_F(ViewerStudyLoad, APresentationStateOfAPriorStudyMakesTheSecondPassLoadThePriorWhole) {
    constexpr const char* kPrior = "1.2.826.0.1.3680043.156.20";
    constexpr const char* kPriorSeries = "1.2.826.0.1.3680043.156.20.1";
    constexpr const char* kOwn = "1.2.826.0.1.3680043.156.21";
    ASSERT_NO_FATAL_FAILURE(StoreStudy(kPrior, kPriorSeries, 1, {}));
    const std::string work = m_work / "gsps";
    std::filesystem::create_directories(work);
    ASSERT_NO_FATAL_FAILURE(MakeImage(work, "image.dcm", kPrior, kPriorSeries, 1));
    std::string out;
    ASSERT_EQ(NTest::Run("cd '" + work + "' && dcmpsmk image.dcm gsps.dcm 2>&1", &out), 0) << out;
    ASSERT_EQ(NTest::Run("cd '" + work + "' && dcmodify -nb -m '(0020,000d)=" + kOwn +
                             "' -m '(0020,000e)=1.2.826.0.1.3680043.156.21.9' -i '(0040,a375)[0].(0020,000d)=" +
                             kPrior + "' gsps.dcm 2>&1",
                         &out),
              0)
        << out;
    ASSERT_NO_FATAL_FAILURE(StoreStudy(kOwn, nullptr, 0, {work + "/gsps.dcm"}));

    RGR<IRisBase> selection;
    const ref_ptr<IRisStudy> own = RisStudy(kOwn);
    selection.Add(own.get());
    RGQ<CLoadItem> items;
    CDlgViewLoadResult result(nullptr);
    CSelectionCreator creator;
    NViewLoad::BuildLoadItems(selection, &items, &result, false, false);
    ASSERT_EQ(items.GetSize(), 1);
    items[0]->Execute(&creator, &result, nullptr);
    ASSERT_TRUE(items[0]->m_patient) << "a study of a presentation state alone loads in the first pass";
    EXPECT_EQ(items[0]->m_patient->GetStudy(0)->GetPresentationStateCount(), 1);

    RGR<IRisBase> references;
    creator.Collect(&references);
    ASSERT_EQ(references.GetSize(), 1);
    EXPECT_EQ(references[0]->GetItemType(), RIS_ITEM_STUDY);
    NViewLoad::BuildLoadItems(references, &items, &result, false, false);
    ASSERT_EQ(items.GetSize(), 2);
    items[1]->Execute(nullptr, &result, nullptr);
    ASSERT_TRUE(items[1]->m_patient);
    CDStudy* prior = items[1]->m_patient->GetStudy(0);
    EXPECT_EQ(prior->GetInstanceUID(), CGUID(kPrior));
    ASSERT_EQ(prior->GetSeriesCount(), 1);
    EXPECT_EQ(prior->GetSeries(0)->GetImageCount(), 1);
    EXPECT_EQ(m_audit.size(), 2u) << "each study audited once";
}

// A key-image note of the own study, made by dump2dcm, whose evidence is a
// prior study's image.
void MakeKeyNote(const std::string& folder, const char* study, const char* prior, const char* priorSeries) {
    std::ofstream(folder + "/ko.txt")
        << "(0008,0016) UI =KeyObjectSelectionDocumentStorage\n(0008,0018) UI [" << study
        << ".9.1]\n(0008,0060) CS [KO]\n(0008,0020) DA [20240105]\n(0008,0030) TM [101500]\n"
           "(0008,0023) DA [20240105]\n(0008,0033) TM [101500]\n"
           "(0008,0050) SH [ACC156]\n(0010,0010) PN [Doe^Jane]\n(0010,0020) LO [P156]\n(0020,000d) UI ["
        << study << "]\n(0020,000e) UI [" << study
        << ".9]\n(0020,0010) SH [ST156]\n(0020,0011) IS [9]\n(0020,0013) IS [1]\n"
           "(0040,a040) CS [CONTAINER]\n(0040,a050) CS [SEPARATE]\n"
           "(0040,a043) SQ\n(fffe,e000) na\n(0008,0100) SH [113000]\n(0008,0102) SH [DCM]\n"
           "(0008,0104) LO [Of Interest]\n(fffe,e00d) na\n(fffe,e0dd) na\n"
           "(0040,a375) SQ\n(fffe,e000) na\n(0020,000d) UI ["
        << prior << "]\n(0008,1115) SQ\n(fffe,e000) na\n(0020,000e) UI [" << priorSeries
        << "]\n(0008,1199) SQ\n(fffe,e000) na\n(0008,1150) UI =CTImageStorage\n(0008,1155) UI [" << priorSeries
        << ".1]\n(fffe,e00d) na\n(fffe,e0dd) na\n(fffe,e00d) na\n(fffe,e0dd) na\n(fffe,e00d) na\n"
           "(fffe,e0dd) na\n";
    std::string out;
    ASSERT_EQ(NTest::Run("cd '" + folder + "' && dump2dcm -q -g ko.txt ko.dcm 2>&1", &out), 0) << out;
}

// Objects that name no other study: a study of key-image notes alone, and a
// presentation state whose evidence item has no valid study UID. Each is
// entered whole into the selection as its own study, so the second pass
// finds it loaded and loads nothing.
TEST_F(ViewerStudyLoad, ObjectsNamingOnlyTheirOwnStudyLeaveTheSecondPassNothingToLoad) {
    constexpr const char* kPrior = "1.2.826.0.1.3680043.156.30";
    constexpr const char* kPriorSeries = "1.2.826.0.1.3680043.156.30.1";
    ASSERT_NO_FATAL_FAILURE(StoreStudy(kPrior, kPriorSeries, 1, {}));
    const std::string work = m_work / "own";
    std::filesystem::create_directories(work);
    constexpr const char* kNotes = "1.2.826.0.1.3680043.156.31";
    ASSERT_NO_FATAL_FAILURE(MakeKeyNote(work, kNotes, kPrior, kPriorSeries));
    ASSERT_NO_FATAL_FAILURE(StoreStudy(kNotes, nullptr, 0, {work + "/ko.dcm"}));

    constexpr const char* kState = "1.2.826.0.1.3680043.156.32";
    ASSERT_NO_FATAL_FAILURE(MakeImage(work, "image.dcm", kPrior, kPriorSeries, 1));
    std::string out;
    ASSERT_EQ(NTest::Run("cd '" + work + "' && dcmpsmk image.dcm gsps.dcm 2>&1 && dcmodify -nb -m '(0020,000d)=" +
                             kState + "' -m '(0020,000e)=1.2.826.0.1.3680043.156.32.9' -i '(0040,a375)[0].(0020,000d)=' "
                             "gsps.dcm 2>&1",
                         &out),
              0)
        << out;
    ASSERT_NO_FATAL_FAILURE(StoreStudy(kState, nullptr, 0, {work + "/gsps.dcm"}));

    const struct {
        const char* what;
        const char* study;
        bool notes;
    } cases[] = {{"key-image notes alone", kNotes, true}, {"evidence without a study UID", kState, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_audit.clear();
        RGR<IRisBase> selection;
        const ref_ptr<IRisStudy> own = RisStudy(c.study);
        selection.Add(own.get());
        RGQ<CLoadItem> items;
        CDlgViewLoadResult result(nullptr);
        CSelectionCreator creator;
        NViewLoad::BuildLoadItems(selection, &items, &result, false, false);
        ASSERT_EQ(items.GetSize(), 1);
        items[0]->Execute(&creator, &result, nullptr);
        ASSERT_TRUE(items[0]->m_patient);
        CDStudy* loaded = items[0]->m_patient->GetStudy(0);
        EXPECT_EQ(loaded->GetSeriesCount(), 0);
        EXPECT_EQ(loaded->GetKeyNoteCount(), c.notes ? 1 : 0);
        EXPECT_EQ(loaded->GetPresentationStateCount(), c.notes ? 0 : 1);

        RGR<IRisBase> references;
        creator.Collect(&references);
        ASSERT_EQ(references.GetSize(), 1) << "the own study alone, not the prior";
        auto* entry = dynamic_cast<CSelectionCreator::CStudy*>(references[0]);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->IsComplete());
        EXPECT_EQ(CGUID(entry->GetDcmSet().GetString(NDcm::tagStudyInstanceUID)), CGUID(c.study));

        NViewLoad::BuildLoadItems(references, &items, &result, false, false);
        EXPECT_EQ(items.GetSize(), 1) << "the second pass finds the study loaded";
        for (const auto& item : items.Items()) item->Execute(nullptr, &result, nullptr);
        EXPECT_EQ(result.GetResult().GetSize(), 1);
        EXPECT_EQ(m_audit.size(), 1u);
    }
}

// A lock service of the archive that answers as the test says.
class CScriptedLocks : public CSDB_QR_Client {
public:
    bool GetWriteLock(CGUID, CString, EDB_LockType, EDB_LockResult* result, EDBError* error, CString* user,
                      CString* computer, COleDateTime* time) override {
        *result = EDB_LockResult{answer};
        if (!granted) {
            *error = EDBError{errorCode};
            *user = L"Roe^Rick";
            *computer = L"WS7";
            if (time) *time = COleDateTime(2024, 1, 2, 3, 4, 5);
        }
        return granted;
    }
    bool ReleaseWriteLock(CGUID) override {
        ++releases;
        return true;
    }
    bool granted = true;
    std::uint32_t answer = 2;
    std::uint32_t errorCode = 3;
    int releases = 0;
};

// An archive study's lock, taken at the archive's lock service: results 1, 2
// and 4 of a refused request, and a request nothing was granted for, fail
// the item with the holder named; any other result goes on. A kept lock of
// result 2 is a plain success, any other makes the load-result dialog show.
TEST_F(ViewerStudyLoad, AnArchiveStudysLockAnswerDecidesWhetherItLoads) {
    const std::string held = "The study cannot be changed now: Roe^Rick on computer WS7 has held it since ";
    const struct {
        const char* what;
        bool granted;
        std::uint32_t answer, error;
        bool loads, editing;
        std::string text; // the reported text; a refusal's begins so
    } cases[] = {
        {"granted for viewing", true, 2, 3, true, false, Text(NViewRes::kTextLoaded)},
        {"granted for editing", true, 1, 3, true, true, Text(NViewRes::kTextLoadedLocked)},
        {"refused, 1", false, 1, 3, false, false, held},
        {"refused, 2", false, 2, 3, false, false, held},
        {"refused, 4", false, 4, 3, false, false, held},
        {"refused, 4, an error the database does not know", false, 4, 12, false, false,
         "ERROR: Unknown database error code 12"},
        {"refused, 3 goes on", false, 3, 3, true, true, Text(NViewRes::kTextLoadedLocked)},
        {"nothing granted", false, 0, 3, false, false, held},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ref_ptr<CScriptedLocks> locks(new CScriptedLocks);
        locks->granted = c.granted;
        locks->answer = c.answer;
        locks->errorCode = c.error;
        ref_ptr<CSelectionCreator::CStudy> study(
            new CSelectionCreator::CStudy(ref_ptr<CSDB_QR_Client>(locks.get()), CSelectionCreator::LocationArchive));
        auto* set = new NDcm::CSet;
        set->InsertValue(NDcm::tagStudyInstanceUID, CString::FromUtf8(kStudy));
        study->SetDcmSet(set);
        RGR<IRisBase> selection;
        selection.Add(study.get());
        RGQ<CLoadItem> items;
        CReportedTexts result;
        NViewLoad::BuildLoadItems(selection, &items, &result, false, false);
        ASSERT_EQ(items.GetSize(), 1);
        items[0]->Execute(nullptr, &result, nullptr);
        EXPECT_EQ(static_cast<bool>(items[0]->m_patient), c.loads);
        EXPECT_EQ(result.GetFailureCount(), c.loads ? 0 : 1);
        EXPECT_EQ(items[0]->IsLockedForEditing(), c.editing);
        ASSERT_EQ(result.texts.size(), 1u);
        if (c.loads || c.text == held)
            EXPECT_EQ(result.texts[0].substr(0, c.text.size()), c.text);
        else
            EXPECT_EQ(result.texts[0], c.text);
        if (!c.loads && c.text == held) {
            EXPECT_NE(result.texts[0].find("lock error 3)"), std::string::npos);
        }
        items.RemoveAll();
        EXPECT_EQ(locks->releases, c.granted ? 1 : 0) << "only a granted lock is given back";
    }
    EXPECT_TRUE(OtherLocks()) << "the store's lock was never the viewer's";
}

// The enterprise archive as a worklist's first prior source: the worklist's
// studies are loaded from the archive, so no copy in the store is asked for.
TEST(ViewerArchivePriors, OnlyAWorklistWhoseFirstPriorSourceIsTheArchiveLoadsFromIt) {
    const struct {
        const char* what;
        std::vector<const wchar_t*> priorTypes;
        bool listed; // the entry belongs to the worklist
        bool archive;
    } cases[] = {
        {"the archive first", {L"Archeon"}, true, true},
        {"the archive second", {L"", L"Archeon"}, true, false},
        {"the store", {L""}, true, false},
        {"no prior source", {}, true, false},
        {"an entry of no worklist", {L"Archeon"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ref_ptr<CMetaListItemLVWL> definition(new CMetaListItemLVWL());
        RGQ<CSource> priors;
        for (const wchar_t* type : c.priorTypes) {
            auto source = std::make_unique<CSource>();
            source->SetType(type);
            priors.Add(std::move(source));
        }
        definition->SetSourcePrior(priors);
        ref_ptr<CWorklist> list(new CWorklist(*definition));
        ref_ptr<IRisWorkListItem> entry(new CRRisWorkListItem);
        if (c.listed) entry->SetWorkList(ref_ptr<IRisWorkList>(list.get()));
        EXPECT_EQ(NViewLoad::IsFirstPriorSourceArchive(entry.get()), c.archive);

        // A study of the entry's patient: its load item loads from the archive, no store copy asked for.
        ref_ptr<IRisPatient> patient(new CRRisPatient);
        patient->SetWorkListItem(entry);
        ref_ptr<IRisStudy> study(new CRRisStudy);
        auto* set = new NDcm::CSet;
        set->InsertValue(NDcm::tagStudyInstanceUID, CString(L"1.2.826.0.1.3680043.156.30"));
        study->SetDcmSet(set);
        study->SetPatient(patient);
        RGR<IRisBase> selection;
        selection.Add(study.get());
        RGQ<CLoadItem> items;
        CDlgViewLoadResult result(nullptr);
        NViewLoad::BuildLoadItems(selection, &items, &result, false, false);
        ASSERT_EQ(items.GetSize(), c.archive ? 1 : 0) << "without the archive the study needs a copy in the store";
        if (c.archive) {
            EXPECT_TRUE(items[0]->m_archivePriors);
        }
    }
    EXPECT_FALSE(NViewLoad::IsFirstPriorSourceArchive(nullptr));
}

} // namespace
