// NPlat::COpticalDrive: an optical drive's block device held open so that
// its tray can be locked (the CDROM_LOCKDOOR request) for as long as a
// program reads from the disc, and which mount points are such a drive's.
// Tests replace the opener with a fake drive, or name folders that count
// as an optical drive's mount point (kOpticalMediaVariable).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace NPlat {

class COpticalDrive {
public:
    virtual ~COpticalDrive() = default;
    // true keeps the tray shut against the eject button; false frees it.
    // False and *error (an errno value) when the drive refuses.
    virtual bool LockDoor(bool lock, int* error) = 0;
};

// Opens the device node without waiting for a medium; null and *error
// (an errno value) when it cannot be opened.
std::unique_ptr<COpticalDrive> OpenOpticalDrive(const std::string& device, int* error);

// Replaces what OpenOpticalDrive does (empty: the real devices again).
using OpticalDriveOpener = std::function<std::unique_ptr<COpticalDrive>(const std::string& device, int* error)>;
void SetOpticalDriveOpener(OpticalDriveOpener opener);

// The source device of the mount whose mount point is path ("/media/cd"),
// from the mount table ("/proc/self/mountinfo" unless given); empty when
// nothing is mounted there. The last such mount wins, as it hides the others.
std::string MountSourceOf(const std::string& path, const std::string& mountTable = std::string());

// Where the mount table and the devices' descriptions are read; empty: the
// system's ("/proc/self/mountinfo", "/sys").
struct SDeviceTables {
    std::string mountTable;
    std::string sysRoot;
};

// The device node of the optical drive whose medium is mounted at
// mountPoint (trailing slashes ignored), or empty when nothing is mounted
// there or the device is no optical drive. A drive counts by its SCSI
// device type (5, an MMC drive, under <sys>/dev/block/<major:minor>/device/
// type) or by its name (/dev/sr<n>). A folder named by the test variable
// counts as well; its device is the folder itself, which
// OpenOpticalDrive opens as a drive that always locks.
std::string OpticalDriveAt(const std::string& mountPoint, const SDeviceTables& tables = SDeviceTables());

// The environment variable that names, separated by ':', the folders that
// count as an optical drive's mount point. For tests only: the program's
// tests present an extracted medium image as a disc in a drive with it.
extern const char* const kOpticalMediaVariable;

} // namespace NPlat
