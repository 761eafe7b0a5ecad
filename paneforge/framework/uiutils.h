// NLVUilUtils: texts that several modules show: the display name of a
// window/level setting, the label of an image (from the process-wide label
// format, with the secondary-capture and biplane marks), and typed dates and
// times turned into DICOM form.
#pragma once

#include "platform/cstring.h"

class CDImage;
class CDWindowLevel;
class IRisImage;

namespace NLVUilUtils {

// The translated "Image", "Auto" or "Full range" for those types, else the setting's own name.
CString GetWindowLevelName(const CDWindowLevel& window);
// A tag template: "@0020000D@" and the names "@SeriesIndex@" and "@ImageIndex@"
// (1-based positions). The last format set holds for the whole process.
void SetImageLabelFormat(CString format);
CString GetImageLabelFormat();
// Empty for an image without a place in a study.
CString GetImageLabel(const CDImage* image);
CString GetImageLabel(const IRisImage* image);
// A typed date in the user's locale to YYYYMMDD (two separators), YYYYMM
// (one) or YYYY (none: four digits); the input is trimmed in place, an
// empty one gives an empty output, one holding "%TODAY" passes unchanged.
// False, output untouched, when the input does not read.
bool GetDateDicom(const wchar_t* separator, CString* input, CString* output);
// A typed time to HHMM (two parts) or HHMMSS (three parts), counted by the
// separator or, when it does not occur, by ':'.
bool GetTimeDicom(const wchar_t* separator, CString* input, CString* output);

} // namespace NLVUilUtils
