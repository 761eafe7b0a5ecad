// NCnSend::CAutoTransmit: turns a trigger of the database service (a study,
// its origin and the kind of trigger) into send jobs: the auto-route
// manager answers which protocols apply now, and each protocol's
// destinations get one job each in the send queue.
//
// The protocol values this side gives a meaning: "DestinationUIDs" (one job
// per destination), "SendPriority" (the job's priority), "Schedule" (0 at
// once; 1, the default, "DelayTime" seconds after the trigger; 2 at
// "TransmissionTime", seconds after local midnight, next to come).
#pragma once

#include "forwardia/autoroutemgr.h"
#include "svcbridge/connection/service/send/sendqueue.h"

#include <functional>
#include <memory>
#include <mutex>

namespace NCnSend {

class CAutoTransmit {
public:
    // The service's answers: a destination's connection values by its UID,
    // and a study's objects (with its patient and study texts) by its UID,
    // only the images named when any are. False when unknown.
    using FDestination = std::function<bool(const CGUID& destination, SDestination* out)>;
    using FStudy = std::function<bool(const CGUID& study, const RG<CGUID>& images, SJob* out)>;
    // Seconds since 1970, UTC.
    using FClock = std::function<std::int64_t()>;

    CAutoTransmit(CSendQueue* queue, FDestination destination, FStudy study, FClock clock = {});

    // Reads the protocols again (at the start and on request); false when
    // this computer does not run the study database or holds no protocols.
    bool Reload();
    // The jobs submitted for the trigger, one per destination of each
    // protocol that applies; a destination or study that cannot be had is
    // logged and skipped.
    std::vector<CGUID> OnTrigger(const CGUID& study, const RG<CGUID>& images, unsigned int kind, const CGUID& origin);

private:
    std::int64_t StartTime(const CForwardiaProtocol& protocol, std::int64_t now) const;

    CSendQueue* m_queue;
    FDestination m_destination;
    FStudy m_study;
    FClock m_clock;
    std::mutex m_lock;
    std::unique_ptr<CAutoRouteMgr> m_routes; // under m_lock; null until loaded
};

} // namespace NCnSend
