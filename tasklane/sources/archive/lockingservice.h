// NLockingService: the wire of the enterprise archive's locking web
// service: where it listens, the SOAP envelopes of its five requests
// (built as XML, so that no name or title can change a request), and the
// readers of its answers.
#pragma once

#include "platform/cstring.h"
#include "platform/xmldom.h"

class CGUID;

namespace NLockingService {

// The default namespace of the envelopes' bodies and of the answers.
extern const wchar_t* const kServiceNamespace;
// The settings key below the library key and its values.
extern const wchar_t* const kSettingsKey;
extern const wchar_t* const kPortValue;
extern const wchar_t* const kTimeoutValue;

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

// "http://<host>:<port>/services/LockingService", the port from the settings.
CString GetUrl(const CString& host);
// Milliseconds of one HTTP exchange.
long GetTimeout();
// "Read", "Write", "Exclusive", or "None" for any other type.
CString LockTypeToText(int type);
// 1, 2 or 3 for "Read", "Write", "Exclusive" (any case), else 0.
int LockTypeFromText(const CString& text);
// Adds a declaration to the document's selection namespaces.
void AddSelectionNamespace(IXMLDOMDocument2* document, const CString& declaration);
// The text of the one node at the path; empty, logged, when there is none.
CString GetElementText(IXMLDOMDocument2* document, const CString& path);

// The request envelopes.
IXMLDOMDocument2Ptr BuildLockX(const CString& lockType, const CString& studyUid, const SClientInfo& client,
                               const SArchiveInfo& archive);
IXMLDOMDocument2Ptr BuildUnlockX(const CString& studyUid, const SClientInfo& client);
IXMLDOMDocument2Ptr BuildRetrieveLockTypeX(const CString& studyUid, const SClientInfo& client);
IXMLDOMDocument2Ptr BuildReleaseAllLocksX(const SClientInfo& client);
IXMLDOMDocument2Ptr BuildVerifyArchiveX(const SArchiveInfo& archive);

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
