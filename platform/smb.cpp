#include "platform/smb.h"

#include "platform/lasterror.h"

#include <libsmbclient.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace NPlat {
namespace {

struct CCredentials {
    std::string user;
    std::string password;
};

// "\\server\share" or "//server/share" as "smb://server/share".
std::string Url(const CString& remote) {
    std::string text = remote.ToUtf8();
    for (char& c : text)
        if (c == '\\') c = '/';
    while (!text.empty() && text[0] == '/') text.erase(0, 1);
    return "smb://" + text;
}

void Copy(char* target, int size, const std::string& text) {
    if (size <= 0) return;
    std::strncpy(target, text.c_str(), static_cast<std::size_t>(size) - 1);
    target[size - 1] = '\0';
}

void Authenticate(SMBCCTX* ctx, const char*, const char*, char*, int, char* user, int userSize, char* password,
                  int passwordSize) {
    const auto* credentials = static_cast<const CCredentials*>(smbc_getOptionUserData(ctx));
    if (!credentials) return;
    // An empty user stays empty: no default credentials are put in its place.
    Copy(user, userSize, credentials->user);
    Copy(password, passwordSize, credentials->password);
}

DWORD FromErrno(int error) {
    switch (error) {
    case EACCES: return ERROR_LOGON_FAILURE;
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENODEV: return ERROR_BAD_NET_NAME;
    case EHOSTUNREACH:
    case ECONNREFUSED:
    case ETIMEDOUT:
    case ENETUNREACH: return ERROR_BAD_NETPATH;
    default: return 0x20000000u | static_cast<DWORD>(error); // an errno without a Windows twin
    }
}

struct CSession {
    SMBCCTX* ctx = nullptr;
    std::unique_ptr<CCredentials> credentials;
};

class CSmbBackend : public IShareBackend {
public:
    DWORD NetShareAdd(const CString&, const SHARE_INFO_502&) override { return ERROR_NOT_SUPPORTED; }
    DWORD NetShareDel(const CString&, const CString&) override { return ERROR_NOT_SUPPORTED; }

    bool LookupAccount(const CString& account, std::vector<unsigned char>* sid) override {
        return LookupAccountName(CString(), account, sid);
    }

    DWORD SetShareAccess(const CString&, const std::vector<unsigned char>&, DWORD) override {
        return ERROR_NOT_SUPPORTED;
    }

    DWORD AddConnection(const CString& remote, const CString& user, const CString& password) override {
        const std::string url = Url(remote);
        std::lock_guard lock(m_lock);
        if (m_sessions.count(url)) {
            const CCredentials& held = *m_sessions[url].credentials;
            return held.user == user.ToUtf8() ? NERR_Success : ERROR_SESSION_CREDENTIAL_CONFLICT;
        }
        CSession session;
        session.credentials = std::make_unique<CCredentials>(CCredentials{user.ToUtf8(), password.ToUtf8()});
        session.ctx = smbc_new_context();
        if (!session.ctx) return FromErrno(errno);
        smbc_setOptionUserData(session.ctx, session.credentials.get());
        smbc_setFunctionAuthDataWithContext(session.ctx, Authenticate);
        smbc_setOptionNoAutoAnonymousLogin(session.ctx, 1);
        smbc_setTimeout(session.ctx, 10000);
        if (!smbc_init_context(session.ctx)) {
            const int error = errno;
            smbc_free_context(session.ctx, 1);
            return FromErrno(error);
        }
        // The share must answer with these credentials now.
        SMBCFILE* dir = smbc_getFunctionOpendir(session.ctx)(session.ctx, url.c_str());
        if (!dir) {
            const int error = errno;
            smbc_free_context(session.ctx, 1);
            return FromErrno(error);
        }
        smbc_getFunctionClosedir(session.ctx)(session.ctx, dir);
        m_sessions[url] = std::move(session);
        return NERR_Success;
    }

    DWORD CancelConnection(const CString& remote, bool force) override {
        const std::string url = Url(remote);
        std::lock_guard lock(m_lock);
        auto it = m_sessions.find(url);
        if (it == m_sessions.end()) return ERROR_NOT_CONNECTED;
        if (smbc_free_context(it->second.ctx, force ? 1 : 0) != 0)
            return errno == EBUSY ? ERROR_OPEN_FILES : FromErrno(errno);
        m_sessions.erase(it);
        return NERR_Success;
    }

    SMBCCTX* Session(const CString& remote) {
        std::lock_guard lock(m_lock);
        auto it = m_sessions.find(Url(remote));
        return it == m_sessions.end() ? nullptr : it->second.ctx;
    }

private:
    std::mutex m_lock;
    std::map<std::string, CSession> m_sessions;
};

CSmbBackend& Smb() {
    static CSmbBackend* s_backend = new CSmbBackend; // sessions may be in use until the very end
    return *s_backend;
}

} // namespace

} // namespace NPlat

// The entry points of the SMB module (libLvPlatformSmb.so), which the
// platform library loads when shares are first used (smbshares.cpp).
extern "C" __attribute__((visibility("default"))) NPlat::IShareBackend* LvSmbShareBackend() { return &NPlat::Smb(); }

extern "C" __attribute__((visibility("default"))) _SMBCCTX* LvSmbSession(const CString& remote) {
    return NPlat::Smb().Session(remote);
}
