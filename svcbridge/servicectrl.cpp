#include "svcbridge/servicectrl.h"

#include "basecraft/lockswait.h"
#include "platform/lasterror.h"

#include <cerrno>
#include <vector>

namespace {

// ERROR_INVALID_HANDLE, as the Windows calls answer on a handle never opened.
constexpr DWORD kInvalidHandle = 6;

bool NoHandle() {
    NPlat::SetLastError(kInvalidHandle);
    return false;
}

// The display name's room, its terminator included.
constexpr int kDisplayNameRoom = 127;

} // namespace

bool CSServiceCtrlMgr::Open(DWORD /*desiredAccess*/) {
    NPlat::IServiceManager& manager = NPlat::ServiceManager();
    if (!manager.Connect()) return false;
    m_handle = &manager;
    return true;
}

bool CSServiceCtrlMgr::OpenServiceW(CSService* service, const CString& name) { return service->Open(m_handle, name); }

CString CSServiceCtrlMgr::GetServiceDisplayNameW(const CString& name) {
    CString display;
    DWORD startType = 0;
    if (!m_handle || !m_handle->QueryConfig(name, &display, &startType) || display.IsEmpty() ||
        display.GetLength() >= kDisplayNameRoom)
        return name;
    return display;
}

bool CSServiceCtrlMgr::EnumServices(RG<CString>* names, DWORD serviceType) {
    if (!m_handle) return NoHandle();
    // Every unit of systemd is a service of its own process.
    if (!(serviceType & (NPlat::SERVICE_WIN32_OWN_PROCESS | NPlat::SERVICE_WIN32_SHARE_PROCESS))) return true;
    std::vector<NPlat::CServiceEntry> entries;
    if (!m_handle->EnumServices(NPlat::SERVICE_STATE_ALL, &entries)) return false;
    for (const NPlat::CServiceEntry& entry : entries) names->Add(entry.name);
    return true;
}

bool CSService::Open(SC_HANDLE manager, const CString& name) {
    Close();
    if (!manager) return NoHandle();
    if (!manager->OpenService(name)) return false;
    m_manager = manager;
    m_name = name;
    return true;
}

void CSService::Close() {
    m_manager = nullptr;
    m_name.Empty();
}

bool CSService::QueryServiceStatus(NPlat::SERVICE_STATUS* status) {
    if (!m_manager) return NoHandle();
    NPlat::SERVICE_STATUS_PROCESS process{};
    if (!m_manager->QueryStatus(m_name, &process)) return false;
    *status = NPlat::SERVICE_STATUS{process.dwServiceType,
                                    process.dwCurrentState,
                                    process.dwControlsAccepted,
                                    process.dwWin32ExitCode,
                                    process.dwServiceSpecificExitCode,
                                    process.dwCheckPoint,
                                    process.dwWaitHint};
    return true;
}

bool CSService::StartServiceW() { return m_manager ? m_manager->StartService(m_name) : NoHandle(); }

bool CSService::StopService() {
    if (!m_manager) return NoHandle();
    bool notActive = false;
    return m_manager->StopService(m_name, &notActive);
}

bool CSService::DeleteService() { return m_manager ? m_manager->DeleteService(m_name) : NoHandle(); }

void CSService::WaitWhileState(DWORD state, int maxRounds) {
    NPlat::SERVICE_STATUS status{};
    QueryServiceStatus(&status);
    for (int round = 0; round < maxRounds && status.dwCurrentState == state; ++round) {
        VestralSleep(COstrelTick(1000));
        QueryServiceStatus(&status);
    }
}
