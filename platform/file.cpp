#include "platform/file.h"

#include "platform/exception.h"
#include "platform/fileops.h"
#include "platform/ospath.h"
#include "platform/smb.h"
#include "platform/writehash.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <linux/openat2.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// The part of path below root, both without links resolved; empty when path
// does not lie below root.
std::string Below(std::string root, const std::string& path) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const std::string prefix = root == "/" ? root : root + "/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return std::string();
    std::string rest = path.substr(prefix.size());
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return rest;
}

int OpenAt2(int folder, const std::string& relative, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    do fd = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
    while (fd < 0 && (errno == EINTR || errno == EAGAIN));
    return static_cast<int>(fd);
}

// Opens path only when it resolves to a place below root. The system
// checks every step of the way as it opens, so that a link that appears
// after any check of ours still cannot lead out. An absolute link that
// leads back inside is opened by where it leads.
int OpenBelow(const std::string& root, const std::string& path, int flags, mode_t mode) {
    const int folder = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return -1;
    const std::string realRoot = NPlat::ResolvedPath(root);
    std::string relative = Below(root, path);
    if (relative.empty() && !realRoot.empty()) {
        // Named through another spelling of the folder: by its parent's real place.
        const auto slash = path.find_last_of('/');
        const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        const std::string realParent = NPlat::ResolvedPath(parent);
        if (!realParent.empty())
            relative = realParent == realRoot ? path.substr(slash + 1)
                                               : Below(realRoot, realParent + "/" + path.substr(slash + 1));
    }
    int fd = -1;
    if (relative.empty()) {
        errno = EXDEV;
    } else {
        fd = OpenAt2(folder, relative, flags, mode);
        if (fd < 0 && errno == ENOSYS) {
            // A kernel without the call: what was opened must lie inside.
            fd = ::openat(folder, relative.c_str(), flags, mode);
            if (fd >= 0 && Below(realRoot, NPlat::ResolvedPath("/proc/self/fd/" + std::to_string(fd))).empty()) {
                ::close(fd);
                fd = -1;
                errno = EXDEV;
            }
        } else if (fd < 0 && errno == EXDEV && !realRoot.empty()) {
            // A link on the way is absolute or leads out: by where it leads, if that is inside.
            const std::string inside = Below(realRoot, NPlat::ResolvedPath(path));
            if (!inside.empty()) fd = OpenAt2(folder, inside, flags, mode);
            if (fd < 0) errno = EXDEV;
        }
    }
    const int error = errno;
    ::close(folder);
    errno = error;
    return fd;
}

// Files on network shares, read through their share's SMB session. Such a
// file holds a descriptor that cannot be read (O_PATH) as its handle, so
// that it counts as open and stays apart from every other file, while its
// input goes through the session; code that reads a handle directly fails
// on it instead of reading something else.
class CShareFiles {
public:
    static CShareFiles& Instance() {
        static CShareFiles* s_files = new CShareFiles; // files may close at the very end
        return *s_files;
    }
    NPlat::ISmbFile* Find(int fd) {
        if (fd < 0 || m_count.load(std::memory_order_acquire) == 0) return nullptr;
        std::lock_guard lock(m_lock);
        auto it = m_files.find(fd);
        return it == m_files.end() ? nullptr : it->second.get();
    }
    // A descriptor for the file, or -1 with errno set.
    int Add(std::unique_ptr<NPlat::ISmbFile> file) {
        const int fd = ::open("/", O_PATH | O_CLOEXEC);
        if (fd < 0) return -1;
        std::lock_guard lock(m_lock);
        m_files[fd] = std::move(file);
        m_count.fetch_add(1, std::memory_order_release);
        return fd;
    }
    void Remove(int fd) {
        if (fd < 0 || m_count.load(std::memory_order_acquire) == 0) return;
        std::unique_ptr<NPlat::ISmbFile> file;
        {
            std::lock_guard lock(m_lock);
            auto it = m_files.find(fd);
            if (it == m_files.end()) return;
            file = std::move(it->second);
            m_files.erase(it);
            m_count.fetch_sub(1, std::memory_order_release);
        }
    }

private:
    std::atomic<int> m_count{0};
    std::mutex m_lock;
    std::map<int, std::unique_ptr<NPlat::ISmbFile>> m_files;
};

