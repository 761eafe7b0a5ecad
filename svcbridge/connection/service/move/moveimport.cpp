/*
 * Runs one C-MOVE exchange with a DICOM node: it opens an association, proposes the MOVE model,
 * sends the identifier and reads responses until a final one arrives. A cancel from another thread
 * only sets an atomic flag; the loop in Run polls it and sends the C-CANCEL itself, so the
 * association is used by one thread. The counts of the latest response are kept for the caller,
 * and failures are turned into a logged status in one place.
 */
#include "svcbridge/connection/service/move/moveimport.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidts.h"
#include "platform/tick.h"
#include "tagstream/net/listener.h"

#include <vector>

namespace NCnMove {

const CGUID uidStudyRootMove(L"1.2.840.10008.5.1.4.1.2.2.2");
const CGUID uidPatientRootMove(L"1.2.840.10008.5.1.4.1.2.1.2");

namespace {

using NDcm::CTag;
using NGEventLog::CMessage;

constexpr CTag kLevel{0x0008, 0x0052};
// Group 0000 elements are read from a response's command set, whereas the level above comes from
// the identifier.
constexpr CTag kRemaining{0x0000, 0x1020};
constexpr CTag kCompleted{0x0000, 0x1021};
constexpr CTag kFailed{0x0000, 0x1022};
constexpr CTag kWarning{0x0000, 0x1023};
// The service's own private elements of an import request.
constexpr unsigned short kServiceGroup = 0x3109;

bool IsPending(int status) { return status == 0xFF00 || status == 0xFF01; }

int Count(const NDcm::CSet& command, CTag tag) {
    unsigned int value = 0;
    return command.GetValue(tag, &value) ? int(value) : -1;
}

SMoveProgress Counts(const NDcm::CSet& command) {
    // Filled by position, so the order must follow the members of SMoveProgress.
    return SMoveProgress{Count(command, kRemaining), Count(command, kCompleted), Count(command, kFailed),
                         Count(command, kWarning)};
}

CString Hex(int status) { return FormatString(L"0x%04X", unsigned(status)); }

} // namespace

// The mask keeps the top four bits: 0xB007 gives 0xB000 and is a warning, 0xA702 gives 0xA000 and
// is a failure.
bool IsSuccessOrWarning(int status) { return status == 0x0000 || status == 0x0001 || (status & 0xF000) == 0xB000; }

void MoveIdentifier(const NDcm::CSet& identifier, NDcm::CSet* sent) {
    sent->Copy(identifier);
    // The tags are collected first and removed afterwards, so that the set does not change while
    // it is iterated.
    std::vector<CTag> own;
    for (const auto& element : *sent) {
        if (element.GetTag().GetGroup() == kServiceGroup) own.push_back(element.GetTag());
    }
    for (CTag tag : own) sent->RemoveValue(tag, sent);
}

CGUID MoveModel(const NDcm::CSet& identifier) {
    // DICOM pads text to an even length, so the seven letters of PATIENT travel with a trailing
    // space that Trim takes off before the comparison.
    return identifier.GetString(kLevel).Trim() == L"PATIENT" ? uidPatientRootMove : uidStudyRootMove;
}

// The status comment is also the text of the log entry, so a caller only has to return the result.
NDcm::CStatus CMoveImport::Fail(int code, const CString& what) {
    NDcm::CStatus status;
    status.SetValue(code, m_request.calledAeTitle + L": " + what + L" (status " + Hex(code) + L")");
    NGEventLog::LogIf(NGEventLog::Error, 11190, [&] {
        return CMessage(L"C-MOVE from %1 to %2 failed: %3") << m_request.calledAeTitle << m_request.moveDestination
                                                             << status.GetComment();
    });
    return status;
}

NDcm::CStatus CMoveImport::Run(const ProgressFn& progress) {
    // Returned wherever a requested cancel takes effect; it bypasses Fail and so is not logged as
    // an error.
    NDcm::CStatus cancelled;
    cancelled.SetValue(kStatusCancel, CString());
    if (m_cancel.load()) return cancelled;
    if (!m_request.identifier || m_request.identifier->IsEmpty())
        return Fail(kStatusProcessingFailure, L"the import names nothing to retrieve");

    const CString node = FormatString(L"%s@%s:%u", m_request.calledAeTitle.GetString(), m_request.host.GetString(),
                                      m_request.port);
    std::unique_ptr<IDcmAssocRQ> assoc =
        IDcmListener::CreateAssocRQ(m_request.host, m_request.port, ref_ptr<IDcmFeedback>());
    if (!assoc) return Fail(kStatusProcessingFailure, L"no connection with " + node);
    const CGUID model = MoveModel(*m_request.identifier);
    const RG<CGUID> syntaxes{NDcm::uidTSExplicitLittleEndian, NDcm::uidTSImplicitLittleEndian};
    const CString calling = m_request.callingAeTitle.IsEmpty() ? m_request.moveDestination : m_request.callingAeTitle;
    if (!assoc->Request(m_request.calledAeTitle, calling, RG<NDcm::CPresCtxt>{NDcm::CPresCtxt(model, syntaxes)}))
        return Fail(kStatusProcessingFailure, L"the association with " + node + L" was not established");
    // An association can be established although the node refused the one context proposed, so
    // this needs its own check. The association is intact here and is released, not aborted.
    if (!assoc->SelectPresCtxt(model, syntaxes)) {
        assoc->Release();
        return Fail(kStatusProcessingFailure, L"the node does not take " + model.ToString());
    }
    // Connecting and negotiating take time. A cancel that arrived meanwhile ends here, before
    // there is a move for the node to cancel.
    if (m_cancel.load()) {
        assoc->Release();
        return cancelled;
    }

    NDcm::CSet identifier;
    MoveIdentifier(*m_request.identifier, &identifier);
    NDcm::CCommandRQ move(NDcm::msgCMove, model, CGUID(), m_request.priority);
    move.GetSet().InsertValue(NDcm::tagMoveDestination, m_request.moveDestination);
    // For errors from the sending of the request onwards: the exchange is broken in the middle, so
    // the association is aborted instead of released.
    const auto lost = [&](const wchar_t* what) {
        assoc->Abort();
        return Fail(kStatusProcessingFailure, what);
    };
    if (!assoc->SendCommand(&move, &identifier)) return lost(L"the C-MOVE request could not be sent");

    // The wait for each response is cut into seconds, so that a cancel
    // asked for meanwhile goes out within one.
    const DWORD readLimitMs = DWORD(assoc->GetTimeout()) * 1000;
    DWORD lastHeard = NPlat::GetTickCount();
    DWORD cancelSentAt = 0;
    bool cancelSent = false;
    for (;;) {
        // Sent once only. The loop then goes on, because the node still owes a final response.
        if (m_cancel.load() && !cancelSent) {
            if (!move.SendCancel(assoc.get())) return lost(L"the C-CANCEL request could not be sent");
            cancelSent = true;
            cancelSentAt = NPlat::GetTickCount();
        }
        // A node that goes on after the cancel, silent or sending, is left.
        if (cancelSent && NPlat::GetTickCount() - cancelSentAt >= m_cancelAnswerSeconds * 1000) {
            NGEventLog::LogIf(NGEventLog::Warning, 11191, [&] {
                return CMessage(L"%1: C-MOVE cancel not answered, association aborted") << m_request.calledAeTitle;
            });
            assoc->Abort();
            return cancelled;
        }
        if (!assoc->WaitForIncoming(1)) {
            if (!assoc->IsEstablished()) return lost(L"the association was lost before the final response");
            // Silence is measured from the last response, not from the start, so a long move that
            // keeps reporting does not run into the limit.
            if (readLimitMs != 0 && NPlat::GetTickCount() - lastHeard >= readLimitMs)
                return lost(FormatString(L"no response within %u s", unsigned(assoc->GetTimeout())));
            continue;
        }
        NDcm::CCommandRSP rsp;
        if (!assoc->ReceiveCommand(&rsp)) return lost(L"the response could not be read");
        lastHeard = NPlat::GetTickCount();
        if (!rsp.IsValid(move, assoc.get())) return lost(L"the response does not answer the C-MOVE request");
        // Pending responses carry no data set; a final one may carry the
        // Failed SOP Instance UID List, which the counts already tell.
        if (rsp.HasData() && !assoc->ReceiveDataSet(nullptr, nullptr))
            return lost(L"the response's data set could not be read");
        // Stored before the status is looked at, so that the counts of a final response are kept
        // too and the warning entry below can use them.
        m_last = Counts(rsp.GetSet());
        const int code = rsp.GetStatus().GetValue();
        if (IsPending(code)) {
            if (progress) progress(m_last);
            continue;
        }
        // A final response ends the exchange whatever its status, so the release stands before all
        // the outcomes below.
        assoc->Release();
        NDcm::CStatus status;
        // Only this status confirms the cancel. If the node had finished before the C-CANCEL
        // reached it, its real final status is returned, for example success.
        if (code == kStatusCancel && cancelSent) return cancelled;
        // A cancel nobody asked for would pass for success with the session.
        if (code == kStatusCancel) return Fail(kStatusProcessingFailure, L"the node cancelled the move unasked (0xFE00)");
        if (code == 0x0000) return status;
        if (IsSuccessOrWarning(code)) {
            status.SetValue(code, m_request.calledAeTitle + L": C-MOVE ended with warning status " + Hex(code));
            NGEventLog::LogIf(NGEventLog::Warning, 11192, [&] {
                return CMessage(L"C-MOVE from %1 to %2 ended with status %3 (%4 failed, %5 with warnings)")
                       << m_request.calledAeTitle << m_request.moveDestination << Hex(code) << m_last.failed
                       << m_last.warning;
            });
            return status;
        }
        CString text = L"C-MOVE refused by the node";
        // The node's own explanation, when it sends one, is carried into the status comment and
        // the log.
        if (!rsp.GetStatus().GetComment().IsEmpty()) text += L": " + rsp.GetStatus().GetComment();
        return Fail(code, text);
    }
}

} // namespace NCnMove
