// The local study store's index: SQLite tables of patients, studies,
// series and objects, filled from the Part 10 files of the store's folders
// and queried through the SQLite dialect of the WHERE-clause builder, every
// value bound. Objects added with the place an archive keeps them in are
// answered at the SERIES and IMAGE levels too. In memory by default; the
// service keeps it in a file of its own (storeindex.h).
#pragma once

#include "basecraft/guidts.h"
#include "basecraft/rgq.h"
#include "platform/sqlitedb.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/database/sqlquerybuilder.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace NLocalStore {

using NDcm::CSet;
using NDcm::CTag;
using NSvcBridge::NQueryKeys::GetText;
using NSvcBridge::NQueryKeys::PutText;

constexpr CTag kLevel{0x0008, 0x0052};
constexpr CTag kTransferSyntax{0x0002, 0x0010};
constexpr CTag kImageType{0x0008, 0x0008};
constexpr CTag kNumberOfFrames{0x0028, 0x0008};
// Where the archive keeps an object, in the archive's answers.
constexpr CTag kArchiveFilePath{0x3113, 0x1023};

// The study columns of the index.
inline const std::vector<std::pair<CTag, const char*>>& Columns() {
    static const std::vector<std::pair<CTag, const char*>> columns = {
        {NDcm::tagStudyInstanceUID, "Uid"},
        {NDcm::tagPatientName, "PatientName"},
        {NDcm::tagPatientID, "PatientId"},
        {NDcm::tagStudyDate, "Date"},
        {NDcm::tagStudyTime, "Time"},
        {NDcm::tagStudyDescription, "Description"},
        {NDcm::tagModalitiesInStudy, "Modalities"},
    };
    return columns;
}

class CStudyColumns : public ISColumnStrategy {
public:
    CString GetColumn(CTag tag) override {
        for (const auto& [t, name] : Columns())
            if (t == tag) return L"Study." + CString::FromUtf8(name);
        return CString();
    }
    bool HasColumn(CTag tag) override { return !GetColumn(tag).IsEmpty(); }
};

// The columns of the series and object levels, one table each.
class CLevelColumns : public ISColumnStrategy {
public:
    CLevelColumns(const char* table, std::vector<std::pair<CTag, const char*>> columns)
        : m_table(CString::FromUtf8(table)), m_columns(std::move(columns)) {}
    CString GetColumn(CTag tag) override {
        for (const auto& [t, name] : m_columns)
            if (t == tag) return m_table + L"." + CString::FromUtf8(name);
        return CString();
    }
    bool HasColumn(CTag tag) override { return !GetColumn(tag).IsEmpty(); }

private:
    CString m_table;
    std::vector<std::pair<CTag, const char*>> m_columns;
};

struct SStudyIndex {
    std::mutex lock;
    NPlat::CSqliteDb db;
    CStudyColumns strategy;
    CLevelColumns seriesStrategy{"Series",
                                 {{NDcm::tagStudyInstanceUID, "StudyUid"},
                                  {NDcm::tagSeriesInstanceUID, "Uid"},
                                  {NDcm::tagModality, "Modality"}}};
    CLevelColumns imageStrategy{"Image",
                                {{NDcm::tagStudyInstanceUID, "StudyUid"},
                                 {NDcm::tagSeriesInstanceUID, "SeriesUid"},
                                 {NDcm::tagSOPInstanceUID, "Uid"}}};
    std::atomic<int> queries{0};
    // Called once the index has been read for a query, before its results
    // are handed back; set under the lock.
    std::function<void()> afterRead;
    // Sees, and may change, the answers of each query before they are
    // handed back; set under the lock.
    std::function<void(const CSet& keys, RGQ<CSet>* results)> answering;

