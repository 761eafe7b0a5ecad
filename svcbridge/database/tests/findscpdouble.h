// Test support: a C-FIND SCP that follows a script, so that tests can see
// what a requester proposes and sends, and make it meet peers that end a
// query with a failure, cancel it unasked or ignore a C-CANCEL.
#pragma once

#include "basecraft/guidts.h"
#include "tagstream/net/command.h"
#include "tagstream/net/listener.h"
#include "tagstream/set.h"
#include "tagstream/status.h"
#include "testsupport/deadline.h"

#include "tagstream/net/tests/netpeer.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace NQrTest {

struct SFindScript {
    // The abstract syntaxes accepted; every other proposal is refused.
    std::vector<CGUID> m_accepted;
    // The matches sent as pending responses, in order.
    std::vector<std::function<void(NDcm::CSet*)>> m_matches;
    // After this many pending responses the SCP waits for a C-CANCEL
    // (0: it never waits).
    int m_waitForCancelAfter = 0;
    // Whether the matches left after the cancel are still sent.
    bool m_ignoreCancel = false;
    // Whether the SCP falls silent after the cancel, sending nothing more.
    bool m_silentAfterCancel = false;
    // After this many pending responses (0: right after the request) the
    // SCP falls silent until the requester ends the association; -1: never.
    int m_silentAfter = -1;
    int m_finalStatus = 0x0000;
};

// What the SCP saw of one association.
struct SFindSeen {
    std::vector<CGUID> m_proposed;
    std::unique_ptr<NDcm::CSet> m_identifier;
    bool m_cancelled = false;
    bool m_endedAfterSilence = false;
};

class CFindScpDouble {
public:
    explicit CFindScpDouble(SFindScript script) : m_script(std::move(script)) {
        for (int tries = 0; !m_listener && tries < 5; ++tries) {
            m_port = NNetTest::FreePort();
            m_listener = IDcmListener__CreateInstance(m_port);
        }
        if (m_listener) m_thread = std::thread([this] { Serve(); });
    }
    ~CFindScpDouble() {
        if (m_listener) m_listener->CancelAccept();
        if (m_thread.joinable()) m_thread.join();
    }
    CFindScpDouble(const CFindScpDouble&) = delete;
    CFindScpDouble& operator=(const CFindScpDouble&) = delete;

    bool IsListening() const { return m_listener != nullptr; }
    unsigned GetPort() const { return m_port; }
    int GetAssociationCount() const { return m_count; }
    // Waits for the association's end and hands out what was seen of it.
    bool WaitForAssociations(int count) {
        return NTest::WaitUntil([&] { return m_done >= count; });
    }
    const SFindSeen& Seen(int index) {
        std::lock_guard guard(m_lock);
        return m_seen.at(index);
    }

private:
    void Serve() {
        for (;;) {
            std::unique_ptr<IDcmAssocAC> assoc = m_listener->Accept(ref_ptr<IDcmFeedback>());
            if (!assoc) return;
            ++m_count;
            SFindSeen seen;
            ServeOne(assoc.get(), &seen);
            {
                std::lock_guard guard(m_lock);
                m_seen.push_back(std::move(seen));
            }
            ++m_done;
        }
    }

    void ServeOne(IDcmAssocAC* assoc, SFindSeen* seen) {
        if (!assoc->ReceiveRequest()) return;
        const RG<CGUID> syntaxes{NDcm::uidTSExplicitLittleEndian, NDcm::uidTSImplicitLittleEndian};
        for (int i = 0; i < assoc->GetPresCtxtCount(); ++i) {
            const CGUID abstract = assoc->GetPresCtxt(i)->m_abstractSyntax;
            seen->m_proposed.push_back(abstract);
            for (const CGUID& accepted : m_script.m_accepted) {
                if (accepted == abstract) assoc->AcceptPresCtxt(i, syntaxes);
            }
        }
        if (!assoc->Accept()) return;
        NDcm::CCommandRQ rq;
        if (!assoc->ReceiveCommand(&rq)) return;
        seen->m_identifier = std::make_unique<NDcm::CSet>();
        if (!assoc->ReceiveDataSet(seen->m_identifier.get(), nullptr)) return;
        int sent = 0;
        for (const auto& fill : m_script.m_matches) {
            if (sent == m_script.m_silentAfter) break;
            if (seen->m_cancelled && !m_script.m_ignoreCancel) break;
            NDcm::CSet match;
            fill(&match);
            NDcm::CStatus pending;
            pending.SetValue(0xFF00, CString());
            rq.SetStatus(pending);
            if (!rq.SendResponse(assoc, &match)) return;
            if (++sent == m_script.m_waitForCancelAfter) {
                seen->m_cancelled = WaitForCancel(assoc, rq);
                if (m_script.m_silentAfterCancel) break;
            }
        }
        if (m_script.m_silentAfterCancel || sent == m_script.m_silentAfter) {
            // Until the requester gives up on the association.
            NDcm::CCommandRQ next;
            seen->m_endedAfterSilence = !assoc->ReceiveCommand(&next) && !assoc->IsEstablished();
            return;
        }
        NDcm::CStatus final;
        final.SetValue(m_script.m_finalStatus, CString());
        rq.SetStatus(final);
        if (!rq.SendResponse(assoc, nullptr)) return;
        // Until the requester ends the association.
        NDcm::CCommandRQ next;
        assoc->ReceiveCommand(&next);
    }

    static bool WaitForCancel(IDcmAssocAC* assoc, const NDcm::CCommandRQ& rq) {
        if (!assoc->WaitForIncoming(WORD(NTest::kDeadline.count()))) return false;
        NDcm::CCommandRQ cancel;
        return assoc->ReceiveCommand(&cancel) && cancel.GetMsg() == NDcm::msgCCancel &&
               cancel.GetMessageIndex() == rq.GetMessageIndex();
    }

    SFindScript m_script;
    unsigned m_port = 0;
    std::unique_ptr<IDcmListener> m_listener;
    std::thread m_thread;
    std::atomic<int> m_count{0};
    std::atomic<int> m_done{0};
    std::mutex m_lock;
    std::vector<SFindSeen> m_seen;
};

} // namespace NQrTest
