// A data source's database is that of its system entry (its "Database"
// value must be set); a user's data source of the same name is never used. Key values
// go to the database as bound parameters, never inside the statement.
#include "svcbridge/odbc/xmldbdoc.h"

#include "basecraft/comstream.h"
#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "basecraft/xmlutil.h"
#include "svcbridge/odbc/dynrecordset.h"
#include "svcbridge/odbc/odbcutils.h"

#include <sstream>

using NGEventLog::CMessage;
using NGEventLog::LogIf;
using NSDynDBUtils::CColumnInfo;

namespace {

bool Contains(const RG<CString>& names, const CString& name) {
    for (int i = 0; i < names.GetSize(); ++i)
        if (names[i] == name) return true;
    return false;
}

int FindColumn(const RG<CColumnInfo>& columns, const CString& name) {
    for (int i = 0; i < columns.GetSize(); ++i)
        if (columns[i].GetName() == name) return i;
    return -1;
}

bool HasTextChild(IXMLDOMNode* node) {
    IXMLDOMNodeListPtr children = node->get_childNodes();
    for (long i = 0; i < children->get_length(); ++i) {
        const DOMNodeType type = children->get_item(i)->get_nodeType();
        if (type == NODE_TEXT || type == NODE_CDATA_SECTION) return true;
    }
    return false;
}

CString ComText(const _com_error& e) {
    std::wostringstream os;
    os << e;
    return CString(os.str());
}

// The connection names the system entry's driver and all its values, so
// that a user's entry of the same name, which the driver manager would
// prefer, plays no part.
bool OpenDsnDatabase(CDatabase& database, const CString& dsn) {
    const CString driver = NPlat::OdbcSystemDsnValue(dsn, L"Driver");
    CString connect = L"DRIVER={" + driver + L"};";
    for (const CString& key : NPlat::OdbcSystemDsnKeys(dsn))
        if (key.CompareNoCase(L"Driver") != 0 && key.CompareNoCase(L"Description") != 0)
            connect += key + L"=" + NPlat::OdbcSystemDsnValue(dsn, key) + L";";
    if (driver.IsEmpty() || NPlat::OdbcSystemDsnValue(dsn, L"Database").IsEmpty() || !database.OpenEx(connect)) {
        LogIf(NGEventLog::Error, 11015, [&] { return CMessage(L"%1: could not open database") << dsn; });
        return false;
    }
    return true;
}

// A text in CDATA sections: "]]>" cannot stand inside one, so a section
// ends after its "]]" and the next begins with ">".
void AppendCData(IXMLDOMDocument* document, IXMLDOMNode* element, const CString& text) {
    int start = 0;
    for (int at = text.Find(L"]]>"); at >= 0; at = text.Find(L"]]>", start)) {
        element->appendChild(document->createCDATASection(text.Mid(start, at + 2 - start)));
        start = at + 2;
    }
    element->appendChild(document->createCDATASection(text.Mid(start)));
}

// False when the table could not be read whole.
bool ExportTable(CDatabase* database, IXMLDOMNode* tableElement, const RG<CColumnInfo>& columns,
                 const CString& table, const CString& key) {
    IXMLDOMDocumentPtr document = tableElement->get_ownerDocument();
    CSDynRecordset recordset(database);
    recordset.AddColumns(columns);
    try {
        recordset.OpenTable(table);
        IXMLDOMNodePtr fields = tableElement->appendChild(document->createElement(L"Fields"));
        for (int i = 0; i < columns.GetSize(); ++i) {
            IXMLDOMNodePtr field = fields->appendChild(document->createElement(L"field"));
            NGXml::SetAttribute(field, L"name", columns[i].GetName());
            NGXml::SetAttribute(field, L"type", FormatString(L"%d", columns[i].GetDataType()));
        }
        IXMLDOMNodePtr records = tableElement->appendChild(document->createElement(L"Records"));
        // The SELECT gives the catalogue's columns in its order.
        const int keyIndex = key.IsEmpty() ? -1 : FindColumn(columns, key);
        for (; !recordset.IsEOF(); recordset.MoveNext()) {
            IXMLDOMNodePtr record = records->appendChild(document->createElement(L"record"));
            std::vector<CString> texts(static_cast<std::size_t>(columns.GetSize()));
            std::vector<bool> present(texts.size());
            for (int i = 0; i < columns.GetSize(); ++i) present[i] = recordset.ReadValue(i, texts[i]);
            if (keyIndex >= 0) NGXml::SetAttribute(record, L"ID", texts[keyIndex]);
            for (int i = 0; i < columns.GetSize(); ++i) {
                IXMLDOMNodePtr value = record->appendChild(document->createElement(L"value"));
                NGXml::SetAttribute(value, L"field", columns[i].GetName());
                if (present[i]) AppendCData(document, value, texts[i]);
            }
        }
        recordset.Close();
        return true;
    } catch (const CDBException& e) {
        NSOdbcUtils::LogOdbcError(L"ODBC Exception in DB to XML", &recordset, &e);
        return false;
    }
}

bool ExportTables(CDatabase* database, IXMLDOMNode* databaseElement, const RG<CString>& existing,
                  const RG<CString>& tables, const RG<CString>& keyColumns, const CString& dsn) {
    IXMLDOMDocumentPtr document = databaseElement->get_ownerDocument();
    bool all = true;
    for (int i = 0; i < tables.GetSize(); ++i) {
        if (!Contains(existing, tables[i])) {
            LogIf(NGEventLog::Error, 11013,
                  [&] { return CMessage(L"%1: could not find table in %2 database") << tables[i] << dsn; });
            return false;
        }
        RG<CColumnInfo> columns;
        if (!NSDynDBUtils::GetColumns(&columns, database, tables[i])) {
            LogIf(NGEventLog::Error, 11014, [&] {
                return CMessage(L"%1: could not get columnnames from table in %2 database") << tables[i] << dsn;
            });
            return false;
        }
        const CString key = i < keyColumns.GetSize() && FindColumn(columns, keyColumns[i]) >= 0 ? keyColumns[i]
                                                                                                 : CString();
        IXMLDOMNodePtr table = databaseElement->appendChild(document->createElement(L"Table"));
        NGXml::SetAttribute(table, L"name", tables[i]);
        NGXml::SetAttribute(table, L"key", key);
        all = ExportTable(database, table, columns, tables[i], key) && all;
    }
    return all;
}

// The records of one table in one transaction, rolled back when any fails.
bool ImportTable(CDatabase* database, IXMLDOMNode* tableElement, const RG<CColumnInfo>& columns, bool emptyFirst,
                 const CString& dsn) {
    CSDynRecordset recordset(database);
    recordset.AddColumns(columns);
    bool began = false;
    const auto fail = [&](int id, const wchar_t* text) {
        LogIf(NGEventLog::Error, id, [&] { return CMessage(text) << dsn; });
        return false;
    };
    const auto run = [&]() -> bool {
        const CString table = NGXml::GetAttribute(tableElement, L"name");
        const CString key = NGXml::GetAttribute(tableElement, L"key", true);
        if (!key.IsEmpty() && FindColumn(columns, key) < 0) {
            LogIf(NGEventLog::Error, 11007, [&] {
                return CMessage(L"%1: key %2 is not a column of table %3") << dsn << key << table;
            });
            return false;
        }
        IXMLDOMNodeListPtr records = tableElement->selectNodes(L"./Records/record");
        if (!(began = database->BeginTrans())) return fail(11006, L"%1: could not open database");
        if (emptyFirst) {
            recordset.OpenTable(table);
            recordset.DeleteAll();
            recordset.Close();
        }
        for (long r = 0; r < records->get_length(); ++r) {
            IXMLDOMNodePtr record = records->get_item(r);
            const CString id = key.IsEmpty() ? CString() : NGXml::GetAttribute(record, L"ID");
            recordset.OpenTable(table, key, id,
                                key.IsEmpty() ? SQL_WVARCHAR : columns[FindColumn(columns, key)].GetDataType());
            if (key.IsEmpty() || recordset.IsEOF())
                recordset.AddNew();
            else
                recordset.Edit();
            IXMLDOMNodeListPtr values = record->selectNodes(L"./value");
            for (long v = 0; v < values->get_length(); ++v) {
                IXMLDOMNodePtr value = values->get_item(v);
                const int column = FindColumn(columns, NGXml::GetAttribute(value, L"field"));
                if (column < 0 || !HasTextChild(value)) continue;
                CString text = value->get_text();
                if (columns[column].GetDataType() == SQL_LONGVARCHAR) NGStrUtil::InsertCRs(&text);
                recordset.SetFieldValue(columns[column].GetName(), text,
                                        static_cast<SQLSMALLINT>(columns[column].GetDataType()));
            }
            if (recordset.IsFieldDirty())
                recordset.Update();
            else
                recordset.CancelUpdate();
            recordset.Close();
        }
        if (!database->CommitTrans()) return fail(11010, L"%1: could not update record");
        began = false;
        return true;
    };
    try {
        if (run()) return true;
    } catch (const CDBException& e) {
        NSOdbcUtils::LogOdbcError(L"ODBC Exception in XML to DB", &recordset, &e);
    } catch (...) {
        NGException::DumpCatchAll(L"Unknown Exception in XML to DB", L"xmldbdoc", __LINE__);
    }
    recordset.Close();
    if (began) database->Rollback();
    return false;
}

bool ImportTables(CDatabase* database, IXMLDOMNode* databaseElement, const RG<CString>& existing, bool emptyFirst) {
    const CString dsn = NGXml::GetAttribute(databaseElement, L"DSN");
    IXMLDOMNodeListPtr tables = databaseElement->selectNodes(L"./Table");
    bool all = true;
    for (long t = 0; t < tables->get_length(); ++t) {
        IXMLDOMNodePtr table = tables->get_item(t);
        const CString name = NGXml::GetAttribute(table, L"name");
        if (!Contains(existing, name)) {
            LogIf(NGEventLog::Error, 11011,
                  [&] { return CMessage(L"%1: could not find table %2 in database") << dsn << name; });
            return false;
        }
        RG<CColumnInfo> columns;
        if (!NSDynDBUtils::GetColumns(&columns, database, name)) {
            LogIf(NGEventLog::Error, 11012, [&] {
                return CMessage(L"%1: could not get columnnames from table in %2 database") << name << dsn;
            });
            return false;
        }
        // A table that fails is rolled back and logged; the next one follows.
        all = ImportTable(database, table, columns, emptyFirst, dsn) && all;
    }
    return all;
}

} // namespace

