// CAssocTee: one side of the relay of IDcmListener::Sniff. A passive
// association that parses what it reads and passes every byte read on,
// unchanged, to its partner's connection.
#pragma once

#include "tagstream/net/assoctcp.h"

class CAssocTee : public CAssocTCP {
public:
    CAssocTee(bool requester, int handle) : CAssocTCP(requester, handle) { Machine().SetPassive(); }

    void SetPartner(CAssocTee* partner) { m_partner = partner; }
    // Takes over the requester's A-ASSOCIATE-RQ that the other tee read,
    // so that this tee can read the acceptor's answer to it.
    bool TakeOverRequest(CAssocTee& requesterSide);
    // The readable test of the relay's loop: 1 readable, 0 not yet, -1 failure.
    int WaitReadable(int milliseconds) { return Socket().WaitReadable(milliseconds); }

protected:
    // Stops quietly on a failed read: the relay ends at its next read.
    bool Receive(void* buffer, int size, int flags) override;

private:
    CAssocTee* m_partner = nullptr;
};
