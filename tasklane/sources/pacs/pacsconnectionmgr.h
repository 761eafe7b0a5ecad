// CPACSConnectionMgr: where a PACS source gets its session. Until the
// manager's own log-on rules exist, a session comes from the log-on that
// the program (or a test) installs; without one there is no session.
#pragma once

#include <functional>
#include <memory>

class CKelviSession;

class CPACSConnectionMgr {
public:
    using LogonFunction = std::function<std::unique_ptr<CKelviSession>()>;

    static CPACSConnectionMgr* Instance();

    // A new session owned by the caller; empty when none could be made
    // (a log-on that throws is logged).
    std::unique_ptr<CKelviSession> GetSession();
    // Replaces the log-on; an empty function removes it.
    void SetLogon(LogonFunction logon);

private:
    CPACSConnectionMgr() = default;
    LogonFunction m_logon;
};
