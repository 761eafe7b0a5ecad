// The record sets over the ODBC module (odbcmodule.cpp), which is loaded
// when a process first opens a database.
#include "platform/odbc.h"

#include "platform/odbcapi.h"
#include "platform/platformmodule.h"

namespace {

NPlat::IOdbcApi* Api() {
    static NPlat::IOdbcApi* s_api = [] {
        using Fn = NPlat::IOdbcApi* (*)();
        const auto entry = reinterpret_cast<Fn>(NPlat::PlatformModuleEntry("libLvPlatformOdbc.so", "LvOdbcApi"));
        return entry ? entry() : nullptr;
    }();
    return s_api;
}

const wchar_t kNoModule[] = L"IM001: the ODBC module libLvPlatformOdbc.so cannot be loaded";

} // namespace

SQLRETURN SQLBindParameter(HSTMT stmt, SQLUSMALLINT parameter, SQLSMALLINT ioType, SQLSMALLINT cType,
                           SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT digits, SQLPOINTER buffer,
                           SQLLEN bufferLength, SQLLEN* indicator) {
    NPlat::IOdbcApi* api = Api();
    return api ? api->BindParameter(stmt, parameter, ioType, cType, sqlType, columnSize, digits, buffer, bufferLength,
                                    indicator)
               : SQL_ERROR;
}

SQLRETURN SQLBindCol(HSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN bufferLength,
                     SQLLEN* indicator) {
    NPlat::IOdbcApi* api = Api();
    return api ? api->BindCol(stmt, column, cType, buffer, bufferLength, indicator) : SQL_ERROR;
}

namespace {
CString Wide(const std::u16string& text) { return CString::FromUtf16LE(text.data(), text.size() * 2); }
} // namespace

SQLRETURN SQLGetDiagRecText(SQLSMALLINT handleType, void* handle, SQLSMALLINT record, CString* state,
                            CString* message) {
    NPlat::IOdbcApi* api = Api();
    if (!api || !handle) return SQL_ERROR;
    std::u16string s, text;
    const SQLRETURN r = api->DiagRecord(handleType, handle, record, &s, &text);
    *state = Wide(s);
    *message = Wide(text);
    return r;
}

CString NPlat::OdbcSystemDsnValue(const CString& dsn, const CString& key) {
    return Api() ? Wide(Api()->SystemDsnValue(dsn.ToUtf16(), key.ToUtf16())) : CString();
}

std::vector<CString> NPlat::OdbcSystemDsnKeys(const CString& dsn) {
    std::vector<CString> keys;
    if (!Api()) return keys;
    const std::u16string all = Api()->SystemDsnValue(dsn.ToUtf16(), std::u16string());
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find(u'\0', start);
        if (end == std::u16string::npos) end = all.size();
        if (end > start) keys.push_back(Wide(all.substr(start, end - start)));
        start = end + 1;
    }
    return keys;
}

bool NPlat::OdbcWriteSystemDsn(const CString& dsn, const CString& driver,
                               const std::vector<std::pair<CString, CString>>& attributes) {
    std::vector<std::pair<std::u16string, std::u16string>> wide;
    for (const auto& [key, value] : attributes) wide.emplace_back(key.ToUtf16(), value.ToUtf16());
    return Api() && Api()->WriteSystemDsn(dsn.ToUtf16(), driver.ToUtf16(), wide);
}

bool NPlat::OdbcRemoveSystemDsn(const CString& dsn) { return Api() && Api()->RemoveSystemDsn(dsn.ToUtf16()); }

SQLRETURN NPlat::OdbcInstallerError(unsigned short number, unsigned* code, CString* message) {
    if (!Api()) return SQL_ERROR;
    std::u16string text;
    const SQLRETURN r = Api()->InstallerError(number, code, &text);
    *message = Wide(text);
    return r;
}

// ---- CDatabase ----------------------------------------------------------

bool CDatabase::OpenEx(const CString& connect) {
    Close();
    NPlat::IOdbcApi* api = Api();
    if (!api) {
        m_lastError = kNoModule;
        return false;
    }
    void *env = nullptr, *dbc = nullptr;
    const SQLRETURN r = api->Connect(connect.ToUtf16(), &env, &dbc);
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) {
        m_lastError = api->Diagnostics(dbc ? 2 : 1, dbc ? dbc : env);
        api->Disconnect(env, dbc);
        return false;
    }
    m_henv = env;
    m_hdbc = dbc;
    return true;
}

