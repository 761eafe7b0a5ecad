// The viewed patients of a viewer desktop: a study shown twice, a pending
// Direct View entry that its delivered tree turns into a loaded one, load
// items taken over, the pending imports ended as the user's "DirectView"
// settings say, the opened worklist items closed (each setting of
// "AutoCloseWorklistItem" in a process of its own: the viewer reads it once
// per run), and the study write locks given back once each at the
// study-list database double in a process of its own. Message boxes show on
// Qt's offscreen platform and are read and closed as they come.
#include "desk_fixture.h"
#include "hostdouble.h"
#include "studylistservice.h"
#include "boxreader.h"
#include "offscreendesk.h"

#include "basecraft/guserinfo.h"
#include "basecraft/registry.h"
#include "common/services/lvlistfacade.h"
#include "common/services/lvqueuegridmgr.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/study.h"
#include "orderlink/risstudy.h"
#include "platform/ui/qtbackend.h"
#include "queuegrid/control/queuegrid.h"
#include "svcbridge/database/autowritelock.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "viewing/core/loaditem.h"
#include "viewing/core/viewcommandimport.h"
#include "viewing/core/viewedpatients.h"
#include "viewing/core/viewmoduleinfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kCtFile = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
const wchar_t* const kStateUid = L"1.2.826.0.1.3680043.155.9.1";

// The CT slice of pydicom's test files as the one study of a patient,
// with a presentation state of that study when asked.
std::unique_ptr<CDPatient> CtPatient(bool withState = false) {
    auto study = std::make_unique<CDStudy>();
    EXPECT_TRUE(study->AddIOD(std::make_unique<CDImage>(CString::FromUtf8(kCtFile))));
    if (withState) {
        auto set = std::make_unique<NDcm::CSet>();
        set->InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.11.1"));
        set->InsertValue(NDcm::tagSOPInstanceUID, CString(kStateUid));
        set->InsertValue(NDcm::tagStudyInstanceUID, study->GetInstanceUID().ToString());
        set->InsertValue(NDcm::tagSeriesInstanceUID, CString(L"1.2.826.0.1.3680043.155.9"));
        EXPECT_TRUE(study->AddPresentationState(std::make_unique<CDPresentationState>(std::move(set))));
    }
    auto patient = std::make_unique<CDPatient>();
    patient->AddStudy(std::move(study));
    return patient;
}

CGUID CtStudyUID() { return CtPatient()->GetStudy(0)->GetInstanceUID(); }

// A worklist study item of the given study.
ref_ptr<IRisStudy> RisStudy(const CGUID& uid) {
    ref_ptr<IRisStudy> study(new CRRisStudy);
    auto* set = new NDcm::CSet;
    set->InsertValue(NDcm::tagStudyInstanceUID, uid.ToString());
    study->SetDcmSet(set);
    return study;
}

// An import whose ending the test watches.
class CRecordingImport : public CViewCommandImport {
public:
    CRecordingImport() : CViewCommandImport(nullptr, nullptr, RGR<IRisBase>(), nullptr) {}
    void CancelImport() override { ended += "cancel;"; }
    void DetachImport() override { ended += "detach;"; }
    std::string ended;
};

class CViewedPatientsTest : public NViewTest::COffscreenViewerTest {
protected:
    void SetUp() override {
        COffscreenViewerTest::SetUp();
        if (HasFatalFailure()) return;
        CGRegKey user;
        ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, CGKey::StrKeyConcat(CGKey::GetKeyPrefix(), L"Modules\\Viewing"),
                              KEY_ALL_ACCESS, true));
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        m_reader = std::make_unique<NViewTest::CBoxReader>();
    }
    void TearDown() override {
        m_reader.reset();
        COffscreenViewerTest::TearDown();
    }
    CGKey UserKey() { return CViewModuleInfo::Instance()->GetKeyUser(); }

    NTest::CHostDouble m_host{{L"Viewing"}};
    std::unique_ptr<NViewTest::CBoxReader> m_reader;
};

using ViewedPatients = CViewedPatientsTest;

const NViewTest::SBox kShownAlready{"View Study", "The study is shown already."};

