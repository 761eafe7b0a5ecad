#include "basecraft/security.h"

#include "basecraft/eventlog.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int CGSecurity::SetRightsToFile(CString path) {
    const std::string p = path.ToUtf8();
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0) return 0;

    bool ok = true;
    // The owner first: changing it clears the set-id bits that the mode may set again.
    if (m_owner || m_group) {
        const uid_t owner = m_owner ? *m_owner : static_cast<uid_t>(-1);
        const gid_t group = m_group ? *m_group : static_cast<gid_t>(-1);
        ok = ::fchownat(AT_FDCWD, p.c_str(), owner, group, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (ok && m_mode && !S_ISLNK(st.st_mode)) {
        // No-follow, so that a file swapped for a link meanwhile is refused
        // instead of changing the link's target.
        ok = ::fchmodat(AT_FDCWD, p.c_str(), *m_mode, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (!ok) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10624, NGEventLog::CMessage(L"error setting rights"));
        return 0;
    }
    return 1;
}
