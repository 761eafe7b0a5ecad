// Display conversion of DICOM values: a value of a tag as the user sees it
// (person names by their component group with ", " between the parts,
// dates and times in the user's locale, codes through the translation
// tables) and a text the user typed back into the DICOM value.
#pragma once

#include "platform/cstring.h"
#include "tagstream/tag.h"

class COleDateTime;

namespace NVevavAzo {

// The value itself when no conversion applies.
CString GetDisplayString(NDcm::CTag tag, const CString& value);
// The text itself when no conversion applies.
CString GetDicomString(NDcm::CTag tag, const CString& text);
// The date and time in the user's locale; empty for an invalid value.
CString GetDisplayString(const COleDateTime& value);

} // namespace NVevavAzo
