// CCDBurner: files meant for the CD/DVD recorder are staged in a private
// folder of the job's own and written to the recorder by xorriso as one
// ISO 9660 session added to what the disc holds. The recorder (a drive
// xorriso knows: "/dev/sr0", "stdio:<file>") and the folder its disc is
// mounted at are settings of the viewer's module key.
#pragma once

#include "platform/cstring.h"

#include <functional>
#include <memory>

class CCDBurner {
public:
    static constexpr const wchar_t* kRecorderValue = L"BurnRecorder";
    static constexpr const wchar_t* kMountPointValue = L"BurnRecorderMountPoint";

    // The recorder of the viewer's settings; empty (log 32483) without one.
    static std::unique_ptr<CCDBurner> Create();
    static std::unique_ptr<CCDBurner> Create(const CString& recorder, const CString& mountPoint);
    // Removes the job's staging folder with what it holds.
    ~CCDBurner();
    CCDBurner(const CCDBurner&) = delete;
    CCDBurner& operator=(const CCDBurner&) = delete;

    // Whether the path lies below the recorder's mount point, whatever the case.
    bool IsOnRecorderDrive(const CString& path) const;
    // Makes the job's staging folder (0700, below the temporary folder) on
    // the first call; false when it cannot be made. Nothing staged by
    // another job is touched.
    bool IsAvailable();
    // The path becomes the file of the same name in the staging folder.
    void AddFile(CString& path) const;
    // Writes the staged files to the recorder; false (logged) when xorriso
    // could not be run or failed, so that the caller tells the user.
    bool Burn();
    // The same for a caller that follows the burn from another thread:
    // progress (when given) hears the share of the session written so far,
    // 0 to 1, as xorriso reports it; a stop (when given) that answers true
    // ends xorriso, and the burn fails. Both are called on the burning
    // thread, a few times a second.
    bool Burn(const std::function<void(double)>& progress, const std::function<bool()>& stop);

private:
    CCDBurner(const CString& recorder, const CString& mountPoint);

    CString m_recorder;
    CString m_mountPoint;
    CString m_job; // the private folder: the staged files and xorriso's report
    CString m_staging;
};
