// NPlat::EffectiveUserGroups: the groups of the effective user as the
// account database lists them (getgrouplist), which is what a log-on gives
// the user's processes; the local stand-in for a token's group list. And
// NPlat::ProcessHasGroup: whether the process itself runs with a group.
#pragma once

#include <string>
#include <vector>

namespace NPlat {

struct SUserGroup {
    unsigned int gid = 0;
    // Empty when the id has no name in the group database.
    std::string name;
};

// The effective user's primary group and every group that lists the user;
// false and *error (an errno value) when the user has no account entry.
bool EffectiveUserGroups(std::vector<SUserGroup>* groups, int* error);

// The calling process runs with the group: its effective group or one of
// its supplementary groups (what the user's membership gave it at log-on).
bool ProcessHasGroup(unsigned int gid);

} // namespace NPlat
