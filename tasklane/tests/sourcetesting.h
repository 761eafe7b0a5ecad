// Test support of the source clients: a list that owns a manager of
// clients, a study item that says where it lies, a recorder of the list
// events that reach the RIS layer, and an authenticated user.
#pragma once

#include "authority/authority.h"
#include "authority/noauthority.h"
#include "basecraft/guidgen.h"
#include "basecraft/messages.h"
#include "modelcore/studyloader.h"
#include "orderlink/risevent.h"
#include "orderlink/risfacade.h"
#include "orderlink/rislists.h"
#include "orderlink/risstudy.h"
#include "orderlink/rlocation.h"
#include "orderlink/studydeleter.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/sources/addresult.h"
#include "tasklane/sources/mgrdbclient.h"
#include "testsupport/deadline.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace NSourceTest {

constexpr NDcm::CTag kListUid{0x3109, 0x10EE};
constexpr NDcm::CTag kClientUid{0x3109, 0x1036};
constexpr NDcm::CTag kAction{0x3109, 0x10EF};
constexpr NDcm::CTag kReplaced{0x3109, 0x1037};
constexpr NDcm::CTag kStudyPath{0x3109, 0x1001};

// A study list that owns one manager of clients over its sources and lets
// it go as a list must: ForgetOwner before the list is gone.
class CTestList : public CRRisStudyList, public IAddResult {
public:
    explicit CTestList(const wchar_t* uid) : m_uid(uid) {}
    CString GetDescription() override { return L"test list"; }
    CGUID GetUID() override { return m_uid; }
    ERisListType GetListType() override { return RIS_LIST_STUDIES_LOCAL; }
    void RemoveAll() override {
        ++removeAll;
        CRRisStudyList::RemoveAll();
    }
    std::unique_ptr<CDStudyLoader> CreateStudyLoader(ref_ptr<IRisBase> item) override {
        return manager ? manager->CreateStudyLoader(std::move(item)) : nullptr;
    }
    std::unique_ptr<CDStudySaver> CreateStudySaver(const CDStudy&) override { return nullptr; }
    std::unique_ptr<CRStudyDeleter> CreateStudyDeleter(ref_ptr<IRisBase>) override { return nullptr; }
    bool FetchStudy(const RGR<IRisStudy>&) override { return false; }

    bool AddResult(std::unique_ptr<NDcm::CSet>& result, CDBClient* client) override {
        std::lock_guard guard(m_lock);
        results.push_back(std::move(result));
        clients.push_back(ref_ptr<CDBClient>(client));
        return acceptResults;
    }

    std::unique_ptr<CMgrDBClient> manager;
    std::atomic<int> removeAll{0};
    std::vector<std::unique_ptr<NDcm::CSet>> results;
    std::vector<ref_ptr<CDBClient>> clients;
    bool acceptResults = true;

protected:
    ~CTestList() override {
        if (manager) manager->ForgetOwner();
        forgotten = true;
    }

public:
    // Set once the list has let go of its clients.
    std::atomic<bool> forgotten{false};

private:
    CGUID m_uid;
    std::mutex m_lock;
};

// A study of a list entry, with the location it claims.
class CTestStudy : public CRRisStudy, public IRLocation {
public:
    CTestStudy(const CString& studyUid, const CString& path, bool onMedia) : m_onMedia(onMedia) {
        GetDcmSet().InsertValue(NDcm::tagStudyInstanceUID, studyUid);
        if (!path.IsEmpty()) GetDcmSet().InsertValue(kStudyPath, path);
    }
    bool IsLocation(int kind, bool) override { return kind == CDBClient::locMedia && m_onMedia; }

private:
    bool m_onMedia;
};

struct SEvent {
    std::string listUid, clientUid, action, study, replaced;
    bool withList = false;
    int size = 0;
};

// Every list event the RIS layer's sink passes to its observers.
class CEventRecorder : public TIObserver<CRRisEvent> {
public:
    CEventRecorder() { NRRisFacade::Event()->AttachObserver(this); }
    ~CEventRecorder() { NRRisFacade::Event()->DetachObserver(this); }
    CEventRecorder(const CEventRecorder&) = delete;
    CEventRecorder& operator=(const CEventRecorder&) = delete;

    void OnNotify(const CRRisEvent& event) override {
        const NDcm::CSet& set = event.GetDcmSet();
        SEvent e;
        e.listUid = set.GetString(kListUid).ToUtf8();
        e.clientUid = set.GetString(kClientUid).ToUtf8();
        e.action = set.GetString(kAction).ToUtf8();
        e.study = set.GetString(NDcm::tagStudyInstanceUID).ToUtf8();
        e.replaced = set.GetString(kReplaced).ToUtf8();
        e.withList = static_cast<bool>(event.GetList());
        e.size = set.GetSize();
        if (event.GetShortName() != L"Lumivue Default" || event.GetEvent() != RIS_EVENT_LIST_CHANGED) e.action = "?";
        // An observer that reads the list it is handed: a list already
        // destroyed shows in the sanitizers, one that has let go of its
        // clients is counted.
        if (const auto list = event.GetList()) {
            list->GetUID();
            if (auto* test = dynamic_cast<CTestList*>(list.get()); test && test->forgotten) ++late;
        }
        std::lock_guard guard(m_lock);
        m_events.push_back(e);
    }
    std::vector<SEvent> Events() {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    void Clear() {
        std::lock_guard guard(m_lock);
        m_events.clear();
    }
    // Waits until count events with the action have come.
    bool WaitFor(const std::string& action, int count = 1) {
        return NTest::WaitUntil([&] {
            int n = 0;
            for (const SEvent& e : Events()) n += e.action == action ? 1 : 0;
            return n >= count;
        });
    }

    // Events handed on with a list that had let go of its clients.
    std::atomic<int> late{0};

private:
    std::mutex m_lock;
    std::vector<SEvent> m_events;
};

// Logs the process's user on for as long as it lives.
class CLoggedOn {
public:
    CLoggedOn() {
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"113");
        CAuthority::Instance()->SetAuthorityImpl(new CNoAuthority);
        ok = CAuthority::Instance()->Authenticate();
    }
    ~CLoggedOn() {
        CAuthority::Instance()->LogOff();
        CAuthority::Instance()->SetAuthorityImpl(nullptr);
    }
    CLoggedOn(const CLoggedOn&) = delete;
    CLoggedOn& operator=(const CLoggedOn&) = delete;
    bool ok = false;
};

} // namespace NSourceTest
