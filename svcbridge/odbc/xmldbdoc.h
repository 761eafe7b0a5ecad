// Whole tables between databases named by ODBC system data sources and an
// XML document: Database / Table (name, key) / Fields / Records / record
// (ID) / value (field), each value text in CDATA, a NULL as a value
// without any text.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

namespace NSXMLDBDoc {

// Appends a Database element for the data source under parent with the
// tables named (keyColumns[i] the key column of tables[i], or empty);
// false, logged, when the database or a table failed.
bool DBToXML(IXMLDOMNode* parent, CString dsn, RG<CString>& tables, RG<CString>& keyColumns);
// Writes the tables of every Database element below root, each table in
// one transaction: records with a key update the row of that key or add
// one; emptyFirst deletes the table's rows first. A table that fails is
// rolled back whole, the others still go in, and the result is false.
bool XMLToDB(IXMLDOMNode* root, bool emptyFirst);

} // namespace NSXMLDBDoc
