#include "tasklane/lists/listtags.h"

#include "tagstream/set.h"
#include "tagstream/tags.h"

namespace NListTags {

CString GetStudyKey(const NDcm::CSet& set) {
    const CString uid = set.GetString(NDcm::tagStudyInstanceUID);
    return uid.IsEmpty() ? set.GetString(kNodeRef) : uid;
}

bool IsPriorStudy(const NDcm::CSet& set) { return set.GetString(kPrior) == L"PRIOR"; }

} // namespace NListTags
