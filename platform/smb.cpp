/*
 * Connects to SMB shares through libsmbclient, one context per share, and opens files on them for
 * reading. AddConnection builds a context, tries it against the server and stores it in a map;
 * OpenFile cuts a path down to its share to find that entry again. Each open file shares ownership
 * of its session, so the session can outlive its place in the map. Two mutexes divide the work:
 * m_lock guards the map, and a session's io serialises the file calls on its context. The exported
 * functions at the end all reach the same backend object.
 */
#include "platform/smb.h"

#include "platform/lasterror.h"

#include <libsmbclient.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    // Working byte by byte is right for UTF-8, where no byte of a multi-byte character equals a
    // backslash.
    for (char& c : text)
        if (c == '\\') c = '/';
    while (!text.empty() && text[0] == '/') text.erase(0, 1);
    return "smb://" + text;
}

// size counts the closing NUL, and longer text is cut: with size 4, "abcdef" arrives as "abc".
void Copy(char* target, int size, const std::string& text) {
    if (size <= 0) return;
    std::strncpy(target, text.c_str(), static_cast<std::size_t>(size) - 1);
    target[size - 1] = '\0';
}

// libsmbclient calls this back when it needs a login. The user data is the CCredentials that
// AddConnection attached; without it the buffers are left as they were.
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
    // Bit 29 marks application-defined codes, so these cannot collide with system ones: EIO (5)
    // becomes 0x20000005. Even an errno of 0 gives a nonzero result, so a failure never reads as
    // NERR_Success.
    default: return 0x20000000u | static_cast<DWORD>(error); // an errno without a Windows twin
    }
}

// A connected share. Its files hold it too, so that a cancelled connection
// ends its libsmbclient context only when the last file closes.
struct CSession {
    CSession() = default;
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;
    // This body runs before the members are destroyed, so the credentials the context points to
    // are still there while it shuts down. ctx is null when smbc_new_context failed.
    ~CSession() {
        if (ctx) smbc_free_context(ctx, 1);
    }
    SMBCCTX* ctx = nullptr;
    std::unique_ptr<CCredentials> credentials;
    // One libsmbclient context serves one caller at a time.
    std::mutex io;
};

class CSmbFile : public ISmbFile {
public:
    CSmbFile(std::shared_ptr<CSession> session, SMBCFILE* file) : m_session(std::move(session)), m_file(file) {}
    ~CSmbFile() override {
        // The guard ends with this body, before m_session is released, so the mutex is unlocked
        // before the session that contains it can be destroyed.
        std::lock_guard lock(m_session->io);
        smbc_getFunctionClose(m_session->ctx)(m_session->ctx, m_file);
    }
    long long Read(void* data, unsigned long count) override {
        std::lock_guard lock(m_session->io);
        return ReadLocked(data, count);
    }
    // Leaves the file position as it found it. The lock spans both seeks and the read, so no other
    // call on this file sees the moved position.
    long long ReadAt(void* data, unsigned long count, long long offset) override {
        std::lock_guard lock(m_session->io);
        const auto seek = smbc_getFunctionLseek(m_session->ctx);
        const off_t kept = seek(m_session->ctx, m_file, 0, SEEK_CUR);
        if (kept < 0 || seek(m_session->ctx, m_file, static_cast<off_t>(offset), SEEK_SET) < 0) return -1;
        const long long n = ReadLocked(data, count);
        // The seek back may change errno, and the caller needs the one from the read.
        const int error = errno;
        seek(m_session->ctx, m_file, kept, SEEK_SET);
        errno = error;
        return n;
    }
    // The caller must hold io, which is not recursive. If 100000 bytes are asked for and the
    // requests bring 65536 and then an error, the result is 65536; -1 comes back only when nothing
    // was read.
    long long ReadLocked(void* data, unsigned long count) {
        // libsmbclient reads at most what one request carries: the rest in further requests.
        auto* p = static_cast<char*>(data);
        unsigned long total = 0;
        while (total < count) {
            const ssize_t n = smbc_getFunctionRead(m_session->ctx)(m_session->ctx, m_file, p + total, count - total);
            if (n < 0) return total > 0 ? static_cast<long long>(total) : -1;
            if (n == 0) break;
            total += static_cast<unsigned long>(n);
        }
        return static_cast<long long>(total);
    }
    long long Seek(long long offset, int whence) override {
        std::lock_guard lock(m_session->io);
        return smbc_getFunctionLseek(m_session->ctx)(m_session->ctx, m_file, static_cast<off_t>(offset), whence);
    }
    long long Size() override {
        std::lock_guard lock(m_session->io);
        struct stat st {};
        if (smbc_getFunctionFstat(m_session->ctx)(m_session->ctx, m_file, &st) < 0) return -1;
        return static_cast<long long>(st.st_size);
    }

private:
    std::shared_ptr<CSession> m_session;
    SMBCFILE* m_file;
};