    // An empty file: a private index in memory. A file is kept in WAL mode,
    // each commit on the device before it returns and written back into the
    // file itself at once, so that the file alone (copied, or checked for
    // damage without its -wal) holds the whole index.
    explicit SStudyIndex(const CString& file = CString()) : db(file, true, !file.IsEmpty()) {
        if (!file.IsEmpty()) {
            db.Prepare(L"PRAGMA journal_mode=WAL").Step();
            db.Exec("PRAGMA synchronous=FULL");
            db.Prepare(L"PRAGMA wal_autocheckpoint=1").Step();
        }
        db.Exec("CREATE TABLE IF NOT EXISTS Study (Uid TEXT PRIMARY KEY, PatientName TEXT, PatientId TEXT, Date TEXT,"
                " Time TEXT, Description TEXT, Modalities TEXT)");
        db.Exec("CREATE TABLE IF NOT EXISTS Series (Uid TEXT PRIMARY KEY, StudyUid TEXT, Modality TEXT, Number TEXT,"
                " Description TEXT)");
        db.Exec("CREATE TABLE IF NOT EXISTS Image (Uid TEXT PRIMARY KEY, SeriesUid TEXT, StudyUid TEXT, SopClass TEXT,"
                " TransferSyntax TEXT, Number TEXT, Frames TEXT, ImageType TEXT, Path TEXT)");
        db.Exec("CREATE TABLE IF NOT EXISTS Patient (Id TEXT NOT NULL, Name TEXT NOT NULL, PRIMARY KEY (Id, Name))");
        db.Exec("CREATE INDEX IF NOT EXISTS SeriesOfStudy ON Series (StudyUid)");
        db.Exec("CREATE INDEX IF NOT EXISTS ImageOfStudy ON Image (StudyUid)");
    }
    // The statements that add files and objects, prepared once for the many
    // objects of a study.
    struct SAddStatements {
        explicit SAddStatements(NPlat::CSqliteDb& db)
            : modalities(db.Prepare(L"SELECT Modalities FROM Study WHERE Uid = ?")),
              study(db.Prepare(L"INSERT OR REPLACE INTO Study VALUES (?, ?, ?, ?, ?, ?, ?)")),
              patient(db.Prepare(L"INSERT OR IGNORE INTO Patient VALUES (?, ?)")),
              series(db.Prepare(L"INSERT OR REPLACE INTO Series VALUES (?, ?, ?, ?, ?)")),
              image(db.Prepare(L"INSERT OR REPLACE INTO Image VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")) {}
        NPlat::CSqliteStmt modalities, study, patient, series, image;
    };
    // One file of the store: its study's row, its modality added to the study's list.
    void AddFile(const CSet& file) {
        std::lock_guard guard(lock);
        AddFileLocked(file);
    }
    // As AddFile, the caller holding the lock (inside its transaction).
    void AddFileLocked(const CSet& file) {
        SAddStatements statements(db);
        AddFileLocked(file, &statements);
    }
    void AddFileLocked(const CSet& file, SAddStatements* statements) {
        const CString uid = GetText(file, NDcm::tagStudyInstanceUID);
        const CString modality = GetText(file, NDcm::tagModality);
        CString modalities = modality;
        {
            auto& s = statements->modalities;
            s.Reset();
            s.Bind(1, uid);
            if (s.Step()) {
                modalities = s.Text(0);
                if ((L"\\" + modalities + L"\\").Find(L"\\" + modality + L"\\") < 0) modalities += L"\\" + modality;
            }
            s.Reset();
        }
        auto& s = statements->study;
        s.Reset();
        int i = 1;
        for (const auto& [tag, name] : Columns()) {
            CString text = tag == NDcm::tagModalitiesInStudy ? modalities : GetText(file, tag);
            s.Bind(i++, text.Trim());
        }
        s.Step();
        auto& patient = statements->patient;
        patient.Reset();
        patient.Bind(1, GetText(file, NDcm::tagPatientID).Trim()).Bind(2, GetText(file, NDcm::tagPatientName).Trim());
        patient.Step();
    }
    // One object file as the archive keeps it: its study's row as above,
    // its series' and its own, with its transfer syntax and the path where
    // the archive's server holds the file.
    void AddObject(const CSet& file, const CString& transferSyntax, const CString& path) {
        std::lock_guard guard(lock);
        AddObjectLocked(file, transferSyntax, path);
    }
    void AddObjectLocked(const CSet& file, const CString& transferSyntax, const CString& path) {
        SAddStatements statements(db);
        AddObjectLocked(file, transferSyntax, path, &statements);
    }
    void AddObjectLocked(const CSet& file, const CString& transferSyntax, const CString& path,
                         SAddStatements* statements) {
        AddFileLocked(file, statements);
        auto& series = statements->series;
        series.Reset();
        series.Bind(1, GetText(file, NDcm::tagSeriesInstanceUID).Trim())
            .Bind(2, GetText(file, NDcm::tagStudyInstanceUID).Trim())
            .Bind(3, GetText(file, NDcm::tagModality).Trim())
            .Bind(4, GetText(file, NDcm::tagSeriesNumber).Trim())
            .Bind(5, GetText(file, NDcm::tagSeriesDescription).Trim());
        series.Step();
        auto& image = statements->image;
        image.Reset();
        image.Bind(1, GetText(file, NDcm::tagSOPInstanceUID).Trim())
            .Bind(2, GetText(file, NDcm::tagSeriesInstanceUID).Trim())
            .Bind(3, GetText(file, NDcm::tagStudyInstanceUID).Trim())
            .Bind(4, GetText(file, NDcm::tagSOPClassUID).Trim())
            .Bind(5, transferSyntax)
            .Bind(6, GetText(file, NDcm::tagInstanceNumber).Trim())
            .Bind(7, GetText(file, kNumberOfFrames).Trim())
            .Bind(8, GetText(file, kImageType).Trim())
            .Bind(9, path);
        image.Step();
    }
    // Every row of the study, its patient's too once no other study names
    // it; the caller holds the lock.
    void RemoveStudyLocked(const CString& uid) {
        for (const wchar_t* sql :
             {L"DELETE FROM Patient WHERE (Id, Name) IN (SELECT PatientId, PatientName FROM Study WHERE Uid = ?1)"
              L" AND (SELECT count(*) FROM Study AS Other WHERE Other.PatientId = Patient.Id"
              L" AND Other.PatientName = Patient.Name) = 1",
              L"DELETE FROM Study WHERE Uid = ?1", L"DELETE FROM Series WHERE StudyUid = ?1",
              L"DELETE FROM Image WHERE StudyUid = ?1"}) {
            auto s = db.Prepare(sql);
            s.Bind(1, uid);
            s.Step();
        }
    }
    // A study row as the test gives it.
    void Put(const CString& uid, const CString& patientId, const CString& date, const CString& modalities) {
        std::lock_guard guard(lock);
        auto s = db.Prepare(L"INSERT OR REPLACE INTO Study (Uid, PatientId, Date, Modalities) VALUES (?, ?, ?, ?)");
        s.Bind(1, uid).Bind(2, patientId).Bind(3, date).Bind(4, modalities);
        s.Step();
    }
    bool Query(const CSet& keys, RGQ<CSet>* results) {
        ++queries;
        const CString level = GetText(keys, kLevel).Trim();
        const bool series = level == L"SERIES";
        const bool image = level == L"IMAGE";
        ISColumnStrategy* columns = series  ? static_cast<ISColumnStrategy*>(&seriesStrategy)
                                    : image ? static_cast<ISColumnStrategy*>(&imageStrategy)
                                            : &strategy;
        CSSqlQueryBuilder builder(true, columns, false, ESqlDialect::Sqlite);
        const CString where = builder.AddFilter(keys);
        const CString select =
            series  ? L"SELECT Uid, StudyUid, Modality, Number, Description FROM Series"
            : image ? L"SELECT Uid, SeriesUid, StudyUid, SopClass, TransferSyntax, Number, Frames, ImageType, Path "
                      L"FROM Image"
                    : L"SELECT Uid, PatientName, PatientId, Date, Time, Description, Modalities FROM Study";
        bool any = false;
        std::function<void()> read;
        std::function<void(const CSet&, RGQ<CSet>*)> answer;
        {
            std::lock_guard guard(lock);
            read = afterRead;
            answer = answering;
            auto s = db.Prepare(select + (where.IsEmpty() ? CString() : L" WHERE " + where));
            for (int i = 0; i < builder.GetParameters().GetSize(); ++i) s.Bind(i + 1, builder.GetParameters()[i]);
            while (s.Step()) {
                any = true;
                if (!results) break;
                auto set = std::make_unique<CSet>();
                if (series) {
                    PutText(set.get(), kLevel, L"SERIES");
                    int i = 0;
                    for (const CTag tag : {NDcm::tagSeriesInstanceUID, NDcm::tagStudyInstanceUID, NDcm::tagModality,
                                           NDcm::tagSeriesNumber, NDcm::tagSeriesDescription})
                        PutText(set.get(), tag, s.Text(i++));
                } else if (image) {
                    PutText(set.get(), kLevel, L"IMAGE");
                    int i = 0;
                    // A value the file lacks is answered empty, as a node answers it.
                    for (const CTag tag :
                         {NDcm::tagSOPInstanceUID, NDcm::tagSeriesInstanceUID, NDcm::tagStudyInstanceUID,
                          NDcm::tagSOPClassUID, kTransferSyntax, NDcm::tagInstanceNumber, kNumberOfFrames, kImageType})
                        PutText(set.get(), tag, s.Text(i++));
                    // In the archive's block, with its creator: it crosses DICOM.
                    set->InsertValue(kArchiveFilePath, s.Text(i));
                } else {
                    PutText(set.get(), kLevel, L"STUDY");
                    int i = 0;
                    for (const auto& [tag, name] : Columns()) PutText(set.get(), tag, s.Text(i++));
                }
                results->Add(std::move(set));
            }
        }
        if (read) read();
        if (answer && results) answer(keys, results);
        return results ? true : any;
    }
};

} // namespace NLocalStore
