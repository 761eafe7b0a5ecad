// A double of the database service for the query/retrieve sessions: a
// listener that serves "OSTREL-DBS-QR" with a session whose operations
// answer from a shared state the test sets (or that forwards its queries
// to a DICOM node), and that records what it was asked.
#pragma once

#include "basecraft/memfile_sharedbuf.h"
#include "basecraft/rgq.h"
#include "fieldkit/module.h"
#include "svcbridge/clientmgrbase.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/qrserver.h"
#include "svcbridge/generated/dbmessages.h"
#include "tagstream/net/assoc.h"
#include "tagstream/net/command.h"
#include "tagstream/net/listener.h"
#include "tagstream/net/presctxt.h"
#include "tagstream/set.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace NQrTest {

// Sessions and the test meet in one SDoubleState, held by shared_ptr in the listener, its factory,
// each session and that session's event filter. Requests enter a session through OnMsg, which
// answers the database list itself when the test supplied one and otherwise leaves the work to the
// base class and the overridden hooks. Replies leave through WriteReply, where they can be made to
// fail or be cut. The mutex guards the containers and is released before events are sent or the
// base class is called. FindOnNode stands apart and can serve as the body of a query function that
// asks a real node.
struct SDoubleState {
    std::mutex lock;
    // What a query answers; null: no match.
    std::function<bool(const NDcm::CSet&, RGQ<NDcm::CSet>*)> query;
    std::vector<std::unique_ptr<NDcm::CSet>> queries;
    std::vector<CString> modes;
    // Raised on entry to OnQuery, before the copy is stored and before the delay, so a test can
    // tell that a query has arrived while its answer is still held back.
    std::atomic<int> queryCalls{0};
    std::atomic<int> queryDelayMs{0};
    RG<CString> folders;
    std::atomic<bool> diskOk{true};
    std::atomic<int> diskCalls{0};
    unsigned long disk[4] = {1, 2, 3, 4};
    std::atomic<bool> failTypedReplies{false};
    std::atomic<bool> failGenericReplies{false};
    // A newest-generation query reply whose data set is cut short.
    std::atomic<bool> cutResults{false};
    std::vector<CSDBImport> imports;
    // Served as a derived session serves the database list, when not empty.
    std::vector<CSDatabase> databases;
    // Each echo takes the next folder change and sends its event first.
    int echoes = 0;
};