// "smb://host/share" of a path "\\host\share\rest"; empty when it names no share.
std::string ShareUrl(const std::string& url) {
    const std::size_t host = url.find('/', 6);
    if (host == std::string::npos || host == 6) return std::string();
    const std::size_t share = url.find('/', host + 1);
    return share == host + 1 ? std::string() : url.substr(0, share);
}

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
        // One session is kept per share: the same user again gets success and the existing
        // session, another user a conflict. Only the user name is compared.
        if (m_sessions.count(url)) {
            const CCredentials& held = *m_sessions[url]->credentials;
            return held.user == user.ToUtf8() ? NERR_Success : ERROR_SESSION_CREDENTIAL_CONFLICT;
        }
        auto session = std::make_shared<CSession>();
        session->credentials = std::make_unique<CCredentials>(CCredentials{user.ToUtf8(), password.ToUtf8()});
        session->ctx = smbc_new_context();
        if (!session->ctx) return FromErrno(errno);
        // The context keeps this raw pointer, so the credentials live on the heap, owned by the
        // same session. Login data and callback must be in place before the opendir below, which
        // may ask for them.
        smbc_setOptionUserData(session->ctx, session->credentials.get());
        smbc_setFunctionAuthDataWithContext(session->ctx, Authenticate);
        // Without this libsmbclient may fall back to an anonymous login, and wrong credentials
        // could pass for a working connection.
        smbc_setOptionNoAutoAnonymousLogin(session->ctx, 1);
        smbc_setTimeout(session->ctx, 10000);
        if (!smbc_init_context(session->ctx)) {
            const int error = errno;
            return FromErrno(error);
        }
        // The share must answer with these credentials now.
        SMBCFILE* dir = smbc_getFunctionOpendir(session->ctx)(session->ctx, url.c_str());
        if (!dir) {
            const int error = errno;
            return FromErrno(error);
        }
        smbc_getFunctionClosedir(session->ctx)(session->ctx, dir);
        // Stored only after the share has answered; on the failures above the session is dropped,
        // its context freed, and a later call starts afresh.
        m_sessions[url] = std::move(session);
        return NERR_Success;
    }

    DWORD CancelConnection(const CString& remote, bool force) override {
        const std::string url = Url(remote);
        std::lock_guard lock(m_lock);
        auto it = m_sessions.find(url);
        if (it == m_sessions.end()) return ERROR_NOT_CONNECTED;
        // Files of the share keep its context until they close.
        if (it->second.use_count() > 1 && !force) return ERROR_OPEN_FILES;
        m_sessions.erase(it);
        return NERR_Success;
    }

    // Null when the share is not connected. The pointer carries no ownership and io is not taken,
    // so it may be used only while the session lives and no file call runs on it.
    SMBCCTX* Session(const CString& remote) {
        std::lock_guard lock(m_lock);
        auto it = m_sessions.find(Url(remote));
        return it == m_sessions.end() ? nullptr : it->second->ctx;
    }

    ISmbFile* OpenFile(const CString& path) {
        const std::string url = Url(path);
        std::shared_ptr<CSession> session;
        {
            std::lock_guard lock(m_lock);
            auto it = m_sessions.find(ShareUrl(url));
            // The copied pointer keeps the session alive once m_lock is released, so a slow open
            // holds up neither the map nor other shares.
            if (it != m_sessions.end()) session = it->second;
        }
        if (!session) {
            // libsmbclient was not called here, so errno is set by hand; callers can then read it
            // after any null result.
            errno = ENOENT;
            return nullptr;
        }
        std::lock_guard lock(session->io);
        SMBCFILE* file = smbc_getFunctionOpen(session->ctx)(session->ctx, url.c_str(), O_RDONLY, 0);
        if (!file) return nullptr;
        return new CSmbFile(session, file);
    }

private:
    std::mutex m_lock;
    std::map<std::string, std::shared_ptr<CSession>> m_sessions;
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

// The caller owns the file and ends it with delete, which closes it on the server. Its share must
// have been connected through AddConnection first.
extern "C" __attribute__((visibility("default"))) NPlat::ISmbFile* LvSmbOpenFile(const CString& path) {
    return NPlat::Smb().OpenFile(path);
}
