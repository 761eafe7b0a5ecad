// The study data requests of the local store's sessions: deleting whole
// studies or their parts, replacing, locking against deletion, the
// database list and its opening, maintenance, the session's end.
#include "svcbridge/database/localstore/storesession.h"

#include "platform/lasterror.h"
#include "platform/ospath.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/database/localstore/storecompress.h"
#include "svcbridge/database/localstore/storework.h"
#include "svcbridge/generated/dbmessages.h"
#include "tagstream/comparer.h"
#include "tagstream/dicomdir.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace NLocalStore {

namespace {

constexpr const wchar_t* kLocalDatabase = L"LOCAL";

// Where the study's folder lies; empty when the store has none.
CString FolderOf(SStore* store, const CGUID& study) {
    std::lock_guard guard(store->lock);
    const auto found = store->folders.find(study.ToString().GetString());
    return found == store->folders.end() ? CString() : found->second;
}

// The folder's DICOMDIR without the records of the parts and of the
// series, studies and patients they leave empty, written beside the old
// one first so that a kill leaves the one or the other; true when the
// folder has none.
bool DropFromDicomDir(const CString& folder, const std::set<std::wstring>& parts) {
    const std::filesystem::path root(NPlat::OsPath(folder));
    std::error_code error;
    if (!std::filesystem::is_regular_file(root / "DICOMDIR", error)) return true;
    NDcm::CDicomDir dir(CString::FromUtf8(root.string()));
    if (!dir.Read() || !dir.GetRootNode()) return false;
    // Whether the record goes: children first, so that a record its
    // children all left goes too.
    std::function<bool(NDcm::CDicomDir::CNode*)> goes = [&](NDcm::CDicomDir::CNode* node) {
        const int children = node->GetChildCount();
        for (int i = children - 1; i >= 0; --i)
            if (goes(node->GetChild(i))) dir.RemoveNode(node->GetChild(i));
        return parts.count(node->GetInstanceUID().ToString().GetString()) > 0 ||
               (children > 0 && node->GetChildCount() == 0);
    };
    NDcm::CDicomDir::CNode* top = dir.GetRootNode();
    for (int i = top->GetChildCount() - 1; i >= 0; --i)
        if (goes(top->GetChild(i))) dir.RemoveNode(top->GetChild(i));
    return dir.Write();
}

// What the index holds of each study's series and objects, by study, as
// text: a study whose text a rebuild changes changed on the disk.
std::map<std::wstring, std::wstring> StudyContents(SStore* store) {
    std::map<std::wstring, std::wstring> contents;
    std::lock_guard guard(store->index.lock);
    const struct {
        const wchar_t* sql;
        int columns;
    } tables[] = {{L"SELECT StudyUid, Uid, Modality, Number, Description FROM Series ORDER BY StudyUid, Uid", 5},
                  {L"SELECT StudyUid, SeriesUid, Uid, SopClass, TransferSyntax, Number, Frames, ImageType, Path "
                   L"FROM Image ORDER BY StudyUid, Uid",
                   9}};
    for (const auto& [sql, columns] : tables) {
        auto s = store->index.db.Prepare(sql);
        while (s.Step()) {
            std::wstring& text = contents[s.Text(0).GetString()];
            for (int i = 1; i < columns; ++i) {
                text += s.Text(i).GetString();
                text += L'\x1';
            }
            text += L'\x2';
        }
    }
    return contents;
}

} // namespace

void ListDatabases(SStore* store, RGQ<CSDatabase>* databases) {
    databases->Add(std::make_unique<CSDatabase>(CSDatabase{kLocalDatabase, L"LOCAL", L"The local study store"}));
    RG<CString> names, texts;
    store->state.GetFolders(&names, &texts);
    for (int i = 0; i < names.GetSize(); ++i)
        databases->Add(std::make_unique<CSDatabase>(CSDatabase{names[i], L"FOLDER", texts[i]}));
}

