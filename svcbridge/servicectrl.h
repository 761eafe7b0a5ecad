// CSServiceCtrlMgr and CSService: thin classes over the service manager of
// the system, with which tools install, start, stop, watch and remove the
// service programs. On Linux the services are systemd units (the
// foundation's services backend); where systemd does not run the manager
// cannot be opened. Failures return false with the cause in the last error.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/sdbus.h"
#include "platform/types.h"

// The handle of an opened service manager.
using SC_HANDLE = NPlat::IServiceManager*;

class CSService;

class CSServiceCtrlMgr {
public:
    CSServiceCtrlMgr() = default;
    CSServiceCtrlMgr(const CSServiceCtrlMgr&) = delete;
    CSServiceCtrlMgr& operator=(const CSServiceCtrlMgr&) = delete;
    ~CSServiceCtrlMgr() { Close(); }

    // The access rights are kept for the Windows form of the call; systemd
    // decides by the caller's own rights.
    bool Open(DWORD desiredAccess);
    void Close() { m_handle = nullptr; }
    bool OpenServiceW(CSService* service, const CString& name);
    // The service's display name, or its name when it has none that fits 126 characters.
    CString GetServiceDisplayNameW(const CString& name);
    // Appends the names of the services of that type in every state.
    bool EnumServices(RG<CString>* names, DWORD serviceType);

private:
    SC_HANDLE m_handle = nullptr;
};

class CSService {
public:
    CSService() = default;
    CSService(const CSService&) = delete;
    CSService& operator=(const CSService&) = delete;
    ~CSService() { Close(); }

    bool Open(SC_HANDLE manager, const CString& name);
    void Close();
    bool QueryServiceStatus(NPlat::SERVICE_STATUS* status);
    bool StartServiceW();
    bool StopService();
    bool DeleteService();
    // Waits while the service is in the state, one second a round, at most
    // that many rounds; ends early when the calling thread is told to stop.
    void WaitWhileState(DWORD state, int maxRounds);

private:
    SC_HANDLE m_manager = nullptr;
    CString m_name;
};
