#include "basecraft/services.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;
using NPlat::ServiceManager;

const DWORD kWait = 5000;

} // namespace

// ---- CSCM -------------------------------------------------------------------

CSCM::CSCM() { OpenSCM(); }

CSCM::~CSCM() = default;

bool CSCM::OpenSCM() {
    if (m_bOpen) return true;
    m_bOpen = ServiceManager().Connect();
    if (!m_bOpen)
        LogIf(NGEventLog::Error, 866, [&] {
            return CMessage(L"Error: Could not open the Service Control Manager. %1") << NGUtil::FormatLastError();
        });
    return m_bOpen;
}

std::unique_ptr<CService> CSCM::Find(CString name) {
    if (!m_bOpen || !ServiceManager().OpenService(name)) return nullptr;
    return std::make_unique<CService>(name);
}

std::unique_ptr<CService> CSCM::Open(CString name) {
    std::unique_ptr<CService> service = Find(name);
    if (!service)
        LogIf(NGEventLog::Information, 4578,
              [&] { return CMessage(L"%1: could not find service [%2]") << name << NGUtil::FormatLastError(); });
    return service;
}

// ---- CService ---------------------------------------------------------------

CService::CService(CString name) : m_strName(name) {
    CString display;
    DWORD startType = 0;
    if (ServiceManager().QueryConfig(name, &display, &startType)) {
        m_strDisplayName = display;
        m_dwStartType = startType;
    }
    Refresh();
}

CService::~CService() = default;

bool CService::Refresh() {
    if (!m_bOpen) return false;
    if (!ServiceManager().QueryStatus(m_strName, &m_status)) {
        m_bOpen = false;
        return false;
    }
    static const struct {
        int id;
        const wchar_t* text;
    } kStates[] = {{864, L"%1 (%2): unknown"},       {857, L"%1 (%2): stopped"}, {858, L"%1 (%2): starting"},
                   {859, L"%1 (%2): stopping"},      {860, L"%1 (%2): running"}, {861, L"%1 (%2): continue pending"},
                   {862, L"%1 (%2): pause pending"}, {863, L"%1 (%2): paused"}};
    const DWORD state = m_status.dwCurrentState;
    const auto& line = kStates[state >= 1 && state <= 7 ? state : 0];
    LogIf(NGEventLog::Information, line.id, [&] { return CMessage(line.text) << m_strName << m_strDisplayName; });
    return true;
}

bool CService::Start() {
    if (!Refresh()) {
        LogIf(NGEventLog::Error, 879,
              [&] { return CMessage(L"%1: failed to start service because it doesn't exist") << m_strName; });
        return false;
    }
    if (IsRunning()) {
        LogIf(NGEventLog::Information, 880,
              [&] { return CMessage(L"%1 (%2): already running") << m_strDisplayName << m_strName; });
        return true;
    }
    if (!ServiceManager().StartService(m_strName)) {
        LogIf(NGEventLog::Error, 881, [&] {
            return CMessage(L"%1 (%2): service could not be started %3")
                   << m_strName << m_strDisplayName << NGUtil::FormatLastError();
        });
        Refresh();
        return false;
    }
    Refresh();
    int attempt = 1;
    while (!IsRunning() && attempt <= 5) {
        ServiceManager().Sleep(kWait);
        LogIf(NGEventLog::Information, 886,
              [&] { return CMessage(L"Service still starting, Attempt: %1") << attempt; });
        if (!Refresh()) return false;
        ++attempt;
    }
    if (!IsRunning()) {
        LogIf(NGEventLog::Error, 893, [&] {
            return CMessage(L"%1 (%2): failed to start service in %3 attempts")
                   << m_strName << m_strDisplayName << attempt;
        });
        Refresh();
        return false;
    }
    LogIf(NGEventLog::Information, 896, [&] {
        return CMessage(L"%1 (%2): started successfully in %3 attempt(s)") << m_strName << m_strDisplayName << attempt;
    });
    return true;
}

