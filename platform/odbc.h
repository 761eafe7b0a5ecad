// The framework's ODBC record sets in small: CDatabase (a connection),
// CRecordset (one statement with bound parameters and columns, read row by
// row) and CFieldExchange (the operation a record field exchange function
// carries out for one field), with the ODBC binding calls and constants
// that such functions use. The calls go to unixODBC through a module
// loaded on first use (libLvPlatformOdbc.so); without it they fail with
// SQL_ERROR and "IM001". Wide texts are UTF-16, as SQLWCHAR is.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using SQLRETURN = short;
using SQLSMALLINT = short;
using SQLUSMALLINT = unsigned short;
using SQLLEN = long;
using SQLULEN = unsigned long;
using SQLPOINTER = void*;
using HSTMT = void*;

inline constexpr SQLRETURN SQL_SUCCESS = 0;
inline constexpr SQLRETURN SQL_SUCCESS_WITH_INFO = 1;
inline constexpr SQLRETURN SQL_NO_DATA_FOUND = 100;
inline constexpr SQLRETURN SQL_ERROR = -1;
inline constexpr SQLLEN SQL_NULL_DATA = -1;
inline constexpr SQLLEN SQL_NTS = -3;
inline constexpr SQLSMALLINT SQL_C_WCHAR = -8;
inline constexpr SQLSMALLINT SQL_PARAM_INPUT = 1;
inline constexpr SQLSMALLINT SQL_PARAM_INPUT_OUTPUT = 2;
inline constexpr SQLSMALLINT SQL_PARAM_OUTPUT = 4;
// SQL data types.
inline constexpr SQLSMALLINT SQL_CHAR = 1;
inline constexpr SQLSMALLINT SQL_NUMERIC = 2;
inline constexpr SQLSMALLINT SQL_DECIMAL = 3;
inline constexpr SQLSMALLINT SQL_INTEGER = 4;
inline constexpr SQLSMALLINT SQL_SMALLINT = 5;
inline constexpr SQLSMALLINT SQL_FLOAT = 6;
inline constexpr SQLSMALLINT SQL_REAL = 7;
inline constexpr SQLSMALLINT SQL_DOUBLE = 8;
inline constexpr SQLSMALLINT SQL_VARCHAR = 12;
inline constexpr SQLSMALLINT SQL_TYPE_DATE = 91;
inline constexpr SQLSMALLINT SQL_TYPE_TIMESTAMP = 93;
inline constexpr SQLSMALLINT SQL_LONGVARCHAR = -1;
inline constexpr SQLSMALLINT SQL_BIGINT = -5;
inline constexpr SQLSMALLINT SQL_TINYINT = -6;
inline constexpr SQLSMALLINT SQL_WCHAR = -8;
inline constexpr SQLSMALLINT SQL_WVARCHAR = -9;
inline constexpr SQLSMALLINT SQL_WLONGVARCHAR = -10;

