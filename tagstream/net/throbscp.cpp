#include "tagstream/net/throbscp.h"

#include "basecraft/eventlog.h"
#include "basecraft/lockswait.h"
#include "tagstream/net/association.h"
#include "tagstream/net/command.h"
#include "tagstream/net/query.h"
#include "tagstream/set.h"
#include "tagstream/status.h"
#include "tagstream/tags.h"

#include <sstream>

using NGEventLog::CMessage;

namespace NDcm {
namespace {

// How long a graceful release from another thread may take before the
// connection is shut down under the SCP thread.
constexpr DWORD kReleaseGraceMs = 2000;

template <class T>
CString ScpText(const T& value) {
    std::wostringstream os;
    os << value;
    return CString(os.str());
}

CStatus Status(int code, const CString& comment = CString()) {
    CStatus status;
    status.SetValue(code, comment);
    return status;
}

bool IsPending(const CStatus& status) { return status.GetValue() == 0xFF00 || status.GetValue() == 0xFF01; }

} // namespace

// ---- the default query -----------------------------------------------------------

bool CLocalQuery::Start(CStatus* status, CQueryCtx* ctx) {
    Next(status, ctx);
    return false;
}

std::unique_ptr<CSet> CLocalQuery::Next(CStatus* status, CQueryCtx*) {
    status->SetValue(0x0110, L"SCP does not support queries");
    return nullptr;
}

// ---- the thread --------------------------------------------------------------------

CThrobSCP::CThrobSCP(const CString& name, const CString& prefix, std::unique_ptr<IDcmAssocAC> assoc,
                     WORD timeoutSeconds)
    : CGThrob(name, prefix, COINIT_MULTITHREADED), m_assoc(std::move(assoc)), m_timeout(timeoutSeconds) {}

CThrobSCP::~CThrobSCP() = default;

bool CThrobSCP::Init(const CGKey* key) {
    if (!CGThrob::Init(key)) return false;
    m_access.Read();
    m_query = CreateQueryInstance();
    return true;
}

void CThrobSCP::TerminateThread(COstrelTick timeout) {
    if (m_assoc) {
        m_assoc->Release();
        // A release posted while the thread was between two calls waits for
        // it in the queue, and the thread may meanwhile have gone into a read
        // without time-out that nothing ends: if it does not end soon, the
        // connection is shut down, which ends that read now or the next one.
        if (!IsThreadTerminated(kReleaseGraceMs))
            if (auto* assoc = dynamic_cast<NDcm::CAssoc*>(m_assoc.get())) assoc->ShutdownTransport();
    }
    CGThrob::TerminateThread(timeout);
}

std::unique_ptr<IQuery> CThrobSCP::CreateQueryInstance() { return std::make_unique<CLocalQuery>(); }

CAssocResult CThrobSCP::AcceptAssoc() { return m_access.Check(*m_assoc); }

int CThrobSCP::Main() {
    IDcmAssocAC& assoc = *m_assoc;
    if (m_timeout != 0) assoc.SetTimeout(m_timeout);
    if (!assoc.ReceiveRequest()) {
        NGEventLog::LogIf(NGEventLog::Error, 10368, [&] {
            return CMessage(L"%1: association request was not accepted") << assoc.GetPeerHostName(nullptr);
        });
        return 3;
    }
    NGEventLog::LogIf(NGEventLog::Information, 10369, [&] {
        return CMessage(L"%1: received association request from: %2@%3")
               << assoc.GetOwnAETitle() << assoc.GetPeerAETitle() << assoc.GetPeerHostName(nullptr);
    });
    const CAssocResult result = AcceptAssoc();
    if (result.m_sourceAndReason != 0) {
        NGEventLog::LogIf(NGEventLog::Information, 10370,
                          [&] { return CMessage(L"rejecting association: %1") << ScpText(result); });
        assoc.Reject(result.m_permanent, result.m_sourceAndReason);
        return 0;
    }
    PrepareAccept();
    if (!assoc.Accept()) return 4;

    while (!VestralIsTerminateEventSignaled()) {
        if (m_timeout != 0 && !assoc.WaitForIncoming(m_timeout)) {
            NGEventLog::LogIf(NGEventLog::Error, 10371,
                              [&] { return CMessage(L"%1: association timed out") << assoc.GetPeerAETitle(); });
            break;
        }
        CCommandRQ rq;
        if (!assoc.ReceiveCommand(&rq)) break;
        // A response, or a C-CANCEL that came after its operation ended
        // (the two may cross), is not answered: neither has a response.
        if (!rq.IsRequest() || rq.GetMsg() == msgCCancel) {
            NGEventLog::LogIf(NGEventLog::Warning, 10376,
                              [&] { return CMessage(L"%1: received unexpected command") << ScpText(rq); });
            continue;
        }
        CSet responseData;
        ProcessCommandRQ(&rq, &responseData);
        if (rq.GetStatus().GetValue() != 0)
            NGEventLog::LogIf(NGEventLog::Error, 10372, [&] { return CMessage(L"%1") << ScpText(rq.GetStatus()); });
        if (!rq.SendResponse(&assoc, &responseData)) break;
    }
    assoc.Release();
    assoc.Abort();
    return 0;
}

bool CThrobSCP::ProcessCommandRQ(CCommandRQ* rq, CSet* responseData) {
    IDcmAssocAC& assoc = *m_assoc;
    const CPresCtxt* context = assoc.GetSelectedPresCtxt();
    const CGUID abstractSyntax = context ? context->m_abstractSyntax : CGUID();
    const CGUID sopClass = rq->GetUIDSopClass();
    if (!rq->Validate(&assoc)) return true;
    if (abstractSyntax != sopClass && rq->GetMsg() != msgCCancel) {
        rq->SetProcessingFailure(sopClass.ToString() +
                                 L": SOP class of message conflicts with selected Presentation Context");
        return true;
    }
    switch (rq->GetMsg()) {
    case msgCStore:
        if (rq->HasData())
            OnCStore(rq, context->m_transferSyntaxes.GetSize() > 0 ? context->m_transferSyntaxes[0] : CGUID());
        else
            rq->SetStatus(Status(0x0115));
        break;
    case msgCGet:
    case msgCFind:
    case msgCMove:
        if (rq->HasData())
            OnCFindMoveGet(rq, responseData);
        else
            rq->SetStatus(Status(0x0115));
        break;
    case msgCEcho:
    case msgCCancel: break;
    default: {
        auto data = std::make_unique<CSet>();
        if (rq->HasData() && !assoc.ReceiveDataSet(data.get(), nullptr)) {
            rq->SetProcessingFailure(L"failed to receive data set");
            break;
        }
        switch (rq->GetMsg()) {
        case msgNEventReport: OnNEventReport(rq, std::move(data)); break;
        case msgNAction: OnNAction(rq, std::move(data)); break;
        case msgNCreate: OnNCreate(rq, std::move(data)); break;
        case msgNSet: OnNSet(rq, std::move(data)); break;
        default: {
            CString text;
            text.Format(L"unrecognized operation: 0x%04X", unsigned(rq->GetMsg()));
            NGEventLog::LogIf(NGEventLog::Warning, 10373, [&] { return CMessage(L"%1") << text; });
            rq->SetStatus(Status(0x0211));
            break;
        }
        }
        break;
    }
    }
    return true;
}

void CThrobSCP::OnCStore(CCommandRQ* rq, const CGUID&) {
    rq->SetProcessingFailure(L"C-STORE is not supported by this SCP");
}

void CThrobSCP::OnNEventReport(CCommandRQ* rq, std::unique_ptr<CSet>) {
    rq->SetProcessingFailure(L"N-EVENT-REPORT is not supported by this SCP");
}

void CThrobSCP::OnNAction(CCommandRQ* rq, std::unique_ptr<CSet>) {
    rq->SetProcessingFailure(L"N-ACTION is not supported by this SCP");
}

void CThrobSCP::OnNCreate(CCommandRQ* rq, std::unique_ptr<CSet>) {
    rq->SetProcessingFailure(L"N-CREATE is not supported by this SCP");
}

void CThrobSCP::OnNSet(CCommandRQ* rq, std::unique_ptr<CSet>) {
    rq->SetProcessingFailure(L"N-SET is not supported by this SCP");
}

void CThrobSCP::OnCFindMoveGet(CCommandRQ* rq, CSet* responseData) {
    IDcmAssocAC& assoc = *m_assoc;
    CSet identifier;
    if (!assoc.ReceiveDataSet(&identifier, nullptr)) {
        rq->SetProcessingFailure(L"failed to receive identifier");
        return;
    }
    const EMsg msg = rq->GetMsg();
    CString destination;
    if (msg == msgCMove) {
        destination = rq->GetSet().GetString(tagMoveDestination);
        if (destination.IsEmpty()) {
            rq->SetStatus(Status(0xA801));
            return;
        }
    }
    int priority = 0;
    rq->GetSet().GetValue(tagPriority, &priority);
    const CPresCtxt* context = assoc.GetSelectedPresCtxt();
    CQueryCtx ctx{this, &identifier, context ? context->m_abstractSyntax : CGUID(), 0};
    CStatus status;
    if (!m_query->Start(&status, &ctx)) {
        rq->SetStatus(status);
        return;
    }
    RG<CGUID> failed;
    for (;;) {
        std::unique_ptr<CSet> match = m_query->Next(&status, &ctx);
        rq->SetStatus(status);
        if (!match || !IsPending(status)) break;
        if (CheckForCancel(*rq)) {
            rq->SetStatus(Status(0xFE00));
            break;
        }
        if (msg == msgCFind) {
            if (!rq->SendResponse(&assoc, match.get())) break;
            continue;
        }
        PerformSubOperations(&status, *match, destination, priority, &failed);
        if (status.GetValue() != 0) {
            if (failed.GetSize() > 0) responseData->InsertValue(tagFailedSOPInstanceUIDList, failed);
            rq->SetStatus(status);
            break;
        }
    }
}

bool CThrobSCP::ReceiveStoreDataSet(CCommandRQ* rq, CSet* set, std::shared_ptr<CFile> file) {
    if (!m_assoc->ReceiveDataSet(set, std::move(file))) {
        rq->SetProcessingFailure(L"failed to receive data set");
        return false;
    }
    // An object stored under the command's UID must be that object: one
    // whose data set names another would be found under two identities.
    const CGUID instance = set->GetUID(tagSOPInstanceUID);
    const CGUID sopClass = set->GetUID(tagSOPClassUID);
    if (instance != rq->GetUIDSopInstance() || sopClass != rq->GetUIDSopClass()) {
        // Only the command's UID, which was checked, reaches the log.
        NGEventLog::LogIf(NGEventLog::Error, 10378, [&] {
            return CMessage(L"%1: data set is not the instance or SOP class of the command")
                   << rq->GetUIDSopInstance().ToString();
        });
        rq->SetStatus(Status(0xA900, L"data set does not match the command's SOP class or instance"));
        return false;
    }
    return true;
}

bool CThrobSCP::CheckForCancel(const CCommandRQ& rq) {
    IDcmAssocAC& assoc = *m_assoc;
    if (!assoc.WaitForIncoming(0)) return false;
    CCommandRQ command;
    if (!assoc.ReceiveCommand(&command)) {
        NGEventLog::LogIf(NGEventLog::Warning, 10374, CMessage(L"failed to receive command"));
        return false;
    }
    CStatus status;
    if (!command.IsValid(&status, &assoc)) {
        NGEventLog::LogIf(NGEventLog::Warning, 10375, [&] { return CMessage(L"%1") << ScpText(status); });
        return false;
    }
    if (command.GetMsg() != msgCCancel) {
        NGEventLog::LogIf(NGEventLog::Warning, 10376,
                          [&] { return CMessage(L"%1: received unexpected command") << ScpText(command); });
        return false;
    }
    if (command.GetMessageIndex() == rq.GetMessageIndex()) return true;
    NGEventLog::LogIf(NGEventLog::Warning, 10377,
                      [&] { return CMessage(L"%1: couldn't not find request being canceled") << ScpText(command); });
    return false;
}

} // namespace NDcm
