/*
 * Looks groups up in two independent ways. One asks the system's account database who the
 * effective user is and which ids list it, then names each id through GroupName; the other asks
 * the kernel what the running process holds. The two can disagree, since a membership changed
 * after log-on shows only in the first.
 */
#include "platform/usergroups.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace NPlat {

namespace {

std::string GroupName(gid_t gid) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(1024);
    int rc;
    // ERANGE means the entry did not fit, so the buffer doubles from 1024 bytes and the call
    // repeats, up to 1 MiB. Any other failure ends as an empty name.
    while ((rc = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return rc == 0 && found && found->gr_name ? found->gr_name : std::string();
}

} // namespace

bool EffectiveUserGroups(std::vector<SUserGroup>* groups, int* error) {
    groups->clear();
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(1024);
    int rc;
    while ((rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found) {
        if (error) *error = rc != 0 ? rc : ENOENT;
        return false;
    }
    std::vector<gid_t> ids(32);
    int count = static_cast<int>(ids.size());
    // Too small a list reports the count it needs.
    while (::getgrouplist(found->pw_name, found->pw_gid, ids.data(), &count) < 0) {
        // If the call failed without reporting a larger count, doubling makes sure the next try
        // has more room.
        if (count <= static_cast<int>(ids.size())) count = static_cast<int>(ids.size()) * 2;
        ids.resize(static_cast<std::size_t>(count));
    }
    for (int i = 0; i < count; ++i)
        groups->push_back(
            {static_cast<unsigned int>(ids[static_cast<std::size_t>(i)]), GroupName(ids[static_cast<std::size_t>(i)])});
    return true;
}

bool ProcessHasGroup(unsigned int gid) {
    if (::getegid() == gid) return true;
    // A size of 0 only asks for the number of supplementary groups.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int n = ::getgroups(count, groups.data());
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid) return true;
    return false;
}

} // namespace NPlat
