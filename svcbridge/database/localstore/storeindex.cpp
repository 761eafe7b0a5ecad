#include "svcbridge/database/localstore/storeindex.h"

#include "platform/damagedfile.h"
#include "platform/ospath.h"
#include "svcbridge/database/localstore/storecompress.h"
#include "svcbridge/database/localstore/storesession.h"
#include "tagstream/dicomdir.h"
#include "tagstream/strm.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace NLocalStore {

namespace {

namespace fs = std::filesystem;

constexpr NDcm::CTag kReferencedFileID{0x0004, 0x1500};

// A folder whose study is being removed from the disk; a rebuild passes it by.
constexpr const char* kRemovedPrefix = ".removed-";

// One object file of a study folder, read up to its pixel data.
struct SObjectFile {
    std::unique_ptr<CSet> set = std::make_unique<CSet>();
    CString transferSyntax;
    CString path;
};

bool ReadObject(const fs::path& path, SObjectFile* object) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    if (!strm.Open(CString::FromUtf8(path.string())) || !strm.ReadPart10Header(&info, nullptr) ||
        !strm.ReadSet(object->set.get(), 0xFFFFFFFF, NDcm::CTag(0x7FE0, 0x0010)))
        return false;
    object->transferSyntax = info.m_transferSyntaxUID.ToString();
    object->path = CString::FromUtf8(path.string());
    return true;
}

// The files a folder's DICOMDIR names, with its records' trees; false when
// it has none it can read.
bool FilesOfDicomDir(const CString& folder, std::vector<fs::path>* files) {
    const fs::path root(NPlat::OsPath(folder));
    std::error_code error;
    if (!fs::is_regular_file(root / "DICOMDIR", error)) return false;
    NDcm::CDicomDir dir(CString::FromUtf8(root.string()));
    if (!dir.Read() || !dir.GetRootNode()) return false;
    std::vector<const NDcm::CDicomDir::CNode*> nodes{dir.GetRootNode()};
    while (!nodes.empty()) {
        const NDcm::CDicomDir::CNode* node = nodes.back();
        nodes.pop_back();
        for (int i = 0; i < node->GetChildCount(); ++i) nodes.push_back(node->GetChild(i));
        const fs::path path = RecordFile(root, node->GetSet());
        if (!path.empty()) files->push_back(path);
    }
    return true;
}

// The object files of a study folder that name a study: those its DICOMDIR
// names (a save cut short leaves files that the DICOMDIR does not name
// yet, or no longer), every file below it when it has none. The study of
// the last, empty when none does.
CString ReadFolder(const CString& folder, std::vector<SObjectFile>* objects) {
    std::vector<fs::path> files;
    std::error_code error;
    if (!FilesOfDicomDir(folder, &files)) {
        // Clients name folders in the system's form, backslashes and all.
        for (const auto& entry : fs::recursive_directory_iterator(NPlat::OsPath(folder), error))
            if (entry.is_regular_file(error) && entry.path().filename() != "DICOMDIR") files.push_back(entry.path());
    }
    CString study;
    for (const fs::path& file : files) {
        SObjectFile object;
        if (!ReadObject(file, &object)) continue;
        const CString uid = GetText(*object.set, NDcm::tagStudyInstanceUID).Trim();
        if (uid.IsEmpty()) continue;
        study = uid;
        objects->push_back(std::move(object));
    }
    return study;
}

void Run(NPlat::CSqliteDb* db, const wchar_t* sql, const CString& first, const CString& second = CString()) {
    auto s = db->Prepare(sql);
    s.Bind(1, first);
    if (s.GetParameterCount() > 1) s.Bind(2, second);
    s.Step();
}

// The study's rows replaced by those of its objects, and its folder kept;
// the caller holds the index's lock inside a transaction. added (may be
// null) receives the objects the study's rows did not hold.
void PutStudyLocked(SStudyIndex* index, const CString& study, const CString& folder,
                    const std::vector<SObjectFile>& objects, std::vector<SNewObject>* added = nullptr) {
    std::set<std::wstring> known;
    if (added) {
        auto s = index->db.Prepare(L"SELECT Uid FROM Image WHERE StudyUid = ?");
        s.Bind(1, study);
        while (s.Step()) known.insert(s.Text(0).GetString());
    }
    index->RemoveStudyLocked(study);
    SStudyIndex::SAddStatements statements(index->db);
    for (const SObjectFile& object : objects) {
        if (GetText(*object.set, NDcm::tagStudyInstanceUID).Trim() != study) continue;
        index->AddObjectLocked(*object.set, object.transferSyntax, object.path, &statements);
        const CString sop = GetText(*object.set, NDcm::tagSOPInstanceUID).Trim();
        if (added && !known.count(sop.GetString()))
            added->push_back({CGUID(study), object.set->GetUID(NDcm::tagSeriesInstanceUID), CGUID(sop), object.path});
    }
    Run(&index->db, L"INSERT OR REPLACE INTO Folder VALUES (?, ?)", study, folder);
    Run(&index->db, L"DELETE FROM Pending WHERE StudyUid = ?", study);
}

