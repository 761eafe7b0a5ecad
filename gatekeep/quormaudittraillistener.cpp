#include "gatekeep/quormaudittraillistener.h"

#include "archlink/session/kelvisession.h"
#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/xmlutil.h"
#include "tasklane/sources/pacs/pacsconnectionmgr.h"

#include <sstream>

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

constexpr const wchar_t* kNexdataNamespace = L"x-schema:NexdataSchema.xml";

const wchar_t* ElementOf(int type) {
    switch (type) {
    case AUDIT_AUTHENTICATION:
    case AUDIT_ROLE_ASSIGNMENT: return L"UserLogin";
    case AUDIT_AUTHENTICATION_FAILURE:
    case AUDIT_ROLE_ASSIGNMENT_FAILURE: return L"UserLoginFailure";
    case AUDIT_SESSION_ENDED:
    case AUDIT_STUDY_LOADED:
    case AUDIT_STUDY_ACCESSED:
    case AUDIT_STUDY_MODIFIED:
    case AUDIT_STUDY_EXPORTED: return L"UserSession";
    default: return nullptr;
    }
}

void AddText(IXMLDOMDocument2Ptr document, IXMLDOMNodePtr parent, const wchar_t* name, const CString& text) {
    IXMLDOMNodePtr node = document->createNode(NODE_ELEMENT, name, kNexdataNamespace);
    node->put_text(text);
    parent->appendChild(node);
}

} // namespace

CQuormAuditTrailListener::CQuormAuditTrailListener() : m_session(CPACSConnectionMgr::Instance()->GetQuormSession()) {}

CQuormAuditTrailListener::CQuormAuditTrailListener(std::unique_ptr<CKelviSession> session)
    : m_session(std::move(session)) {}

CQuormAuditTrailListener::~CQuormAuditTrailListener() = default;

IXMLDOMDocument2Ptr CQuormAuditTrailListener::BuildRequestX(const CString& sessionUser,
                                                            const CAuditTrailMessage& record) {
    const wchar_t* element = ElementOf(record.GetAuditTrailMessageType());
    if (!element) return nullptr;
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, true, false);
    // The fixed frame; every value goes in through the DOM below.
    if (!document->loadXML(L"<?xml version=\"1.0\" ?><nexdatarequest xmlns=\"x-schema:NexdataSchema.xml\"/>"))
        return nullptr;
    IXMLDOMElementPtr root = document->get_documentElement();
    root->setAttribute(L"un", sessionUser);
    IXMLDOMNodePtr body = document->createNode(NODE_ELEMENT, element, kNexdataNamespace);
    root->appendChild(body);
    CString reason = record.GetReason();
    if (record.GetAuditTrailMessageType() >= AUDIT_SESSION_ENDED && !record.GetStudyGuid().IsEmpty())
        reason += L" GUID: " + record.GetStudyGuid();
    AddText(document, body, L"username", record.GetUserNameW());
    AddText(document, body, L"rolename", record.GetRoleName());
    AddText(document, body, L"reason", reason);
    return document;
}

void CQuormAuditTrailListener::Write(const CAuditTrailMessage& record) {
    if (!m_session) {
        LogIf(NGEventLog::Error, -1,
              CMessage(L"Failed to write to audit trail, because a locally trusted connection is not established"));
        return;
    }
    try {
        const int type = record.GetAuditTrailMessageType();
        if (type < 0 || type > 8) {
            LogIf(NGEventLog::Error, -1, CMessage(L"Tried to write to audit trail with unknown message type"));
            return;
        }
        IXMLDOMDocument2Ptr request = BuildRequestX(m_session->GetUser(), record);
        m_session->DoRequest(request->get_xml());
    } catch (const CGException& e) {
        std::wostringstream text;
        text << e;
        LogIf(NGEventLog::Error, -1,
              [&] { return CMessage(L"Failed to write to audit trail: %1") << CString(text.str()); });
    } catch (...) {
        LogIf(NGEventLog::Error, -1, CMessage(L"Failed to write to audit trail: Unknown error"));
    }
}
