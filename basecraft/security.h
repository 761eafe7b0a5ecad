// CGSecurity: the access rights a caller wants on the files it creates,
// held as the POSIX facts that stand for them: an owner, a group and the
// permission bits, each applied only when it has been set.
#pragma once

#include "platform/cstring.h"

#include <optional>
#include <sys/types.h>

class CGSecurity {
public:
    void SetOwner(uid_t owner) { m_owner = owner; }
    void SetGroup(gid_t group) { m_group = group; }
    // Permission bits (07777); a symbolic link keeps its own, it has no others.
    void SetMode(mode_t mode) { m_mode = mode & 07777; }

    // 1 when the rights are applied to the file or directory, else 0. A path
    // that does not exist gives 0 without a log line. A symbolic link is
    // never followed: only its owner and group change.
    int SetRightsToFile(CString path);

private:
    std::optional<uid_t> m_owner;
    std::optional<gid_t> m_group;
    std::optional<mode_t> m_mode;
};
