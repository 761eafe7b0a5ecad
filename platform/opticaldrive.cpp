#include "platform/opticaldrive.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <linux/cdrom.h>
#include <mutex>
#include <sstream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace NPlat {

namespace {

class CBlockDrive : public COpticalDrive {
public:
    explicit CBlockDrive(int fd) : m_fd(fd) {}
    ~CBlockDrive() override { ::close(m_fd); }
    CBlockDrive(const CBlockDrive&) = delete;
    CBlockDrive& operator=(const CBlockDrive&) = delete;

    bool LockDoor(bool lock, int* error) override {
        if (::ioctl(m_fd, CDROM_LOCKDOOR, lock ? 1 : 0) == 0) return true;
        if (error) *error = errno;
        return false;
    }

private:
    int m_fd;
};

std::mutex s_openerLock;
OpticalDriveOpener s_opener;

// mountinfo writes blanks, tabs, newlines and backslashes as octal escapes.
std::string Unescape(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

std::unique_ptr<COpticalDrive> OpenOpticalDrive(const std::string& device, int* error) {
    OpticalDriveOpener opener;
    {
        std::lock_guard guard(s_openerLock);
        opener = s_opener;
    }
    if (opener) return opener(device, error);
    // O_NONBLOCK: an empty drive or an open tray still opens.
    const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return nullptr;
    }
    return std::make_unique<CBlockDrive>(fd);
}

void SetOpticalDriveOpener(OpticalDriveOpener opener) {
    std::lock_guard guard(s_openerLock);
    s_opener = std::move(opener);
}

std::string MountSourceOf(const std::string& path, const std::string& mountTable) {
    std::string wanted = path;
    while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
    std::ifstream in(mountTable.empty() ? std::string("/proc/self/mountinfo") : mountTable);
    std::string line, source;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point, field;
        if (!(fields >> id >> parent >> devno >> root >> point) || Unescape(point) != wanted) continue;
        // Optional fields end at "-"; the file system type and the source follow.
        while (fields >> field && field != "-") {}
        std::string type, from;
        if (field == "-" && fields >> type >> from) source = Unescape(from);
    }
    return source;
}

} // namespace NPlat