void CDatabase::Close() {
    if (Api() && (m_henv || m_hdbc)) Api()->Disconnect(m_henv, m_hdbc);
    m_henv = m_hdbc = nullptr;
}

void CDatabase::ExecuteSQL(const CString& sql) {
    NPlat::IOdbcApi* api = Api();
    if (!api) throw CDBException(SQL_ERROR, kNoModule);
    void* stmt = nullptr;
    SQLRETURN r = api->AllocStatement(m_hdbc, &stmt);
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) r = api->Prepare(stmt, sql.ToUtf16());
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) r = api->Execute(stmt);
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO && r != SQL_NO_DATA_FOUND) {
        const CString error = stmt ? api->Diagnostics(3, stmt) : api->Diagnostics(2, m_hdbc);
        api->FreeStatement(stmt);
        throw CDBException(r, error);
    }
    api->FreeStatement(stmt);
}

bool CDatabase::BeginTrans() {
    return Api() && m_hdbc && Api()->SetAutoCommit(m_hdbc, false) == SQL_SUCCESS;
}

bool CDatabase::CommitTrans() {
    if (!Api() || !m_hdbc) return false;
    const SQLRETURN r = Api()->EndTran(m_hdbc, true);
    Api()->SetAutoCommit(m_hdbc, true);
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

bool CDatabase::Rollback() {
    if (!Api() || !m_hdbc) return false;
    const SQLRETURN r = Api()->EndTran(m_hdbc, false);
    Api()->SetAutoCommit(m_hdbc, true);
    return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
}

// ---- CFieldExchange -----------------------------------------------------

CFieldExchange::CFieldExchange(int operation, CRecordset* recordset, void* field)
    : m_nOperation(operation), m_prs(recordset), m_hstmt(recordset->m_hstmt), m_pvField(field) {}

bool CFieldExchange::IsFieldType(unsigned* field) {
    const bool column = m_nFieldType == outputColumn;
    *field = column ? ++m_nFields : ++m_nParams;
    if (m_nOperation == BindParam || m_nOperation == RebindParam) return !column;
    return column;
}

void CFieldExchange::Default(CFieldExchange* fx, const wchar_t* name, void* value, SQLLEN* length, int /*cType*/,
                             SQLULEN /*bytes*/, SQLULEN /*precision*/) {
    CRecordset* rs = fx->m_prs;
    const unsigned field = fx->m_nFields;
    auto* text = static_cast<CString*>(value);
    switch (fx->m_nOperation) {
    case Name:
        if (fx->m_pstr) *fx->m_pstr += CString(name) + fx->m_lpszSeparator;
        break;
    case NameValue:
        if (fx->m_pstr) *fx->m_pstr += CString(name) + L"=?" + fx->m_lpszSeparator;
        break;
    case Value:
        if (fx->m_pstr) *fx->m_pstr += CString(L"?") + fx->m_lpszSeparator;
        break;
    case MarkForUpdate: {
        // Dirty when the value or its null state differs from the cached copy.
        const CRecordset::CCache& cache = rs->GetCache(field);
        const bool isNull = rs->IsFieldStatusNull(field - 1);
        if (!cache.text || isNull != cache.isNull || (!isNull && *text != *cache.text))
            rs->SetDirtyFieldStatus(field - 1);
        break;
    }
    case StoreField: {
        CRecordset::CCache& cache = rs->GetCache(field);
        if (!cache.text) cache.text = std::make_unique<CString>();
        *cache.text = *text;
        cache.isNull = rs->IsFieldStatusNull(field - 1);
        break;
    }
    case LoadField: {
        CRecordset::CCache& cache = rs->GetCache(field);
        if (cache.isNull) {
            rs->SetNullFieldStatus(field - 1);
            if (length) *length = SQL_NULL_DATA;
        } else {
            rs->ClearNullFieldStatus(field - 1);
            if (cache.text) *text = *cache.text;
            if (length) *length = static_cast<SQLLEN>(text->Utf16Length()) * 2;
        }
        break;
    }
    default:
        // Rebinding, binding for updates and multi-row buffers: record sets
        // of this layer read rows one by one and change none.
        break;
    }
}

// ---- CRecordset ---------------------------------------------------------

CRecordset::CRecordset(CDatabase* database) : m_pDatabase(database) {}

CRecordset::~CRecordset() { Close(); }

void CRecordset::Fit() const {
    if (m_fieldLengths.size() < m_nFields) m_fieldLengths.resize(m_nFields, SQL_NULL_DATA);
    if (m_fieldNull.size() < m_nFields) m_fieldNull.resize(m_nFields, false);
    if (m_fieldDirty.size() < m_nFields) m_fieldDirty.resize(m_nFields, false);
    if (m_paramLengths.size() < m_nParams) m_paramLengths.resize(m_nParams, SQL_NTS);
    if (m_paramNull.size() < m_nParams) m_paramNull.resize(m_nParams, false);
}

SQLLEN* CRecordset::GetFieldLengthBuffer(unsigned field, int fieldType) {
    Fit();
    return fieldType == CFieldExchange::outputColumn ? &m_fieldLengths.at(field - 1) : &m_paramLengths.at(field - 1);
}

void CRecordset::ThrowDBException(SQLRETURN code) {
    NPlat::IOdbcApi* api = Api();
    CString error = api ? api->Diagnostics(3, m_hstmt) : CString(kNoModule);
    if (error.IsEmpty()) error = FormatString(L"ODBC call failed with %d", static_cast<int>(code));
    throw CDBException(code, error);
}

bool CRecordset::Check(SQLRETURN code) const {
    return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO || code == SQL_NO_DATA_FOUND;
}

void CRecordset::GetColumnInfo(unsigned field, SQLSMALLINT* sqlType, SQLULEN* precision) {
    short digits = 0, nullable = 0;
    unsigned long size = 0;
    const SQLRETURN r =
        Api()->DescribeCol(m_hstmt, static_cast<unsigned short>(field), sqlType, &size, &digits, &nullable);
    if (!Check(r)) ThrowDBException(r);
    *precision = size;
}

char16_t* CRecordset::GetWideBuffer(void* value, std::size_t units) {
    std::u16string& buffer = m_wideBuffers[value];
    if (buffer.size() < units) buffer.resize(units, u'\0');
    return buffer.data();
}

std::u16string* CRecordset::FindWideBuffer(void* value) {
    const auto it = m_wideBuffers.find(value);
    return it == m_wideBuffers.end() ? nullptr : &it->second;
}

void CRecordset::ReleaseWideBuffer(void* value) { m_wideBuffers.erase(value); }

void CRecordset::Exchange(int operation) {
    CFieldExchange fx(operation, this);
    DoFieldExchange(&fx);
}

void CRecordset::Open(const CString& sql) {
    Close();
    NPlat::IOdbcApi* api = Api();
    AllocStatement();
    m_strSQL = sql;
    SQLRETURN r;
    if (!Check(r = api->Prepare(m_hstmt, sql.ToUtf16()))) ThrowDBException(r);
    if (m_nParams) Exchange(CFieldExchange::BindParam);
    if (!Check(r = api->Execute(m_hstmt))) ThrowDBException(r);
    StartRows();
}

void CRecordset::AllocStatement() {
    NPlat::IOdbcApi* api = Api();
    if (!api) throw CDBException(SQL_ERROR, kNoModule);
    if (!m_pDatabase || !m_pDatabase->IsOpen()) throw CDBException(SQL_ERROR, L"08003: the database is not open");
    Fit();
    const SQLRETURN r = api->AllocStatement(m_pDatabase->m_hdbc, &m_hstmt);
    if (!Check(r)) {
        m_hstmt = nullptr;
        throw CDBException(r, api->Diagnostics(2, m_pDatabase->m_hdbc));
    }
}

void CRecordset::StartRows() {
    short columns = 0;
    SQLRETURN r;
    if (!Check(r = Api()->NumResultCols(m_hstmt, &columns))) ThrowDBException(r);
    if (columns == 0) return;
    if (m_nFields) Exchange(CFieldExchange::BindFieldToColumn);
    m_bEOF = false;
    Fetch();
}

void CRecordset::OpenTables() {
    Close();
    AllocStatement();
    m_strSQL = L"SQLTables";
    const SQLRETURN r = Api()->Tables(m_hstmt);
    if (!Check(r)) ThrowDBException(r);
    StartRows();
}

void CRecordset::OpenColumns(const CString& table) {
    Close();
    AllocStatement();
    m_strSQL = L"SQLColumns " + table;
    const SQLRETURN r = Api()->Columns(m_hstmt, table.ToUtf16());
    if (!Check(r)) ThrowDBException(r);
    StartRows();
}

short CRecordset::GetODBCFieldCount() {
    short columns = 0;
    const SQLRETURN r = Api()->NumResultCols(m_hstmt, &columns);
    if (!Check(r)) ThrowDBException(r);
    return columns;
}

CString CRecordset::GetColumnName(unsigned column) {
    std::u16string name;
    const SQLRETURN r = Api()->ColumnName(m_hstmt, static_cast<unsigned short>(column), &name);
    if (!Check(r)) ThrowDBException(r);
    return Wide(name);
}

bool CRecordset::GetFieldValue(unsigned column, CString& value) {
    // Read in pieces until the driver has no more: each piece but the last
    // fills the buffer less its terminating null.
    std::u16string whole;
    char16_t piece[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = Api()->GetData(m_hstmt, static_cast<unsigned short>(column), SQL_C_WCHAR, piece,
                                           sizeof piece, &indicator);
        if (r == SQL_NO_DATA_FOUND) break;
        if (!Check(r)) ThrowDBException(r);
        if (indicator == SQL_NULL_DATA) {
            value = CString();
            return false;
        }
        const std::size_t room = sizeof piece / 2 - 1;
        const bool more = r == SQL_SUCCESS_WITH_INFO && (indicator < 0 || static_cast<std::size_t>(indicator) / 2 > room);
        std::size_t units = more ? room : static_cast<std::size_t>(indicator) / 2;
        if (units > room) units = room;
        whole.append(piece, units);
        if (!more) break;
    }
    value = CString::FromUtf16LE(whole.data(), whole.size() * 2);
    return true;
}

CString CRecordset::QuoteIdentifier(const CString& name) {
    std::u16string quoted = u"\"";
    for (char16_t c : name.ToUtf16()) {
        if (c == u'"') quoted += u'"';
        quoted += c;
    }
    quoted += u'"';
    return CString::FromUtf16LE(quoted.data(), quoted.size() * 2);
}

void CRecordset::OpenTable(const CString& table, const CString& keyColumn, const CString& keyValue,
                           SQLSMALLINT keyType) {
    Close();
    AllocStatement();
    m_table = table;
    m_keyColumn = keyColumn;
    m_keyValue = keyValue;
    m_keyType = keyType;
    CString sql = L"SELECT * FROM " + QuoteIdentifier(table);
    if (!keyColumn.IsEmpty()) sql += L" WHERE " + QuoteIdentifier(keyColumn) + L" = ?";
    m_strSQL = sql;
    SQLRETURN r;
    if (!Check(r = Api()->Prepare(m_hstmt, sql.ToUtf16()))) ThrowDBException(r);
    std::u16string key = keyValue.ToUtf16();
    SQLLEN keyLength = static_cast<SQLLEN>(key.size() * 2);
    if (!keyColumn.IsEmpty() &&
        !Check(r = Api()->BindParameter(m_hstmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, keyType,
                                        key.empty() ? 1 : key.size(), 0, key.data(), keyLength, &keyLength)))
        ThrowDBException(r);
    if (!Check(r = Api()->Execute(m_hstmt))) ThrowDBException(r);
    StartRows();
}

void CRecordset::AddNew() {
    m_changes.clear();
    m_editMode = addNew;
}

void CRecordset::Edit() {
    m_changes.clear();
    m_editMode = edit;
}

void CRecordset::SetFieldValue(const CString& column, const CString& value, SQLSMALLINT sqlType) {
    m_changes.push_back({column, std::make_unique<CString>(value), sqlType});
}

void CRecordset::SetFieldNull(const CString& column) { m_changes.push_back({column, nullptr, SQL_WVARCHAR}); }

void CRecordset::Update() {
    if (m_editMode == noMode) throw CDBException(SQL_ERROR, L"HY010: Update without AddNew or Edit");
    std::vector<SParam> values;
    CString sql;
    if (m_editMode == addNew) {
        CString names, marks;
        for (const SChange& change : m_changes) {
            names += (names.IsEmpty() ? L"" : L", ") + QuoteIdentifier(change.column);
            marks += marks.IsEmpty() ? L"?" : L", ?";
            values.push_back({change.value.get(), change.sqlType});
        }
        sql = names.IsEmpty() ? L"INSERT INTO " + QuoteIdentifier(m_table) + L" DEFAULT VALUES"
                              : L"INSERT INTO " + QuoteIdentifier(m_table) + L" (" + names + L") VALUES (" + marks + L")";
    } else {
        CString sets;
        for (const SChange& change : m_changes) {
            sets += (sets.IsEmpty() ? L"" : L", ") + QuoteIdentifier(change.column) + L" = ?";
            values.push_back({change.value.get(), change.sqlType});
        }
        sql = L"UPDATE " + QuoteIdentifier(m_table) + L" SET " + sets;
        if (!m_keyColumn.IsEmpty()) {
            sql += L" WHERE " + QuoteIdentifier(m_keyColumn) + L" = ?";
            values.push_back({&m_keyValue, m_keyType});
        }
    }
    m_strUpdateSQL = sql;
    ExecuteChange(sql, values);
    CancelUpdate();
}

void CRecordset::DeleteAll() {
    CString sql = L"DELETE FROM " + QuoteIdentifier(m_table);
    std::vector<SParam> values;
    if (!m_keyColumn.IsEmpty()) {
        sql += L" WHERE " + QuoteIdentifier(m_keyColumn) + L" = ?";
        values.push_back({&m_keyValue, m_keyType});
    }
    m_strUpdateSQL = sql;
    ExecuteChange(sql, values);
}

void CRecordset::ExecuteChange(const CString& sql, const std::vector<SParam>& values) {
    // A statement of its own beside the record set's cursor; null pointers
    // are NULL values.
    NPlat::IOdbcApi* api = Api();
    if (!api || !m_pDatabase || !m_pDatabase->IsOpen()) throw CDBException(SQL_ERROR, L"08003: the database is not open");
    void* stmt = nullptr;
    SQLRETURN r = api->AllocStatement(m_pDatabase->m_hdbc, &stmt);
    if (!Check(r)) throw CDBException(r, api->Diagnostics(2, m_pDatabase->m_hdbc));
    std::vector<std::u16string> texts(values.size());
    std::vector<SQLLEN> lengths(values.size());
    if (Check(r = api->Prepare(stmt, sql.ToUtf16()))) {
        for (std::size_t i = 0; i < values.size() && Check(r); ++i) {
            if (values[i].value) texts[i] = values[i].value->ToUtf16();
            lengths[i] = values[i].value ? static_cast<SQLLEN>(texts[i].size() * 2) : SQL_NULL_DATA;
            r = api->BindParameter(stmt, static_cast<unsigned short>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                   values[i].sqlType, texts[i].empty() ? 1 : texts[i].size(), 0, texts[i].data(),
                                   lengths[i], &lengths[i]);
        }
    }
    if (Check(r)) r = api->Execute(stmt);
    if (!Check(r)) {
        // The diagnostics stay readable on the record set's own handle.
        const CString error = api->Diagnostics(3, stmt);
        if (m_hstmt) api->FreeStatement(m_hstmt);
        m_hstmt = stmt;
        m_bEOF = true;
        throw CDBException(r, error);
    }
    api->FreeStatement(stmt);
}

void CRecordset::Fetch() {
    const SQLRETURN r = Api()->Fetch(m_hstmt);
    if (r == SQL_NO_DATA_FOUND) {
        m_bEOF = true;
        return;
    }
    if (!Check(r)) ThrowDBException(r);
    Fit();
    for (unsigned i = 0; i < m_nFields; ++i) {
        m_fieldNull[i] = false;
        m_fieldDirty[i] = false;
    }
    if (m_nFields) Exchange(CFieldExchange::Fixup);
}

void CRecordset::MoveNext() {
    if (!m_bEOF) Fetch();
}

void CRecordset::Close() {
    if (m_hstmt && Api()) Api()->FreeStatement(m_hstmt);
    m_hstmt = nullptr;
    m_bEOF = true;
    m_wideBuffers.clear();
    m_mapFieldIndex.clear();
    m_mapParamIndex.clear();
}
