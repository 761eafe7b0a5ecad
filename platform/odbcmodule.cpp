// The ODBC module: our record sets' calls over unixODBC's driver manager,
// loaded by odbc.cpp when a process first opens a database.
#include "platform/odbcapi.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace NPlat {
namespace {

class CUnixOdbc : public IOdbcApi {
public:
    short Connect(const std::u16string& connection, void** env, void** dbc) override {
        SQLHENV e = SQL_NULL_HENV;
        SQLHDBC d = SQL_NULL_HDBC;
        SQLRETURN r = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e);
        if (SQL_SUCCEEDED(r))
            r = SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (SQL_SUCCEEDED(r)) r = SQLAllocHandle(SQL_HANDLE_DBC, e, &d);
        if (SQL_SUCCEEDED(r)) {
            std::u16string text = connection;
            SQLSMALLINT outLength = 0;
            r = SQLDriverConnectW(d, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()),
                                  static_cast<SQLSMALLINT>(text.size()), nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
        }
        *env = e;
        *dbc = d;
        return r;
    }
    void Disconnect(void* env, void* dbc) override {
        if (dbc) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    short AllocStatement(void* dbc, void** stmt) override {
        SQLHSTMT s = SQL_NULL_HSTMT;
        const SQLRETURN r = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s);
        *stmt = s;
        return r;
    }
    void FreeStatement(void* stmt) override {
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    short Prepare(void* stmt, const std::u16string& sql) override {
        std::u16string text = sql;
        return SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    }
    short Execute(void* stmt) override { return SQLExecute(stmt); }
    short NumResultCols(void* stmt, short* count) override { return SQLNumResultCols(stmt, count); }
    short DescribeCol(void* stmt, unsigned short column, short* sqlType, unsigned long* size, short* digits,
                      short* nullable) override {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0;
        SQLULEN columnSize = 0;
        const SQLRETURN r =
            SQLDescribeColW(stmt, column, name, 256, &nameLength, sqlType, &columnSize, digits, nullable);
        *size = static_cast<unsigned long>(columnSize);
        return r;
    }
    short BindCol(void* stmt, unsigned short column, short cType, void* buffer, long length, long* indicator) override {
        return SQLBindCol(stmt, column, cType, buffer, length, indicator);
    }
    short BindParameter(void* stmt, unsigned short parameter, short ioType, short cType, short sqlType,
                        unsigned long size, short digits, void* buffer, long length, long* indicator) override {
        return SQLBindParameter(stmt, parameter, ioType, cType, sqlType, size, digits, buffer, length, indicator);
    }
    short Fetch(void* stmt) override { return SQLFetch(stmt); }
    short CloseCursor(void* stmt) override { return SQLFreeStmt(stmt, SQL_CLOSE); }
    short Tables(void* stmt) override { return SQLTablesW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }
    short Columns(void* stmt, const std::u16string& table) override {
        std::u16string name = table;
        return SQLColumnsW(stmt, nullptr, 0, nullptr, 0, reinterpret_cast<SQLWCHAR*>(name.data()),
                           static_cast<SQLSMALLINT>(name.size()), nullptr, 0);
    }
    short ColumnName(void* stmt, unsigned short column, std::u16string* name) override {
        SQLWCHAR text[512] = {};
        SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        const SQLRETURN r = SQLDescribeColW(stmt, column, text, 512, &length, &type, &size, &digits, &nullable);
        name->assign(reinterpret_cast<const char16_t*>(text), length < 512 ? length : 511);
        return r;
    }
    short GetData(void* stmt, unsigned short column, short cType, void* buffer, long length,
                  long* indicator) override {
        return SQLGetData(stmt, column, cType, buffer, length, indicator);
    }
    short SetAutoCommit(void* dbc, bool on) override {
        return SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT,
                                  reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    }
    short EndTran(void* dbc, bool commit) override {
        return SQLEndTran(SQL_HANDLE_DBC, dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    }
    short DiagRecord(short kind, void* handle, short record, std::u16string* state, std::u16string* text) override {
        SQLWCHAR s[6] = {};
        SQLWCHAR message[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRecW(kind, handle, record, s, &native, message, 512, &length);
        if (SQL_SUCCEEDED(r)) {
            state->assign(reinterpret_cast<const char16_t*>(s), 5);
            text->assign(reinterpret_cast<const char16_t*>(message), length < 512 ? length : 511);
        }
        return r;
    }
    // The installer's calls take narrow texts in UTF-8; system mode only
    // while one runs, so that a user's data source of the same name is
    // neither read nor written.
    std::u16string SystemDsnValue(const std::u16string& dsn, const std::u16string& key) override {
        char value[4096] = {};
        SQLSetConfigMode(ODBC_SYSTEM_DSN);
        const std::string name = Narrow(key);
        const int n = SQLGetPrivateProfileString(Narrow(dsn).c_str(), key.empty() ? nullptr : name.c_str(), "", value,
                                                 sizeof value, "odbc.ini");
        SQLSetConfigMode(ODBC_BOTH_DSN);
        return n > 0 ? CString::FromUtf8(std::string(value, static_cast<std::size_t>(n))).ToUtf16()
                     : std::u16string();
    }
    bool WriteSystemDsn(const std::u16string& dsn, const std::u16string& driver,
                        const std::vector<std::pair<std::u16string, std::u16string>>& attributes) override {
        SQLSetConfigMode(ODBC_SYSTEM_DSN);
        bool ok = SQLWriteDSNToIni(Narrow(dsn).c_str(), Narrow(driver).c_str());
        for (const auto& [key, value] : attributes)
            ok = ok && SQLWritePrivateProfileString(Narrow(dsn).c_str(), Narrow(key).c_str(), Narrow(value).c_str(),
                                                    "odbc.ini");
        SQLSetConfigMode(ODBC_BOTH_DSN);
        return ok;
    }
    bool RemoveSystemDsn(const std::u16string& dsn) override {
        SQLSetConfigMode(ODBC_SYSTEM_DSN);
        // unixODBC removes a name that is not there without complaint.
        char value[8] = {};
        bool ok = SQLGetPrivateProfileString(Narrow(dsn).c_str(), "Driver", "", value, sizeof value, "odbc.ini") > 0;
        ok = ok && SQLRemoveDSNFromIni(Narrow(dsn).c_str());
        SQLSetConfigMode(ODBC_BOTH_DSN);
        return ok;
    }
    short InstallerError(unsigned short number, unsigned* code, std::u16string* text) override {
        char message[512] = {};
        DWORD error = 0;
        WORD length = 0;
        const SQLRETURN r = SQLInstallerError(number, &error, message, 511, &length);
        *code = static_cast<unsigned>(error);
        if (r == SQL_SUCCESS) *text = CString::FromUtf8(message).ToUtf16();
        return r;
    }
    CString Diagnostics(short kind, void* handle) override {
        CString all;
        for (SQLSMALLINT record = 1; handle; ++record) {
            SQLWCHAR state[6] = {};
            SQLWCHAR text[1024] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLGetDiagRecW(kind, handle, record, state, &native, text, 1024, &length))) break;
            if (!all.IsEmpty()) all += L"; ";
            all += Wide(state, 5) + L": " + Wide(text, length < 1024 ? length : 1023);
        }
        return all;
    }

private:
    static std::string Narrow(const std::u16string& text) { return CString::FromUtf16LE(text.data(), text.size() * 2).ToUtf8(); }
    static CString Wide(const SQLWCHAR* units, int count) {
        int n = 0;
        while (n < count && units[n]) ++n;
        return CString::FromUtf16LE(units, static_cast<std::size_t>(n) * 2);
    }
};

} // namespace
} // namespace NPlat

extern "C" __attribute__((visibility("default"))) NPlat::IOdbcApi* LvOdbcApi() {
    static NPlat::CUnixOdbc s_odbc;
    return &s_odbc;
}
