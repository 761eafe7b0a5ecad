/*
 * Hands one task to the platform's early runner, at most once a process, that touches three
 * definition tables in turn.
 */
#include "tagstream/startdefinitions.h"

#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/dictionary.h"
#include "tagstream/iodmodel.h"

#include "platform/processors.h"

#include <mutex>

namespace NDcm {

void StartDefinitionTables() {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        // In the order a study's load meets them.
        NPlat::RunEarly([] {
            // The results are dropped: these calls matter only for the loading they cause.
            CDicomDirRecordType::GetInstanceRoot();
            IsKnownTag(CTag(0x0008, 0x0018), CString());
            CIodModel::OfEarlyTags();
        });
    });
}

} // namespace NDcm