void SetFolder(SStore* store, const CString& study, const CString& folder) {
    std::lock_guard guard(store->lock);
    if (folder.IsEmpty())
        store->folders.erase(study.GetString());
    else
        store->folders[study.GetString()] = folder;
}

bool Exists(const CString& folder) {
    std::error_code error;
    return fs::is_directory(NPlat::OsPath(folder), error);
}

fs::path StoreFolder(SStore* store) { return fs::path(NPlat::OsPath(store->indexFile)).parent_path(); }

// Whether the folder lies in the store's own folder, which the store may
// empty; folders elsewhere are their owners'.
bool InStore(SStore* store, const CString& folder) {
    if (store->indexFile.IsEmpty()) return false;
    std::error_code error;
    const fs::path parent = fs::weakly_canonical(fs::path(NPlat::OsPath(folder)), error).parent_path();
    return !error && parent == fs::weakly_canonical(StoreFolder(store), error);
}

// Takes the folder off the disk: renamed at once (the study's folder name
// is free from then on), then emptied.
void RemoveFolder(const CString& folder) {
    std::error_code error;
    const fs::path path(NPlat::OsPath(folder));
    if (!fs::exists(path, error)) return;
    fs::path removed;
    for (int i = 0;; ++i) {
        removed = path.parent_path() / (kRemovedPrefix + path.filename().string() + "-" + std::to_string(i));
        if (!fs::exists(removed, error)) break;
    }
    fs::rename(path, removed, error);
    if (error) {
        std::fprintf(stderr, "%s: the removed study's folder stays: %s\n", folder.ToUtf8().c_str(),
                     error.message().c_str());
        return;
    }
    fs::remove_all(removed, error);
}

// The folders that a removal left behind when it was cut short.
void SweepRemovedFolders(SStore* store) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(StoreFolder(store), error))
        if (entry.path().filename().string().rfind(kRemovedPrefix, 0) == 0) fs::remove_all(entry.path(), error);
}

bool IsComplete(NPlat::CSqliteDb* db) {
    auto s = db->Prepare(L"SELECT 1 FROM Meta WHERE Key = 'complete'");
    return s.Step();
}

void CreateStoreTables(NPlat::CSqliteDb* db) {
    db->Exec("CREATE TABLE IF NOT EXISTS Folder (StudyUid TEXT PRIMARY KEY, Path TEXT NOT NULL)");
    // A folder change begun and not yet ended ("change" or "remove").
    db->Exec("CREATE TABLE IF NOT EXISTS Pending (StudyUid TEXT PRIMARY KEY, Path TEXT NOT NULL, Kind TEXT NOT NULL)");
    db->Exec("CREATE TABLE IF NOT EXISTS Meta (Key TEXT PRIMARY KEY, Value TEXT)");
    // A client's update folder merged and not yet removed (updatefolders.h).
    db->Exec("CREATE TABLE IF NOT EXISTS MergedUpdate (Path TEXT PRIMARY KEY)");
}

} // namespace

std::filesystem::path RecordFile(const std::filesystem::path& root, const NDcm::CSet& record) {
    // Our store's file IDs end in ".DCM", which the standard's strict form
    // does not allow: taken as they are, inside the folder only.
    std::string relative = record.GetString(kReferencedFileID).ToUtf8();
    for (char& c : relative)
        if (c == '\\') c = '/';
    const fs::path path = fs::path(relative).lexically_normal();
    if (relative.empty() || path.is_absolute() || *path.begin() == "..") return fs::path();
    return root / path;
}

