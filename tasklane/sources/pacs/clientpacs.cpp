// CClientPACS: construction, and the session every request goes through.
#include "tasklane/sources/pacs/clientpacs.h"

#include "archlink/session/kelvisession.h"
#include "tagstream/set.h"

CClientPACS::CClientPACS(IRisList* ownerList, const CSource& source, CGUID clientUid)
    : m_source(source), m_clientUid(std::move(clientUid)), m_ownerList(ownerList) {}

// Defined here, where CKelviSession is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete the session.
CClientPACS::~CClientPACS() = default;

CKelviSession& CClientPACS::Session() const {
    if (!m_session) NPlat::ThrowComError(E_POINTER, L"The PACS source has no session.");
    return *m_session;
}

IXMLDOMNodePtr CClientPACS::Send(IXMLDOMDocument* request) const {
    // Sends the request's root element, not the document around it; on a closed client Session
    // throws before anything goes out.
    return Session().DoRequestTBR(IXMLDOMDocumentPtr(request)->get_documentElement());
}
