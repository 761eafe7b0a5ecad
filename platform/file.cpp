#include "platform/file.h"

#include "platform/exception.h"
#include "platform/ospath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

CFile::~CFile() { Abort(); }

bool CFile::Open(const CString& fileName, UINT openFlags, CFileException* error) {
    Abort();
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
    const int fd = ::open(NPlat::OsPath(fileName).c_str(), flags, mode);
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
    if (m_fd < 0) return;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) CFileException::ThrowOsError(errno, m_path);
}

void CFile::Abort() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void CFile::Write(const void* data, UINT count) {
    const auto* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            CFileException::ThrowOsError(errno, m_path);
        }
        p += n;
        count -= static_cast<UINT>(n);
    }
}

UINT CFile::Read(void* data, UINT count) {
    for (;;) {
        const ssize_t n = ::read(m_fd, data, count);
        if (n >= 0) return static_cast<UINT>(n);
        if (errno != EINTR) CFileException::ThrowOsError(errno, m_path);
    }
}

UINT CFile::ReadAt(ULONGLONG offset, void* data, UINT count) {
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
    const off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos < 0) CFileException::ThrowOsError(errno, m_path);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const {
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
