/*
 * Reads and writes the side tables that live in the study index's own SQLite database, through the
 * one connection the index holds. The public operations take the index's mutex for their whole
 * run, so statements of different threads do not mix inside a transaction or between a change and
 * the count read after it. The three methods ending in Locked take no lock, because their caller
 * already holds it. That mutex is not recursive, so calling a locking method, or constructing this
 * class, while holding it would deadlock. Writes mostly lean on primary keys: a second write for
 * the same key replaces the first.
 */
#include "svcbridge/database/localstore/storestate.h"

#include "tagstream/element.h"

#include <cstdio>
#include <mutex>

namespace NLocalStore {

namespace {

// IF NOT EXISTS leaves a table already in the file as it is, so an edited definition here reaches
// new databases only. Several statements below insert without naming columns and therefore depend
// on the column order given here.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS StudyStatus (StudyUid TEXT PRIMARY KEY, Status TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS StudyFlags (StudyUid TEXT PRIMARY KEY, Flags INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS StudyProperty (StudyUid TEXT NOT NULL, Tag INTEGER NOT NULL, Value TEXT NOT NULL,"
    " PRIMARY KEY (StudyUid, Tag))",
    "CREATE TABLE IF NOT EXISTS History (Id INTEGER PRIMARY KEY, V1 TEXT, V2 TEXT, V3 TEXT, V4 TEXT, V5 TEXT,"
    " V6 TEXT, V7 TEXT, V8 TEXT, V9 TEXT, V10 TEXT)",
    "CREATE TABLE IF NOT EXISTS DbFolder (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " Text TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS StudyInFolder (StudyUid TEXT PRIMARY KEY, Folder TEXT NOT NULL COLLATE NOCASE)",
    "CREATE TABLE IF NOT EXISTS Compression (Scope TEXT PRIMARY KEY, Name TEXT NOT NULL, Automatic INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS TriggerLog (Id INTEGER PRIMARY KEY, StudyUid TEXT NOT NULL, Kind INTEGER NOT NULL,"
    " Origin TEXT NOT NULL, Uids TEXT NOT NULL, Handed INTEGER NOT NULL)",
};

// The tables whose rows belong to one study, by the column that names it.
const wchar_t* const kStudyTables[] = {L"StudyStatus", L"StudyFlags", L"StudyProperty", L"StudyInFolder",
                                       L"TriggerLog"};

// Packs the UIDs into one text with a backslash between them, the separator DICOM uses for
// multiple values: two UIDs A and B become A\B, and an empty list gives an empty text.
CString Join(const RG<CGUID>& uids) {
    CString text;
    for (int i = 0; i < uids.GetSize(); ++i) text += (i ? L"\\" : L"") + uids[i].ToString();
    return text;
}

} // namespace

// The index is kept as a bare pointer and never deleted here, so it must outlive this object.
CStoreState::CStoreState(SStudyIndex* index) : m_index(index) {
    std::lock_guard guard(m_index->lock);
    for (const char* sql : kTables) m_index->db.Exec(sql);
}

void CStoreState::SetStatus(const CGUID& study, const CString& status) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(L"INSERT OR REPLACE INTO StudyStatus VALUES (?, ?)");
    s.Bind(1, study.ToString()).Bind(2, status);
    s.Step();
}

void CStoreState::SetFlags(const CGUID& study, unsigned long flags) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(L"INSERT OR REPLACE INTO StudyFlags VALUES (?, ?)");
    // The mask keeps the low 32 bits where unsigned long is wider, and the widening keeps the top
    // bit from turning into a sign: 0x80000000 is stored as 2147483648.
    s.Bind(1, study.ToString()).Bind(2, static_cast<long long>(flags & 0xFFFFFFFFul));
    s.Step();
}

// All elements are written in one transaction, so a failure part way leaves the study's earlier
// properties untouched. SQLite does not nest BEGIN, so this must not be called while a transaction
// is open on the connection. Tags absent from the set keep their stored values.
void CStoreState::SetProperties(const CGUID& study, const NDcm::CSet& set) {
    std::lock_guard guard(m_index->lock);
    m_index->db.Exec("BEGIN");
    try {
        for (const NDcm::CElement& element : set) {
            const CString value = set.GetString(element.GetTag());
            auto s = m_index->db.Prepare(value.IsEmpty() ? L"DELETE FROM StudyProperty WHERE StudyUid = ? AND Tag = ?"
                                                         : L"INSERT OR REPLACE INTO StudyProperty VALUES (?, ?, ?)");
            s.Bind(1, study.ToString()).Bind(2, static_cast<long long>(static_cast<unsigned int>(element.GetTag())));
            // The DELETE has two placeholders and the INSERT three, so the value is bound only
            // when there is one.
            if (!value.IsEmpty()) s.Bind(3, value);
            s.Step();
        }
        m_index->db.Exec("COMMIT");
    } catch (...) {
        // Ends the transaction before the error goes on to the caller; left open, it would make
        // the next BEGIN on this connection fail.
        m_index->db.Exec("ROLLBACK");
        throw;
    }
}