bool SetAsideWhenDamaged(const CString& file) {
    if (!NPlat::IsDamagedDatabase(file.ToUtf8())) return true;
    const std::string aside = NPlat::SetAsideDamaged(file.ToUtf8());
    if (aside.empty()) {
        std::fprintf(stderr, "%s: the study index cannot be kept: the file is damaged and cannot be put aside\n",
                     file.ToUtf8().c_str());
        return false;
    }
    std::fprintf(stderr, "%s: damaged, kept as %s; the index is made anew from the study folders\n",
                 file.ToUtf8().c_str(), aside.c_str());
    return true;
}

CString IndexStudyFolder(SStore* store, const CString& folder, std::vector<SNewObject>* added,
                         const std::vector<CGUID>& replaced) {
    std::vector<SObjectFile> objects;
    const CString study = ReadFolder(folder, &objects);
    if (study.IsEmpty()) return study;
    std::vector<CString> gone;
    for (const CGUID& uid : replaced)
        if (uid.ToString() != study) gone.push_back(uid.ToString());
    {
        std::lock_guard guard(store->index.lock);
        CIndexTransaction transaction(&store->index.db);
        // A replaced study's objects are the folder's anew.
        if (gone.size() < replaced.size()) store->index.RemoveStudyLocked(study);
        for (const CString& uid : gone) {
            store->index.RemoveStudyLocked(uid);
            Run(&store->index.db, L"DELETE FROM Folder WHERE StudyUid = ?", uid);
            Run(&store->index.db, L"DELETE FROM Pending WHERE StudyUid = ?", uid);
            store->state.RenameStudyLocked(CGUID(uid), CGUID(study));
        }
        PutStudyLocked(&store->index, study, folder, objects, added);
        transaction.Commit();
    }
    for (const CString& uid : gone) SetFolder(store, uid, CString());
    SetFolder(store, study, folder);
    return study;
}

void MarkFolderChange(SStore* store, const CGUID& study, const CString& folder) {
    std::lock_guard guard(store->index.lock);
    auto s = store->index.db.Prepare(L"INSERT OR REPLACE INTO Pending VALUES (?, ?, 'change')");
    s.Bind(1, study.ToString()).Bind(2, folder);
    s.Step();
}

void RemoveStudy(SStore* store, const CGUID& study) {
    const CString uid = study.ToString();
    CString folder;
    {
        std::lock_guard guard(store->index.lock);
        CIndexTransaction transaction(&store->index.db);
        auto s = store->index.db.Prepare(L"SELECT Path FROM Folder WHERE StudyUid = ?");
        s.Bind(1, uid);
        if (s.Step()) folder = s.Text(0);
        store->index.RemoveStudyLocked(uid);
        store->state.ForgetStudyLocked(study);
        Run(&store->index.db, L"DELETE FROM Folder WHERE StudyUid = ?", uid);
        Run(&store->index.db, L"DELETE FROM Pending WHERE StudyUid = ?", uid);
        const bool ours = !folder.IsEmpty() && InStore(store, folder);
        if (ours) Run(&store->index.db, L"INSERT INTO Pending VALUES (?, ?, 'remove')", uid, folder);
        transaction.Commit();
        if (!ours) folder.Empty();
    }
    SetFolder(store, uid, CString());
    if (folder.IsEmpty()) return;
    RemoveFolder(folder);
    std::lock_guard guard(store->index.lock);
    Run(&store->index.db, L"DELETE FROM Pending WHERE StudyUid = ? AND Kind = 'remove'", uid);
}

