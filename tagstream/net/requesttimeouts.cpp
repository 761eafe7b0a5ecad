/*
 * Starts from the default timeouts and replaces them from the DICOM key if it opens; the upper
 * bound of 3600 fits the WORD casts.
 */
#include "tagstream/net/requesttimeouts.h"

#include "basecraft/gkey.h"

namespace NDcmNet {

SRequestTimeouts ReadRequestTimeouts() {
    SRequestTimeouts timeouts;
    CGKey key;
    if (!key.OpenVestral(L"DICOM", false, false)) return timeouts;
    timeouts.connectSeconds = WORD(key.GetTagDWORD(L"ConnectTimeout", kDefaultConnectTimeoutSeconds, 1, 3600));
    timeouts.readSeconds = WORD(key.GetTagDWORD(L"ReadTimeout", kDefaultReadTimeoutSeconds, 1, 3600));
    return timeouts;
}

} // namespace NDcmNet
