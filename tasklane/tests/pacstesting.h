// Test support of the PACS source: access to the client's members that its
// Open fills, the fixtures written from the protocol's wire tables, and the
// schema files through which the schema cache binds the prefixes.
#pragma once

#include "archlink/session/kelvisession.h"
#include "basecraft/schemacache.h"
#include "basecraft/xmlutil.h"
#include "tasklane/sources/pacs/clientpacs.h"
#include "testsupport/tempdir.h"

#include <memory>
#include <string>

struct CClientPACSTestAccess {
    static void SetSession(CClientPACS* client, std::unique_ptr<CKelviSession> session) {
        client->m_session = std::move(session);
    }
    static void SetQueryTemplate(CClientPACS* client, IXMLDOMDocument2Ptr queryTemplate) {
        client->m_queryTemplate = std::move(queryTemplate);
    }
    static bool IsLimited(const CClientPACS& client) { return client.m_limitedResult; }
    static void SetLimited(CClientPACS* client, bool limited) { client->m_limitedResult = limited; }
    static const CPacsStudyDataCache& Cache(const CClientPACS& client) { return client.m_studyDataCache; }
};

namespace NPacsTest {

inline std::string Fixture(const std::string& name) { return std::string(LV_PACS_FIXTURES) + "/" + name; }

// Schema files of the three prefixes in the application data folder, taken
// into the process's schema cache (which may have been made before).
inline void InstallSchemas(const std::string& appData) {
    for (const char* name : {"NexdataSchema.xml", "DicomSchema.xml", "PacsDataSchema.xml"}) {
        const std::string path = appData + "/" + name;
        NTest::WriteFile(path, "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\"/>");
        CGXMLSchemaCache::Instance()->AddXDR(CString::FromUtf8(path));
    }
}

// The logonresponse element of the log-on fixture.
inline IXMLDOMNodePtr LogonResponse() {
    IXMLDOMDocument2Ptr document =
        NGXml::CreateDocumentX(CString::FromUtf8(Fixture("logon.xml")), false, true, true);
    return document->selectSingleNode(L"/nexdata:nexdataresponse/*");
}

// The answer element of a response fixture, as the session hands it over.
inline IXMLDOMNodePtr Answer(const std::string& fixture) {
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString::FromUtf8(Fixture(fixture)), false, true, true);
    return document->selectSingleNode(L"/nexdata:nexdataresponse/*");
}

// Whether xmllint finds the request valid against the schema of the
// protocol's request tables; the reason otherwise.
inline std::string ValidateRequest(const std::string& xml) {
    NTest::CTempDir dir;
    const std::string file = dir / "request.xml";
    NTest::WriteFile(file, xml);
    std::string out;
    const int rc = NTest::Run("xmllint --noout --schema '" + Fixture("nexdatarequests.xsd") + "' '" + file + "' 2>&1",
                              &out);
    return rc == 0 ? std::string() : out;
}

} // namespace NPacsTest
