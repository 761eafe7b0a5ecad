// The names in a folder that match a shell wildcard ("*", "?", "[...]"), as
// the log stream's backups and the file utilities' listings need them.
#pragma once

#include <string>
#include <vector>

namespace NPlat {

// Whether the name matches the pattern; with caseFold letters match in
// either case, with noEscape "\" stands for itself.
bool MatchesWildcard(const std::string& pattern, const std::string& name, bool caseFold = false, bool noEscape = false);
// The full paths (folder + "/" + name) of the entries of the folder (an OS
// path) whose names match; empty when the folder cannot be read.
std::vector<std::string> ListMatching(const std::string& folder, const std::string& pattern);

} // namespace NPlat
