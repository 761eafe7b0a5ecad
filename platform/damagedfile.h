// Database files found damaged, put aside: renamed NAME.damaged-TIMESTAMP
// together with their SQLite journal files, so that a fresh file takes the
// name and the damaged one stays for a look.
#pragma once

#include <string>
#include <vector>

namespace NPlat {

// Whether SQLite's quick check finds the database file at path damaged
// (not a database, or its pages do not hold together). A file that cannot
// be opened or checked for another reason (missing, busy, no right to read)
// is not called damaged.
bool IsDamagedDatabase(const std::string& path);

// Renames the file (and its -wal, -shm and -journal files) to
// path.damaged-YYYYMMDDTHHMMSS in UTC (-2, -3... when that name is taken);
// the name it now has, or empty when it could not be renamed (errno says why).
std::string SetAsideDamaged(const std::string& path);

// The files set aside from path so far, oldest first.
std::vector<std::string> SetAsideCopiesOf(const std::string& path);

} // namespace NPlat
