/*
 * Turns a trigger for a study into queued send jobs, one for each known destination of each
 * protocol that applies. Reload supplies the protocols, and without a successful load OnTrigger
 * submits nothing. For each protocol OnTrigger collects the objects through m_study, copies them
 * into a job per destination and gives it to m_queue with the first try set by StartTime.
 */
#include "svcbridge/connection/service/send/autotransmit.h"

#include "basecraft/eventlog.h"
#include "platform/wintime.h"

#include <ctime>

namespace NCnSend {

namespace {

using NGEventLog::CMessage;

constexpr DWORD kDay = 24 * 3600;

} // namespace

CAutoTransmit::CAutoTransmit(CSendQueue* queue, FDestination destination, FStudy study, FClock clock)
    : m_queue(queue), m_destination(std::move(destination)), m_study(std::move(study)), m_clock(std::move(clock)) {}

bool CAutoTransmit::Reload() {
    auto routes = std::make_unique<CAutoRouteMgr>();
    const bool loaded = routes->Init();
    // The routes are loaded before the lock is taken, so triggers wait only for the swap. A failed
    // load drops the earlier routes too, which stops automatic sending until a Reload succeeds.
    std::lock_guard guard(m_lock);
    m_routes = loaded ? std::move(routes) : nullptr;
    return loaded;
}

// Schedule 0 starts at once, 2 at a time of day, and the others m_delayTime seconds from now. If a
// time conversion fails, the job starts at once.
std::int64_t CAutoTransmit::StartTime(const CForwardiaProtocol& protocol, std::int64_t now) const {
    switch (protocol.m_schedule) {
    case 0: return now;
    case 2: {
        // Today at that time of day, or tomorrow once it has passed.
        SYSTEMTIME local;
        if (!NPlat::UnixSecondsToLocalTime(now, &local)) return now;
        // The remainder keeps the hour below 24. For example, 80130 gives 22:15:30, and 90000
        // wraps to 3600, which is 01:00:00.
        const DWORD time = protocol.m_transmissionTime % kDay;
        local.wHour = static_cast<WORD>(time / 3600);
        local.wMinute = static_cast<WORD>(time / 60 % 60);
        local.wSecond = static_cast<WORD>(time % 60);
        long long at = 0;
        if (!NPlat::LocalTimeToUnixSeconds(local, &at)) return now;
        return at >= now ? at : at + kDay;
    }
    default: return now + protocol.m_delayTime;
    }
}

std::vector<CGUID> CAutoTransmit::OnTrigger(const CGUID& study, const RG<CGUID>& images, unsigned int kind,
                                            const CGUID& origin) {
    std::vector<CGUID> submitted;
    const std::int64_t now = m_clock ? m_clock() : static_cast<std::int64_t>(std::time(nullptr));
    // Held to the end, so Reload cannot replace m_routes while its protocols are in use.
    std::lock_guard guard(m_lock);
    if (!m_routes || kind == eForwardiaDisabled) return submitted;
    RG<CForwardiaProtocol*> applying;
    m_routes->GetCurrentList(&applying, static_cast<EForwardiaTriggers>(kind), origin);
    for (const CForwardiaProtocol* protocol : applying) {
        SJob objects;
        // Collected once per protocol and shared by its destinations; a failure here skips this
        // protocol only.
        if (!m_study(study, images, &objects) || objects.m_objects.empty()) {
            NGEventLog::LogIf(NGEventLog::Error, 14607, [&] {
                return CMessage(L"Auto-transmit protocol %1: study %2 has no objects to send")
                       << protocol->GetName() << study.ToString();
            });
            continue;
        }
        for (const CGUID& destinationUid : protocol->m_destinationUids) {
            SJob job = objects;
            job.m_uid = CGUID();
            // An unknown destination costs only its own job: with three destinations and one
            // unknown, two jobs are submitted.
            if (!m_destination(destinationUid, &job.m_destination)) {
                NGEventLog::LogIf(NGEventLog::Error, 14608, [&] {
                    return CMessage(L"Auto-transmit protocol %1: destination %2 is unknown")
                           << protocol->GetName() << destinationUid.ToString();
                });
                continue;
            }
            job.m_studyUid = study;
            job.m_name = protocol->GetName();
            job.m_submitted = now;
            job.m_priority = static_cast<int>(protocol->m_sendPriority);
            job.m_nextTry = StartTime(*protocol, now);
            job.m_state = jobQueued;
            const CGUID uid = m_queue->Submit(std::move(job));
            // A job the queue returned no valid UID for is left out of the result.
            if (uid.IsValid()) submitted.push_back(uid);
        }
    }
    return submitted;
}

} // namespace NCnSend
