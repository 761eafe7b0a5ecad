// The values of one transmission job as the send queue keeps them: where it
// goes (the destination's connection values), what it sends (the objects as
// files with their UIDs and each object's result), and where it stands.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <cstdint>
#include <vector>

namespace NCnSend {

// Where a job stands. Queued, running and waiting jobs are pending; done,
// failed and stopped ones are completed.
enum EJobState : int { jobQueued = 0, jobRunning = 1, jobWaiting = 2, jobDone = 3, jobFailed = 4, jobStopped = 5 };

// Where one object of a job stands.
enum EObjectState : int { objectPending = 0, objectDone = 1, objectFailed = 2 };

// The status word of an object that got no answer from the peer.
inline constexpr int kNoStatus = -1;

// Whether a C-STORE status word lets the object count as sent: success and
// the warnings (0001, Bxxx, 0107, 0116).
bool IsSentStatus(int status);

// A destination's connection values as a job keeps them.
struct SDestination {
    CGUID m_uid;
    CString m_name;
    CString m_host;
    unsigned m_port = 0;
    CString m_calledAe;
    CString m_callingAe;
    // Accepted transfer syntaxes in order of preference; empty: the file's
    // own, then the uncompressed ones.
    RG<CGUID> m_transferSyntaxes;
    // The codec's parameters for a compressed syntax of that list (lossy
    // JPEG: the quality); empty for the codec's defaults.
    CString m_compressionParameters;
    // Tries after the first one, and the seconds between two tries.
    unsigned m_retries = 0;
    unsigned m_retryInterval = 60;
};

struct SObject {
    CString m_path;
    CGUID m_sopClass;
    CGUID m_sopInstance;
    int m_status = kNoStatus;
    EObjectState m_state = objectPending;
    // Tries of this object that failed.
    unsigned m_failures = 0;
};

struct SJob {
    CGUID m_uid; // empty in a new job: the queue gives it one
    CString m_name;
    SDestination m_destination;
    CGUID m_studyUid;
    CString m_patientName, m_patientId, m_studyId, m_studyDescription;
    std::vector<SObject> m_objects;
    std::int64_t m_submitted = 0; // seconds since 1970, UTC
    int m_priority = 0; // higher goes first
    EJobState m_state = jobQueued;
    // Waiting: when the next try may start (also the earliest first try of
    // a delayed job).
    std::int64_t m_nextTry = 0;
    unsigned m_tries = 0;
    std::int64_t m_started = 0;
    std::int64_t m_ended = 0;
    // Why the last try failed; empty after success.
    CString m_error;

    int CountObjects(EObjectState state) const;
};

} // namespace NCnSend
