// CQuormAuditTrailListener: forwards the audit trail's records to the PACS
// as data requests over the locally trusted session, one request per
// record: log-ons and role choices as "UserLogin", their failures as
// "UserLoginFailure", session ends and study events as "UserSession".
// Failures only reach the log: the writer of a record never sees them.
#pragma once

#include "authority/audittrail.h"
#include "platform/xmldom.h"

#include <memory>

class CKelviSession;

class CQuormAuditTrailListener : public IAuditTrailListener {
public:
    // Opens the locally trusted session of the PACS connection manager.
    CQuormAuditTrailListener();
    // session: the one to send through; none drops every record.
    explicit CQuormAuditTrailListener(std::unique_ptr<CKelviSession> session);
    ~CQuormAuditTrailListener() override;

    void Write(const CAuditTrailMessage& record) override;

    // The request of the record for the session's user; null for a type
    // outside 0 to 8. Every value goes in as text.
    static IXMLDOMDocument2Ptr BuildRequestX(const CString& sessionUser, const CAuditTrailMessage& record);

private:
    std::unique_ptr<CKelviSession> m_session;
};
