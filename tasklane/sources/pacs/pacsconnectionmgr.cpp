#include "tasklane/sources/pacs/pacsconnectionmgr.h"

#include "archlink/session/kelvisession.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"

#include <mutex>

namespace {

std::mutex g_pacsLogonMutex;

} // namespace

CPACSConnectionMgr* CPACSConnectionMgr::Instance() {
    static CPACSConnectionMgr instance;
    return &instance;
}

void CPACSConnectionMgr::SetLogon(LogonFunction logon) {
    std::lock_guard lock(g_pacsLogonMutex);
    m_logon = std::move(logon);
}

std::unique_ptr<CKelviSession> CPACSConnectionMgr::GetSession() {
    LogonFunction logon;
    {
        std::lock_guard lock(g_pacsLogonMutex);
        logon = m_logon;
    }
    if (!logon) return nullptr;
    try {
        return logon();
    } catch (const CGException& e) {
        NGEventLog::LogIf(NGEventLog::Warning, -1,
                          [&] { return NGEventLog::CMessage(L"PACS log-on failed: %1") << e; });
        return nullptr;
    }
}
