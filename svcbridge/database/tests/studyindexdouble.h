// A double of the database service for the query/retrieve sessions: its
// sessions answer queries from an SQLite index of studies through the
// SQLite dialect of the WHERE-clause builder, every value bound.
#pragma once

#include "platform/sqlitedb.h"
#include "svcbridge/clientmgrbase.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/qrserver.h"
#include "svcbridge/database/querykeys.h"
#include "svcbridge/database/sqlquerybuilder.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace NQrIndexTest {

using NDcm::CSet;
using NDcm::CTag;
using NSvcBridge::NQueryKeys::GetText;
using NSvcBridge::NQueryKeys::PutText;

constexpr CTag kLevel{0x0008, 0x0052};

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

struct SStudyIndex {
    std::mutex lock;
    NPlat::CSqliteDb db{CString()};
    CStudyColumns strategy;
    std::atomic<int> queries{0};
    // Called once the index has been read for a query, before its results
    // are handed back; set under the lock.
    std::function<void()> afterRead;

    SStudyIndex() {
        db.Exec("CREATE TABLE Study (Uid TEXT PRIMARY KEY, PatientName TEXT, PatientId TEXT, Date TEXT, Time TEXT,"
                " Description TEXT, Modalities TEXT)");
    }
    // One file of the store: its study's row, its modality added to the study's list.
    void AddFile(const CSet& file) {
        std::lock_guard guard(lock);
        const CString uid = GetText(file, NDcm::tagStudyInstanceUID);
        const CString modality = GetText(file, NDcm::tagModality);
        CString modalities = modality;
        {
            auto s = db.Prepare(L"SELECT Modalities FROM Study WHERE Uid = ?");
            s.Bind(1, uid);
            if (s.Step()) {
                modalities = s.Text(0);
                if ((L"\\" + modalities + L"\\").Find(L"\\" + modality + L"\\") < 0) modalities += L"\\" + modality;
            }
        }
        auto s = db.Prepare(L"INSERT OR REPLACE INTO Study VALUES (?, ?, ?, ?, ?, ?, ?)");
        int i = 1;
        for (const auto& [tag, name] : Columns()) {
            CString text = tag == NDcm::tagModalitiesInStudy ? modalities : GetText(file, tag);
            s.Bind(i++, text.Trim());
        }
        s.Step();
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
        CSSqlQueryBuilder builder(true, &strategy, false, ESqlDialect::Sqlite);
        const CString where = builder.AddFilter(keys);
        bool any = false;
        std::function<void()> read;
        {
            std::lock_guard guard(lock);
            read = afterRead;
            auto s = db.Prepare(L"SELECT Uid, PatientName, PatientId, Date, Time, Description, Modalities FROM Study" +
                                (where.IsEmpty() ? CString() : L" WHERE " + where));
            for (int i = 0; i < builder.GetParameters().GetSize(); ++i) s.Bind(i + 1, builder.GetParameters()[i]);
            while (s.Step()) {
                any = true;
                if (!results) break;
                auto set = std::make_unique<CSet>();
                PutText(set.get(), kLevel, L"STUDY");
                int i = 0;
                for (const auto& [tag, name] : Columns()) PutText(set.get(), tag, s.Text(i++));
                results->Add(std::move(set));
            }
        }
        if (read) read();
        return results ? true : any;
    }
};

class CIndexSession : public CSDB_QR_Server {
public:
    explicit CIndexSession(SStudyIndex* index) : CSDB_QR_Server(&index->strategy), m_index(index) {}

protected:
    bool OnOpenLocal() override { return true; }
    bool OnQuery(const CSet& query, RGQ<CSet>* results) override { return m_index->Query(query, results); }
    bool OnImport(const CSDBImport&) override { return false; }
    bool OnGetDiskSpace(unsigned long*, unsigned long*, unsigned long*, unsigned long*, CString) override {
        return false;
    }
    bool OnGetFolders(RG<CString>*) override { return true; }
    bool OnEcho() override { return true; }

private:
    SStudyIndex* m_index;
};

class CIndexListener : public CSClientMgrBase {
public:
    CIndexListener(const CString& pipe, SStudyIndex* index) : CSClientMgrBase(pipe), m_index(index) {
        AddProtocol(L"OSTREL-DBS-QR", [index] { return new CIndexSession(index); });
    }

protected:
    CSProtocol* CreateProtocol() override { return new CIndexSession(m_index); }

private:
    SStudyIndex* m_index;
};

} // namespace NQrIndexTest
