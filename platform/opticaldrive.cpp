#include "platform/opticaldrive.h"

#include <cerrno>
#include <cstdlib>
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

// What a folder named by the test variable is opened as: a drive whose
// tray always locks and frees.
class CSeamDrive : public COpticalDrive {
public:
    bool LockDoor(bool, int*) override { return true; }
};

std::mutex s_openerLock;
OpticalDriveOpener s_opener;

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Whether the test variable names the folder.
bool IsSeamFolder(const std::string& path) {
    const char* value = std::getenv(kOpticalMediaVariable);
    if (!value || path.empty()) return false;
    const std::string wanted = WithoutTrailingSlashes(path);
    std::istringstream folders(value);
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && WithoutTrailingSlashes(folder) == wanted) return true;
    return false;
}

struct SMount {
    std::string source;
    std::string device; // "major:minor"
};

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

// The mount at path, from the mount table; the last such mount wins.
SMount FindMount(const std::string& path, const std::string& mountTable) {
    const std::string wanted = WithoutTrailingSlashes(path);
    std::ifstream in(mountTable.empty() ? std::string("/proc/self/mountinfo") : mountTable);
    std::string line;
    SMount found;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point, field;
        if (!(fields >> id >> parent >> devno >> root >> point) || Unescape(point) != wanted) continue;
        // Optional fields end at "-"; the file system type and the source follow.
        while (fields >> field && field != "-") {}
        std::string type, from;
        if (field == "-" && fields >> type >> from) found = {Unescape(from), devno};
    }
    return found;
}

// A SCSI device of type 5 (an MMC drive), or a device named as the SCSI
// CD-ROM driver names its drives.
bool IsOpticalDevice(const SMount& mount, const std::string& sysRoot) {
    std::ifstream type((sysRoot.empty() ? std::string("/sys") : sysRoot) + "/dev/block/" + mount.device +
                       "/device/type");
    int scsiType = -1;
    if (!mount.device.empty() && type >> scsiType) return scsiType == 5;
    const std::string prefix = "/dev/sr";
    return mount.source.size() > prefix.size() && mount.source.rfind(prefix, 0) == 0 &&
           mount.source.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

} // namespace

std::unique_ptr<COpticalDrive> OpenOpticalDrive(const std::string& device, int* error) {
    OpticalDriveOpener opener;
    {
        std::lock_guard guard(s_openerLock);
        opener = s_opener;
    }
    if (opener) return opener(device, error);
    if (IsSeamFolder(device)) return std::make_unique<CSeamDrive>();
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

const char* const kOpticalMediaVariable = "LV_TEST_OPTICAL_MEDIA";

std::string MountSourceOf(const std::string& path, const std::string& mountTable) {
    return FindMount(path, mountTable).source;
}

std::string OpticalDriveAt(const std::string& mountPoint, const SDeviceTables& tables) {
    if (IsSeamFolder(mountPoint)) return WithoutTrailingSlashes(mountPoint);
    const SMount mount = FindMount(mountPoint, tables.mountTable);
    return !mount.source.empty() && IsOpticalDevice(mount, tables.sysRoot) ? mount.source : std::string();
}

} // namespace NPlat
