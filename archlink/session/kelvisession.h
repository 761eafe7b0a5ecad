// CKelviSession: a logged-on session at one of the two PACS servers, the
// handle through which requests reach the PACS. It keeps its client alive
// and logs off from its server when it ends, unless told not to.
#pragma once

#include "archlink/session/kelvi.h"
#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "basecraft/terminatemgr.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

class CDStudy;
class CExamNote;

class CKelviSession : public CGTerminateable {
public:
    // The groups are accepted and not kept.
    CKelviSession(ref_ptr<CKelvi> client, const CString& sessionId, const CString& user, const CString& password,
                  NPacs::EPacsVersion version, const RG<CString>* groups, IXMLDOMNode* logonResponse);
    CKelviSession(ref_ptr<CKelvi> client, const CString& sessionId, const CString& user, const CString& password,
                  bool ldap, NPacs::EPacsVersion version, const RG<CString>* groups, IXMLDOMNode* logonResponse);
    CKelviSession(const CKelviSession& other);
    CKelviSession& operator=(const CKelviSession& other);
    // Logs off unless DisableLogoff was called; a failed log-off is logged.
    ~CKelviSession() override;

    // Releases the log-on response; everything else stays usable.
    void Terminate() override;
    void DisableLogoff() { m_bLogoff = false; }

    const CString& GetUser() const { return m_strUser; }
    const CString& GetPassword() const { return m_strPassword; }
    bool GetLdap() const { return m_bLdap; }
    NPacs::EPacsVersion GetVersion() const { return m_version; }
    const CString& GetSessionId() const { return m_strSessionId; }
    IXMLDOMNodePtr GetLogonResponseTBR() const { return m_logonResponse; }

    IXMLDOMDocument2Ptr DoRequest(const CString& request);
    // The answer element of the response; null when it has none.
    IXMLDOMNodePtr DoRequestTBR(IXMLDOMNode* request);
    // -1 when the server knows no exam key for the study.
    int ToExamCKey(const CGUID& studyInstanceUid) const;
    // Empty when the server knows no exam key for the study.
    CString ToNodeRef(const CGUID& studyInstanceUid) const;
    // Appends the study's notes; a server error (fault 2) appends nothing
    // and raises nothing.
    void GetExamNotes(RGQ<CExamNote>* notes, const CGUID& studyInstanceUid);
    void GetExamNotes(RGQ<CExamNote>* notes, const CString& nodeRef);
    bool CheckSTSMatch(CDStudy* study, const CString& stsValue);

private:
    CString m_strSessionId;
    ref_ptr<CKelvi> m_client;
    CString m_strUser;
    CString m_strPassword;
    bool m_bLdap = false;
    NPacs::EPacsVersion m_version = NPacs::eUnknownVersion;
    IXMLDOMNodePtr m_logonResponse;
    bool m_bLogoff = true;
};
