#include "platform/filesync.h"

#include "platform/cstring.h"
#include "platform/file.h"
#include "platform/ospath.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace NPlat {

namespace {

bool SyncFolderNow(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// 0 once the file at path is on the device or gone, else the error.
int SyncPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// The syncs a thread's open batch waits for.
struct CPending {
    int depth = 0;
    std::vector<std::string> files;
    std::set<std::string> folders;
};

CPending& Pending() {
    thread_local CPending pending;
    return pending;
}

} // namespace

bool SyncFile(const CFile& file) {
    if (file.Handle() < 0) {
        errno = EBADF;
        return false;
    }
    return ::fsync(file.Handle()) == 0;
}

bool SyncFolder(const CString& folder) { return SyncFolderNow(OsPath(folder)); }

CSyncBatch::CSyncBatch() { ++Pending().depth; }

CSyncBatch::~CSyncBatch() {
    const int error = errno;
    Flush();
    errno = error;
    --Pending().depth;
}

bool CSyncBatch::Flush() {
    CPending& pending = Pending();
    int error = 0;
    // Their writing out began when they were written: the waits overlap.
    for (const std::string& path : pending.files) {
        const int failed = SyncPath(path);
        if (failed && !error) error = failed;
    }
    for (const std::string& folder : pending.folders)
        if (!SyncFolderNow(folder) && errno != ENOENT && !error) error = errno;
    pending.files.clear();
    pending.folders.clear();
    errno = error;
    return error == 0;
}

bool SyncNewFile(int fd, const std::string& path) {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    CPending& pending = Pending();
    if (pending.depth == 0) return ::fsync(fd) == 0;
    // The device starts writing the data now; the flush waits for them.
    if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0 && errno != ENOSYS && errno != ESPIPE)
        return ::fsync(fd) == 0;
    pending.files.push_back(path);
    return true;
}

bool SyncNewFile(const CFile& file, const CString& path) { return SyncNewFile(file.Handle(), OsPath(path)); }

bool SyncFolderLater(const std::string& folder) {
    CPending& pending = Pending();
    if (pending.depth == 0) return SyncFolderNow(folder);
    pending.folders.insert(folder);
    return true;
}

bool SyncFolderLater(const CString& folder) { return SyncFolderLater(OsPath(folder)); }

CSyncBehind::~CSyncBehind() {
    {
        std::lock_guard guard(m_lock);
        m_ending = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool CSyncBehind::StartWriting(const CFile& file) {
    const int fd = file.Handle();
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0) return true;
    return (errno == ENOSYS || errno == ESPIPE) && ::fsync(fd) == 0;
}

bool CSyncBehind::Add(const CString& path, const CString& folder) {
    {
        std::lock_guard guard(m_lock);
        m_folders.insert(OsPath(folder));
        if (!m_thread.joinable()) {
            try {
                m_thread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                const int error = SyncPath(OsPath(path));
                errno = error;
                return error == 0;
            }
        }
        m_files.push_back(OsPath(path));
    }
    m_wake.notify_all();
    return true;
}

std::size_t CSyncBehind::Waiting() {
    std::lock_guard guard(m_lock);
    return m_files.size() + (m_busy ? 1 : 0);
}

void CSyncBehind::Run() {
    std::unique_lock guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_ending || !m_files.empty(); });
        if (m_ending) return;
        const std::string path = std::move(m_files.front());
        m_files.pop_front();
        m_busy = true;
        guard.unlock();
        const int error = SyncPath(path);
        guard.lock();
        m_busy = false;
        if (error && !m_error) m_error = error;
        if (m_files.empty()) m_drained.notify_all();
    }
}

bool CSyncBehind::Flush() {
    std::set<std::string> folders;
    int error = 0;
    {
        std::unique_lock guard(m_lock);
        m_drained.wait(guard, [this] { return m_files.empty() && !m_busy; });
        folders.swap(m_folders);
        error = m_error;
        m_error = 0;
    }
    for (const std::string& folder : folders)
        if (!SyncFolderNow(folder) && errno != ENOENT && !error) error = errno;
    errno = error;
    return error == 0;
}

} // namespace NPlat