long long RebuildStoreIndex(SStore* store) {
    // The folders known, then the study folders beside the file.
    std::vector<CString> folders;
    std::set<std::wstring> seen;
    {
        std::lock_guard guard(store->index.lock);
        auto s = store->index.db.Prepare(L"SELECT Path FROM Folder");
        while (s.Step()) folders.push_back(s.Text(0));
    }
    if (!store->indexFile.IsEmpty()) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(StoreFolder(store), error)) {
            if (!entry.is_directory(error) || entry.path().filename().string().rfind(kRemovedPrefix, 0) == 0) continue;
            folders.push_back(CString::FromUtf8(entry.path().string()));
        }
    }
    std::vector<std::pair<CString, CString>> studies; // study, folder
    std::lock_guard guard(store->index.lock);
    CIndexTransaction transaction(&store->index.db);
    for (const wchar_t* sql : {L"DELETE FROM Study", L"DELETE FROM Series", L"DELETE FROM Image",
                               L"DELETE FROM Patient", L"DELETE FROM Folder", L"DELETE FROM Meta"}) {
        auto s = store->index.db.Prepare(sql);
        s.Step();
    }
    std::set<std::wstring> indexed;
    for (const CString& folder : folders) {
        const std::wstring key = fs::path(NPlat::OsPath(folder)).lexically_normal().wstring();
        if (!seen.insert(key).second) continue;
        // A recompression cut short is ended before the folder is read.
        EndRecompression(folder);
        std::vector<SObjectFile> objects;
        const CString study = ReadFolder(folder, &objects);
        // A second folder of a study (a change set left beside the store's
        // folders) does not take the place of the one the index knew.
        if (study.IsEmpty() || !indexed.insert(study.GetString()).second) continue;
        PutStudyLocked(&store->index, study, folder, objects);
        studies.emplace_back(study, folder);
    }
    // Removals cut short end here: their folders are not read again.
    {
        auto s = store->index.db.Prepare(L"SELECT Path FROM Pending WHERE Kind = 'remove'");
        while (s.Step()) {
            const CString folder = s.Text(0);
            if (InStore(store, folder)) RemoveFolder(folder);
        }
    }
    auto s = store->index.db.Prepare(L"DELETE FROM Pending");
    s.Step();
    // What the store kept of studies that no folder holds goes with them.
    store->state.ForgetUnindexedLocked();
    auto complete = store->index.db.Prepare(L"INSERT INTO Meta VALUES ('complete', '1')");
    complete.Step();
    transaction.Commit();
    {
        std::lock_guard folders(store->lock);
        store->folders.clear();
        for (const auto& [study, folder] : studies) store->folders[study.GetString()] = folder;
    }
    return static_cast<long long>(studies.size());
}

bool OpenStoreIndex(SStore* store, SIndexStart* start) {
    try {
        CreateStoreTables(&store->index.db);
        if (store->indexFile.IsEmpty()) return true;
        SweepRemovedFolders(store);
        if (!IsComplete(&store->index.db)) {
            start->rebuilt = true;
            start->studies = RebuildStoreIndex(store);
            return true;
        }
        // The changes a kill cut short: a changed folder is indexed again,
        // a removed one goes.
        struct SPending {
            CString study, folder, kind;
        };
        std::vector<SPending> pending;
        {
            std::lock_guard guard(store->index.lock);
            auto s = store->index.db.Prepare(L"SELECT StudyUid, Path, Kind FROM Pending");
            while (s.Step()) pending.push_back({s.Text(0), s.Text(1), s.Text(2)});
        }
        for (const SPending& change : pending) {
            ++start->ended;
            if (change.kind == L"remove") {
                if (InStore(store, change.folder)) RemoveFolder(change.folder);
                continue;
            }
            // A recompression cut short is ended before the folder is read.
            EndRecompression(change.folder);
            if (IndexStudyFolder(store, change.folder).IsEmpty()) {
                // A partial deletion cut short that left nothing of the study.
                RemoveStudy(store, CGUID(change.study));
            }
        }
        {
            std::lock_guard guard(store->index.lock);
            auto s = store->index.db.Prepare(L"DELETE FROM Pending");
            s.Step();
        }
        std::vector<std::pair<CString, CString>> kept; // study, folder
        {
            std::lock_guard guard(store->index.lock);
            auto f = store->index.db.Prepare(L"SELECT StudyUid, Path FROM Folder");
            while (f.Step()) kept.emplace_back(f.Text(0), f.Text(1));
        }
        // A study whose folder is gone since is no longer stored.
        for (const auto& [study, folder] : kept) {
            if (Exists(folder)) {
                SetFolder(store, study, folder);
                ++start->studies;
                continue;
            }
            ++start->dropped;
            RemoveStudy(store, CGUID(study));
        }
        return true;
    } catch (const NPlat::CSqliteError& error) {
        std::fprintf(stderr, "%s: the study index cannot be used: %s\n", store->indexFile.ToUtf8().c_str(),
                     error.what());
        return false;
    }
}

CIndexTransaction::CIndexTransaction(NPlat::CSqliteDb* db) : m_db(db) { m_db->Exec("BEGIN IMMEDIATE"); }

CIndexTransaction::~CIndexTransaction() {
    if (m_done) return;
    try {
        m_db->Exec("ROLLBACK");
    } catch (const NPlat::CSqliteError&) {
        // SQLite has rolled it back already.
    }
}

void CIndexTransaction::Commit() {
    m_db->Exec("COMMIT");
    m_done = true;
}

} // namespace NLocalStore
