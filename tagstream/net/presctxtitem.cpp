/*
 * Carries one presentation context through negotiation by changing it in place. On the accepting
 * side Negotiate turns a proposal into its answer; on the requesting side MergeAnswer folds the
 * peer's item into the own proposal, whose abstract syntax stays because the answer's is not
 * copied. Both leave an accepted context with exactly one transfer syntax. Check judges an item by
 * itself, without comparing it with its counterpart.
 */
#include "tagstream/net/presctxtitem.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidts.h"
#include "tagstream/dump.h"

#include <algorithm>

using NGEventLog::CMessage;
using NGEventLog::Error;
using NGEventLog::Warning;

bool CItemPresCtxt::Negotiate(const RG<CGUID>& acceptable) {
    m_type = typeAC;
    CGUID chosen;
    if (acceptable.IsEmpty()) {
        m_ctx.m_result = NDcm::CPresCtxt::abstractSyntaxNotSupported;
        chosen = CGUID(L"AS.not.supported");
    } else {
        RG<CGUID>& proposed = m_ctx.m_transferSyntaxes;
        // The first acceptable entry ends the loop. With implicit, explicit proposed and both
        // acceptable, the swap brings explicit to index 0, where it is chosen. Were only implicit
        // acceptable, it would be found at index 1, where the swap is with itself.
        for (int i = 0; i < proposed.GetSize() && !chosen.IsValid(); ++i) {
            // Implicit VR little endian is every peer's fallback: any other
            // acceptable syntax the proposer offers is preferred to it.
            if (proposed[i] == NDcm::uidTSImplicitLittleEndian)
                std::swap(proposed[i], proposed[proposed.GetSize() - 1]);
            if (std::find(acceptable.begin(), acceptable.end(), proposed[i]) != acceptable.end()) chosen = proposed[i];
        }
        if (chosen.IsValid()) {
            m_ctx.m_result = NDcm::CPresCtxt::acceptance;
        } else {
            m_ctx.m_result = NDcm::CPresCtxt::transferSyntaxesNotSupported;
            chosen = CGUID(L"TS.not.supported");
        }
    }
    // A rejected context carries the placeholder as its transfer syntax in the AC.
    m_ctx.m_transferSyntaxes = RG<CGUID>{chosen};
    return m_ctx.m_result == NDcm::CPresCtxt::acceptance;
}

bool CItemPresCtxt::MergeAnswer(const CItemPresCtxt& answer) {
    // The item type doubles as the mark of an answered proposal, so a second answer for the same
    // context is refused and the first one stands.
    if (IsAnswer()) {
        NGEventLog::LogIf(Error, 10462,
                          [&] { return CMessage(L"%1: presentation context already accepted") << answer.m_ctx; });
        return false;
    }
    // Set before the checks below, so a proposal whose answer fails them counts as answered too.
    m_type = answer.m_type;
    m_ctx.m_result = answer.m_ctx.m_result;
    // A rejection needs no transfer syntax: whatever the answer carries there is ignored and the
    // proposed list stays.
    if (m_ctx.m_result != NDcm::CPresCtxt::acceptance) return true;
    if (answer.m_ctx.m_transferSyntaxes.GetSize() != 1) {
        NGEventLog::LogIf(Error, 10463, [&] { return CMessage(L"%1: missing transfer syntax") << answer.m_ctx; });
        return false;
    }
    const CGUID& ts = answer.m_ctx.m_transferSyntaxes[0];
    const RG<CGUID>& proposed = m_ctx.m_transferSyntaxes;
    // The acceptor may only pick from what was proposed. The list then shrinks to that pick, since
    // readers take the first entry as the agreed syntax.
    if (std::find(proposed.begin(), proposed.end(), ts) == proposed.end()) {
        NGEventLog::LogIf(Error, 10464, [&] { return CMessage(L"%1: incorrect transfer syntax") << answer.m_ctx; });
        return false;
    }
    m_ctx.m_transferSyntaxes = RG<CGUID>{ts};
    return true;
}

bool CItemPresCtxt::Check() const {
    if (m_id < 1 || m_id > 255) {
        NGEventLog::LogIf(Error, 10456, [&] { return CMessage(L"%1: presentation Context ID out of range") << m_id; });
        return false;
    }
    // An even id is logged but does not fail the item: 4 goes on to the next checks, while 0 and
    // 256 have already failed above.
    if (m_id % 2 == 0)
        NGEventLog::LogIf(Warning, 10457,
                          [&] { return CMessage(L"%1: even ID in Presentation Context Item") << m_id; });
    if (m_type == typeRQ && !m_ctx.m_abstractSyntax.IsValid()) {
        NGEventLog::LogIf(Error, 10458, [&] {
            return CMessage(L"%1: Abstract Syntax Item missing in Presentation Context (RQ)") << m_id;
        });
        return false;
    }
    // The transfer syntax of a rejected context has no meaning, so its absence must not make the
    // PDU invalid.
    if (m_type == typeAC && m_ctx.m_result != NDcm::CPresCtxt::acceptance) return true;
    if (m_ctx.m_transferSyntaxes.IsEmpty()) {
        NGEventLog::LogIf(Error, 10459, [&] {
            return CMessage(L"%1: Transfer Syntax Item missing in Presentation Context Item") << m_id;
        });
        return false;
    }
    if (m_type == typeAC && m_ctx.m_transferSyntaxes.GetSize() > 1) {
        NGEventLog::LogIf(Warning, 10460, [&] {
            return CMessage(L"%1: too many Transfer Syntax Items in Presentation Context Item (AC)") << m_id;
        });
        NGEventLog::LogIf(Warning, 10461, [&] {
            return CMessage(L"Defaulting to first Transfer Syntax: %1") << m_ctx.m_transferSyntaxes[0];
        });
    }
    return true;
}

void CItemPresCtxt::Dump(NDcm::CDump* dump) const {
    dump->WritePrefix();
    *dump << L"Presentation Context:\n";
    // Each SetIndent(1) needs its SetIndent(-1) below: an outer pair for the context, an inner one
    // for the transfer syntaxes.
    dump->SetIndent(1);
    dump->WritePrefix();
    *dump << L"context id: " << m_id << L"\n";
    if (IsAnswer()) {
        dump->WritePrefix();
        *dump << L"result: " << NDcm::PresCtxtResultText(m_ctx.m_result) << L"\n";
    }
    dump->WritePrefix();
    *dump << L"abstract syntax: " << m_ctx.m_abstractSyntax << L"\n";
    dump->WritePrefix();
    *dump << L"transfer syntax: \n";
    dump->SetIndent(1);
    for (const CGUID& ts : m_ctx.m_transferSyntaxes) {
        dump->WritePrefix();
        *dump << ts << L"\n";
    }
    dump->SetIndent(-1);
    if (m_ctx.m_role != NDcm::roleDefault) {
        dump->WritePrefix();
        *dump << L"role: " << NDcm::RoleText(m_ctx.m_role) << L"\n";
    }
    dump->SetIndent(-1);
}
