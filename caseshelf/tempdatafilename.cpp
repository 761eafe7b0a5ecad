/*
 * Builds a unique path from a fresh UID; the folder itself is not created here.
 */
#include "caseshelf/tempdatafilename.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/guid.h"
#include "basecraft/guidgen.h"
#include "caseshelf/datafile.h"

namespace NCaseShelf {

bool CTempDataFileName::Create(const CString& folder) {
    const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_FILE);
    if (!uid.IsValid()) {
        NGEventLog::LogIf(NGEventLog::Error, 11398,
                          NGEventLog::CMessage(L"failed to generate temporary study file name"));
        return false;
    }
    // Runs after the UID check, so a failure keeps the earlier name and folder, and before the
    // assignment, which overwrites the path that Delete reads.
    Delete();
    static_cast<CString&>(*this) = NGFileUtils::GetNormalizedPath(folder) + L"/" + uid.ToString();
    return true;
}

bool CTempDataFileName::Delete() {
    if (IsEmpty()) return true;
    return NCaseShelf::DeleteDirectory(*this);
}

} // namespace NCaseShelf
