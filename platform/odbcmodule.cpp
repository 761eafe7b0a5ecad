// The ODBC module: our record sets' calls over unixODBC's driver manager,
// loaded by odbc.cpp when a process first opens a database.
#include "platform/odbcapi.h"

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