bool IsDatabase(SStore* store, const CString& name) {
    return name.CompareNoCase(kLocalDatabase) == 0 || store->state.HasFolder(name);
}

// The query/retrieve requests answer with the thread's error, the local
// ones with GetLastDatabaseError: both get it.
bool CLocalStoreSession::Fail(unsigned int error) {
    m_lastError = error;
    NPlat::SetLastError(error);
    return false;
}

bool CLocalStoreSession::Done() {
    m_lastError = kStoreErrorNone;
    return true;
}

bool CLocalStoreSession::OnOpenLocal() {
    m_database = kLocalDatabase;
    return Done();
}

// The local database and each of its folders can be opened by name.
bool CLocalStoreSession::OnOpenDatabase(CString name) {
    if (!IsDatabase(m_store, name)) return Fail(kStoreErrorUnknownDatabase);
    m_database = name;
    return Done();
}

bool CLocalStoreSession::OnMsg(OSTREL_ID* request, OSTREL_ID** reply) {
    if (IsRequestOf<CDMOD_GetDatabaseList_01>(request)) {
        *reply = nullptr;
        RGQ<CSDatabase> databases;
        ListDatabases(m_store, &databases);
        if (CreateRetDatabaseListMsg(reply, databases)) return true;
    } else if (IsRequestOf<CDMOD_DeleteStudy_01>(request)) {
        // Every listed study goes; the first that cannot fails the request.
        CDMOD_DeleteStudy_01 message;
        unsigned long length = request->GetLength();
        bool ok = length >= CDMOD_DeleteStudy_01::kFixedSize && message.Read(request, &length, nullptr) != 0;
        if (!ok) m_lastError = kStoreErrorBadValue;
        for (int i = 0; ok && i < message.m_uids.GetSize(); ++i)
            ok = DeleteData(CGUID(message.m_uids[i]->GetText()), RG<CGUID>());
        CDMOD_Return_01 ret;
        ret.m_value = ok ? 0u : (m_lastError ? m_lastError : static_cast<unsigned int>(kFallbackError));
        WriteReply(ret, reply);
        return ok;
    }
    return CSDB_Local_Server::OnMsg(request, reply);
}

bool CLocalStoreSession::LockStudy(CGUID study, bool lock) {
    if (!study.IsValid()) return Fail(kStoreErrorBadValue);
    NDcm::CSet row;
    if (lock && !StudyRow(m_store, study, &row)) return Fail(kStoreErrorUnknownStudy);
    std::lock_guard guard(m_store->lock);
    if (lock)
        m_store->protectedStudies.insert(study.ToString().GetString());
    else
        m_store->protectedStudies.erase(study.ToString().GetString());
    return Done();
}

bool CLocalStoreSession::RemoveWholeStudy(const CGUID& study) {
    NDcm::CSet row;
    if (!StudyRow(m_store, study, &row)) return Fail(kStoreErrorUnknownStudy);
    // The event tells what the study was.
    CSDB_EventChange change(CString(), CSDB_EventData::actionRemove, study);
    FillBlocks(m_store, &change, row);
    RemoveStudy(m_store, study);
    {
        std::lock_guard guard(m_store->lock);
        m_store->protectedStudies.erase(study.ToString().GetString());
    }
    Tell(m_store, &change);
    return Done();
}

