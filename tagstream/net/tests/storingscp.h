// Test support: an SCP built on the SCP association thread as a product
// would build one: it accepts the SOP classes and transfer syntaxes of
// "service.xml" that our stream reads, and stores each C-STORE as a Part 10
// file (a temporary name, renamed when the object is complete) whose data
// set is the spool file of the association. A server accepts connections
// on a free port and serves each association on its own thread.
#pragma once

#include "basecraft/guidts.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "tagstream/net/command.h"
#include "tagstream/net/listener.h"
#include "tagstream/net/storagecontexts.h"
#include "tagstream/net/throbscp.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "testsupport/deadline.h"

#include "tagstream/net/tests/netpeer.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace NNetTest {

// The AE title of this system when the settings name none.
const char kOwnAE[] = "OSTREL_DICOM40";

// Where an SCP stores what it receives: obj00001.dcm, obj00002.dcm ...
struct CStoreFolder {
    explicit CStoreFolder(std::string dir) : m_dir(std::move(dir)) {}

    std::string m_dir;
    std::atomic<int> m_count{0};
    // Called on the SCP's thread for every object stored, with its data
    // set as read (values still in the file) and the file.
    std::function<void(const std::string& path, const NDcm::CSet& set)> m_onStored;
};

class CStoringScp : public NDcm::CThrobSCP {
public:
    // Without a folder, C-STORE keeps its default refusal.
    CStoringScp(std::unique_ptr<IDcmAssocAC> assoc, CStoreFolder* folder, WORD timeout)
        : NDcm::CThrobSCP(L"StoringScp", L"SCP", std::move(assoc), timeout), m_folder(folder) {}

protected:
    void PrepareAccept() override { NDcm::AcceptStorageContexts(GetAssoc()); }

    void PerformSubOperations(NDcm::CStatus* status, const NDcm::CSet&, const CString&, int, RG<CGUID>*) override {
        status->SetValue(0x0110, L"no sub-operations here");
    }

    void OnCStore(NDcm::CCommandRQ* rq, const CGUID& transferSyntax) override {
        if (!m_folder) return NDcm::CThrobSCP::OnCStore(rq, transferSyntax);
        char name[32];
        std::snprintf(name, sizeof name, "obj%05d.dcm", ++m_folder->m_count);
        const CString path = CString::FromUtf8(m_folder->m_dir + "/" + name);
        const CString partial = path + L".part";
        auto file = std::make_shared<CFile>();
        if (!file->Open(partial, CFile::modeCreate | CFile::modeReadWrite)) {
            rq->SetProcessingFailure(L"cannot create the file");
            return;
        }
        // The meta information first: the data set is spooled after it as it
        // arrives, so that the spool file is the object's file.
        NDcm::PART10INFO info{rq->GetUIDSopClass(), rq->GetUIDSopInstance(), transferSyntax};
        bool stored = false;
        {
            NDcm::CStrm head(NDcm::CStrm::modeWrite, file);
            stored = head.WritePart10Header(info, CString());
        }
        NDcm::CSet set;
        const bool headerWritten = stored;
        stored = stored && ReceiveStoreDataSet(rq, &set, file);
        try {
            if (stored) {
                file->Flush();
                CFile::Rename(partial, path);
            }
        } catch (CException* e) {
            e->Delete();
            stored = false;
        }
        if (!stored) {
            file->Abort();
            try {
                CFile::Remove(partial);
            } catch (CException* e) {
                e->Delete();
            }
            if (!headerWritten || rq->GetStatus().GetValue() == 0)
                rq->SetProcessingFailure(L"failed to receive data set");
            return;
        }
        if (m_folder->m_onStored) m_folder->m_onStored(path.ToUtf8(), set);
    }

private:
    CStoreFolder* m_folder;
};

// Accepts connections on a free port and serves each association with a
// new SCP thread until it is destroyed.
class CScpServer {
public:
    using CFactory = std::function<NDcm::CThrobSCP*(std::unique_ptr<IDcmAssocAC>)>;

    explicit CScpServer(CFactory factory) : m_factory(std::move(factory)) {
        for (int tries = 0; !m_listener && tries < 5; ++tries)
            m_listener = IDcmListener__CreateInstance(m_port = FreePort());
        if (m_listener) m_thread = std::thread([this] { Serve(); });
    }
    // Storing into the folder (or refusing C-STORE without one); timeout 0
    // waits for requests without limit.
    CScpServer(CStoreFolder* folder, WORD timeout)
        : CScpServer([folder, timeout](std::unique_ptr<IDcmAssocAC> assoc) {
              return new CStoringScp(std::move(assoc), folder, timeout);
          }) {}
    CScpServer() : CScpServer(nullptr, 30) {}
    // Ends the associations still served.
    ~CScpServer() {
        if (!m_listener) return;
        m_listener->CancelAccept();
        m_thread.join();
        std::lock_guard lock(m_lock);
        for (const ref_ptr<NDcm::CThrobSCP>& scp : m_scps) scp->TerminateThread(NTest::kDeadlineMs);
    }
    CScpServer(const CScpServer&) = delete;
    CScpServer& operator=(const CScpServer&) = delete;

    bool IsListening() const { return m_listener != nullptr; }
    unsigned Port() const { return m_port; }
    // Waits until every association served so far has ended.
    bool WaitIdle(int milliseconds) {
        std::lock_guard lock(m_lock);
        for (const ref_ptr<NDcm::CThrobSCP>& scp : m_scps)
            if (!scp->IsThreadTerminated(milliseconds)) return false;
        return true;
    }
    int Served() {
        std::lock_guard lock(m_lock);
        return m_served;
    }

private:
    void Serve() {
        while (std::unique_ptr<IDcmAssocAC> assoc = m_listener->Accept(ref_ptr<IDcmFeedback>())) {
            ref_ptr<NDcm::CThrobSCP> scp(m_factory(std::move(assoc)));
            if (!scp->CreateThreadEx(nullptr, false)) continue;
            std::lock_guard lock(m_lock);
            // Associations that ended are let go: a server that runs long
            // (the load run's) keeps only those it serves now.
            std::erase_if(m_scps, [](const ref_ptr<NDcm::CThrobSCP>& done) { return done->IsThreadTerminated(0); });
            m_scps.push_back(scp);
            ++m_served;
        }
    }

    CFactory m_factory;
    unsigned m_port = 0;
    std::unique_ptr<IDcmListener> m_listener;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<ref_ptr<NDcm::CThrobSCP>> m_scps;
    int m_served = 0;
};

} // namespace NNetTest
