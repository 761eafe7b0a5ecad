// The form of a stored path at an OS call: UTF-8, with the backslashes of
// paths written for the original platform read as "/".
#pragma once

#include <string>

class CString;

namespace NPlat {

std::string OsPath(const CString& path);

} // namespace NPlat