// Whole studies with their folder; parts (series or objects) by their
// files, the study indexed again from what stays.
bool CLocalStoreSession::DeleteData(CGUID study, const RG<CGUID>& parts) {
    {
        std::lock_guard guard(m_store->lock);
        if (m_store->protectedStudies.count(study.ToString().GetString())) return Fail(kStoreErrorStudyLocked);
    }
    if (parts.IsEmpty()) return RemoveWholeStudy(study);
    const CString folder = FolderOf(m_store, study);
    if (folder.IsEmpty()) return Fail(kStoreErrorUnknownStudy);
    std::set<std::wstring> wanted;
    for (const CGUID& part : parts) wanted.insert(part.ToString().GetString());
    std::lock_guard merging(m_store->merging);
    std::vector<std::filesystem::path> doomed;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NPlat::OsPath(folder), error)) {
        NDcm::CSet file;
        if (!entry.is_regular_file(error) || !ReadPart10(entry.path(), &file)) continue;
        if (wanted.count(file.GetUID(NDcm::tagSeriesInstanceUID).ToString().GetString()) ||
            wanted.count(file.GetUID(NDcm::tagSOPInstanceUID).ToString().GetString()))
            doomed.push_back(entry.path());
    }
    if (doomed.empty()) return Fail(kStoreErrorUnknownStudy);
    NDcm::CSet was;
    const bool indexed = StudyRow(m_store, study, &was);
    // Marked first: a kill among the removals leaves the next start to
    // index what stays. The DICOMDIR goes on naming only what stays.
    MarkFolderChange(m_store, study, folder);
    if (!DropFromDicomDir(folder, wanted)) {
        IndexStudyFolder(m_store, folder);
        return Fail(kStoreErrorFiles);
    }
    bool removed = true;
    for (const auto& path : doomed)
        if (!std::filesystem::remove(path, error)) removed = false;
    if (IndexStudyFolder(m_store, folder).IsEmpty()) {
        // Nothing of the study stays: it leaves the store.
        CSDB_EventChange change(CString(), CSDB_EventData::actionRemove, study);
        if (indexed) FillBlocks(m_store, &change, was);
        RemoveStudy(m_store, study);
        Tell(m_store, &change);
        return removed ? Done() : Fail(kStoreErrorFiles);
    }
    NDcm::CSet row;
    CSDB_EventChange change(CString(), CSDB_EventData::actionChange, study);
    if (StudyRow(m_store, study, &row)) FillBlocks(m_store, &change, row);
    Tell(m_store, &change);
    return removed ? Done() : Fail(kStoreErrorFiles);
}

// The listed studies leave the index (their files stay: the new folder
// holds their data again) and the path's study takes their place, at once.
bool CLocalStoreSession::ReplaceData(CString path, const RG<CGUID>& replaced, CString database, CString) {
    std::vector<CGUID> old;
    for (const CGUID& study : replaced) {
        NDcm::CSet row;
        if (!StudyRow(m_store, study, &row)) return Fail(kStoreErrorUnknownStudy);
        old.push_back(study);
    }
    std::vector<SNewObject> fresh;
    const CString added = IndexStudyFolder(m_store, path, &fresh, old);
    // Nothing readable came: the old studies stay as they were.
    if (added.IsEmpty()) return Fail(kStoreErrorNoData);
    const CGUID study(added);
    NDcm::CSet row;
    CSDB_EventChange change(database, CSDB_EventData::actionChange, study, old.empty() ? study : old.front());
    if (StudyRow(m_store, study, &row)) FillBlocks(m_store, &change, row);
    Tell(m_store, &change);
    TellNewImagesOfLocked(m_store, fresh, m_id);
    return Done();
}

