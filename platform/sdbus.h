// The service manager of the system as the services layer sees it: an
// interface over systemd units (through sd-bus) with the status records of
// the Windows service manager, replaceable for tests. Where systemd does not
// run, Connect fails with ENOTSUP ("Operation not supported").
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <vector>

namespace NPlat {

enum : DWORD {
    SERVICE_STOPPED = 1,
    SERVICE_START_PENDING = 2,
    SERVICE_STOP_PENDING = 3,
    SERVICE_RUNNING = 4,
    SERVICE_CONTINUE_PENDING = 5,
    SERVICE_PAUSE_PENDING = 6,
    SERVICE_PAUSED = 7
};
enum : DWORD { SERVICE_WIN32_OWN_PROCESS = 0x10, SERVICE_WIN32_SHARE_PROCESS = 0x20 };
enum : DWORD { SERVICE_AUTO_START = 2, SERVICE_DEMAND_START = 3, SERVICE_DISABLED = 4 };
enum : DWORD { SERVICE_ACTIVE = 1, SERVICE_INACTIVE = 2, SERVICE_STATE_ALL = 3 };

struct SERVICE_STATUS {
    DWORD dwServiceType, dwCurrentState, dwControlsAccepted, dwWin32ExitCode, dwServiceSpecificExitCode, dwCheckPoint,
        dwWaitHint;
};
struct SERVICE_STATUS_PROCESS {
    DWORD dwServiceType, dwCurrentState, dwControlsAccepted, dwWin32ExitCode, dwServiceSpecificExitCode, dwCheckPoint,
        dwWaitHint, dwProcessId, dwServiceFlags;
};
struct CServiceEntry {
    CString name;
    CString displayName;
    SERVICE_STATUS status;
};

// Every operation returns false with the last error (errno) set on failure.
class IServiceManager {
public:
    virtual ~IServiceManager() = default;
    virtual bool Connect() = 0;
    // The name "x" stands for the unit "x.service".
    virtual bool OpenService(const CString& name) = 0;
    virtual bool QueryConfig(const CString& name, CString* displayName, DWORD* startType) = 0;
    virtual bool QueryStatus(const CString& name, SERVICE_STATUS_PROCESS* status) = 0;
    virtual bool StartService(const CString& name) = 0;
    // notActive: the refusal was that the service does not run.
    virtual bool StopService(const CString& name, bool* notActive) = 0;
    // The services that depend on this one, in the given states (SERVICE_ACTIVE ...).
    virtual bool EnumDependents(const CString& name, DWORD states, std::vector<CServiceEntry>* entries) = 0;
    virtual bool DeleteService(const CString& name) = 0;
    // Appends the services of the system in the given states (SERVICE_ACTIVE
    // ...): their names as OpenService takes them, their display names and
    // status. The base lists none and fails with ENOTSUP.
    virtual bool EnumServices(DWORD states, std::vector<CServiceEntry>* entries);
    // 1 when the process ended within the time, 0 on time-out, -1 when it
    // cannot be watched (gone already, or not ours to see).
    virtual int WaitForProcess(DWORD processId, DWORD milliseconds) = 0;
    // The waits between status polls.
    virtual void Sleep(DWORD milliseconds) = 0;
};

// The systemd manager unless a test installed another (null restores it).
IServiceManager& ServiceManager();
void SetServiceManager(IServiceManager* manager);

} // namespace NPlat
