// The attributes TaskLane's lists and items read and write beside the
// standard ones of tagstream/tags.h, and the study key by which studies
// of lists, patients and worklist rows are matched.
#pragma once

#include "platform/cstring.h"
#include "basecraft/rg.h"
#include "tagstream/tag.h"
#include "tagstream/vr.h"

namespace NDcm {
class CSet;
}

namespace NListTags {

inline constexpr NDcm::CTag kLevel{0x0008, 0x0052};
inline constexpr NDcm::CTag kAvailability{0x0008, 0x0056};
inline constexpr NDcm::CTag kIconImageSequence{0x0088, 0x0200};
// A study's path in a store and its folder value.
inline constexpr NDcm::CTag kStudyPath{0x3109, 0x1001};
inline constexpr NDcm::CTag kFolder{0x3109, 0x1009};
// "PRIOR" marks a prior study.
inline constexpr NDcm::CTag kPrior{0x3109, 0x100C};
// The UID of a worklist row.
inline constexpr NDcm::CTag kRowUid{0x3109, 0x1020};
// The study of a patient-level change, and the client whose source sent it.
inline constexpr NDcm::CTag kPatientChange{0x3109, 0x1035};
inline constexpr NDcm::CTag kPatientChangeOld{0x3109, 0x0035};
inline constexpr NDcm::CTag kClientUid{0x3109, 0x1036};
// The change action of an event, the requested events of a query.
inline constexpr NDcm::CTag kAction{0x3109, 0x10EF};
// The PACS node reference of a study without Study Instance UID.
inline constexpr NDcm::CTag kNodeRef{0x3115, 0x1701};

// The Study Instance UID as text; when empty, the node reference.
CString GetStudyKey(const NDcm::CSet& set);
// Whether the set holds "PRIOR" in (3109,100C).
bool IsPriorStudy(const NDcm::CSet& set);
// Writes a value of the system's group 3109 into its own block, also for
// the tags the dictionary does not name (they take the VR given).
bool PutPrivate(NDcm::CSet* set, NDcm::CTag tag, const CString& text, NDcm::EVR vr = NDcm::EVR_LO);
bool PutPrivate(NDcm::CSet* set, NDcm::CTag tag, const RG<CString>& values, NDcm::EVR vr = NDcm::EVR_LO);

} // namespace NListTags
