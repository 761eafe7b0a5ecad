// The ODBC calls of our record sets as the module over unixODBC
// (libLvPlatformOdbc.so) serves them: handles are opaque, numbers have
// unixODBC's widths (SQLLEN is long), wide texts are UTF-16 (SQLWCHAR).
// Kept apart from odbc.h so that the module can include unixODBC's headers.
#pragma once

#include "platform/cstring.h"

#include <string>
#include <utility>
#include <vector>

namespace NPlat {

class IOdbcApi {
public:
    virtual ~IOdbcApi() = default;
    // An environment of ODBC 3 and a connection through SQLDriverConnectW.
    virtual short Connect(const std::u16string& connection, void** env, void** dbc) = 0;
    virtual void Disconnect(void* env, void* dbc) = 0;
    virtual short AllocStatement(void* dbc, void** stmt) = 0;
    virtual void FreeStatement(void* stmt) = 0;
    virtual short Prepare(void* stmt, const std::u16string& sql) = 0;
    virtual short Execute(void* stmt) = 0;
    virtual short NumResultCols(void* stmt, short* count) = 0;
    virtual short DescribeCol(void* stmt, unsigned short column, short* sqlType, unsigned long* size, short* digits,
                              short* nullable) = 0;
    virtual short BindCol(void* stmt, unsigned short column, short cType, void* buffer, long length,
                          long* indicator) = 0;
    virtual short BindParameter(void* stmt, unsigned short parameter, short ioType, short cType, short sqlType,
                                unsigned long size, short digits, void* buffer, long length, long* indicator) = 0;
    virtual short Fetch(void* stmt) = 0;
    virtual short CloseCursor(void* stmt) = 0;
    // The catalogue of every table, or of the columns of one table.
    virtual short Tables(void* stmt) = 0;
    virtual short Columns(void* stmt, const std::u16string& table) = 0;
    virtual short ColumnName(void* stmt, unsigned short column, std::u16string* name) = 0;
    virtual short GetData(void* stmt, unsigned short column, short cType, void* buffer, long length,
                          long* indicator) = 0;
    // Transactions of a connection: autocommit on or off, and its end.
    virtual short SetAutoCommit(void* dbc, bool on) = 0;
    virtual short EndTran(void* dbc, bool commit) = 0;
    // One diagnostic record of the handle (kinds as below).
    virtual short DiagRecord(short kind, void* handle, short record, std::u16string* state,
                             std::u16string* text) = 0;
    // The installer's system data sources: a value of one, writing one with
    // its driver and attributes, removing one, and the installer's errors.
    // (An empty key gives the names of its keys, each ended by a null.)
    virtual std::u16string SystemDsnValue(const std::u16string& dsn, const std::u16string& key) = 0;
    virtual bool WriteSystemDsn(const std::u16string& dsn, const std::u16string& driver,
                                const std::vector<std::pair<std::u16string, std::u16string>>& attributes) = 0;
    virtual bool RemoveSystemDsn(const std::u16string& dsn) = 0;
    virtual short InstallerError(unsigned short number, unsigned* code, std::u16string* text) = 0;
    // The diagnostic records of the handle (kind 1 environment, 2
    // connection, 3 statement), "state: text" joined by "; ".
    virtual CString Diagnostics(short kind, void* handle) = 0;
};

} // namespace NPlat
