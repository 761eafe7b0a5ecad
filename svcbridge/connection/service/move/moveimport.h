// NCnMove::CMoveImport: one import of the connection service by C-MOVE: the
// request's retrieve identifier moved from a node to the AE title that is
// to receive it, progress reported from each pending response, cancelled
// with C-CANCEL on request from another thread.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"
#include "tagstream/net/command.h"
#include "tagstream/set.h"
#include "tagstream/status.h"

#include <atomic>
#include <functional>

namespace NCnMove {

// Study Root and Patient Root Query/Retrieve Information Model - MOVE.
extern const CGUID uidStudyRootMove;
extern const CGUID uidPatientRootMove;

// What an import asks for: the node (called AE title, host, port), the
// workstation's AE title towards it, the move destination, the priority and
// the retrieve identifier.
struct SMoveRequest {
    CString calledAeTitle;
    CString host;
    unsigned port = 0;
    // Empty: the move destination calls the node.
    CString callingAeTitle;
    CString moveDestination;
    NDcm::CCommandRQ::EPriority priority = NDcm::CCommandRQ::priorityMedium;
    // The caller's, alive while the import runs.
    const NDcm::CSet* identifier = nullptr;
};

// The sub-operation counts of a C-MOVE response; -1 where the response
// carries none.
struct SMoveProgress {
    int remaining = -1;
    int completed = -1;
    int failed = -1;
    int warning = -1;
    friend bool operator==(const SMoveProgress&, const SMoveProgress&) = default;
};

// Status values of an import that did not come from the node: the
// association could not be made or was lost, the node did not answer in
// time, or the node does not take the MOVE model.
inline constexpr int kStatusProcessingFailure = 0x0110;
inline constexpr int kStatusCancel = 0xFE00;

// Success (0000) and the warnings (0001, Bxxx) of a final response.
bool IsSuccessOrWarning(int status);

// The identifier as it goes to the node: the request's without the
// service's own private elements (group 3109), which no node knows.
void MoveIdentifier(const NDcm::CSet& identifier, NDcm::CSet* sent);

// The MOVE model of the identifier's Query/Retrieve Level: Patient Root for
// "PATIENT", Study Root otherwise.
CGUID MoveModel(const NDcm::CSet& identifier);

class CMoveImport {
public:
    using ProgressFn = std::function<void(const SMoveProgress&)>;

    // cancelAnswerSeconds: how long a node may take to end a cancelled move
    // before the association is aborted.
    explicit CMoveImport(const SMoveRequest& request, unsigned cancelAnswerSeconds = kCancelAnswerSeconds)
        : m_request(request), m_cancelAnswerSeconds(cancelAnswerSeconds) {}
    CMoveImport(const CMoveImport&) = delete;
    CMoveImport& operator=(const CMoveImport&) = delete;

    // Runs the import on the calling thread until the node's final
    // response: success, a warning or the node's failure status as the
    // node sent it; 0xFE00 once cancelled; 0x0110 for a failure of the
    // exchange itself and for a cancel of the node's own (which would
    // otherwise pass for success). The connection and each wait on the node are bounded
    // by the network layer's "ConnectTimeout" and "ReadTimeout". Every
    // status other than success is logged with the called AE title; the
    // comment names the called AE title and the status too. progress, when
    // set, is called on this thread with the counts of each pending
    // response.
    NDcm::CStatus Run(const ProgressFn& progress = {});

    // From any thread: the running import sends C-CANCEL (within a second
    // of the call) and ends with 0xFE00 when the node confirms it or has not
    // ended the move within the cancel answer time (association aborted);
    // an import not started yet does not start.
    void Cancel() { m_cancel.store(true); }
    bool IsCancelled() const { return m_cancel.load(); }

    // The counts of the last response, pending or final.
    SMoveProgress GetLastCounts() const { return m_last; }

    static constexpr unsigned kCancelAnswerSeconds = 30;

private:
    NDcm::CStatus Fail(int code, const CString& what);

    SMoveRequest m_request;
    unsigned m_cancelAnswerSeconds;
    std::atomic<bool> m_cancel{false};
    SMoveProgress m_last;
};

} // namespace NCnMove