void FillError(CFileException* error, int err, const CString& fileName) {
    if (!error) return;
    error->m_cause = CFileException::OsErrorToCause(err);
    error->m_lOsError = err;
    error->m_strFileName = fileName;
}

} // namespace

CFile::CFile() = default;
CFile::~CFile() { Abort(); }

bool CFile::Open(const CString& fileName, UINT openFlags, CFileException* error) {
    Abort();
    if (NPlat::IsSharePath(fileName)) {
        std::unique_ptr<NPlat::ISmbFile> remote;
        if ((openFlags & 3) || (openFlags & modeCreate))
            errno = EROFS; // files on shares are read only
        else
            remote.reset(NPlat::OpenSmbFile(fileName));
        const int fd = remote ? CShareFiles::Instance().Add(std::move(remote)) : -1;
        if (fd < 0) {
            const int err = errno;
            FillError(error, err, fileName);
            errno = err;
            return false;
        }
        m_fd = fd;
        m_path = fileName;
        return true;
    }
    int flags = O_CLOEXEC;
    switch (openFlags & 3) {
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
    }
    if (openFlags & modeAppend) flags |= O_APPEND;
    if (openFlags & modeNoFollow) flags |= O_NOFOLLOW;
    if ((openFlags & modeCreate) && (openFlags & modeCreateNew)) flags |= O_EXCL;
    const mode_t mode = (openFlags & modeNoOthersWrite) ? 0664 : 0666;
    const int fd = m_root.IsEmpty() ? ::open(NPlat::OsPath(fileName).c_str(), flags, mode)
                                    : OpenBelow(NPlat::OsPath(m_root), NPlat::OsPath(fileName), flags, mode);
    if (fd < 0) {
        const int err = errno;
        if (error) {
            error->m_cause = CFileException::OsErrorToCause(err);
            error->m_lOsError = err;
            error->m_strFileName = fileName;
        }
        errno = err;
        return false;
    }
    // Only advice: a system that ignores it reads the file all the same.
    if (openFlags & osSequentialScan) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    m_fd = fd;
    m_path = fileName;
    return true;
}

void CFile::Close() {
    m_hash.reset();
    if (m_fd < 0) return;
    const int fd = m_fd;
    m_fd = -1;
    CShareFiles::Instance().Remove(fd);
    if (::close(fd) != 0) CFileException::ThrowOsError(errno, m_path);
}

void CFile::Abort() {
    m_hash.reset();
    CShareFiles::Instance().Remove(m_fd);
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void CFile::Write(const void* data, UINT count) {
    if (CShareFiles::Instance().Find(m_fd)) CFileException::ThrowOsError(EROFS, m_path);
    const auto* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            CFileException::ThrowOsError(errno, m_path);
        }
        if (m_hash) {
            // Where the bytes went, told after the write, as a file that
            // appends puts them at its end.
            const off_t after = ::lseek(m_fd, 0, SEEK_CUR);
            if (after < n)
                m_hash->Drop();
            else
                m_hash->Written(static_cast<std::uint64_t>(after - n), p, static_cast<std::size_t>(n));
        }
        p += n;
        count -= static_cast<UINT>(n);
    }
}

void CFile::HashWrites() {
    m_hash = std::make_unique<NPlat::CWriteHash>();
    // Bytes already there were not seen.
    struct stat st {};
    if (m_fd < 0 || CShareFiles::Instance().Find(m_fd) || ::fstat(m_fd, &st) != 0 || st.st_size != 0) m_hash->Drop();
}

std::optional<std::uint64_t> CFile::WrittenHash(ULONGLONG length) const {
    if (!m_hash) return std::nullopt;
    return m_hash->Hash(length);
}

UINT CFile::Read(void* data, UINT count) {
    if (NPlat::ISmbFile* remote = CShareFiles::Instance().Find(m_fd)) {
        const long long n = remote->Read(data, count);
        if (n < 0) CFileException::ThrowOsError(errno, m_path);
        return static_cast<UINT>(n);
    }
    for (;;) {
        const ssize_t n = ::read(m_fd, data, count);
        if (n >= 0) return static_cast<UINT>(n);
        if (errno != EINTR) CFileException::ThrowOsError(errno, m_path);
    }
}

