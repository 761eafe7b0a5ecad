// Tables whose columns are known only at run time: the table and column
// catalogue of an open database, and a record set over any one table that
// reads and writes every column as text.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/odbc.h"

namespace NSDynDBUtils {

// One column as the catalogue reports it: name, ODBC SQL type code (12
// variable text, -1 long text, ...) and size.
class CColumnInfo {
public:
    CColumnInfo() = default;
    CColumnInfo(CString name, int dataType, long precision)
        : m_name(std::move(name)), m_dataType(dataType), m_precision(precision) {}
    CString GetName() const { return m_name; }
    int GetDataType() const { return m_dataType; }
    long GetPrecision() const { return m_precision; }

private:
    CString m_name;
    int m_dataType = 0;
    long m_precision = 0;
};

// Append every table the driver lists (views and system tables too, in the
// driver's order), or the columns of one table in their order; both keep
// what the list holds. False, logged, when the catalogue fails.
bool GetTables(RG<CString>* tables, CDatabase* database);
bool GetColumns(RG<CColumnInfo>* columns, CDatabase* database, CString table);

} // namespace NSDynDBUtils

// A record set over one table whose columns are added before it opens;
// values are read whole as text (false for NULL) and written through the
// record set's bound INSERT and UPDATE.
class CSDynRecordset : public CRecordset {
public:
    explicit CSDynRecordset(CDatabase* database) : CRecordset(database) {}
    void AddColumn(const NSDynDBUtils::CColumnInfo& column) { m_columns.Add(column); }
    void AddColumns(const RG<NSDynDBUtils::CColumnInfo>& columns) {
        for (int i = 0; i < columns.GetSize(); ++i) AddColumn(columns[i]);
    }
    const RG<NSDynDBUtils::CColumnInfo>& GetColumns() const { return m_columns; }
    // The current row's value of column index (zero-based, in the order added).
    bool ReadValue(int index, CString& value) { return GetFieldValue(static_cast<unsigned>(index) + 1, value); }
    void DoFieldExchange(CFieldExchange*) override {}

private:
    RG<NSDynDBUtils::CColumnInfo> m_columns;
};
