// TaskLane's lists driven by the RIS layer's list controller against the
// database service in a process of its own: the "Local Studies", "Local
// Patients" and "Today" lists fill from stored studies, and follow a stored,
// a deleted and a moved (new Study Instance UID) study through the
// service's own change events.
#include "basecraft/messages.h"
#include "orderlink/listctrl/rislistctrl.h"
#include "orderlink/risfacade.h"
#include "orderlink/rismanager.h"
#include "orderlink/rismetalistitem.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/tests/listservice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace {

using namespace NSourceTest;

class CKinds : public CObserverRisListEvent {
public:
    void OnNotify(const CRRisListEvent& event) override {
        if (event.GetKind() == RLE_CMD_FINISHED) ++finished;
    }
    std::atomic<int> finished{0};
};

const std::string kA = "1.2.826.0.1.3680043.2.114.100", kB = "1.2.826.0.1.3680043.2.114.101",
                  kC = "1.2.826.0.1.3680043.2.114.102", kD = "1.2.826.0.1.3680043.2.114.103",
                  kMoved = "1.2.826.0.1.3680043.2.114.104";

class ListControllerTest : public CListServiceTest {
protected:
    void SetUp() override {
        CListServiceTest::SetUp();
        if (HasFatalFailure()) return;
        NMessageImpl::InitMsg();
        CGKey base, implementation;
        ASSERT_TRUE(base.OpenVestral(L"HIS_RIS", true));
        ASSERT_TRUE(implementation.Open(base, L"Implementation\\Lumivue Default", true));
        ASSERT_TRUE(implementation.SetTagCString(L"FileName", CString::FromUtf8(TASKLANE_PLUGIN)));
        for (const wchar_t* function : {L"MetaList", L"List", L"Patient", L"Study", L"Series", L"Image"}) {
            CGKey key;
            ASSERT_TRUE(key.Open(base, L"Functionality\\" + CString(function), true));
            RG<CString> names;
            names.Add(L"Lumivue Default");
            ASSERT_TRUE(key.SetTagRGCString(L"Implementation", names));
        }
        ASSERT_TRUE(CRRisManager::Instance()->Init(base));
        const std::string today = Today();
        ASSERT_TRUE(Store({kA, "ID-1", "Doe^John", today, "080000", "CT", "a"}));
        ASSERT_TRUE(Store({kB, "ID-2", "Roe^Jane", today, "090000", "MR", "b"}));
        ASSERT_TRUE(Store({kC, "ID-1", "Doe^John", "20200101", "100000", "CR", "c"}));
    }
    void TearDown() override {
        if (m_ctrl) m_ctrl->DetachObserver(&m_kinds);
        m_ctrl = {};
        Pump([] { return false; }, 20);
        if (auto* manager = CRRisManager::Instance()) manager->Terminate();
        NMessageImpl::ExitMsg();
        CListServiceTest::TearDown();
    }
    static bool Pump(const std::function<bool()>& done, int milliseconds = NTest::kDeadlineMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            NMessageImpl::DispatchMessages();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Selects the definition of that description and runs an empty query.
    void Open(const wchar_t* description) {
        RGR<IRisMetaListItem> lists;
        ASSERT_TRUE(RIS_SUCCEEDED(NRRisFacade::Access()->QueryMetaList(&lists)));
        for (const auto& entry : lists)
            if (entry->GetDescription() == description) m_entry = ref_ptr<IRisMetaListItem>(entry.get());
        ASSERT_TRUE(m_entry) << CString(description).ToUtf8();
        m_ctrl = ref_ptr<CRRisListCtrl>(new CRRisListCtrl());
        m_ctrl->AttachObserver(&m_kinds);
        ASSERT_TRUE(m_ctrl->SetList(m_entry.get()));
        ASSERT_TRUE(Pump([&] { return m_kinds.finished >= 1; }));
        ASSERT_TRUE(m_ctrl->GetList());
        NDcm::CSet query;
        ASSERT_TRUE(m_ctrl->DoQuery(query, true));
        ASSERT_TRUE(Pump([&] { return m_kinds.finished >= 2; }));
        ASSERT_TRUE(m_ctrl->IsValid());
    }
    // What the list shows, by kind: study UIDs of a study list, patient IDs
    // of a patient list (with their studies' UIDs once known), study UIDs
    // of a worklist's rows.
    std::set<std::string> Shown() {
        std::set<std::string> shown;
        const ref_ptr<IRisList> list = m_ctrl->GetList();
        if (auto* studies = dynamic_cast<IRisStudyList*>(list.get()))
            for (int i = 0; i < studies->GetSize(); ++i)
                shown.insert(Uid(studies->GetAt(i)->GetStudy()->GetDcmSet()));
        if (auto* patients = dynamic_cast<IRisPatientList*>(list.get()))
            for (int i = 0; i < patients->GetSize(); ++i) {
                const ref_ptr<IRisPatient> patient = patients->GetAt(i)->GetPatient();
                std::string text = patient->GetDcmSet().GetString(NDcm::tagPatientID).ToUtf8();
                std::set<std::string> uids;
                for (int s = 0; s < patient->StudyGetSize(); ++s) uids.insert(Uid(patient->StudyGetAt(s)->GetDcmSet()));
                for (const std::string& uid : uids) text += " " + uid.substr(uid.rfind('.') + 1);
                shown.insert(text);
            }
        if (auto* rows = dynamic_cast<IRisWorkList*>(list.get()))
            for (int i = 0; i < rows->GetSize(); ++i) shown.insert(Uid(rows->GetAt(i)->GetDcmSet()));
        return shown;
    }
    static std::string Uid(const NDcm::CSet& set) { return set.GetString(NDcm::tagStudyInstanceUID).ToUtf8(); }
    // Waits until the list shows what is expected.
    ::testing::AssertionResult Shows(const std::set<std::string>& expected) {
        if (Pump([&] { return Shown() == expected; })) return ::testing::AssertionSuccess();
        std::string got;
        for (const std::string& s : Shown()) got += "[" + s + "] ";
        return ::testing::AssertionFailure() << "shown: " << got;
    }
    // The studies of every patient-list row, as the RIS layer asks for them.
    void QueryPatientsStudies() {
        const ref_ptr<IRisList> list = m_ctrl->GetList();
        auto* patients = dynamic_cast<IRisPatientList*>(list.get());
        ASSERT_TRUE(patients);
        ASSERT_TRUE(list->GetMutex().Lock(NTest::kDeadlineMs));
        for (int i = 0; i < patients->GetSize(); ++i)
            EXPECT_TRUE(RIS_SUCCEEDED(
                NRRisFacade::Access()->QueryStudy(ref_ptr<IRisBase>(patients->GetAt(i).get()), RG<unsigned long>())));
        list->GetMutex().Unlock();
    }

    CKinds m_kinds;
    ref_ptr<IRisMetaListItem> m_entry;
    ref_ptr<CRRisListCtrl> m_ctrl;
};

TEST_F(ListControllerTest, AStudyListFollowsStoredDeletedAndMovedStudies) {
    Open(L"Local Studies");
    EXPECT_TRUE(Shows({kA, kB, kC}));
    ASSERT_TRUE(Store({kD, "ID-3", "Poe^Ed", Today(), "110000", "US", "d"}));
    EXPECT_TRUE(Shows({kA, kB, kC, kD}));
    ASSERT_TRUE(Delete(kB));
    EXPECT_TRUE(Shows({kA, kC, kD}));
    ASSERT_TRUE(Move(kA, kMoved));
    EXPECT_TRUE(Shows({kMoved, kC, kD}));
}

TEST_F(ListControllerTest, APatientListFollowsStoredDeletedAndMovedStudies) {
    Open(L"Local Patients");
    EXPECT_TRUE(Shows({"ID-1", "ID-2"}));
    QueryPatientsStudies();
    EXPECT_TRUE(Shows({"ID-1 100 102", "ID-2 101"}));
    // A new patient's row; its studies are asked for when needed.
    ASSERT_TRUE(Store({kD, "ID-3", "Poe^Ed", Today(), "110000", "US", "d"}));
    EXPECT_TRUE(Shows({"ID-1 100 102", "ID-2 101", "ID-3"}));
    // The last study of a patient takes the row with it.
    ASSERT_TRUE(Delete(kB));
    EXPECT_TRUE(Shows({"ID-1 100 102", "ID-3"}));
    ASSERT_TRUE(Move(kA, kMoved));
    EXPECT_TRUE(Shows({"ID-1 102 104", "ID-3"}));
}

TEST_F(ListControllerTest, TheTodayWorklistFollowsStoredDeletedAndMovedStudies) {
    Open(L"Today");
    // The old study of ID-1 is not today's.
    EXPECT_TRUE(Shows({kA, kB}));
    ASSERT_TRUE(Store({kD, "ID-3", "Poe^Ed", Today(), "110000", "US", "d"}));
    EXPECT_TRUE(Shows({kA, kB, kD}));
    ASSERT_TRUE(Delete(kB));
    EXPECT_TRUE(Shows({kA, kD}));
    ASSERT_TRUE(Move(kA, kMoved));
    EXPECT_TRUE(Shows({kMoved, kD}));
}

} // namespace
