// NDcmUtils: loading the toolkit's data files up front, normalising person
// names, and a JPEG file as a data set with encapsulated pixel data.
#pragma once

#include "platform/cstring.h"

#include <memory>

namespace NDcm {
class CSet;
}

namespace NDcmUtils {

// Loads the DICOMDIR record types, the IOD model, the service definitions
// and the dictionary; false (logged) when one of them cannot be found.
bool LoadConfiguration();

// Each value of a PN text (values separated by backslashes) with at most 3
// component groups of at most 5 components each (the rest dropped, with a
// warning that withholds the name), trailing blanks of the components and
// trailing "^" and "=" removed.
CString NormalizePersonName(const CString& names);

// The image pixel attributes of a baseline JPEG file and pixel data of one
// frame in JPEG Baseline that refers to the whole file, which stays open
// and is not copied. Null (logged) when the file cannot be read or holds no
// baseline frame header of one or three components.
std::unique_ptr<NDcm::CSet> ReadPixelDataFromJpegFile(const CString& path);

} // namespace NDcmUtils
