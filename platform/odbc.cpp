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
    if (!api) throw CDBException(SQL_ERROR, kNoModule);
    if (!m_pDatabase || !m_pDatabase->IsOpen()) throw CDBException(SQL_ERROR, L"08003: the database is not open");
    Fit();
    SQLRETURN r = api->AllocStatement(m_pDatabase->m_hdbc, &m_hstmt);
    if (!Check(r)) {
        m_hstmt = nullptr;
        throw CDBException(r, api->Diagnostics(2, m_pDatabase->m_hdbc));
    }
    if (!Check(r = api->Prepare(m_hstmt, sql.ToUtf16()))) ThrowDBException(r);
    if (m_nParams) Exchange(CFieldExchange::BindParam);
    if (!Check(r = api->Execute(m_hstmt))) ThrowDBException(r);
    short columns = 0;
    if (!Check(r = api->NumResultCols(m_hstmt, &columns))) ThrowDBException(r);
    if (columns == 0) return;
    if (m_nFields) Exchange(CFieldExchange::BindFieldToColumn);
    m_bEOF = false;
    Fetch();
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
