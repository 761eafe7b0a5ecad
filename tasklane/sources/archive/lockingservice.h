// NLockingService: the wire of the enterprise archive's locking web
// service: where it listens, the SOAP envelopes of its five requests
// (built as XML, so that no name or title can change a request, and
// written out in the exact form the service expects), and the readers of
// its answers.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

class CGUID;

namespace NLockingService {

// The settings key below the library key and its values.
extern const wchar_t* const kSettingsKey;
extern const wchar_t* const kPortValue;
extern const wchar_t* const kTimeoutValue;
extern const wchar_t* const kNamespaceValue;
// The service's namespace when the settings name none.
extern const wchar_t* const kDefaultNamespace;

// What the client says about itself in every request but VerifyArchive.
struct SClientInfo {
    CString aeTitle;
    CString hostName;
    CString productName;
    CString userName;
};
// The archive a request names.
struct SArchiveInfo {
    CString aeTitle;
    CString id;
};

// "http://<host>:<port>/services/LockingService", the port from the
// settings (8000, written there when missing).
CString GetUrl(const CString& host);
// Milliseconds of one HTTP exchange (30000, written there when missing).
long GetTimeout();
// The namespace of the requests' bodies and of the answers: the settings'
// "Namespace", else the default. A value that holds a quote, "<" or "&",
// which no namespace name needs, is logged and not used.
CString GetServiceNamespace();
// The declaration that binds the prefix "lock" to the namespace, for the
// selection namespaces of an answer.
CString GetSelectionNamespace(const CString& serviceNamespace);
// "Read", "Write", "Exclusive", or "None" for any other type.
CString LockTypeToText(int type);
// 1, 2 or 3 for "Read", "Write", "Exclusive" (any case), else 0.
int LockTypeFromText(const CString& text);
// Adds a declaration to the document's selection namespaces.
void AddSelectionNamespace(IXMLDOMDocument2* document, const CString& declaration);
// The text of the one node at the path; empty, logged, when there is none.
CString GetElementText(IXMLDOMDocument2* document, const CString& path);

// The request envelopes, their bodies in serviceNamespace.
IXMLDOMDocument2Ptr BuildLockX(const CString& serviceNamespace, const CString& lockType, const CString& studyUid,
                               const SClientInfo& client, const SArchiveInfo& archive);
IXMLDOMDocument2Ptr BuildUnlockX(const CString& serviceNamespace, const CString& studyUid, const SClientInfo& client);
IXMLDOMDocument2Ptr BuildRetrieveLockTypeX(const CString& serviceNamespace, const CString& studyUid,
                                           const SClientInfo& client);
IXMLDOMDocument2Ptr BuildReleaseAllLocksX(const CString& serviceNamespace, const SClientInfo& client);
IXMLDOMDocument2Ptr BuildVerifyArchiveX(const CString& serviceNamespace, const SArchiveInfo& archive);
// An envelope as it goes on the wire: the declaration
// "<?xml version='1.0' encoding='utf-8'?>", the envelope with its three
// namespace declarations in single quotes and the body's elements, with
// no white space between elements; texts are escaped.
CString EnvelopeText(IXMLDOMDocument* envelope);

// What a Lock answer says.
struct SLockAnswer {
    CString success;
    CString lockType;
    CString oleDateTime;
    CString ownerUser;
    CString ownerHost;
    CString errorMessage;
};
void ReadLockResponse(IXMLDOMDocument2* response, SLockAnswer* answer);
CString ReadUnlockResponse(IXMLDOMDocument2* response);
CString ReadRetrieveLockTypeResponse(IXMLDOMDocument2* response);
CString ReadVerifyArchiveResponse(IXMLDOMDocument2* response);

} // namespace NLockingService
