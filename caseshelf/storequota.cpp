/*
 * Measures files in whole allocation units against a quota; Check only tests, so the caller adds a
 * placed file's size through AddBytesInUse.
 */
#include "caseshelf/storequota.h"

#include "basecraft/fileutils.h"
#include "platform/fileops.h"
#include "platform/lasterror.h"

namespace NCaseShelf {

void CStoreQuota::SetDiskQuota(unsigned long long quota, int allocationUnit) {
    m_quota = quota;
    // RoundUp divides by the unit, so it must never be 0.
    m_unit = allocationUnit < 1 ? 1 : allocationUnit;
    m_dicomDirBytes = 0;
    m_bytesInUse = 0;
}

unsigned long long CStoreQuota::RoundUp(unsigned long long bytes) const {
    const auto unit = static_cast<unsigned long long>(m_unit);
    // With a unit of 4096, 1 byte gives 4096, 4097 give 8192, and 0 stays 0.
    return (bytes + unit - 1) / unit * unit;
}

bool CStoreQuota::GetFileSize(unsigned long long* size, const CString& file) const {
    NPlat::SFileFacts facts;
    if (!NPlat::GetFileFacts(NGFileUtils::GetNormalizedPath(file).ToUtf8(), &facts) || facts.size < 0) return false;
    *size = RoundUp(static_cast<unsigned long long>(facts.size));
    return true;
}

bool CStoreQuota::Check(const CString& file) const {
    if (m_quota == 0) return true;
    unsigned long long size = 0;
    // An unreadable file is refused too, but the disk-full error is not set for it here.
    if (!GetFileSize(&size, file)) return false;
    if (m_bytesInUse + size + GetDicomDirSize() < m_quota) return true;
    NPlat::SetLastError(NPlat::kErrorDiskFull);
    return false;
}

} // namespace NCaseShelf
