#include "platform/folderhandle.h"

#include "platform/fileops.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace NPlat {

namespace {

// A descriptor closed when it goes out of scope.
class CFd {
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    ~CFd() { Reset(-1); }
    void Reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

int OpenSubfolder(int parent, const std::string& name) {
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

CFolderHandle::~CFolderHandle() {
    if (m_fd >= 0) ::close(m_fd);
}

int CFolderHandle::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    return 0;
}

int CFolderHandle::WriteFile(const std::string& relative, const void* data, std::size_t size) const {
    if (m_fd < 0) return EBADF;
    if (relative.empty() || relative.front() == '/' || relative.back() == '/') return EINVAL;
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const std::size_t slash = relative.find('/', at);
        const std::string part = relative.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part == "..") return EINVAL;
        if (!part.empty() && part != ".") parts.push_back(part);
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    if (parts.empty()) return EINVAL;
    const std::string name = parts.back();
    parts.pop_back();

    // The folders on the way, each opened from the last without following a link.
    CFd below;
    int folder = m_fd;
    for (const std::string& part : parts) {
        int fd = OpenSubfolder(folder, part);
        if (fd < 0 && errno == ENOENT && (::mkdirat(folder, part.c_str(), 0777) == 0 || errno == EEXIST))
            fd = OpenSubfolder(folder, part);
        if (fd < 0) return errno;
        below.Reset(fd);
        folder = fd;
    }

    static std::atomic<unsigned> s_serial{0};
    const std::string temp = name + "." + std::to_string(::getpid()) + "-" + std::to_string(++s_serial) + ".part";
    const int file = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0) return errno;
    int error = WriteAll(file, data, size) ? 0 : errno;
    if (::close(file) != 0 && !error) error = errno;
    if (!error && ::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) error = errno;
    if (error) ::unlinkat(folder, temp.c_str(), 0);
    return error;
}

} // namespace NPlat