// Id is left to SQLite, which numbers entries upward, and QueryHistory sorts by it to return them
// in the order they were added. The member order here must match the one there.
void CStoreState::AddHistory(const CSDBHistoryEntry& e) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(L"INSERT INTO History (V1, V2, V3, V4, V5, V6, V7, V8, V9, V10)"
                                 L" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int i = 1;
    for (const CString* v : {&e.m_value1, &e.m_value2, &e.m_value3, &e.m_value4, &e.m_value5, &e.m_value6,
                             &e.m_value7, &e.m_value8, &e.m_value9, &e.m_value10})
        s.Bind(i++, *v);
    s.Step();
}

void CStoreState::QueryHistory(const RG<CString>& first, const RG<CString>& second, RGQ<CSDBHistoryEntry>* entries) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(L"SELECT V1, V2, V3, V4, V5, V6, V7, V8, V9, V10 FROM History ORDER BY Id");
    while (s.Step()) {
        // With no first keys every entry is wanted, whatever second holds.
        bool wanted = first.IsEmpty();
        for (int k = 0; k < first.GetSize() && !wanted; ++k) {
            // A second list shorter than the first counts as empty keys for the missing places.
            // Result columns count from 0, so Text(1) is V2 and Text(5) is V6. For first {A,
            // empty} and second {empty, B}, an entry passes when V2 is A or V6 is B.
            const CString& other = k < second.GetSize() ? second[k] : CString();
            wanted = (first[k].IsEmpty() || first[k] == s.Text(1)) && (other.IsEmpty() || other == s.Text(5));
        }
        if (!wanted) continue;
        auto e = std::make_unique<CSDBHistoryEntry>();
        int i = 0;
        for (CString* v : {&e->m_value1, &e->m_value2, &e->m_value3, &e->m_value4, &e->m_value5, &e->m_value6,
                           &e->m_value7, &e->m_value8, &e->m_value9, &e->m_value10})
            *v = s.Text(i++);
        entries->Add(std::move(e));
    }
}

// An entry naming two of the UIDs counts once: with V1 = A and V3 = B, the pass for A removes it
// and adds 1, and the pass for B finds nothing and adds 0.
int CStoreState::DeleteHistory(const RG<CGUID>& uids) {
    std::lock_guard guard(m_index->lock);
    int removed = 0;
    for (const CGUID& uid : uids) {
        auto s = m_index->db.Prepare(L"DELETE FROM History WHERE V1 = ? OR V3 = ?");
        s.Bind(1, uid.ToString()).Bind(2, uid.ToString());
        s.Step();
        // changes() reports the connection's latest insert, update or delete, so it has to be read
        // before the next pass deletes again.
        auto count = m_index->db.Prepare(L"SELECT changes()");
        if (count.Step()) removed += static_cast<int>(count.Int(0));
    }
    return removed;
}

// Looking the name up first turns a taken name into a false result instead of a breach of the
// UNIQUE constraint; the lock held across both statements keeps the answer valid until the insert.
bool CStoreState::AddFolder(const CString& name, const CString& text) {
    std::lock_guard guard(m_index->lock);
    auto taken = m_index->db.Prepare(L"SELECT 1 FROM DbFolder WHERE Name = ?");
    taken.Bind(1, name);
    if (taken.Step()) return false;
    auto s = m_index->db.Prepare(L"INSERT INTO DbFolder (Name, Text) VALUES (?, ?)");
    s.Bind(1, name).Bind(2, text);
    s.Step();
    return true;
}

// StudyInFolder refers to folders by name, not by Id, so both tables change in one transaction. An
// unknown folder changes no row, which leads to the rollback and false.
bool CStoreState::RenameFolder(const CString& name, const CString& newName) {
    std::lock_guard guard(m_index->lock);
    auto taken = m_index->db.Prepare(L"SELECT 1 FROM DbFolder WHERE Name = ?");
    taken.Bind(1, newName);
    // The same folder under another spelling may be renamed.
    if (taken.Step() && name.CompareNoCase(newName) != 0) return false;
    m_index->db.Exec("BEGIN");
    auto s = m_index->db.Prepare(L"UPDATE DbFolder SET Name = ? WHERE Name = ?");
    s.Bind(1, newName).Bind(2, name);
    s.Step();
    auto changed = m_index->db.Prepare(L"SELECT changes()");
    const bool found = changed.Step() && changed.Int(0) > 0;
    if (found) {
        auto studies = m_index->db.Prepare(L"UPDATE StudyInFolder SET Folder = ? WHERE Folder = ?");
        studies.Bind(1, newName).Bind(2, name);
        studies.Step();
    }
    m_index->db.Exec(found ? "COMMIT" : "ROLLBACK");
    return found;
}

bool CStoreState::DeleteFolder(const CString& name) {
    std::lock_guard guard(m_index->lock);
    m_index->db.Exec("BEGIN");
    auto s = m_index->db.Prepare(L"DELETE FROM DbFolder WHERE Name = ?");
    s.Bind(1, name);
    s.Step();
    // Read before the next DELETE, which would overwrite the count: a folder without studies would
    // otherwise look unknown.
    auto changed = m_index->db.Prepare(L"SELECT changes()");
    const bool found = changed.Step() && changed.Int(0) > 0;
    // Its studies stay in the store, in no folder.
    auto studies = m_index->db.Prepare(L"DELETE FROM StudyInFolder WHERE Folder = ?");
    studies.Bind(1, name);
    studies.Step();
    m_index->db.Exec(found ? "COMMIT" : "ROLLBACK");
    return found;
}

