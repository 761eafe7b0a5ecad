// The catalogue calls run on an unbound record set: the catalogue's own
// columns are read by number (3 table name; 4 column name, 5 data type,
// 7 column size).
#include "svcbridge/odbc/dynrecordset.h"

#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"

#include <cwchar>

namespace {

class CCatalog : public CRecordset {
public:
    using CRecordset::CRecordset;
    void DoFieldExchange(CFieldExchange*) override {}
    CString Text(unsigned column) {
        CString value;
        GetFieldValue(column, value);
        return value;
    }
};

template <class Read>
bool ReadCatalog(CDatabase* database, const CString& table, int exceptionId, Read read) {
    CCatalog catalog(database);
    try {
        if (table.IsEmpty())
            catalog.OpenTables();
        else
            catalog.OpenColumns(table);
        for (; !catalog.IsEOF(); catalog.MoveNext()) read(catalog);
        catalog.Close();
        return true;
    } catch (const CDBException& e) {
        catalog.Close();
        NGEventLog::LogIf(NGEventLog::Error, exceptionId, [&] {
            return NGEventLog::CMessage(L"%1: error fetching column definition") << e.m_strError;
        });
    } catch (...) {
        NGException::DumpCatchAll(L"fetching column definition", L"dynrecordset", __LINE__);
    }
    return false;
}

} // namespace

bool NSDynDBUtils::GetTables(RG<CString>* tables, CDatabase* database) {
    return ReadCatalog(database, CString(), 10863, [&](CCatalog& c) { tables->Add(c.Text(3)); });
}

bool NSDynDBUtils::GetColumns(RG<CColumnInfo>* columns, CDatabase* database, CString table) {
    return ReadCatalog(database, table, 10861, [&](CCatalog& c) {
        const CString name = c.Text(4);
        const int type = static_cast<int>(std::wcstol(c.Text(5).GetString(), nullptr, 10));
        const long size = std::wcstol(c.Text(7).GetString(), nullptr, 10);
        columns->Add(CColumnInfo(name, type, size));
    });
}
