// The folder and the listening Unix-domain socket of one serving process:
// the log pipe and the service pipes both serve through them. Internal to
// the platform layer.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace NPlat {

// Makes the folder (its parents as any folder would be made) without access
// for others and reads its facts into *st: false (EACCES) when it is no
// folder or belongs to another user. What the group may do there is the
// caller's decision.
bool MakeOwnSocketFolder(const std::string& dir, struct stat* st);

// Takes the lock file "<path>.lock" for the life of the socket (EADDRINUSE
// while another live process holds it), replaces a stale socket of a dead
// server and listens on a new one that only the owner may reach, and the
// group too when one is given; the socket appears at path (moved there)
// only once it listens. Returns the socket and sets *lock; -1 with
// errno set when it fails, with nothing left behind.
int ListenUnixSocket(const std::string& path, gid_t group, int backlog, int* lock);

} // namespace NPlat
