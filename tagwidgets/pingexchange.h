// CPingExchange: the network side of the association test. It proposes the
// presentation contexts over as many associations as the limit of 128 per
// request needs, releases each one at once, and can be cancelled from
// another thread.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/net/presctxt.h"

#include <atomic>
#include <mutex>

class IDcmAssocRQ;

namespace NVevavAzo {

class CPingExchange {
public:
    // The most presentation contexts one A-ASSOCIATE-RQ can carry (the
    // context ids are the odd numbers 1 to 255).
    static constexpr int kMaxContextsPerAssociation = 128;

    enum EOutcome { noConnection, rejected, accepted, cancelled };

    CPingExchange(CString host, unsigned port, CString calledAETitle, CString callingAETitle);
    CPingExchange(const CPingExchange&) = delete;
    CPingExchange& operator=(const CPingExchange&) = delete;

    // Proposes the contexts, in their order, over successive associations.
    // noConnection and rejected speak of the first association; when that
    // was accepted, every context holds its answer: the association's, or
    // no result (resultNone) when a later association did not come about.
    EOutcome Run(RG<NDcm::CPresCtxt>* contexts);
    // From any thread: the association under way is aborted and Run
    // returns cancelled.
    void Cancel();

private:
    CString m_host;
    unsigned m_port;
    CString m_called;
    CString m_calling;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_lock;
    IDcmAssocRQ* m_current = nullptr; // guarded by m_lock
};

} // namespace NVevavAzo