TEST_F(ViewedPatients, AStudyShownTwiceIsRefusedWithItsMessageAndTheRecordStaysAsItWas) {
    CViewedPatients viewed;
    ASSERT_TRUE(viewed.AddPatient(CtPatient()));
    CDPatient* shown = viewed.GetPatient(0);
    EXPECT_TRUE(m_reader->Take().empty());

    EXPECT_FALSE(viewed.AddPatient(CtPatient()));
    EXPECT_EQ(m_reader->Take(), std::vector<NViewTest::SBox>{kShownAlready});
    EXPECT_EQ(viewed.GetCount(), 1);
    EXPECT_EQ(viewed.GetPatient(0), shown);

    // Through a load item the same: its lock stays with it.
    CLoadItem item(RisStudy(CtStudyUID()), false);
    item.m_patient = CtPatient();
    item.m_writeLock = std::make_unique<CAutoWriteLock>(nullptr, CtStudyUID(), EDB_LockType{2});
    EXPECT_FALSE(viewed.AddLoadItem(&item));
    EXPECT_EQ(m_reader->Take(), std::vector<NViewTest::SBox>{kShownAlready});
    EXPECT_EQ(viewed.GetCount(), 1);
    EXPECT_EQ(viewed.GetLockCount(), 0);
    EXPECT_NE(item.m_writeLock, nullptr);

    // A tree without a valid study UID is refused without a word.
    auto empty = std::make_unique<CDPatient>();
    empty->AddStudy(std::make_unique<CDStudy>());
    EXPECT_FALSE(viewed.AddPatient(std::move(empty)));
    EXPECT_FALSE(viewed.AddPendingPatient(CGUID(), {}, {}, nullptr));
    EXPECT_TRUE(m_reader->Take().empty());
    EXPECT_EQ(viewed.GetCount(), 1);
    EXPECT_EQ(viewed.GetPatient(1), nullptr);
    EXPECT_EQ(viewed.GetPatient(-1), nullptr);
    EXPECT_FALSE(viewed.GetImport(0));
}

TEST_F(ViewedPatients, APendingEntryTurnsLoadedByTheMergeAndReportsItsNewPresentationStates) {
    CViewedPatients viewed;
    const CGUID uid = CtStudyUID();
    RG<CGUID> series;
    series.Add(CGUID(L"1.2.826.0.1.3680043.155.1"));
    ASSERT_TRUE(viewed.AddPendingPatient(uid, series, {}, nullptr));
    EXPECT_FALSE(viewed.AddPendingPatient(uid, {}, {}, nullptr)) << "one entry per study";
    EXPECT_TRUE(viewed.HasItems());
    EXPECT_TRUE(viewed.ContainsStudy(uid));
    CDStudy* study = nullptr;
    EXPECT_FALSE(viewed.FindStudy(uid, &study));
    ref_ptr<CViewCommandImport> import;
    EXPECT_TRUE(viewed.FindStudy(uid, &study, &import));
    EXPECT_EQ(study, nullptr);
    EXPECT_EQ(viewed.GetPatient(0), nullptr);

    RG<CDPresentationState*> states;
    RG<CDStructuredReport*> reports;
    ASSERT_TRUE(viewed.AddOrMergePatient(CtPatient(true), &states, &reports));
    EXPECT_EQ(viewed.GetCount(), 1);
    ASSERT_NE(viewed.GetPatient(0), nullptr);
    ASSERT_TRUE(viewed.FindStudy(uid, &study));
    EXPECT_EQ(study->GetImageCount(), 1);
    ASSERT_EQ(states.GetSize(), 1);
    EXPECT_EQ(states[0], study->FindPresentationState(CGUID(kStateUid))) << "the state of the viewed tree";
    EXPECT_EQ(reports.GetSize(), 0);
    EXPECT_EQ(viewed.GetSeriesUIDs(0).GetSize(), 1);
    EXPECT_TRUE(m_reader->Take().empty());

    // A tree of a study not shown yet is added beside it.
    CViewedPatients other;
    ASSERT_TRUE(other.AddOrMergePatient(CtPatient(), nullptr, nullptr));
    EXPECT_EQ(other.GetCount(), 1);
}