SQLRETURN SQLBindParameter(HSTMT stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                           SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT digits, SQLPOINTER buffer,
                           SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN SQLBindCol(HSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN bufferLength,
                     SQLLEN* indicator);

inline constexpr SQLSMALLINT SQL_HANDLE_DBC = 2;
inline constexpr SQLSMALLINT SQL_HANDLE_STMT = 3;

// One diagnostic record of a handle: its five-character state and message
// (at most 511 characters); SQL_NO_DATA_FOUND after the last.
SQLRETURN SQLGetDiagRecText(SQLSMALLINT handleType, void* handle, SQLSMALLINT record, CString* state,
                            CString* message);

// The installer's system data sources (never a user's of the same name).
namespace NPlat {
// A value of the data source ("Driver", "Database", ...), empty when unset.
CString OdbcSystemDsnValue(const CString& dsn, const CString& key);
// The names of the data source's values, none when it is not defined.
std::vector<CString> OdbcSystemDsnKeys(const CString& dsn);
bool OdbcWriteSystemDsn(const CString& dsn, const CString& driver,
                        const std::vector<std::pair<CString, CString>>& attributes);
// False when no such data source is defined.
bool OdbcRemoveSystemDsn(const CString& dsn);
// The installer's error record number (1 to 8): SQL_SUCCESS with its code
// and message, or SQL_NO_DATA_FOUND.
SQLRETURN OdbcInstallerError(unsigned short number, unsigned* code, CString* message);
} // namespace NPlat

// A failed ODBC call of a record set or a database.
class CDBException : public std::runtime_error {
public:
    CDBException(SQLRETURN code, const CString& error)
        : std::runtime_error(error.ToUtf8()), m_nRetCode(code), m_strError(error) {}
    SQLRETURN m_nRetCode;
    CString m_strError;
};

class CDatabase {
public:
    CDatabase() = default;
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;
    ~CDatabase() { Close(); }

    // An ODBC connection string ("DRIVER=...;Database=..."); false with
    // the driver's diagnostics in GetLastError text when it fails.
    bool OpenEx(const CString& connect);
    void Close();
    bool IsOpen() const { return m_hdbc != nullptr; }
    // A statement without results; throws CDBException when it fails.
    void ExecuteSQL(const CString& sql);
    const CString& GetLastErrorText() const { return m_lastError; }
    // One transaction: changes stay uncommitted until CommitTrans, and
    // Rollback undoes them; either ends it and turns autocommit back on.
    bool BeginTrans();
    bool CommitTrans();
    bool Rollback();

    void* m_hdbc = nullptr;
    // Fetched texts lose their trailing spaces (drivers that pad CHAR columns).
    bool m_bStripTrailingSpaces = false;

private:
    void* m_henv = nullptr;
    CString m_lastError;
};

class CRecordset;

class CFieldExchange {
public:
    enum RFX_Operation {
        BindParam,
        RebindParam,
        BindFieldToColumn,
        BindFieldForUpdate,
        UnbindFieldForUpdate,
        Fixup,
        MarkForAddNew,
        MarkForUpdate,
        Name,
        NameValue,
        Value,
        SetFieldNull,
        StoreField,
        LoadField,
        AllocCache,
        AllocMultiRowBuffer,
        DeleteMultiRowBuffer,
    };
    enum FieldType {
        noFieldType = -1,
        outputColumn = 0,
        param = SQL_PARAM_INPUT,
        inputParam = param,
        inoutParam = SQL_PARAM_INPUT_OUTPUT,
        outputParam = SQL_PARAM_OUTPUT,
    };

    CFieldExchange(int operation, CRecordset* recordset, void* field = nullptr);

    // The kind of the fields that follow in the exchange function.
    void SetFieldType(int fieldType) { m_nFieldType = fieldType; }
    // Counts the field of the current kind into *field (one-based) and
    // answers whether the operation concerns it.
    bool IsFieldType(unsigned* field);
    // What an exchange function does for the operations that do not depend
    // on the field's type: the SQL texts of the field, the comparison with
    // its cached copy, storing into and loading from the cache. value is
    // the field's value object (a CString for text).
    static void Default(CFieldExchange* fx, const wchar_t* name, void* value, SQLLEN* length, int cType, SQLULEN bytes,
                        SQLULEN precision);

    int m_nOperation;
    CRecordset* m_prs;
    HSTMT m_hstmt;
    int m_nFieldType = noFieldType;
    unsigned m_nFields = 0;
    unsigned m_nParams = 0;
    // SetFieldNull: the value addressed (null: every output column) and
    // whether it becomes null.
    void* m_pvField;
    bool m_bField = true;
    // Name, NameValue, Value: the SQL text made and the separator between fields.
    CString* m_pstr = nullptr;
    const wchar_t* m_lpszSeparator = L",";
};

class CRecordset {
public:
    explicit CRecordset(CDatabase* database);
    CRecordset(const CRecordset&) = delete;
    CRecordset& operator=(const CRecordset&) = delete;
    virtual ~CRecordset();

    // Prepares the statement, binds its m_nParams parameters, runs it and,
    // when it gives rows, binds the m_nFields columns and fetches the first
    // row. Throws CDBException when a call fails.
    void Open(const CString& sql);
    void Close();
    bool IsOpen() const { return m_hstmt != nullptr; }
    bool IsEOF() const { return m_bEOF; }
    void MoveNext();

    // Runs an exchange of every field and parameter.
    virtual void DoFieldExchange(CFieldExchange* fx) = 0;

    // The driver's catalogue as a result set: every table (views and system
    // tables too), or the columns of one table; columns are read unbound.
    void OpenTables();
    void OpenColumns(const CString& table);
    // Columns of the current row that are not bound, read by their one-based
    // number: the whole value as text, however long (false when NULL).
    short GetODBCFieldCount();
    CString GetColumnName(unsigned column);
    bool GetFieldValue(unsigned column, CString& value);

    // Row changes on one table. OpenTable selects its rows, those whose
    // column keyColumn equals keyValue (a bound parameter) when keyColumn is
    // not empty; AddNew or Edit start a change, SetFieldValue gives it
    // values, Update writes them as one bound INSERT, or an UPDATE of the
    // rows the key selects. Identifiers are quoted. Failures throw.
    // Values go to the driver as text, declared of the column's SQL type,
    // which the driver converts them to.
    void OpenTable(const CString& table, const CString& keyColumn = CString(), const CString& keyValue = CString(),
                   SQLSMALLINT keyType = SQL_WVARCHAR);
    void AddNew();
    void Edit();
    void SetFieldValue(const CString& column, const CString& value, SQLSMALLINT sqlType = SQL_WVARCHAR);
    void SetFieldNull(const CString& column);
    bool IsFieldDirty() const { return !m_changes.empty(); }
    void Update();
    void CancelUpdate() { m_changes.clear(), m_editMode = noMode; }
    // Deletes the rows the key of OpenTable selects (all without a key).
    void DeleteAll();
    static CString QuoteIdentifier(const CString& name);

    // The statement of the last Open and of the last Update.
    CString m_strSQL;
    CString m_strUpdateSQL;

    // What exchange functions use. Fields and parameters count from 1.
    SQLLEN* GetFieldLengthBuffer(unsigned field, int fieldType);
    [[noreturn]] void ThrowDBException(SQLRETURN code);
    // Success, success with information, or no data.
    bool Check(SQLRETURN code) const;
    // The column's SQL type and precision, as the driver describes it.
    void GetColumnInfo(unsigned field, SQLSMALLINT* sqlType, SQLULEN* precision);
    // The UTF-16 buffer that ODBC reads or fills for a value, of at least
    // that many units (moves when it grows).
    char16_t* GetWideBuffer(void* value, std::size_t units);
    std::u16string* FindWideBuffer(void* value);
    void ReleaseWideBuffer(void* value);

    // Statuses by zero-based index.
    bool IsFieldStatusNull(unsigned index) const { return Fit(), m_fieldNull.at(index); }
    void SetNullFieldStatus(unsigned index) { Fit(), m_fieldNull.at(index) = true; }
    void ClearNullFieldStatus(unsigned index) { Fit(), m_fieldNull.at(index) = false; }
    bool IsFieldStatusDirty(unsigned index) const { return Fit(), m_fieldDirty.at(index); }
    void SetDirtyFieldStatus(unsigned index) { Fit(), m_fieldDirty.at(index) = true; }
    void ClearDirtyFieldStatus(unsigned index) { Fit(), m_fieldDirty.at(index) = false; }
    bool IsParamStatusNull(unsigned index) const { return Fit(), m_paramNull.at(index); }
    // For callers: the parameter goes to the statement as NULL.
    void SetParamNull(unsigned index, bool isNull) { Fit(), m_paramNull.at(index) = isNull; }

    // The cached copy of a field (made by AllocCache) and its data type.
    struct CCache {
        std::unique_ptr<CString> text;
        int dataType = 0;
        bool isNull = false;
    };
    CCache& GetCache(unsigned field) { return m_cache[field]; }

    unsigned m_nFields = 0;
    unsigned m_nParams = 0;
    CDatabase* m_pDatabase;
    HSTMT m_hstmt = nullptr;
    std::map<void*, unsigned> m_mapFieldIndex;
    std::map<void*, unsigned> m_mapParamIndex;

private:
    void Exchange(int operation);
    void Fetch();
    // The per-field lists as long as m_nFields and m_nParams say.
    void Fit() const;

    void AllocStatement();
    void StartRows();
    struct SParam {
        const CString* value; // null: NULL
        SQLSMALLINT sqlType;
    };
    void ExecuteChange(const CString& sql, const std::vector<SParam>& values);

    enum { noMode, addNew, edit } m_editMode = noMode;
    CString m_table, m_keyColumn, m_keyValue;
    SQLSMALLINT m_keyType = SQL_WVARCHAR;
    struct SChange {
        CString column;
        std::unique_ptr<CString> value;
        SQLSMALLINT sqlType;
    };
    std::vector<SChange> m_changes;
    bool m_bEOF = true;
    mutable std::vector<SQLLEN> m_fieldLengths, m_paramLengths;
    mutable std::vector<bool> m_fieldNull, m_fieldDirty, m_paramNull;
    std::map<void*, std::u16string> m_wideBuffers;
    std::map<unsigned, CCache> m_cache;
};