class CQRDouble : public CSDB_QR_Server {
public:
    // The parameter has been moved from when the body runs, so the filter is given m_state.
    explicit CQRDouble(std::shared_ptr<SDoubleState> state) : CSDB_QR_Server(nullptr), m_state(std::move(state)) {
        SetEventFilter(std::make_unique<CRecordingFilter>(m_state));
    }
    // The list is copied under the lock and the reply is built after its release. The base call
    // must run unlocked as well: std::mutex is not recursive, and hooks such as OnGetFolders and
    // OnEcho take the same one.
    bool OnMsg(OSTREL_ID* request, OSTREL_ID** reply) override {
        std::unique_lock guard(m_state->lock);
        if (std::memcmp(request->code, "DGdl", 4) == 0 && !m_state->databases.empty()) {
            RGQ<CSDatabase> list;
            for (const CSDatabase& d : m_state->databases) list.Add(std::make_unique<CSDatabase>(d));
            guard.unlock();
            return CreateRetDatabaseListMsg(reply, list);
        }
        guard.unlock();
        return CSDB_QR_Server::OnMsg(request, reply);
    }

protected:
    bool OnOpenLocal() override { return true; }
    bool OnOpenDatabase(CString name) override { return name == L"archive"; }
    // The set is copied because the reference belongs to the caller, while the test looks at
    // queries later. Delay and query function run outside the lock, so a slow query does not block
    // other sessions, and the function may take the lock itself. It must be in place before
    // queries start.
    bool OnQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override {
        ++m_state->queryCalls;
        {
            std::lock_guard guard(m_state->lock);
            auto copy = std::make_unique<NDcm::CSet>();
            copy->Copy(query);
            m_state->queries.push_back(std::move(copy));
        }
        if (m_state->queryDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_state->queryDelayMs));
        return m_state->query ? m_state->query(query, results) : true;
    }
    bool OnImport(const CSDBImport& import) override {
        std::lock_guard guard(m_state->lock);
        m_state->imports.push_back(import);
        return true;
    }
    // A refused call is counted too, and leaves the four outputs unwritten.
    bool OnGetDiskSpace(unsigned long* v1, unsigned long* v2, unsigned long* v3, unsigned long* v4, CString) override {
        ++m_state->diskCalls;
        if (!m_state->diskOk) return false;
        std::lock_guard guard(m_state->lock);
        *v1 = m_state->disk[0];
        *v2 = m_state->disk[1];
        *v3 = m_state->disk[2];
        *v4 = m_state->disk[3];
        return true;
    }
    bool OnGetFolders(RG<CString>* folders) override {
        std::lock_guard guard(m_state->lock);
        *folders = m_state->folders;
        return true;
    }
    // Echo number n makes folder change n and tells the client of it.
    bool OnEcho() override {
        // The count is in the shared state, so a second session carries on where the first
        // stopped. Starting from {"A"}, the folders become {"A", "Added"}, then {"A", "Renamed"},
        // then {"A"}. The fourth echo sends only the short block, and later ones just succeed.
        std::unique_lock guard(m_state->lock);
        RG<CString>& folders = m_state->folders;
        const int n = m_state->echoes++;
        // Releases the lock before sending, so it has to be the last step of a branch: folders may
        // not be touched after it. An empty string stands for nothing added or nothing removed,
        // and a rename passes both names.
        auto send = [&](const CString& added, const CString& removed) {
            const CSDB_EventFolder block(L"folders", added, removed);
            guard.unlock();
            SendEvent(OSTREL_EVENT_DB_FOLDER, block.GetBytes(), CSDB_EventFolder::kSize);
        };
        if (n == 0) {
            folders.Add(L"Added");
            send(L"Added", CString());
        } else if (n == 1) {
            for (CString& f : folders)
                if (f == L"Added") f = L"Renamed";
            // The renamed folder goes to the end, as the client puts it.
            for (int i = 0; i < folders.GetSize(); ++i)
                if (folders[i] == L"Renamed") folders.RemoveAt(i);
            folders.Add(L"Renamed");
            send(L"Renamed", L"Added");
        } else if (n == 2) {
            for (int i = 0; i < folders.GetSize(); ++i)
                if (folders[i] == L"Renamed") folders.RemoveAt(i);
            send(CString(), L"Renamed");
        } else if (n == 3) {
            // One byte short: no folder block at all.
            const CSDB_EventFolder block(L"folders", L"Ghost", CString());
            guard.unlock();
            // The folders are left unchanged in this step, so a client that shows "Ghost" because
            // of this event has accepted the short block.
            SendEvent(OSTREL_EVENT_DB_FOLDER, block.GetBytes(), CSDB_EventFolder::kSize - 1);
        }
        return true;
    }
    bool WriteReply(const CDModule& message, OSTREL_ID** reply) override {
        const bool generic = message.HasID("Retu");
        if (generic ? m_state->failGenericReplies.load() : m_state->failTypedReplies.load()) {
            *reply = nullptr;
            return false;
        }
        // The id and version are checked first because the static_cast below relies on them. Other
        // replies, older query replies among them, go out whole even with cutResults set.
        if (m_state->cutResults && message.HasID("RDQu") && message.GetVersion() == 0x20003) {
            const auto& whole = static_cast<const CDMOD_RetQuery_03&>(message);
            const CSharedBuf* bytes = whole.m_results.GetBuf();
            CDMOD_RetQuery_03 cut;
            // Drops the last 8 bytes: a buffer of 100 bytes is sent as 92. With 8 bytes or fewer,
            // or no buffer, the length could not be reduced this way, and the reply goes out
            // without results.
            if (bytes && bytes->GetLength() > 8) {
                auto* buffer = new CSharedBufNew(true, nullptr, bytes->GetLength() - 8);
                std::memcpy(buffer->GetWritableData(), bytes->GetData(), bytes->GetLength() - 8);
                cut.m_results.SetBuf(buffer);
            }
            return CSDB_QR_Server::WriteReply(cut, reply);
        }
        return CSDB_QR_Server::WriteReply(message, reply);
    }