// A load item whose study is still remote becomes a pending entry with its
// import command, its lock taken over; one that nothing can import is
// refused with its message.
TEST_F(ViewedPatients, ARemoteLoadItemIsPendingWithItsImportOrRefused) {
    CViewedPatients viewed;
    CLoadItem remote(RisStudy(CtStudyUID()), false);
    remote.m_importOnSave = true;
    remote.m_writeLock = std::make_unique<CAutoWriteLock>(nullptr, CtStudyUID(), EDB_LockType{2});
    ASSERT_TRUE(viewed.AddLoadItem(&remote));
    EXPECT_EQ(viewed.GetCount(), 1);
    EXPECT_EQ(viewed.GetPatient(0), nullptr);
    ASSERT_EQ(viewed.GetImportCount(), 1);
    EXPECT_EQ(viewed.GetImport(0)->GetStudyUID(), CtStudyUID());
    EXPECT_EQ(viewed.GetLockCount(), 1);
    EXPECT_NE(viewed.FindLock(CtStudyUID()), nullptr);
    EXPECT_EQ(remote.m_writeLock, nullptr);

    CLoadItem archived(RisStudy(CGUID(L"1.2.826.0.1.3680043.155.2")), true);
    archived.m_importOnSave = true;
    EXPECT_FALSE(viewed.AddLoadItem(&archived));
    EXPECT_EQ(m_reader->Take(),
              (std::vector<NViewTest::SBox>{{"Direct View", "The study is not held on this workstation and cannot be imported."}}));
    EXPECT_EQ(viewed.GetCount(), 1);
}

// The pending imports are cancelled when the desktop goes, unless the
// user's "DirectView" settings let them run on.
TEST_F(ViewedPatients, CancelImportOnExitDecidesHowThePendingImportsEnd) {
    struct Case {
        const char* name;
        bool key;
        int value; // -1: absent
        const char* ended;
    };
    const Case cases[] = {
        {"no DirectView key", false, -1, "cancel;"},
        {"no value", true, -1, "cancel;"},
        {"1", true, 1, "cancel;"},
        {"0", true, 0, "detach;"},
        {"2", true, 2, "detach;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGKey user = UserKey();
        user.DeleteSubKey(L"DirectView", true);
        if (c.key) {
            CGKey directView;
            ASSERT_TRUE(directView.Open(user, L"DirectView", true));
            if (c.value >= 0) {
                ASSERT_TRUE(directView.SetTagInt(L"CancelImportOnExit", c.value));
            }
        }
        CViewedPatients viewed;
        ref_ptr<CRecordingImport> first(new CRecordingImport), second(new CRecordingImport);
        viewed.AddImport(first.get());
        viewed.AddImport(second.get());
        viewed.DeleteAll();
        EXPECT_EQ(first->ended, c.ended);
        EXPECT_EQ(second->ended, c.ended);
        EXPECT_EQ(viewed.GetImportCount(), 2) << "the list stays until the record is released";
    }
}

// A worklist control that records what is opened and closed in it.
class CRecordingGrid : public CUIQueueGrid {
public:
    bool OpenItem(IRisBase* item, bool open) override {
        calls.emplace_back(item, open);
        return true;
    }
    std::vector<std::pair<IRisBase*, bool>> calls;
};

// Each setting of "AutoCloseWorklistItem", read at the module's start.
class ViewedPatientsClosing : public CViewedPatientsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ViewedPatientsClosing, ReleasingClosesTheOpenedItemsUnlessTheModuleKeySaysNo) {
    const int setting = GetParam(); // -1: absent
    CGKey module = CViewModuleInfo::Instance()->GetKeyModu();
    if (setting >= 0) {
        ASSERT_TRUE(module.SetTagBool(L"AutoCloseWorklistItem", setting != 0));
    }
    ref_ptr<CRecordingGrid> grid(new CRecordingGrid);
    ASSERT_TRUE(CLVListFacade::Config()->SetActive(grid.get()));
    ref_ptr<IRisStudy> first = RisStudy(CGUID(L"1.2.826.0.1.3680043.155.3"));
    ref_ptr<IRisStudy> second = RisStudy(CGUID(L"1.2.826.0.1.3680043.155.4"));
    CViewedPatients viewed;
    ASSERT_TRUE(viewed.AddPatient(CtPatient()));
    viewed.AddOpenedItem(first.get());
    viewed.AddOpenedItem(second.get());
    viewed.Release();
    EXPECT_EQ(viewed.GetCount(), 0);
    std::vector<std::pair<IRisBase*, bool>> closed;
    if (setting != 0) closed = {{first.get(), false}, {second.get(), false}};
    EXPECT_EQ(grid->calls, closed);
    // The setting is read once and written back when it was missing.
    bool stored = false;
    EXPECT_TRUE(module.GetTagBool(&stored, L"AutoCloseWorklistItem"));
    EXPECT_EQ(stored, setting != 0);
    ASSERT_TRUE(module.SetTagBool(L"AutoCloseWorklistItem", setting == 0));
    EXPECT_EQ(CViewedPatients::IsAutoCloseWorklistItem(), setting != 0);
    CLVListFacade::Config()->SetActive(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Setting, ViewedPatientsClosing, ::testing::Values(-1, 1, 0));

// The setting is kept while the module runs, and a new start of the module
// (another log-on in the same process) reads it again.
TEST_F(ViewedPatients, TheClosingSettingIsKeptUntilTheModuleStartsAgain) {
    CGKey module = CViewModuleInfo::Instance()->GetKeyModu();
    for (const bool setting : {false, true}) {
        SCOPED_TRACE(setting);
        ASSERT_TRUE(module.SetTagBool(L"AutoCloseWorklistItem", setting));
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
        EXPECT_EQ(CViewedPatients::IsAutoCloseWorklistItem(), setting);
        ASSERT_TRUE(module.SetTagBool(L"AutoCloseWorklistItem", !setting));
        EXPECT_EQ(CViewedPatients::IsAutoCloseWorklistItem(), setting);
    }
}

// The write locks of the record are the database's: given back at the
// study-list double when the record is released, once each, and then
// free for another workstation.
class ViewedPatientsLocks : public CViewedPatientsTest {
protected:
    void SetUp() override {
        CViewedPatientsTest::SetUp();
        m_pipe = "\\\\.\\pipe\\LvViewedLocks" + std::to_string(::getpid()) + "\\Database";
        NTest::StartStudyListService(LV_STUDYLIST_SERVICE, m_pipe, m_dir / "service.log", m_service, m_other);
        if (HasFatalFailure()) return;
        m_viewer = new CSDB_Local_Client(L"viewer");
        ASSERT_EQ(m_viewer->Open(CSProtocol::typeNamedPipe, CString::FromUtf8(m_pipe).GetString(), NTest::kDeadlineMs),
                  1);
    }
    void TearDown() override {
        if (m_viewer) m_viewer->Close();
        if (m_other) m_other->Close();
        m_service.reset();
        CViewedPatientsTest::TearDown();
    }
    // The lock, taken for the viewer; null when refused.
    std::unique_ptr<CAutoWriteLock> Lock(const CGUID& study, ref_ptr<CSDB_Local_Client> client) {
        auto lock = std::make_unique<CAutoWriteLock>(ref_ptr<CSDB_QR_Client>(client.get()), study, EDB_LockType{2});
        EDB_LockResult result{};
        return lock->GetWriteLock(&result) ? std::move(lock) : nullptr;
    }
    // How often the service was asked to give the study's lock back.
    int Releases(const CGUID& study) {
        int count = 0;
        for (const std::string& line : NTest::ReadLines(m_dir / "service.log"))
            if (line.rfind("release " + study.ToString().ToUtf8() + " ", 0) == 0) ++count;
        return count;
    }

