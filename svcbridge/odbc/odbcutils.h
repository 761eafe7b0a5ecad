// The upkeep of the service programs' ODBC databases: logging a failed
// ODBC operation, adding and removing system data sources, and compacting
// a database file in place.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/odbc.h"

namespace NSOdbcUtils {

// The exception, the record set's statements (when open) and the
// diagnostic records of its statement; either pointer may be null.
void LogOdbcError(CString where, const CRecordset* recordset, const CDBException* exception);
// Adds or removes a system data source of the driver; attributes are
// "Keyword=value" texts, "DSN=name" among them.
bool OdbcConfigDSN(CString where, const RG<CString>& attributes, CString driver, bool add);
// Compacts an SQLite database file in place through the driver (VACUUM),
// safe while other connections hold the file open.
bool CompactMdbFile(CString driver, CString file);

} // namespace NSOdbcUtils
