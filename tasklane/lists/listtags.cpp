/*
 * Derives a study's key, with the node ref standing in for a missing UID, and reads and writes
 * private values, all written under one creator name.
 */
#include "tasklane/lists/listtags.h"

#include "tagstream/set.h"
#include "tagstream/value.h"
#include "tagstream/tags.h"

namespace NListTags {

CString GetStudyKey(const NDcm::CSet& set) {
    const CString uid = set.GetString(NDcm::tagStudyInstanceUID);
    return uid.IsEmpty() ? set.GetString(kNodeRef) : uid;
}

bool IsPriorStudy(const NDcm::CSet& set) { return set.GetString(kPrior) == L"PRIOR"; }

namespace {
const wchar_t* const kOwnCreator = L"LUMIVUE_3109_10";
} // namespace

bool PutPrivate(NDcm::CSet* set, NDcm::CTag tag, const CString& text, NDcm::EVR vr) {
    NDcm::CValue value(vr);
    // Text that the value does not accept for this VR ends here with false, before the set is
    // touched.
    return value.Set(text) && set->InsertPrivateValue(tag, kOwnCreator, value) .IsPrivate();
}

bool PutPrivate(NDcm::CSet* set, NDcm::CTag tag, const RG<CString>& values, NDcm::EVR vr) {
    NDcm::CValue value(vr);
    return value.Set(values) && set->InsertPrivateValue(tag, kOwnCreator, value) .IsPrivate();
}

} // namespace NListTags
