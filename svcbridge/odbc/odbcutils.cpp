// Data sources are written to the installer's system list only: the
// SQLite driver has no setup entry that the installer's configuration call
// could use. Compaction runs VACUUM, which SQLite carries out under its own
// locks, so no copy is ever renamed over a file another process has open.
#include "svcbridge/odbc/odbcutils.h"

#include "basecraft/eventlog.h"

using NGEventLog::CMessage;
using NGEventLog::LogIf;

namespace {

void LogInstallerErrors() {
    for (unsigned short number = 1; number <= 8; ++number) {
        unsigned code = 0;
        CString message;
        if (NPlat::OdbcInstallerError(number, &code, &message) != SQL_SUCCESS) continue;
        LogIf(NGEventLog::Error, 10870, [&] {
            return CMessage(L"\t\tSQL Installer error %1: %2\t- %3") << static_cast<int>(number) << code << message;
        });
    }
}

} // namespace

void NSOdbcUtils::LogOdbcError(CString where, const CRecordset* recordset, const CDBException* exception) {
    if (!exception) {
        LogIf(NGEventLog::Error, 10864, [&] { return CMessage(L"%1, Generic exception") << where; });
        return;
    }
    LogIf(NGEventLog::Error, 10865, [&] {
        return CMessage(L"%1, ODBC Error occurred: %2 - %3") << where << static_cast<int>(exception->m_nRetCode)
                                                             << exception->m_strError;
    });
    if (!recordset) return;
    if (recordset->IsOpen()) {
        LogIf(NGEventLog::Error, 10866, [&] { return CMessage(L"SQL Select statement: %1") << recordset->m_strSQL; });
        LogIf(NGEventLog::Error, 10867,
              [&] { return CMessage(L"DML Update statement: %1") << recordset->m_strUpdateSQL; });
    }
    for (SQLSMALLINT record = 1; recordset->m_hstmt; ++record) {
        CString state, message;
        if (SQLGetDiagRecText(SQL_HANDLE_STMT, recordset->m_hstmt, record, &state, &message) != SQL_SUCCESS) break;
        LogIf(NGEventLog::Error, 10868,
              [&] { return CMessage(L"\t%1\t%2\t%3") << static_cast<int>(record) << state << message; });
    }
}

bool NSOdbcUtils::OdbcConfigDSN(CString where, const RG<CString>& attributes, CString driver, bool add) {
    const CString word = add ? L"added" : L"removed";
    try {
        LogIf(NGEventLog::Information, 10872, [&] { return CMessage(L"%1: configuring DSN") << where; });
        CString dsn;
        std::vector<std::pair<CString, CString>> pairs;
        for (int i = 0; i < attributes.GetSize(); ++i) {
            const int equals = attributes[i].Find(L'=');
            const CString key = equals < 0 ? attributes[i] : attributes[i].Left(equals);
            const CString value = equals < 0 ? CString() : attributes[i].Mid(equals + 1);
            if (key.CompareNoCase(L"DSN") == 0)
                dsn = value;
            else
                pairs.emplace_back(key, value);
        }
        const bool ok = !dsn.IsEmpty() &&
                        (add ? NPlat::OdbcWriteSystemDsn(dsn, driver, pairs) : NPlat::OdbcRemoveSystemDsn(dsn));
        if (ok) {
            LogIf(NGEventLog::Information, 10873,
                  [&] { return CMessage(L"%1: DSN for was %2 successfully") << where << word; });
            return true;
        }
        LogIf(NGEventLog::Error, 10874,
              [&] { return CMessage(L"%1: DSN for was not %2 successfully") << where << word; });
        LogInstallerErrors();
    } catch (...) {
        LogIf(NGEventLog::Error, 10875, CMessage(L"\t\tSQL Installer error: Unknown exception was caught"));
    }
    return false;
}

bool NSOdbcUtils::CompactMdbFile(CString driver, CString file) {
    try {
        CDatabase database;
        // The driver takes the path up to the next semicolon, blanks and all;
        // NoCreat keeps the SQLite driver from making a missing file.
        if (database.OpenEx(L"DRIVER={" + driver + L"};Database=" + file + L";NoCreat=1;")) {
            try {
                database.ExecuteSQL(L"VACUUM");
                database.Close();
                LogIf(NGEventLog::Information, 10877, [&] { return CMessage(L"%1: compaction successful") << file; });
                return true;
            } catch (const CDBException& e) {
                LogOdbcError(L"Compacting " + file, nullptr, &e);
            }
        } else {
            LogIf(NGEventLog::Error, 10865, [&] {
                return CMessage(L"%1, ODBC Error occurred: %2 - %3") << file << -1 << database.GetLastErrorText();
            });
        }
        LogIf(NGEventLog::Warning, 10878, [&] { return CMessage(L"%1: compaction failed in ConfigDSN") << file; });
    } catch (...) {
        LogIf(NGEventLog::Error, 10879,
              CMessage(L"\t\tSQL Installer error: Unknown exception was caught while compacting"));
    }
    return false;
}
