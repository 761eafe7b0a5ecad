// CGXMLSchemaCache: the process's one collection of XML schemas and the
// namespace prefixes that go with them. It loads the schema files of the
// application data location when it is made; every document made with the
// schema cache then gets the prefix bindings for its path expressions and,
// when it validates, the schemas.
#pragma once

#include "basecraft/terminatemgr.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

#include <memory>
#include <mutex>

class CGXMLSchemaCache : public CGTerminateable {
public:
    // The singleton, made and loaded on first use.
    static CGXMLSchemaCache* Instance();
    // Makes the singleton on a thread of its own, for a program to call at
    // its start: reading and compiling the schema files would otherwise
    // cost a study's first key-image note some milliseconds.
    static void StartLoading();

    // A cache of its own over the schema files of the application data
    // location (registered with the terminate manager like the singleton).
    CGXMLSchemaCache();
    CGXMLSchemaCache(const CGXMLSchemaCache&) = delete;
    CGXMLSchemaCache& operator=(const CGXMLSchemaCache&) = delete;
    ~CGXMLSchemaCache() override;

    // Empty when there is none.
    IXMLDOMSchemaCollectionPtr GetCache();
    // Gives the document XPath, the prefix bindings and, unless
    // withoutSchemas, the schemas. Throws _com_error.
    void ApplyTo(IXMLDOMDocument2* document, bool withoutSchemas);
    bool AddXSD(CString path);
    bool AddXDR(CString path);
    // True when the prefix is now bound to the uri, false when it is bound to another.
    bool AddNamespace(CString prefix, CString uri);
    // The bindings as documents get them: xmlns:prefix='uri' each followed by a blank.
    CString GetNamespaces();
    // Releases the schemas and forgets the bindings.
    void Terminate() override;

private:
    void Init();
    bool AddSchema(CString path, CString uri, CString prefix);
    void AppendToStrNamespaces(CString prefix, CString uri, CString path);

    std::recursive_mutex m_mutex;
    IXMLDOMSchemaCollectionPtr m_pCache;
    CString m_strNamespaces;
};
