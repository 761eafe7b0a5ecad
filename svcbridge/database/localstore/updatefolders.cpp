/*
 * Decides which client folder may be deleted and makes the deletion survive a kill.
 * RemovableUpdateFolder turns a request's folder into a resolved path or refuses it with an empty
 * string; MarkMergedUpdate records that path in the MergedUpdate table, and RemoveMergedUpdate
 * deletes the folder before the row. RemoveLeftMergedUpdates puts the rows still present through
 * the same check. The folder map is read under store->lock and the table used under
 * store->index.lock, never both at once.
 */
#include "svcbridge/database/localstore/updatefolders.h"

#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/guid.h"
#include "platform/ospath.h"
#include "svcbridge/database/localstore/storesession.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace NLocalStore {

namespace {

namespace fs = std::filesystem;

// Whether inner is outer or lies below it; both resolved already.
bool Within(const fs::path& inner, const fs::path& outer) {
    // Compares whole path components, so /work/10 is not within /work/1. An empty outer path would
    // contain everything, so the caller rules empty paths out first.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

fs::path Resolved(const CString& path) {
    // weakly_canonical also accepts a path whose last parts do not exist; an error becomes an
    // empty path, which the caller takes as a refusal.
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::path(NPlat::OsPath(path)), error);
    return error ? fs::path() : resolved;
}

} // namespace

CString ReadWorkFolder() {
    CGKey app;
    app.OpenApp(CString(), false);
    return NGFileUtils::GetNormalizedPath(app.GetTagCString(L"WorkDirectory", CString(L"%DATADIR%\\WORK"), true));
}

CString RemovableUpdateFolder(SStore* store, const CString& folder) {
    if (store->workFolder.IsEmpty() || folder.IsEmpty()) return CString();
    std::error_code error;
    const fs::path work = Resolved(store->workFolder);
    const fs::path update = fs::canonical(fs::path(NPlat::OsPath(folder)), error);
    if (error || work.empty() || !fs::is_directory(update, error)) return CString();
    // Below the work folder, never the work folder itself.
    if (update == work || !Within(update, work)) return CString();
    // The client names each update folder by a new UID.
    if (!CGUID::IsValidDicomUID(CGUID(CString::FromUtf8(update.filename().string())))) return CString();
    std::vector<CString> studies;
    {
        // Paths are copied under the lock and resolved after its release, so disk access does not
        // hold up other users of the map.
        std::lock_guard guard(store->lock);
        for (const auto& [study, path] : store->folders) studies.push_back(path);
    }
    if (!store->indexFile.IsEmpty())
        studies.push_back(CString::FromUtf8(fs::path(NPlat::OsPath(store->indexFile)).parent_path().string()));
    for (const CString& study : studies) {
        // Tested both ways: with the update at /work/1.2.3, a study at /work/1.2.3/a would be
        // deleted along with it, and a study at /work would contain it.
        const fs::path resolved = Resolved(study);
        if (resolved.empty() || Within(resolved, update) || Within(update, resolved)) return CString();
    }
    return CString::FromUtf8(update.string());
}

void MarkMergedUpdate(SStore* store, const CString& folder) {
    std::lock_guard guard(store->index.lock);
    auto s = store->index.db.Prepare(L"INSERT OR REPLACE INTO MergedUpdate VALUES (?)");
    s.Bind(1, folder);
    s.Step();
}

void RemoveMergedUpdate(SStore* store, const CString& folder) {
    std::error_code error;
    // A folder that is already gone is no error to remove_all, so its mark is dropped as well.
    fs::remove_all(fs::path(NPlat::OsPath(folder)), error);
    if (error) {
        // The mark stays: the next start tries again.
        std::fprintf(stderr, "%s: the merged update folder stays: %s\n", folder.ToUtf8().c_str(),
                     error.message().c_str());
        return;
    }
    std::lock_guard guard(store->index.lock);
    auto s = store->index.db.Prepare(L"DELETE FROM MergedUpdate WHERE Path = ?");
    s.Bind(1, folder);
    s.Step();
}

long long RemoveLeftMergedUpdates(SStore* store) {
    std::vector<CString> marked;
    {
        std::lock_guard guard(store->index.lock);
        auto s = store->index.db.Prepare(L"SELECT Path FROM MergedUpdate");
        while (s.Step()) marked.push_back(s.Text(0));
    }
    long long removed = 0;
    for (const CString& folder : marked) {
        // Checked again: the folder's place may have changed since.
        if (RemovableUpdateFolder(store, folder) == folder) {
            RemoveMergedUpdate(store, folder);
            ++removed;
            continue;
        }
        // The path no longer qualifies or now resolves elsewhere: only the row goes, and the disk
        // is left alone.
        std::lock_guard guard(store->index.lock);
        auto s = store->index.db.Prepare(L"DELETE FROM MergedUpdate WHERE Path = ?");
        s.Bind(1, folder);
        s.Step();
    }
    return removed;
}

} // namespace NLocalStore
