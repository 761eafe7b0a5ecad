// NCnSend::CStoreSender: sends the objects of one job that are not sent yet
// over one association as a storage SCU, each in the file's own transfer
// syntax when the peer takes it, else transcoded to one it takes, and tells
// its observer each object's status as soon as the peer answers.
#pragma once

#include "svcbridge/connection/service/send/sendjob.h"
#include "svcbridge/serviceenums.h"

namespace NCnSend {

// Status words of objects that failed on this side, never offered.
inline constexpr int kStatusNoContext = 0x0122; // the peer takes no context of its SOP class
inline constexpr int kStatusNotSendable = 0xC000; // unreadable, or no codec brings it to a syntax the peer takes

class IStoreObserver {
public:
    virtual ~IStoreObserver() = default;
    virtual void OnStage(CNSvc_ActiveJobStatus /*stage*/) {}
    // The status word of the object at index of the job's object list.
    virtual void OnObject(int index, int status) = 0;
    // Asked before each object: true ends the association there.
    virtual bool IsStopAsked() { return false; }
};

struct SSendOutcome {
    // The association was accepted.
    bool m_associated = false;
    bool m_stopped = false;
    // Why the association could not be had or broke off; empty otherwise.
    CString m_error;
};

class CStoreSender {
public:
    // Transcoded copies are written into the folder, one at a time, and
    // removed once sent.
    explicit CStoreSender(CString workFolder) : m_workFolder(std::move(workFolder)) {}

    SSendOutcome Send(const SJob& job, IStoreObserver* observer) const;

private:
    CString m_workFolder;
};

} // namespace NCnSend
