// RFX_TextUnicode: the record field exchange of a text column or parameter
// as wide characters: every binding is SQL_C_WCHAR and every length handed
// to ODBC counts bytes, two per UTF-16 unit. Failed ODBC calls raise the
// record set's CDBException.
#pragma once

#include "platform/cstring.h"
#include "platform/odbc.h"

void RFX_TextUnicode(CFieldExchange* fx, const wchar_t* name, CString& value, int maxLength = 255,
                     int columnType = SQL_WVARCHAR, short scale = 0);

namespace NSvcRfx {

// The characters a column's text takes when fetched: from its SQL type and
// precision, but the maximum length when that is less or below 256.
SQLULEN TextColumnChars(SQLSMALLINT sqlType, SQLULEN precision, int maxLength);

} // namespace NSvcRfx