bool CStoreState::HasFolder(const CString& name) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(L"SELECT 1 FROM DbFolder WHERE Name = ?");
    s.Bind(1, name);
    return s.Step();
}

// Either list may be null when the caller wants only the other; with both given, equal positions
// belong to the same folder.
void CStoreState::GetFolders(RG<CString>* names, RG<CString>* texts) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(L"SELECT Name, Text FROM DbFolder ORDER BY Id");
    while (s.Step()) {
        if (names) names->Add(s.Text(0));
        if (texts) texts->Add(s.Text(1));
    }
}

// StudyUid is the primary key, so a study lies in one folder at most and a move replaces the
// earlier row. An empty name takes the study out of its folder.
void CStoreState::PutInFolder(const CGUID& study, const CString& folder) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(folder.IsEmpty() ? L"DELETE FROM StudyInFolder WHERE StudyUid = ?"
                                                  : L"INSERT OR REPLACE INTO StudyInFolder VALUES (?, ?)");
    s.Bind(1, study.ToString());
    if (!folder.IsEmpty()) s.Bind(2, folder);
    s.Step();
}

CString CStoreState::GetFolderOf(const CGUID& study) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(L"SELECT Folder FROM StudyInFolder WHERE StudyUid = ?");
    s.Bind(1, study.ToString());
    return s.Step() ? s.Text(0) : CString();
}

// Unlike folder names, scopes have no NOCASE collation, so the spelling must match exactly for a
// setting to be replaced or found.
void CStoreState::SetCompression(const CString& scope, const CString& name, bool automatic) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(L"INSERT OR REPLACE INTO Compression VALUES (?, ?, ?)");
    s.Bind(1, scope).Bind(2, name).Bind(3, automatic ? 1LL : 0LL);
    s.Step();
}

CString CStoreState::GetCompression(const CString& scope) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(L"SELECT Name FROM Compression WHERE Scope = ?");
    s.Bind(1, scope);
    return s.Step() ? s.Text(0) : CString();
}

// Each call appends a row, since only Id is unique here; a study can have many.
void CStoreState::LogTrigger(const CGUID& study, unsigned int kind, const CGUID& origin, const RG<CGUID>& uids,
                             bool handed) {
    std::lock_guard guard(m_index->lock);
    auto s = m_index->db.Prepare(L"INSERT INTO TriggerLog (StudyUid, Kind, Origin, Uids, Handed) VALUES (?, ?, ?, ?, ?)");
    s.Bind(1, study.ToString())
        .Bind(2, static_cast<long long>(kind))
        .Bind(3, origin.ToString())
        .Bind(4, Join(uids))
        .Bind(5, handed ? 1LL : 0LL);
    s.Step();
}

// Table names cannot be bound as parameters, so they are joined into the SQL from the fixed list;
// a new table keyed by StudyUid has to be added to that list to be covered here. Compression is
// handled apart because its key column is Scope.
void CStoreState::ForgetStudyLocked(const CGUID& study) {
    for (const wchar_t* table : kStudyTables) {
        auto s = m_index->db.Prepare(CString(L"DELETE FROM ") + table + L" WHERE StudyUid = ?");
        s.Bind(1, study.ToString());
        s.Step();
    }
    auto s = m_index->db.Prepare(L"DELETE FROM Compression WHERE Scope = ?");
    s.Bind(1, study.ToString());
    s.Step();
}

// OR REPLACE settles clashes with rows already under the new UID in favour of the moved ones.
// Properties clash per tag: if the old UID has tags A and B and the new one B and C, the result is
// the old A and B plus the existing C. Trigger rows never clash and simply join those already
// there.
void CStoreState::RenameStudyLocked(const CGUID& study, const CGUID& renamed) {
    for (const wchar_t* table : kStudyTables) {
        auto s = m_index->db.Prepare(CString(L"UPDATE OR REPLACE ") + table + L" SET StudyUid = ? WHERE StudyUid = ?");
        s.Bind(1, renamed.ToString()).Bind(2, study.ToString());
        s.Step();
    }
    auto s = m_index->db.Prepare(L"UPDATE OR REPLACE Compression SET Scope = ? WHERE Scope = ?");
    s.Bind(1, renamed.ToString()).Bind(2, study.ToString());
    s.Step();
}

// With an empty Study table this clears all the listed tables, so the index must be filled before
// the call. Compression is not touched: its scopes also name folders and databases, which are not
// found in Study and would be deleted by the same test.
void CStoreState::ForgetUnindexedLocked() {
    for (const wchar_t* table : kStudyTables) {
        auto s =
            m_index->db.Prepare(CString(L"DELETE FROM ") + table + L" WHERE StudyUid NOT IN (SELECT Uid FROM Study)");
        s.Step();
    }
}

} // namespace NLocalStore
