// How long an association this workstation requests may wait on its peer:
// for the connection to be taken, and for each read or write of the
// association's exchange; from the library key's "DICOM" values.
#pragma once

#include "platform/types.h"

namespace NDcmNet {

// "ConnectTimeout": seconds a node may take to take the connection.
inline constexpr DWORD kDefaultConnectTimeoutSeconds = 30;
// "ReadTimeout": seconds a node may stay silent (or refuse our bytes) while
// the association is negotiated, used or released.
inline constexpr DWORD kDefaultReadTimeoutSeconds = 120;

struct SRequestTimeouts {
    WORD connectSeconds = WORD(kDefaultConnectTimeoutSeconds);
    WORD readSeconds = WORD(kDefaultReadTimeoutSeconds);
};

// The settings, each 1 to 3600; the defaults where the key or a value is missing.
SRequestTimeouts ReadRequestTimeouts();

} // namespace NDcmNet
