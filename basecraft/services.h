// CSCM and CService: find, start, stop and remove services of the local
// computer, every step written to the log with the service's name and
// display name. On Linux the services are systemd units (see
// platform/sdbus.h); where systemd does not run the manager cannot be opened.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/sdbus.h"
#include "platform/types.h"

#include <memory>

struct CGServiceStatus {
    CString strServiceName;
    CString strDisplayName;
    NPlat::SERVICE_STATUS status{};
};

class CService {
public:
    // The service must have been opened (CSCM::Find).
    explicit CService(CString name);
    CService(const CService&) = delete;
    CService& operator=(const CService&) = delete;
    ~CService();

    bool Refresh();
    // Waits up to 25 s for the service to run.
    bool Start();
    // Sends up to three stop requests and waits up to 75 s in all; with
    // stopDependants the running dependent services are stopped first.
    bool Stop(bool stopDependants);
    // Stops the service and waits for its own process to end.
    bool StopProcess();
    bool Remove();
    int EnumDependentServicesW(RG<CGServiceStatus>* list, DWORD states);
    int EnumDependentServicesW(RG<CString>* names, DWORD states);

    bool IsOpen() const { return m_bOpen; }
    bool IsRunning() const { return m_status.dwCurrentState == NPlat::SERVICE_RUNNING; }
    bool IsStopped() const { return m_status.dwCurrentState == NPlat::SERVICE_STOPPED; }
    bool IsStartupTypeAutomatic() const { return m_dwStartType == NPlat::SERVICE_AUTO_START; }
    DWORD GetWin32ExitCode() const { return m_status.dwWin32ExitCode; }
    const CString& GetName() const { return m_strName; }
    const CString& GetDisplayName() const { return m_strDisplayName; }

private:
    bool m_bOpen = true;
    CString m_strName;
    CString m_strDisplayName;
    // Demand start when the configuration cannot be read.
    DWORD m_dwStartType = NPlat::SERVICE_DEMAND_START;
    NPlat::SERVICE_STATUS_PROCESS m_status{};
};

class CSCM {
public:
    CSCM();
    CSCM(const CSCM&) = delete;
    CSCM& operator=(const CSCM&) = delete;
    ~CSCM();

    // Empty when the service cannot be opened; Open also logs that.
    std::unique_ptr<CService> Find(CString name);
    std::unique_ptr<CService> Open(CString name);
    bool IsOpen() const { return m_bOpen; }

private:
    bool OpenSCM();

    bool m_bOpen = false;
};
