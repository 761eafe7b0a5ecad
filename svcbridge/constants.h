// Fixed values of the service layer: the time-outs of sessions and of the
// client-interface listener, the size limit of a send job, the product
// text, the local computer name, and the query-key tag lists of the
// database service.
#pragma once

#include "basecraft/ostreltick.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"

namespace NSvcBridge {

// Every lock that the listener takes on its list of sessions.
constexpr COstrelTick kListenerLockTimeout{5000};
// The listener thread's stop time-out: ten times its lock time-out.
constexpr COstrelTick kListenerStopTimeout{10 * kListenerLockTimeout.GetValue()};
// The listener's pause after a failed accept step.
constexpr COstrelTick kListenerPause{15000};
// The stop time-out of the client and server session threads.
constexpr COstrelTick kSessionStopTimeout{10000};
// The answer time-out of "Clos" and "GETC".
constexpr COstrelTick kShortRequestTimeout{500};

// The most image UIDs one send job carries: 65,536 divided by the line
// separator "\r\n" plus the longest UID.
constexpr int kMaxSendJobImages = 65536 / (2 + 64);

// The product name handed to the measurement-data logger.
constexpr const wchar_t* kProductText = L"Solvane Velquor";

// This computer's name in lower case, read on first use and kept; asked
// again while it cannot be read.
CString GetLocalComputerName();

// Query/retrieve level key of the database service's own query code.
constexpr NDcm::CTag DCM_TAG_3111_00FF{0x311100FFu};

// The query keys of the database service's clients, servers, importer and
// change events, and the keys of its SQL query builder; each list ends with
// the sentinel (FFFE,FFFF).
extern const NDcm::CTag kQueryKeyTags[];
extern const NDcm::CTag kSqlQueryKeyTags[];

} // namespace NSvcBridge
