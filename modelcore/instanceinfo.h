// NData: the identifying attributes of a new object and of a new series,
// written into the data set of an object that the workstation creates
// (secondary captures, presentation states, notes, reports).
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"

namespace NDcm {
class CSet;
}

namespace NData {

// SOP Class and Instance UID, Instance Number, Content Date and Time (now)
// and the Specific Character Set: "ISO_IR 100" while every text of the set
// fits Latin-1, else "ISO_IR 192", so that any language's names survive.
void SetInstanceInfo(NDcm::CSet* set, const CGUID& classUID, const CGUID& instanceUID, int number);
// The Specific Character Set the set needs: its own while every text fits
// it, else "ISO_IR 192"; for texts written after the object was made.
CString ChooseCharacterSet(const NDcm::CSet& set);
// Modality, Series Instance UID, Series Number, Series Date and Time (now)
// and an empty Referenced Performed Procedure Step Sequence.
void SetSeriesInfo(NDcm::CSet* set, const CString& modality, const CGUID& seriesUID, int number);

} // namespace NData
