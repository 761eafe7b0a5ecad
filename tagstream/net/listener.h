// IDcmListener: where associations come from. CreateAssocRQ connects to a
// DICOM node and hands out a requesting association; a listener made by
// IDcmListener__CreateInstance accepts connections on a port and hands out
// accepting associations; Sniff relays one association between a
// requester and an acceptor and lets feedback objects watch both sides.
#pragma once

#include "basecraft/refobject.h"
#include "tagstream/net/assoc.h"

#include <memory>

class IDcmListener {
public:
    virtual ~IDcmListener() = default;

    // Waits for one connection: a new accepting association, or null.
    virtual std::unique_ptr<IDcmAssocAC> Accept(ref_ptr<IDcmFeedback> feedback) = 0;
    // Ends a waiting Accept from another thread; later ones fail at once.
    virtual void CancelAccept() = 0;

    // A connected requesting association, or null (the reason logged and
    // left as the thread's last error). The connection and the
    // association's time-out are bounded by the settings of
    // requesttimeouts.h. socket -1 makes a new socket; otherwise the
    // caller's unconnected socket is used, and given back to the caller
    // when the connection fails.
    static std::unique_ptr<IDcmAssocRQ> CreateAssocRQ(CString host, unsigned port, ref_ptr<IDcmFeedback> feedback,
                                                      int socket = -1);
    // Accepts one association on listenPort, connects it to host:port and
    // passes every byte through unchanged until either side ends it.
    static bool Sniff(unsigned listenPort, CString host, unsigned port, ref_ptr<IDcmFeedback> requesterSide,
                      ref_ptr<IDcmFeedback> acceptorSide);
};

// A listener on the port, or null after a logged failure.
std::unique_ptr<IDcmListener> IDcmListener__CreateInstance(unsigned port);