bool NSXMLDBDoc::DBToXML(IXMLDOMNode* parent, CString dsn, RG<CString>& tables, RG<CString>& keyColumns) {
    try {
        if (!parent) throw _com_error(E_POINTER);
        IXMLDOMDocumentPtr document = parent->get_ownerDocument();
        CDatabase database;
        if (!OpenDsnDatabase(database, dsn)) return false;
        IXMLDOMNodePtr element = parent->appendChild(document->createElement(L"Database"));
        NGXml::SetAttribute(element, L"DSN", dsn);
        RG<CString> existing;
        if (!NSDynDBUtils::GetTables(&existing, &database)) return false;
        return ExportTables(&database, element, existing, tables, keyColumns, dsn);
    } catch (const _com_error& e) {
        LogIf(NGEventLog::Error, 11017, [&] {
            return CMessage(L"%1: caught COM error while performing Database to XML: %2") << dsn << ComText(e);
        });
    } catch (const CDBException& e) {
        NSOdbcUtils::LogOdbcError(L"ODBC Exception in Database (" + dsn + L") to XML", nullptr, &e);
    } catch (...) {
        NGException::DumpCatchAll(L"Caught unknown error while performing Database to XML.", L"xmldbdoc", __LINE__);
    }
    return false;
}

bool NSXMLDBDoc::XMLToDB(IXMLDOMNode* root, bool emptyFirst) {
    CString dsn;
    try {
        if (!root) throw _com_error(E_POINTER);
        IXMLDOMNodeListPtr databases = root->selectNodes(L".//Database");
        bool all = true;
        for (long d = 0; d < databases->get_length(); ++d) {
            IXMLDOMNodePtr element = databases->get_item(d);
            dsn = NGXml::GetAttribute(element, L"DSN");
            CDatabase database;
            if (!OpenDsnDatabase(database, dsn)) return false;
            RG<CString> existing;
            if (!NSDynDBUtils::GetTables(&existing, &database)) return false;
            all = ImportTables(&database, element, existing, emptyFirst) && all;
            if (!all) return false;
        }
        return true;
    } catch (const _com_error& e) {
        LogIf(NGEventLog::Error, 11016, [&] {
            return CMessage(L"%1: caught COM error while performing XML to Database: %2") << dsn << ComText(e);
        });
    } catch (const CDBException& e) {
        NSOdbcUtils::LogOdbcError(L"ODBC Exception in XML to Database (" + dsn + L")", nullptr, &e);
    } catch (...) {
        NGException::DumpCatchAll(L"Caught unknown error while performing XML to Database.", L"xmldbdoc", __LINE__);
    }
    return false;
}