    std::string m_pipe;
    std::unique_ptr<NNetTest::CProcess> m_service;
    ref_ptr<CSDB_Local_Client> m_other;
    ref_ptr<CSDB_Local_Client> m_viewer;
};

TEST_F(ViewedPatientsLocks, ReleasingGivesEachLockBackOnce) {
    const CGUID a(L"1.2.826.0.1.3680043.155.5"), b(L"1.2.826.0.1.3680043.155.6");
    auto viewed = std::make_unique<CViewedPatients>();
    for (const CGUID& study : {a, b}) {
        std::unique_ptr<CAutoWriteLock> lock = Lock(study, m_viewer);
        ASSERT_NE(lock, nullptr);
        viewed->AddLock(std::move(lock));
    }
    viewed->AddLock(nullptr);
    EXPECT_EQ(viewed->GetLockCount(), 2);
    EXPECT_EQ(viewed->FindLock(b)->GetUIDStudy(), b);
    EXPECT_EQ(Lock(a, m_other), nullptr) << "another workstation is refused while the viewer holds it";

    viewed->Release();
    EXPECT_EQ(viewed->GetLockCount(), 0);
    viewed.reset();
    for (const CGUID& study : {a, b}) {
        EXPECT_EQ(Releases(study), 1) << study.ToString().ToUtf8();
        EXPECT_NE(Lock(study, m_other), nullptr) << "free again";
    }
}

} // namespace
