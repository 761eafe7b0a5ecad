// The schema collection of the DOM stand-in: compiled XSD schemas by
// namespace, and the check of a loaded tree against them.
#include "platform/xmlimpl.h"

#include "platform/lasterror.h"
#include "platform/ospath.h"

#include <libxml/parser.h>
#include <libxml/schemasInternals.h>
#include <libxml/xmlschemas.h>

#include <fstream>
#include <iterator>

namespace NXmlImpl {

namespace {

// Keeps a list of schemas under caller-given namespace names and checks a loaded tree against the
// one that fits its root element. Adding a schema reads and compiles it before the list is locked,
// so a failed add leaves the list as it was. Validation looks up a schema by the target namespace
// it declares, not by the name it was added under. A mutex guards the list, and lookups hand out
// shared ownership of the compiled schema.
constexpr const char* kXdrNamespace = "urn:schemas-microsoft-com:xml-data";
constexpr HRESULT kSchemaFailed = static_cast<HRESULT>(0xC00CE017u);
constexpr HRESULT kInvalid = static_cast<HRESULT>(0xC00CE014u);

struct CEntry {
    // The key of the entry: adding under the same name again replaces it.
    CString uri;
    std::shared_ptr<xmlSchema> schema; // null for an XDR entry
    // Taken from the schema itself; stays empty when the schema declares none, which then matches
    // a root element without a namespace.
    std::string targetNamespace;
};

class CSchemaCollection : public TUnknown<IXMLDOMSchemaCollection> {
public:
    void add(const CString& namespaceURI, const CString& location) override {
        EnsureInit();
        const std::string path = NPlat::OsPath(location);
        std::ifstream in(path, std::ios::binary);
        if (!in)
            Throw(E_FAIL,
                  L"cannot read schema " + location + L": " + NPlat::SystemErrorText(static_cast<DWORD>(errno)));
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

        CErrorCapture capture;
        CEntry entry;
        entry.uri = namespaceURI;
        // This first parse serves only to inspect the root element; the XSD compiler below reads
        // the file again by its path.
        xmlDocPtr doc =
            xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr, XML_PARSE_NONET);
        if (!doc) Throw(kSchemaFailed, L"schema " + location + L" is not well-formed: " + capture.Summary());
        xmlNodePtr root = xmlDocGetRootElement(doc);
        // Must be worked out before xmlFreeDoc, since root belongs to doc.
        const bool xdr =
            root && root->ns && xmlStrEqual(root->ns->href, X(kXdrNamespace)) && xmlStrEqual(root->name, X("Schema"));
        xmlFreeDoc(doc);
        if (!xdr) {
            CAllowExternal allow(true); // includes and imports beside the schema
            // Given the path rather than the bytes, so that relative schema locations resolve
            // against the schema's own directory.
            xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
            if (!parser) Throw(E_OUTOFMEMORY, CString());
            xmlSchemaPtr schema = xmlSchemaParse(parser);
            xmlSchemaFreeParserCtxt(parser);
            if (!schema) Throw(kSchemaFailed, L"schema " + location + L" does not compile: " + capture.Summary());
            entry.schema.reset(schema, xmlSchemaFree);
            if (schema->targetNamespace) entry.targetNamespace = reinterpret_cast<const char*>(schema->targetNamespace);
        }
        std::lock_guard lock(m_mutex);
        for (auto& e : m_entries)
            if (e.uri == namespaceURI) {
                // Overwriting in place keeps the entry's index; a validation already holding the
                // old schema keeps it alive through its shared_ptr.
                e = std::move(entry);
                return;
            }
        m_entries.push_back(std::move(entry));
    }

    long get_length() override {
        std::lock_guard lock(m_mutex);
        return static_cast<long>(m_entries.size());
    }

    CString get_namespaceURI(long index) override {
        std::lock_guard lock(m_mutex);
        if (index < 0 || index >= static_cast<long>(m_entries.size())) Throw(E_INVALIDARG, L"No schema at that index.");
        return m_entries[static_cast<std::size_t>(index)].uri;
    }

    // The compiled schema whose target namespace is the given one.
    std::shared_ptr<xmlSchema> FindFor(const std::string& targetNamespace) {
        std::lock_guard lock(m_mutex);
        // XDR entries are skipped for want of a compiled schema. If two entries declare the same
        // target namespace, the earlier one wins. A schema added as "urn:a" that declares "urn:b"
        // is found only under "urn:b".
        for (const auto& e : m_entries)
            if (e.schema && e.targetNamespace == targetNamespace) return e.schema;
        return nullptr;
    }

private:
    std::mutex m_mutex;
    std::vector<CEntry> m_entries;
};

} // namespace

// Returns true also when there is nothing to check against: no collection of this class, no root
// element, or no schema for the root's namespace. The error data is written only when the result
// is false.
bool ValidateAgainst(IXMLDOMSchemaCollection* schemas, xmlDocPtr doc, CParseErrorData* error) {
    auto* collection = dynamic_cast<CSchemaCollection*>(schemas);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!collection || !root) return true;
    const std::string ns = root->ns && root->ns->href ? reinterpret_cast<const char*>(root->ns->href) : "";
    const std::shared_ptr<xmlSchema> schema = collection->FindFor(ns);
    if (!schema) return true;
    CErrorCapture capture;
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema.get());
    if (!v) Throw(E_OUTOFMEMORY, CString());
    // Zero means valid, a positive value is a validation error and -1 an internal failure; the
    // last two are both reported as an invalid document.
    const int rc = xmlSchemaValidateDoc(v, doc);
    xmlSchemaFreeValidCtxt(v);
    if (rc == 0) return true;
    error->code = kInvalid;
    // Only the first captured error is passed on, with its position.
    if (const CXmlError* e = capture.First()) {
        error->reason = e->message;
        error->line = e->line;
        error->linepos = e->column;
    }
    if (error->reason.IsEmpty()) error->reason = L"The document does not match its schema.\n";
    return false;
}

} // namespace NXmlImpl

namespace NPlat {

// Turns a failed allocation into an HRESULT, so that bad_alloc does not reach the caller.
HRESULT CreateSchemaCollection(IXMLDOMSchemaCollectionPtr* collection) {
    try {
        *collection = IXMLDOMSchemaCollectionPtr(new NXmlImpl::CSchemaCollection());
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace NPlat
