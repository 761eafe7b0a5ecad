// NPacsResponse: how the PACS client reads the server's answers: the
// response document with its error response turned into an exception, the
// database version and groups of a log-on, and the exam key of a study.
// The readers take whatever the server sends and fail only with the PACS
// exceptions.
#pragma once

#include "archlink/session/pacsexception.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/xmldom.h"

namespace NPacs {

// The server's database generation; callers compare with greater-than.
enum EPacsVersion {
    eUnknownVersion = 0,
    eDbVersion8 = 1,
    eDbVersion2_0 = 2,
    eDbVersion2_x = 3,
    eDbVersion3 = 4,
};

} // namespace NPacs

namespace NPacsResponse {

// Binds the prefixes "nexdata" and "dx" in the process's schema cache, so
// that every response document made with it can use them.
void BindPrefixes();

// The response text as a document. Not well-formed: CPACSUnknownException
// (context, empty, the parse error); an error response: CPACSRequestFailed;
// a failure of the XML layer: CPACSConnectionFailure with the COM error as
// cause. The context is the request as the exceptions may show it.
IXMLDOMDocument2Ptr Read(const CString& context, const CString& response);

// The failure an error response element describes (its hise unreadable:
// a _com_error).
CPACSRequestFailed CreateException(const CString& context, IXMLDOMNode* errorResponse);

NPacs::EPacsVersion GetVersionInfo(IXMLDOMNode* document);
// Empties the list, then appends the log-on response's groups in order.
void GetGroupSettings(RG<CString>* groups, IXMLDOMNode* document);
// The exam key of an exam-key response; -1 when it has none.
int GetExamCKey(IXMLDOMNode* document);
// The decimal number at the start of the text (after blanks and a sign),
// up to the first non-digit; 0 without digits, clamped to the int range.
int LeadingInt(const CString& text);

} // namespace NPacsResponse
