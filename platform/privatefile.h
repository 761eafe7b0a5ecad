// A file only its owner may read, written whole: it appears under its name
// complete, or not at all (keys, secrets).
#pragma once

#include <string>

namespace NPlat {

// Writes the bytes beside the path under a temporary name (mode 0600) and
// renames it over the path. 0, or the system's error, with nothing left
// behind.
int WriteOwnerOnlyFile(const std::string& path, const std::string& bytes);

} // namespace NPlat
