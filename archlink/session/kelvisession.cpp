/*
 * Holds one logged-on session and forwards its requests to the shared client, which does the
 * actual transport. Study lookups run in a chain: a study UID is exchanged for an exam key, the
 * key becomes a node reference, and the reference selects the notes to fetch. The destructor ends
 * the session at the server unless log-off was disabled.
 */
#include "archlink/session/kelvisession.h"

#include "archlink/session/examnote.h"
#include "archlink/session/nexdatarequest.h"
#include "basecraft/crashhandler.h"
#include "basecraft/eventlog.h"

#include <memory>

CKelviSession::CKelviSession(ref_ptr<CKelvi> client, const CString& sessionId, const CString& user,
                             const CString& password, NPacs::EPacsVersion version, const RG<CString>* groups,
                             IXMLDOMNode* logonResponse)
    : CKelviSession(std::move(client), sessionId, user, password, false, version, groups, logonResponse) {}

CKelviSession::CKelviSession(ref_ptr<CKelvi> client, const CString& sessionId, const CString& user,
                             const CString& password, bool ldap, NPacs::EPacsVersion version, const RG<CString>*,
                             IXMLDOMNode* logonResponse)
    : m_strSessionId(sessionId), m_client(std::move(client)), m_strUser(user), m_strPassword(password), m_bLdap(ldap),
      m_version(version), m_logonResponse(logonResponse) {
    // Each constructor that initialises the members registers its own object; the shorter one
    // delegates here and must not register again.
    CGTerminateMgr::Register(this);
}

// The log-off flag is copied by value, so a later DisableLogoff on one object does not affect the
// other.
CKelviSession::CKelviSession(const CKelviSession& other)
    : CGTerminateable(), m_strSessionId(other.m_strSessionId), m_client(other.m_client), m_strUser(other.m_strUser),
      m_strPassword(other.m_strPassword), m_bLdap(other.m_bLdap), m_version(other.m_version),
      m_logonResponse(other.m_logonResponse), m_bLogoff(other.m_bLogoff) {
    CGTerminateMgr::Register(this);
}

// No registration here, because the target was already registered when it was constructed.
CKelviSession& CKelviSession::operator=(const CKelviSession& other) {
    m_strSessionId = other.m_strSessionId;
    m_client = other.m_client;
    m_strUser = other.m_strUser;
    m_strPassword = other.m_strPassword;
    m_bLdap = other.m_bLdap;
    m_version = other.m_version;
    m_logonResponse = other.m_logonResponse;
    m_bLogoff = other.m_bLogoff;
    return *this;
}

CKelviSession::~CKelviSession() {
    if (!m_bLogoff) return;
    // Destructors are noexcept by default, so an exception leaving this one would end the process.
    // Both handlers therefore log and swallow.
    try {
        m_client->Logoff(this, CString(m_strSessionId));
    } catch (const CGException& e) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
            NGEventLog::Log(NGEventLog::Warning, -1,
                            NGEventLog::CMessage(L"PACS log-off of session %1 failed: %2") << m_strSessionId << e);
    } catch (...) {
        NGException::DumpCatchAll(L"CKelviSession::~CKelviSession", LV_WFILE, __LINE__);
    }
}

void CKelviSession::Terminate() { m_logonResponse = nullptr; }

IXMLDOMDocument2Ptr CKelviSession::DoRequest(const CString& request) { return m_client->DoRequest(request); }

IXMLDOMNodePtr CKelviSession::DoRequestTBR(IXMLDOMNode* request) {
    IXMLDOMDocument2Ptr response = m_client->DoRequest(request->get_xml());
    // The wildcard selects the first child element of the response root, whatever its name; later
    // siblings are not returned.
    return response->selectSingleNode(L"/nexdata:nexdataresponse/*");
}

int CKelviSession::ToExamCKey(const CGUID& studyInstanceUid) const {
    IXMLDOMDocument2Ptr response = m_client->DoRequest(NNexdata::ExamKeyRequest(studyInstanceUid.ToString()));
    return NPacsResponse::GetExamCKey(response);
}

CString CKelviSession::ToNodeRef(const CGUID& studyInstanceUid) const {
    const int key = ToExamCKey(studyInstanceUid);
    // Key 42 yields a noderef element with dx:eky="42", while -1 yields an empty string in place
    // of a reference to a key that does not exist.
    if (key == -1) return CString();
    return NNexdata::NodeRef(key, NNexdata::GetProductNamespace());
}

void CKelviSession::GetExamNotes(RGQ<CExamNote>* notes, const CGUID& studyInstanceUid) {
    // For an unknown study the reference is empty, and the request is still sent, with an empty
    // getinfo element.
    GetExamNotes(notes, ToNodeRef(studyInstanceUid));
}

void CKelviSession::GetExamNotes(RGQ<CExamNote>* notes, const CString& nodeRef) {
    try {
        IXMLDOMDocument2Ptr response = m_client->DoRequest(NNexdata::ExamNotesRequest(nodeRef));
        IXMLDOMNodeListPtr elements = response->selectNodes(L"/nexdata:nexdataresponse/dx:dxexamnote");
        for (long i = 0; elements && i < elements->get_length(); ++i) {
            auto note = std::make_unique<CExamNote>();
            // A note joins the list after it has been read. If ReadFrom throws, the unfinished
            // note is freed and the notes already added stay.
            note->ReadFrom(elements->get_item(i));
            notes->Add(std::move(note));
        }
    } catch (const CPACSRequestFailed& e) {
        // Code 2 means "Server error" and counts as having no notes. Other codes, such as 5 for
        // denied access, are rethrown unchanged by the bare throw.
        if (e.GetHise() != 2) throw;
    }
}

bool CKelviSession::CheckSTSMatch(CDStudy* study, const CString& stsValue) {
    return m_client->CheckSTSMatch(study, stsValue);
}
