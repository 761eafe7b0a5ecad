// CItemPresCtxt: a presentation context as an association holds it: the
// context with its id and item type (proposed or answered), and the steps
// of negotiation: the acceptor's choice of a transfer syntax, the
// requestor's merge of the answer, and the check of a received item.
#pragma once

#include "platform/types.h"
#include "tagstream/net/presctxt.h"

namespace NDcm {
class CDump;
}

class CItemPresCtxt {
public:
    enum EType : BYTE { typeRQ = 0x20, typeAC = 0x21 };

    CItemPresCtxt(BYTE type, int id, const NDcm::CPresCtxt& context) : m_type(type), m_id(id), m_ctx(context) {}

    BYTE GetType() const { return m_type; }
    int GetId() const { return m_id; }
    bool IsAnswer() const { return m_type == typeAC; }
    // The result byte: -1 in a proposed item.
    int GetResult() const { return m_ctx.m_result; }
    NDcm::CPresCtxt& Context() { return m_ctx; }
    const NDcm::CPresCtxt& Context() const { return m_ctx; }

    // Acceptor: answers the proposal with the proposer's first transfer
    // syntax that is acceptable, implicit VR little endian tried last. An
    // empty acceptable list rejects the abstract syntax. True when accepted.
    bool Negotiate(const RG<CGUID>& acceptable);
    // Requestor: takes the acceptor's answer for this proposal. False, with
    // a log line, when the answer cannot stand (the AC is then invalid).
    bool MergeAnswer(const CItemPresCtxt& answer);
    // The check of a received item: false when it makes its PDU invalid.
    bool Check() const;

    void Dump(NDcm::CDump* dump) const;

private:
    BYTE m_type;
    int m_id;
    NDcm::CPresCtxt m_ctx;
};
