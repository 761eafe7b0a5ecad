/*
 * Recognises a damaged SQLite database, renames it with its journals to a time-stamped name beside
 * the original, and lists the copies kept that way. SetAsideDamaged and SetAsideCopiesOf share the
 * mark and the journal suffixes, so a change to either must suit both.
 */
#include "platform/damagedfile.h"

#include "platform/sqliteapi.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NPlat {
namespace {

constexpr const char* kMark = ".damaged-";
constexpr const char* kJournals[] = {"-wal", "-shm", "-journal"};

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as a name in use.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    // UTC and fixed-width fields make the order of the texts the order in time.
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
    return text;
}

} // namespace

bool IsDamagedDatabase(const std::string& path) {
    if (!SqliteApi() || !Exists(path)) return false;
    sqlite3* db = nullptr;
    // Opened as its users open it: a file in WAL mode cannot be read
    // without its shared-memory file, which a read-only opening may not make.
    int rc = Sqlite().open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    bool damaged = false;
    if (rc == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        rc = Sqlite().prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = Sqlite().step(stmt);
            if (rc == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(Sqlite().column_text(stmt, 0));
                // The check answers with the single row "ok" or with the first problem found. The
                // text is copied here, before finalize ends its life.
                damaged = !text || std::string(text) != "ok";
                rc = SQLITE_OK;
            }
            Sqlite().finalize(stmt);
        }
        // The low byte is the primary code, so extended codes count too. Other failures, such as a
        // locked file, do not make the database damaged.
        damaged = damaged || (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT;
    }
    Sqlite().close_v2(db);
    return damaged;
}

std::string SetAsideDamaged(const std::string& path) {
    const std::string base = path + kMark + TimeStamp();
    std::string kept = base;
    // A second copy within the same second gets "-2", so that rename does not overwrite the first.
    for (int n = 2; Exists(kept); ++n) kept = base + "-" + std::to_string(n);
    // On failure the journals stay with the file, and the empty result tells the caller that
    // nothing was moved.
    if (::rename(path.c_str(), kept.c_str()) != 0) return std::string();
    // The journals belong to the damaged file: left, they would be read
    // into the fresh one.
    for (const char* journal : kJournals)
        if (Exists(path + journal)) ::rename((path + journal).c_str(), (kept + journal).c_str());
    return kept;
}

std::vector<std::string> SetAsideCopiesOf(const std::string& path) {
    std::vector<std::string> found;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kMark;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        bool journal = false;
        for (const char* j : kJournals) {
            const std::string end = j;
            // Journals renamed along with a copy carry the same prefix; their endings keep them
            // from being listed as copies.
            journal = journal || (name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0);
        }
        if (!journal) found.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    // The time stamp sorts as text.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace NPlat