private:
    // Notes the event modes the session is given and ignores registered queries. It holds the
    // state by its own shared_ptr and so needs no pointer back to the session.
    class CRecordingFilter : public ISDB_QueryEventFilter {
    public:
        explicit CRecordingFilter(std::shared_ptr<SDoubleState> state) : m_state(std::move(state)) {}
        void SetEventMode(const CString& mode) override {
            std::lock_guard guard(m_state->lock);
            m_state->modes.push_back(mode);
        }
        void RegisterQuery(const NDcm::CSet&, const RGQ<NDcm::CSet>&, const CString&) override {}

    private:
        std::shared_ptr<SDoubleState> m_state;
    };

    std::shared_ptr<SDoubleState> m_state;
};

class CQRDoubleListener : public CSClientMgrBase {
public:
    CQRDoubleListener(const CString& pipe, std::shared_ptr<SDoubleState> state)
        : CSClientMgrBase(pipe), m_state(std::move(state)) {
        // Captures a copy of the pointer rather than this, so the factory does not depend on the
        // listener's members.
        AddProtocol(L"OSTREL-DBS-QR", [s = m_state] { return new CQRDouble(s); });
    }

protected:
    CSProtocol* CreateProtocol() override { return new CQRDouble(m_state); }

private:
    std::shared_ptr<SDoubleState> m_state;
};

// A C-FIND on the node (Patient Root at the patient level, else Study
// Root) through our own requester: the matches, in the order they came.
inline bool FindOnNode(unsigned port, const wchar_t* calledAe, const NDcm::CSet& query, RGQ<NDcm::CSet>* results) {
    using namespace NDcm;
    CString level;
    if (const CValue* v = query.FindValue(CTag(0x0008, 0x0052), &query)) level = v->GetUnformattedString();
    // DICOM pads values to even length, so the seven letters of PATIENT arrive with a trailing
    // space that would spoil the comparison below. A query without a level stays empty here and
    // goes to Study Root.
    level.Trim();
    const CGUID sopClass(level == L"PATIENT" ? L"1.2.840.10008.5.1.4.1.2.1.1" : L"1.2.840.10008.5.1.4.1.2.2.1");
    std::unique_ptr<IDcmAssocRQ> assoc = IDcmListener::CreateAssocRQ(L"127.0.0.1", port, ref_ptr<IDcmFeedback>());
    if (!assoc) return false;
    assoc->SetTimeout(30);
    if (!assoc->Request(calledAe, L"LUMIVUE", RG<CPresCtxt>{CPresCtxt(sopClass, CGUID())})) return false;
    CCommandRQ find(msgCFind, sopClass, CGUID());
    if (!assoc->SendCommand(&find, &query)) return false;
    bool ok = false;
    for (;;) {
        CCommandRSP rsp;
        if (!assoc->ReceiveCommand(&rsp) || !rsp.IsValid(find, assoc.get())) break;
        const unsigned status = rsp.GetStatus().GetValue();
        // 0xFF00 and 0xFF01 are the pending statuses, each followed by a data set that must be
        // read before the next response. Any other status ends the find, and only 0 makes it a
        // success.
        if (status != 0xFF00 && status != 0xFF01) {
            ok = status == 0;
            break;
        }
        auto match = std::make_unique<CSet>();
        if (!assoc->ReceiveDataSet(match.get(), nullptr)) break;
        results->Add(std::move(match));
    }
    // Reached from every way out of the loop. After a failure, results keeps the matches that came
    // before it, so the caller has to check the return value.
    assoc->Release();
    return ok;
}

} // namespace NQrTest
