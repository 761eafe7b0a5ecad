// The attributes TaskLane's lists and items read and write beside the
// standard ones of tagstream/tags.h, and the study key by which studies
// of lists, patients and worklist rows are matched.
#pragma once

#include "platform/cstring.h"
#include "tagstream/tag.h"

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

} // namespace NListTags
