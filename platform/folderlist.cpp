#include "platform/folderlist.h"

#include <dirent.h>
#include <fnmatch.h>

namespace NPlat {

bool MatchesWildcard(const std::string& pattern, const std::string& name, bool caseFold, bool noEscape) {
    const int flags = (caseFold ? FNM_CASEFOLD : 0) | (noEscape ? FNM_NOESCAPE : 0);
    return ::fnmatch(pattern.c_str(), name.c_str(), flags) == 0;
}

std::vector<std::string> ListMatching(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> paths;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (MatchesWildcard(pattern, e->d_name)) paths.push_back(folder + "/" + e->d_name);
        ::closedir(d);
    }
    return paths;
}

} // namespace NPlat
