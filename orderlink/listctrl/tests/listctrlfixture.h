// The list controller's tests: the scripted list plug-in installed through
// the RIS manager's registry, the anonymous authority logged on, the
// message channel of a user-interface thread (the test's), a virtual clock
// and an observer that records the list events.
#pragma once

#include "../../tests/risfixture.h"
#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/messages.h"
#include "listscript.h"
#include "orderlink/listctrl/riscmdkinds.h"
#include "orderlink/listctrl/rislistctrl.h"
#include "orderlink/rismetalistitem.h"
#include "platform/module.h"
#include "virtualclock.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace NTest {

class CEventLog : public CObserverRisListEvent {
public:
    void OnNotify(const CRRisListEvent& event) override {
        const std::lock_guard guard(m_lock);
        m_kinds.push_back(event.GetKind());
        m_threads.push_back(std::this_thread::get_id());
        if (event.GetKind() == RLE_BATCH) m_batchSizes.push_back(event.GetBatchKinds().GetSize());
    }
    std::vector<int> Kinds() const {
        const std::lock_guard guard(m_lock);
        return m_kinds;
    }
    std::thread::id ThreadOf(int kind) const {
        const std::lock_guard guard(m_lock);
        for (std::size_t i = 0; i < m_kinds.size(); ++i)
            if (m_kinds[i] == kind) return m_threads[i];
        return {};
    }
    std::vector<int> BatchSizes() const {
        const std::lock_guard guard(m_lock);
        return m_batchSizes;
    }
    int Count(int kind) const {
        const std::lock_guard guard(m_lock);
        int n = 0;
        for (int k : m_kinds) n += k == kind;
        return n;
    }
    void Clear() {
        const std::lock_guard guard(m_lock);
        m_kinds.clear();
        m_threads.clear();
        m_batchSizes.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<int> m_kinds;
    std::vector<std::thread::id> m_threads;
    std::vector<int> m_batchSizes;
};

class CListCtrlTest : public CRisTest {
protected:
    void SetUp() override {
        CRisTest::SetUp();
        NMessageImpl::InitMsg();
        Implementation(L"Lists", CString::FromUtf8(ORDERLINK_LISTPLUGIN));
        for (const wchar_t* f : {L"List", L"Patient", L"Study", L"Transaction"}) Assign(f, {L"Lists"});
        ASSERT_TRUE(Init());
        const HINSTANCE module = NPlat::LoadLibrary(CString::FromUtf8(ORDERLINK_LISTPLUGIN));
        ASSERT_NE(module, nullptr);
        auto entry = reinterpret_cast<CListScript* (*)()>(NPlat::GetProcAddress(module, "LvListScript"));
        ASSERT_NE(entry, nullptr);
        m_script = entry();
        Reset();
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        ASSERT_TRUE(CAuthority::Instance()->Authenticate());
        m_clock = std::make_shared<CVirtualClock>();
    }
    void TearDown() override {
        if (m_ctrl) {
            m_ctrl->DetachObserver(&m_events);
            m_ctrl = {};
        }
        Pump([] { return false; }, 20);
        if (m_clock) m_clock->Clear();
        NMessageImpl::ExitMsg();
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
        CRisTest::TearDown();
    }
    void Reset() {
        m_script->selectFailures = 0;
        m_script->selectCalls = 0;
        m_script->selectGate = false;
        m_script->listType = RIS_LIST_STUDIES_LOCAL;
        m_script->queryFailures = 0;
        m_script->queryItems = 3;
        m_script->queryCalls = 0;
        m_script->queryGate = false;
        m_script->transactionAnswer = 0x0004001B;
        m_script->transactionCalls = 0;
    }
    // Runs the messages of the user-interface thread until the condition
    // holds; false when it still does not after the time (real milliseconds).
    static bool Pump(const std::function<bool()>& done, int milliseconds = 20000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            NMessageImpl::DispatchMessages();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void MakeController() {
        m_ctrl = ref_ptr<CRRisListCtrl>(new CRRisListCtrl(m_clock));
        m_ctrl->AttachObserver(&m_events);
    }
    static ref_ptr<IRisMetaListItem> Entry() {
        return ref_ptr<IRisMetaListItem>(new CRRisMetaListItem(L"studies", CGUID(L"1.2.999.78.1"), RIS_LIST_STUDIES_LOCAL));
    }
    // Selects the scripted list and waits until the select has ended.
    void Select() {
        m_entry = Entry();
        ASSERT_TRUE(m_ctrl->SetList(m_entry.get()));
        ASSERT_TRUE(Pump([&] { return m_events.Count(RLE_CMD_FINISHED) + m_events.Count(RLE_CMD_CANCELED) >= 1; }));
    }
    // Queries and waits until the query's finishing step has run.
    void Query(bool keepPollCycle = true) {
        const int before = m_events.Count(RLE_CMD_FINISHED);
        NDcm::CSet query;
        query.InsertValue(NDcm::CTag(0x0010, 0x0010), L"*");
        ASSERT_TRUE(m_ctrl->DoQuery(query, keepPollCycle));
        ASSERT_TRUE(Pump([&] { return m_events.Count(RLE_CMD_FINISHED) > before; }));
    }
    std::vector<CString> StudyUids() {
        std::vector<CString> uids;
        const ref_ptr<IRisList> list = m_ctrl->GetList();
        auto* studies = dynamic_cast<IRisStudyList*>(list.get());
        if (!studies) return uids;
        for (int i = 0; i < studies->GetSize(); ++i)
            uids.push_back(studies->GetAt(i)->GetDcmSet().GetString(NDcm::CTag(0x0020, 0x000D)));
        return uids;
    }

    CListScript* m_script = nullptr;
    std::shared_ptr<CVirtualClock> m_clock;
    ref_ptr<CRRisListCtrl> m_ctrl;
    ref_ptr<IRisMetaListItem> m_entry;
    CEventLog m_events;
};

} // namespace NTest