bool CLocalStoreSession::StartMaintenance() {
    // The studies as they were, for the event of each that goes or changes.
    struct SWas {
        CGUID study;
        std::unique_ptr<NDcm::CSet> row = std::make_unique<NDcm::CSet>();
    };
    const auto studies = [this] {
        std::vector<SWas> now;
        std::lock_guard guard(m_store->lock);
        for (const auto& entry : m_store->folders) now.push_back({CGUID(CString(entry.first.c_str()))});
        return now;
    };
    std::vector<SWas> before = studies();
    for (SWas& was : before)
        if (!StudyRow(m_store, was.study, was.row.get())) was.row.reset();
    std::map<std::wstring, std::wstring> contents, rebuilt;
    {
        // No merge changes a folder while it is read.
        std::lock_guard merging(m_store->merging);
        contents = StudyContents(m_store);
        RebuildStoreIndex(m_store);
        rebuilt = StudyContents(m_store);
    }
    RecompressAllAsSet(m_store);
    for (const SWas& was : before) {
        if (!FolderOf(m_store, was.study).IsEmpty()) continue;
        // The folder is gone or holds another study now.
        CSDB_EventChange change(CString(), CSDB_EventData::actionRemove, was.study);
        if (was.row) FillBlocks(m_store, &change, *was.row);
        {
            std::lock_guard guard(m_store->lock);
            m_store->protectedStudies.erase(was.study.ToString().GetString());
        }
        Tell(m_store, &change);
    }
    // The studies the folders brought anew are added, those whose row the
    // folders changed (objects added or removed on the disk, other values)
    // are changed, as the requests that change them tell it.
    std::map<std::wstring, const NDcm::CSet*> rows;
    for (const SWas& was : before) rows[was.study.ToString().GetString()] = was.row.get();
    for (const SWas& is : studies()) {
        if (!StudyRow(m_store, is.study, is.row.get())) continue;
        const std::wstring uid = is.study.ToString().GetString();
        const auto was = rows.find(uid);
        if (was != rows.end() && was->second && NDcm::CComparer().IsEqualSet(*was->second, *is.row) &&
            contents[uid] == rebuilt[uid])
            continue;
        CSDB_EventChange change(CString(), was == rows.end() ? CSDB_EventData::actionAdd : CSDB_EventData::actionChange,
                                is.study);
        FillBlocks(m_store, &change, *is.row);
        Tell(m_store, &change);
    }
    return Done();
}

void CLocalStoreSession::ReleaseAll() {
    std::lock_guard guard(m_store->lock);
    for (auto* held : {&m_store->locks, &m_store->origins})
        for (auto it = held->begin(); it != held->end();)
            it = it->second.session == m_id ? held->erase(it) : std::next(it);
}

CLocalStoreSession::~CLocalStoreSession() { ReleaseAll(); }

bool CLocalStoreSession::OnClose() {
    ReleaseAll();
    return CSDB_Local_Server::OnClose();
}

void TellNewImagesOfLocked(SStore* store, const std::vector<SNewObject>& added, int sender) {
    if (added.empty()) return;
    // By study and series, in the order the objects came.
    std::vector<std::pair<std::pair<CGUID, CGUID>, std::vector<const SNewObject*>>> groups;
    for (const SNewObject& object : added) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& g) { return g.first == std::make_pair(object.study, object.series); });
        if (it == groups.end()) it = groups.insert(groups.end(), {{object.study, object.series}, {}});
        it->second.push_back(&object);
    }
    for (const auto& [key, objects] : groups) {
        CString aeTitle, host;
        {
            std::lock_guard guard(store->lock);
            const auto locked = store->locks.find(key.first.ToString().GetString());
            if (locked == store->locks.end() && store->origins.empty()) continue;
            // The holder itself saved them: it shows them already.
            if (locked != store->locks.end() && locked->second.session == sender) continue;
            // The origin whose data the session waits for: the lock holder's own first.
            auto chosen = store->origins.begin();
            if (locked != store->locks.end())
                for (auto it = store->origins.begin(); it != store->origins.end(); ++it)
                    if (it->second.session == locked->second.session) {
                        chosen = it;
                        break;
                    }
            if (chosen != store->origins.end()) {
                const auto split = chosen->first.find(L'\n');
                aeTitle = CString(chosen->first.substr(0, split).c_str());
                host = CString(chosen->first.substr(split + 1).c_str());
            }
        }
        RG<CGUID> sops;
        RG<CString> files;
        for (const SNewObject* object : objects) {
            sops.Add(object->sop);
            files.Add(object->file);
        }
        RG<unsigned char> block;
        CSDB_EventNewImageLockedStudy2(aeTitle, host, key.first, key.second, sops, files).GetData(&block);
        TellAll(store, OSTREL_EVENT_DB_NEW_IMAGE_LOCKED_STUDY, block.GetData(), block.GetSize());
    }
}

} // namespace NLocalStore
