// NCnMove::CMoveImports: the connection service's running imports by job
// UID: ImportData runs one, a stop of the receive activity cancels it.
#pragma once

#include "svcbridge/connection/service/move/moveimport.h"

#include <deque>
#include <map>
#include <mutex>

namespace NCnMove {

class CMoveImports {
public:
    // Runs the import of the job on the calling thread (CMoveImport::Run);
    // a job whose stop came before its import gives 0xFE00 at once.
    NDcm::CStatus Import(const SMoveRequest& request, const CGUID& job, const CMoveImport::ProgressFn& progress = {});

    // Cancels the running import of the job; true when one runs. A stop of
    // a job not running yet is kept (the last kKeptStops of them), so that
    // its import, should it come after all, does not start.
    bool Cancel(const CGUID& job);

    // Whether an import of the job runs.
    bool IsRunning(const CGUID& job) const;

    static constexpr std::size_t kKeptStops = 64;

private:
    mutable std::mutex m_lock;
    std::map<CString, CMoveImport*> m_running;
    std::deque<CString> m_stopped;
};

} // namespace NCnMove
