// NPlat::COpticalDrive: an optical drive's block device held open so that
// its tray can be locked (the CDROM_LOCKDOOR request) for as long as a
// program reads from the disc. Tests replace the opener with a fake drive.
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

} // namespace NPlat
