// Test support of the source clients: the database service in this process,
// a double that records what its clients ask, answers queries with the
// studies the test gives or fails them, serves the local and the
// query/retrieve protocol, and can speak an older protocol version.
#pragma once

#include "svcbridge/database/tests/localserverdouble.h"
#include "svcbridge/tests/sessiontesting.h"
#include "tagstream/tags.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NSourceTest {

struct SServiceState : NLocalServerTest::SServerState {
    std::atomic<bool> failQueries{false};
    unsigned version = 4;
    // Study UIDs answered to every query.
    std::vector<std::wstring> studies;
    // The event modes the clients' queries asked for ("-" for none).
    std::vector<std::string> modes;
    std::vector<std::string> databases;
};

// Records the event mode that reaches the session's filter; passes every event.
class CModeRecorder : public ISDB_QueryEventFilter {
public:
    explicit CModeRecorder(std::shared_ptr<SServiceState> state) : m_state(std::move(state)) {}
    void SetEventMode(const CString& mode) override {
        std::lock_guard guard(m_state->lock);
        m_state->modes.push_back(mode.IsEmpty() ? "-" : mode.ToUtf8());
    }
    void RegisterQuery(const NDcm::CSet&, const RGQ<NDcm::CSet>&, const CString&) override {}

private:
    std::shared_ptr<SServiceState> m_state;
};

class CServiceSession : public NLocalServerTest::CRecordingServer {
public:
    explicit CServiceSession(std::shared_ptr<SServiceState> state) : CRecordingServer(state), m_state(state) {
        SetProtocolVersionSelf(state->version);
        SetEventFilter(std::make_unique<CModeRecorder>(state));
    }

protected:
    bool OnQuery(const NDcm::CSet&, RGQ<NDcm::CSet>* results) override {
        if (m_state->failQueries) return false;
        for (const std::wstring& uid : m_state->studies) {
            auto set = std::make_unique<NDcm::CSet>();
            set->InsertValue(NDcm::CTag(0x0008, 0x0052), L"STUDY");
            set->InsertValue(NDcm::tagStudyInstanceUID, CString(uid));
            results->Add(std::move(set));
        }
        return true;
    }
    bool OnOpenDatabase(CString name) override {
        {
            std::lock_guard guard(m_state->lock);
            m_state->databases.push_back(name.ToUtf8());
        }
        return name == L"Archive1";
    }

private:
    std::shared_ptr<SServiceState> m_state;
};

class CServiceDouble : public CSClientMgrBase {
public:
    CServiceDouble(const CString& pipe, std::shared_ptr<SServiceState> state)
        : CSClientMgrBase(pipe), m_state(std::move(state)) {
        auto make = [s = m_state] { return new CServiceSession(s); };
        AddProtocol(L"OSTREL-DBS-LOCAL", make);
        AddProtocol(L"OSTREL-DBS-QR", make);
    }

protected:
    CSProtocol* CreateProtocol() override { return new CServiceSession(m_state); }

private:
    std::shared_ptr<SServiceState> m_state;
};

} // namespace NSourceTest
