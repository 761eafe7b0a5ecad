// File checks for files that come from outside (a medium the program runs
// from): a file counts only when it is a regular file that really lies in
// the folder named, not a link or a path that leads elsewhere; and a
// private folder made for one run of the program.
#pragma once

#include <string>

namespace NPlat {

// The file name (no folder part, no "..") as a regular file inside folder,
// after every link is resolved; empty when it is not one.
std::string RegularFileWithin(const std::string& folder, const std::string& name);
// A new folder only its owner may enter (0700) below the temporary folder
// ($TMPDIR, else /tmp), named prefix and a random part; empty and errno on failure.
std::string MakePrivateRunFolder(const std::string& prefix);

} // namespace NPlat
