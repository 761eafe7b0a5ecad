// Placeholder until the file utilities are written in full.
#include "basecraft/fileutils.h"

#include <sys/stat.h>
#include <cerrno>

namespace NGFileUtils {
CString MakeFullUNCPath(CString path) { return path; }
bool CreateDirectoryW(CString directory) {
    const std::string p = directory.ToUtf8();
    return ::mkdir(p.c_str(), 0777) == 0 || errno == EEXIST;
}
} // namespace NGFileUtils