bool CService::Stop(bool stopDependants) {
    Refresh();
    if (IsStopped()) {
        LogIf(NGEventLog::Information, 904,
              [&] { return CMessage(L"%1 (%2): service already stopped") << m_strName << m_strDisplayName; });
        return true;
    }
    LogIf(NGEventLog::Information, 901,
          [&] { return CMessage(L"%1 (%2): stopping service") << m_strName << m_strDisplayName; });
    if (stopDependants) {
        RG<CGServiceStatus> dependants;
        EnumDependentServicesW(&dependants, NPlat::SERVICE_ACTIVE);
        for (int i = 0; i < dependants.GetSize(); ++i) {
            CSCM scm;
            std::unique_ptr<CService> dependant = scm.Find(dependants[i].strServiceName);
            if (dependant && !dependant->IsStopped()) {
                LogIf(NGEventLog::Information, 13535, [&] {
                    return CMessage(L"Stopping dependent service %1 (%2)")
                           << dependant->m_strName << dependant->m_strDisplayName;
                });
                dependant->Stop(false);
            }
        }
    }
    for (int request = 0; request < 3; ++request) {
        LogIf(NGEventLog::Information, 902, [&] {
            return CMessage(L"%1 (%2): sending stop request #%3") << m_strName << m_strDisplayName << request;
        });
        bool notActive = false;
        if (!ServiceManager().StopService(m_strName, &notActive) && !notActive) {
            LogIf(NGEventLog::Error, 903, [&] {
                return CMessage(L"%1 (%2): could not stop service. %3")
                       << m_strName << m_strDisplayName << NGUtil::FormatLastError();
            });
            Refresh();
            return false;
        }
        for (int poll = 0; poll < 5; ++poll) {
            if (!Refresh()) {
                LogIf(NGEventLog::Error, 905, [&] {
                    return CMessage(L"%1 (%2): failed to obtain service status. %3")
                           << m_strName << m_strDisplayName << NGUtil::FormatLastError();
                });
                return false;
            }
            if (IsStopped()) {
                LogIf(NGEventLog::Information, 906, [&] {
                    return CMessage(L"%1 (%2): service stopped successfully") << m_strName << m_strDisplayName;
                });
                return true;
            }
            ServiceManager().Sleep(kWait);
        }
    }
    LogIf(NGEventLog::Error, 907,
          [&] { return CMessage(L"%1 (%2): service could not be stopped") << m_strName << m_strDisplayName; });
    Refresh();
    return false;
}

bool CService::StopProcess() {
    if (!Stop(false)) return false;
    if (!m_bOpen) return true;
    if (!(m_status.dwServiceType & NPlat::SERVICE_WIN32_OWN_PROCESS)) {
        LogIf(NGEventLog::Error, 13536, [&] {
            return CMessage(L"%1 (%2): service may not be stopped; it does not run in a separate process")
                   << m_strName << m_strDisplayName;
        });
        return false;
    }
    if (m_status.dwProcessId != 0) {
        const int ended = ServiceManager().WaitForProcess(m_status.dwProcessId, kWait);
        if (ended < 0) return true;
        if (ended == 0) {
            LogIf(NGEventLog::Error, 13537, [&] {
                return CMessage(L"%1 (%2): process (%3) related to the service failed to stop")
                       << m_strName << m_strDisplayName << m_status.dwProcessId;
            });
            return false;
        }
    }
    LogIf(NGEventLog::Information, 13538, [&] {
        return CMessage(L"%1 (%2): process related to the service has stopped") << m_strName << m_strDisplayName;
    });
    return true;
}

bool CService::Remove() {
    if (!Refresh() || !Stop(false)) return false;
    if (ServiceManager().DeleteService(m_strName)) {
        LogIf(NGEventLog::Information, 914,
              [&] { return CMessage(L"%1 (%2): service deleted successfully") << m_strName << m_strDisplayName; });
        m_bOpen = false;
        return true;
    }
    LogIf(NGEventLog::Error, 913, [&] {
        return CMessage(L"%1 (%2): could not delete service [%3]")
               << m_strName << m_strDisplayName << NGUtil::FormatLastError();
    });
    Refresh();
    return false;
}

int CService::EnumDependentServicesW(RG<CGServiceStatus>* list, DWORD states) {
    list->RemoveAll();
    if (!m_bOpen) return -1;
    std::vector<NPlat::CServiceEntry> entries;
    if (!ServiceManager().EnumDependents(m_strName, states, &entries)) {
        LogIf(NGEventLog::Error, 13539, [&] {
            return CMessage(L"%1 (%2): could not enumerate dependent services: [%3]")
                   << m_strName << m_strDisplayName << NGUtil::FormatLastError();
        });
        return -1;
    }
    for (const NPlat::CServiceEntry& entry : entries) {
        CGServiceStatus status;
        status.strServiceName = entry.name;
        status.strDisplayName = entry.displayName;
        status.status = entry.status;
        list->Add(status);
    }
    return list->GetSize();
}

int CService::EnumDependentServicesW(RG<CString>* names, DWORD states) {
    if (!m_bOpen) return -1;
    names->RemoveAll();
    RG<CGServiceStatus> list;
    const int count = EnumDependentServicesW(&list, states);
    for (int i = 0; i < list.GetSize(); ++i) names->Add(list[i].strServiceName);
    return count;
}