UINT CFile::ReadAt(ULONGLONG offset, void* data, UINT count) {
    if (NPlat::ISmbFile* remote = CShareFiles::Instance().Find(m_fd)) {
        const long long n = remote->ReadAt(data, count, static_cast<long long>(offset));
        if (n < 0) CFileException::ThrowOsError(errno, m_path);
        return static_cast<UINT>(n);
    }
    auto* p = static_cast<char*>(data);
    UINT total = 0;
    while (total < count) {
        const ssize_t n = ::pread(m_fd, p + total, count - total, static_cast<off_t>(offset + total));
        if (n < 0) {
            if (errno == EINTR) continue;
            CFileException::ThrowOsError(errno, m_path);
        }
        if (n == 0) break;
        total += static_cast<UINT>(n);
    }
    return total;
}

ULONGLONG CFile::GetPosition() const {
    if (NPlat::ISmbFile* remote = CShareFiles::Instance().Find(m_fd)) {
        const long long pos = remote->Seek(0, SEEK_CUR);
        if (pos < 0) CFileException::ThrowOsError(errno, m_path);
        return static_cast<ULONGLONG>(pos);
    }
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0) CFileException::ThrowOsError(errno, m_path);
    return static_cast<ULONGLONG>(pos);
}

void CFile::Flush() {
    // Nothing is buffered on our side: written bytes are already with the OS.
    if (m_fd < 0) CFileException::ThrowOsError(EBADF, m_path);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    const int whence = from == end ? SEEK_END : (from == current ? SEEK_CUR : SEEK_SET);
    if (NPlat::ISmbFile* remote = CShareFiles::Instance().Find(m_fd)) {
        const long long pos = remote->Seek(offset, whence);
        if (pos < 0) CFileException::ThrowOsError(errno, m_path);
        return static_cast<ULONGLONG>(pos);
    }
    const off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos < 0) CFileException::ThrowOsError(errno, m_path);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
    if (NPlat::ISmbFile* remote = CShareFiles::Instance().Find(m_fd)) {
        const long long size = remote->Size();
        if (size < 0) CFileException::ThrowOsError(errno, m_path);
        return static_cast<ULONGLONG>(size);
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) CFileException::ThrowOsError(errno, m_path);
    return static_cast<ULONGLONG>(st.st_size);
}

ULONGLONG CFile::CopyRange(CFile& source, ULONGLONG offset, CFile& target, ULONGLONG count) {
    ULONGLONG done = 0;
    if (source.Handle() >= 0 && target.Handle() >= 0) {
        while (done < count) {
            auto from = static_cast<off64_t>(offset + done);
            const std::size_t want = static_cast<std::size_t>(std::min<ULONGLONG>(count - done, 1U << 30));
            const ssize_t n = ::copy_file_range(source.Handle(), &from, target.Handle(), nullptr, want, 0);
            if (n > 0) {
                // Bytes that do not pass through the process are not hashed.
                if (target.m_hash) target.m_hash->Drop();
                done += static_cast<ULONGLONG>(n);
                continue;
            }
            if (n == 0) return done;
            if (errno == EINTR) continue;
            // Not between these files (other file systems, special files):
            // the bytes go through memory below.
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) break;
            CFileException::ThrowOsError(errno, target.m_path);
        }
    }
    std::vector<char> block(static_cast<std::size_t>(std::min<ULONGLONG>(count - done, 1 << 20)));
    while (done < count) {
        const UINT want = static_cast<UINT>(std::min<ULONGLONG>(count - done, block.size()));
        const UINT n = source.ReadAt(offset + done, block.data(), want);
        if (n == 0) break;
        target.Write(block.data(), n);
        done += n;
    }
    return done;
}

void CFile::Rename(const CString& oldName, const CString& newName) {
    if (::rename(NPlat::OsPath(oldName).c_str(), NPlat::OsPath(newName).c_str()) != 0)
        CFileException::ThrowOsError(errno, oldName);
}

void CFile::Remove(const CString& fileName) {
    if (::unlink(NPlat::OsPath(fileName).c_str()) != 0) CFileException::ThrowOsError(errno, fileName);
}
