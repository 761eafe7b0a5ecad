#include "tagstream/startdefinitions.h"

#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/dictionary.h"
#include "tagstream/iodmodel.h"

#include <mutex>
#include <system_error>
#include <thread>

namespace NDcm {

void StartDefinitionTables() {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        try {
            // In the order a study's load meets them.
            std::thread([] {
                CDicomDirRecordType::GetInstanceRoot();
                IsKnownTag(CTag(0x0008, 0x0018), CString());
                CIodModel::OfEarlyTags();
            }).detach();
        } catch (const std::system_error&) {} // no thread: the first users read them
    });
}

} // namespace NDcm
