// The attributes through which the PACS source keeps what it knows of a
// PACS study in the data sets the rest of the system sees.
#pragma once

#include "tagstream/tag.h"

namespace NPacsTags {

// The node reference as XML text (private).
inline constexpr NDcm::CTag kNodeRef{0x3115, 0x1701};
// "Y" when the PACS holds exam notes for the study, "N" otherwise (private).
inline constexpr NDcm::CTag kExamNotesFlag{0x3115, 0x1703};
// The reports URL of the user logged on to the PACS (private), which text
// templates show: a process-wide text, in no data set.
inline constexpr NDcm::CTag kReportsUrl{0x3115, 0x1704};
inline constexpr NDcm::CTag kQueryLevel{0x0008, 0x0052};
inline constexpr NDcm::CTag kInstanceAvailability{0x0008, 0x0056};
inline constexpr NDcm::CTag kStudyDate{0x0008, 0x0020};
inline constexpr NDcm::CTag kBirthDate{0x0010, 0x0030};
inline constexpr NDcm::CTag kStudyInstanceUid{0x0020, 0x000D};
inline constexpr NDcm::CTag kStudyStatusId{0x0032, 0x000A};

} // namespace NPacsTags
