#include "tagwidgets/pingexchange.h"

#include "tagstream/net/listener.h"

#include <algorithm>

namespace NVevavAzo {

CPingExchange::CPingExchange(CString host, unsigned port, CString calledAETitle, CString callingAETitle)
    : m_host(std::move(host)), m_port(port), m_called(std::move(calledAETitle)),
      m_calling(std::move(callingAETitle)) {}

CPingExchange::EOutcome CPingExchange::Run(RG<NDcm::CPresCtxt>* contexts) {
    const int total = contexts->GetSize();
    for (int first = 0; first < total; first += kMaxContextsPerAssociation) {
        if (m_cancelled) return cancelled;
        const int count = std::min(kMaxContextsPerAssociation, total - first);
        RG<NDcm::CPresCtxt> proposals;
        for (int i = 0; i < count; ++i) proposals.Add((*contexts)[first + i]);

        std::unique_ptr<IDcmAssocRQ> assoc = IDcmListener::CreateAssocRQ(m_host, m_port, nullptr);
        if (!assoc) {
            if (first == 0) return noConnection;
            continue;
        }
        {
            std::lock_guard lock(m_lock);
            if (m_cancelled) return cancelled;
            m_current = assoc.get();
        }
        const bool ok = assoc->Request(m_called, m_calling, proposals);
        {
            std::lock_guard lock(m_lock);
            m_current = nullptr;
        }
        if (m_cancelled) {
            // What the other thread asked for may not have reached the peer.
            assoc->Abort();
            return cancelled;
        }
        if (!ok) {
            if (first == 0) return rejected;
            continue;
        }
        const int answered = std::min(count, assoc->GetPresCtxtCount());
        for (int i = 0; i < answered; ++i)
            if (const NDcm::CPresCtxt* context = assoc->GetPresCtxt(i)) (*contexts)[first + i] = *context;
        // Destroying the association releases it, and aborts it when the release fails.
        assoc.reset();
    }
    return accepted;
}

void CPingExchange::Cancel() {
    m_cancelled = true;
    std::lock_guard lock(m_lock);
    if (m_current) m_current->Abort();
}

} // namespace NVevavAzo
