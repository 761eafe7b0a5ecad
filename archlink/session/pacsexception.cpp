/*
 * Implements the exception family: the base class keeps a context and a detail beside the message,
 * and the derived types mostly add an identity to catch by. The displayed text is made from
 * message and detail; the context is left out and has to be asked for. CreateCopy clones an
 * exception under its own type.
 */
#include "archlink/session/pacsexception.h"

#include <new>

CPACSException::CPACSException(const CString& context, const CString& message, const CString& detail)
    : CGException(message), m_strContext(context), m_strDetail(detail) {}

CPACSException::CPACSException(const CString& context, const CString& message, const CString& detail,
                               const CGException& cause)
    : CGException(message, cause), m_strContext(context), m_strDetail(detail) {}

CPACSException::~CPACSException() = default;

CString CPACSException::ToStringImpl() const {
    // Without a message the detail is dropped too. With both, the message "Access denied" and the
    // detail "x" give "Access denied: x".
    if (GetMessage().IsEmpty()) return CString();
    if (m_strDetail.IsEmpty()) return GetMessage();
    return GetMessage() + L": " + m_strDetail;
}

// The message is derived from the code before m_hise is set, which works because GetFaultString is
// static and takes the code as an argument.
CPACSRequestFailed::CPACSRequestFailed(const CString& request, unsigned long hise, const CString& detail)
    : CPACSException(request, GetFaultString(hise), detail), m_hise(hise) {}

CPACSRequestFailed::~CPACSRequestFailed() = default;

// When no memory is left for the object, nothrow new returns null, so a null result is possible
// here.
CGException* CPACSRequestFailed::CreateCopy() const { return new (std::nothrow) CPACSRequestFailed(*this); }

// The table has gaps: 7 gives "Unknown error code: 7", which keeps the number visible to the
// reader. Code 2 is the one that CKelviSession::GetExamNotes absorbs.
CString CPACSRequestFailed::GetFaultString(unsigned long hise) {
    switch (hise) {
    case 0: return L"Operation completed succesfully";
    case 2: return L"Server error";
    case 4: return L"Action failed";
    case 5: return L"Access denied";
    case 6: return L"Data not present";
    case 8: return L"Study locked";
    case 9: return L"Server overload";
    case 10: return L"Query too wide";
    case 24: return L"Query invalid";
    case 25: return L"No default user pidd";
    case 26: return L"Unable to retrieve RPPS";
    case 27: return L"Unable to unzip RPPS";
    case 28: return L"Unable to save RPPS";
    case 29: return L"Unable to create IOD";
    case 30: return L"Unable to retieve sound file";
    case 31: return L"Unable to decode sound file";
    default: return FormatString(L"Unknown error code: %lu", hise);
    }
}

// The text is stored as the context and the message stays empty, so ToStringImpl returns an empty
// string.
CPACSConnectionFailure::CPACSConnectionFailure(const CString& text) : CPACSException(text, CString(), CString()) {}

CPACSConnectionFailure::CPACSConnectionFailure(const CString& text, const CGException& cause)
    : CPACSException(text, CString(), CString(), cause) {}

CPACSConnectionFailure::~CPACSConnectionFailure() = default;

CGException* CPACSConnectionFailure::CreateCopy() const { return new (std::nothrow) CPACSConnectionFailure(*this); }

// Defines what LV_PACS_EXCEPTION declares in the header, so a new kind needs an entry in both
// places. Each class has its own CreateCopy because one inherited from another class would create
// that class, and handlers for the specific type would no longer match.
#define LV_PACS_EXCEPTION_BODY(Name)                                                                                   \
    Name::~Name() = default;                                                                                           \
    CGException* Name::CreateCopy() const { return new (std::nothrow) Name(*this); }

LV_PACS_EXCEPTION_BODY(CPACSUnknownException)
LV_PACS_EXCEPTION_BODY(CPACSInvalidLoginException)
LV_PACS_EXCEPTION_BODY(CPACSInactiveUserException)
LV_PACS_EXCEPTION_BODY(CPACSPasswordExpiredException)
LV_PACS_EXCEPTION_BODY(CPACSInvalidPasswordException)
LV_PACS_EXCEPTION_BODY(CPACSAccountTemporarilyDisabledException)
LV_PACS_EXCEPTION_BODY(CPACSAccountExpiredException)
LV_PACS_EXCEPTION_BODY(CPACSLDAPLogonException)
