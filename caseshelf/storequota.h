// NCaseShelf::CStoreQuota: the limit on the bytes a foreign file set may
// occupy, counted in whole allocation units: the object files placed so far
// and the running estimate of the DICOMDIR's size. The counts grow over all
// saves of one strategy, so a set of several studies is counted whole.
#pragma once

#include "platform/cstring.h"

namespace NCaseShelf {

class CStoreQuota {
public:
    // 0 bytes: no quota. A unit below 1 counts bytes exactly. Resets both
    // byte counts.
    void SetDiskQuota(unsigned long long quota, int allocationUnit);
    unsigned long long GetDiskQuota() const { return m_quota; }
    int GetAllocationUnit() const { return m_unit; }

    // The DICOMDIR estimate rounded up to whole units.
    unsigned long long GetDicomDirSize() const { return RoundUp(m_dicomDirBytes); }
    unsigned long long GetUsedDiskSpace() const { return GetDicomDirSize() + m_bytesInUse; }

    void SetDicomDirBytes(unsigned long long bytes) { m_dicomDirBytes = bytes; }
    void AddDicomDirBytes(unsigned long long bytes) { m_dicomDirBytes += bytes; }
    void AddBytesInUse(unsigned long long bytes) { m_bytesInUse += bytes; }

    // The file's size in whole units; false when its status cannot be read.
    bool GetFileSize(unsigned long long* size, const CString& file) const;
    // Whether the file still fits below the quota (strictly); when it does
    // not, the thread's last error is "disk full". Without a quota every
    // file fits and none is looked at.
    bool Check(const CString& file) const;

private:
    unsigned long long RoundUp(unsigned long long bytes) const;

    unsigned long long m_quota = 0;
    int m_unit = 1;
    unsigned long long m_dicomDirBytes = 0;
    unsigned long long m_bytesInUse = 0;
};

} // namespace NCaseShelf
