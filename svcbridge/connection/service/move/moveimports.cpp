/*
 * Makes a running import reachable by its job UID, so that another thread can cancel it. One mutex
 * guards both the running imports and the stops that came early; it is held for this bookkeeping,
 * not during the run.
 */
#include "svcbridge/connection/service/move/moveimports.h"

#include <algorithm>

namespace NCnMove {

NDcm::CStatus CMoveImports::Import(const SMoveRequest& request, const CGUID& job,
                                   const CMoveImport::ProgressFn& progress) {
    const CString key = job.ToString();
    CMoveImport import(request);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto stopped = std::find(m_stopped.begin(), m_stopped.end(), key);
        if (stopped != m_stopped.end()) {
            // The kept stop is used up by this import, which is not entered in the map; Run then
            // returns at once.
            m_stopped.erase(stopped);
            import.Cancel();
        } else if (!m_running.emplace(key, &import).second) {
            // A second import under a running job's UID: the job is the first one's.
            NDcm::CStatus busy;
            busy.SetValue(kStatusProcessingFailure, request.calledAeTitle + L": job " + key + L" is already importing");
            return busy;
        }
    }
    const NDcm::CStatus status = import.Run(progress);
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_running.find(key);
    // The map points to a local object, so its entry must go before the return. The comparison
    // spares an entry that belongs to another import.
    if (it != m_running.end() && it->second == &import) m_running.erase(it);
    return status;
}

bool CMoveImports::Cancel(const CGUID& job) {
    const CString key = job.ToString();
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_running.find(key);
    if (it != m_running.end()) {
        // Called under the lock, so the import cannot be removed and destroyed meanwhile.
        it->second->Cancel();
        return true;
    }
    if (std::find(m_stopped.begin(), m_stopped.end(), key) == m_stopped.end()) {
        m_stopped.push_back(key);
        if (m_stopped.size() > kKeptStops) m_stopped.pop_front();
    }
    return false;
}

bool CMoveImports::IsRunning(const CGUID& job) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_running.count(job.ToString()) != 0;
}

} // namespace NCnMove
