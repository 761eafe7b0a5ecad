#include "platform/pipe.h"

#include "platform/exception.h"
#include "platform/folders.h"
#include "platform/unixlisten.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<gid_t> g_readerGroup{static_cast<gid_t>(-1)};

// The runtime folder must be ours and a real folder: a folder planted by
// somebody else (in /tmp) would let them replace our sockets.
bool EnsureOwnDir(const std::string& dir, gid_t group) {
    struct stat st {};
    if (!NPlat::MakeOwnSocketFolder(dir, &st)) return false;
    if (group != static_cast<gid_t>(-1)) {
        // Group members may pass through to the socket, not list the folder.
        if (st.st_gid != group && ::chown(dir.c_str(), static_cast<uid_t>(-1), group) != 0) return false;
        return ::chmod(dir.c_str(), 0710) == 0;
    }
    // Nobody else lists or writes the folder; a passage that the service
    // pipes opened for their group (platform/localpipe.h) stays.
    const mode_t mode = st.st_mode & 07711;
    return (st.st_mode & 07777) == mode || ::chmod(dir.c_str(), mode) == 0;
}

} // namespace

void CFilePipe::SetReaderGroup(gid_t group) { g_readerGroup = group; }

CString CFilePipe::RuntimeDir() {
    if (const std::string root = NPlat::LumivueRootVariable(); !root.empty())
        return CString::FromUtf8((root == "/" ? std::string() : root) + "/run");
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
        return CString::FromUtf8(std::string(run) + "/lumivue");
    return CString::FromUtf8("/tmp/lumivue-" + std::to_string(::geteuid()));
}

CString CFilePipe::SocketPath(const CString& name) {
    // Only the leaf of the pipe name counts: \\.\pipe\log and \\HOST\pipe\log
    // are the same local pipe.
    std::wstring n = name.GetString();
    const auto cut = n.find_last_of(L"\\/");
    if (cut != std::wstring::npos) n = n.substr(cut + 1);
    return RuntimeDir() + L"/" + CString(n.c_str());
}

bool CFilePipe::Open(CString name) {
    Close();
    std::wstring leaf = name.GetString();
    const auto cut = leaf.find_last_of(L"\\/");
    if (cut != std::wstring::npos) leaf = leaf.substr(cut + 1);
    if (leaf.empty() || leaf == L"." || leaf == L"..") {
        errno = EINVAL;
        return false;
    }
    const gid_t group = g_readerGroup;
    const std::string dir = RuntimeDir().ToUtf8();
    if (!EnsureOwnDir(dir, group)) return false;
    const std::string path = SocketPath(name).ToUtf8();
    // One server per name: the lock file is held for the life of the pipe,
    // so a second Open fails while a stale socket of a dead server is replaced.
    int lock = -1;
    const int fd = NPlat::ListenUnixSocket(path, group, 4, &lock);
    if (fd < 0) return false;
    m_listen = fd;
    m_lock = lock;
    m_group = group;
    m_name = name;
    m_socketPath = path;
    return true;
}

void CFilePipe::Close() {
    if (m_reader >= 0) ::close(m_reader);
    m_reader = -1;
    if (m_listen >= 0) {
        ::unlink(m_socketPath.c_str());
        ::close(m_listen);
    }
    m_listen = -1;
    if (m_lock >= 0) ::close(m_lock);
    m_lock = -1;
    m_name.Empty();
    m_socketPath.clear();
}

// The socket's mode already keeps others out; the peer's credentials are
// checked as well, so that a socket reached through a leaked descriptor or a
// widened mode still admits nobody else.
bool CFilePipe::Admits(int fd) const {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (cred.uid == ::geteuid()) return true;
    return m_group != static_cast<gid_t>(-1) && cred.gid == m_group;
}

bool CFilePipe::ConnectReader() {
    if (m_reader >= 0) return true;
    if (m_listen < 0) return false;
    for (;;) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return false; // EAGAIN: nobody waiting
        if (!Admits(fd)) {
            ::close(fd);
            continue;
        }
        // A reader that stops reading must not stall the writer for ever.
        timeval tv{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        m_reader = fd;
        return true;
    }
}

void CFilePipe::Write(const void* data, unsigned count) {
    if (m_reader < 0) CFileException::ThrowOsError(EPIPE, m_name);
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::send(m_reader, p, count, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : EPIPE;
            ::close(m_reader);
            m_reader = -1;
            CFileException::ThrowOsError(e, m_name);
        }
        p += n;
        count -= static_cast<unsigned>(n);
    }
}

void CFilePipe::WriteString(const CString& text) {
    const std::size_t length = static_cast<std::size_t>(text.GetLength());
    const std::size_t n = length < 4096 ? length : 4096;
    std::vector<char> bytes(n);
    const wchar_t* s = text.GetString();
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(s[i] & 0xFF);
    Write(bytes.data(), static_cast<unsigned>(n));
}
