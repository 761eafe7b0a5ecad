/*
 * Builds exceptions that own a copy of their cause and print the whole chain. Each concrete class
 * clones itself through CreateCopy, which keeps the derived type when only a base reference is at
 * hand. The wrapper classes carry framework and COM errors into the same form.
 */
#include "basecraft/exceptions.h"

#include "basecraft/sysutil.h"
#include "platform/com.h"
#include "platform/exception.h"
#include "platform/lasterror.h"
#include "platform/stackwalk.h"

#include <new>
#include <ostream>
#include <typeinfo>

namespace {

CString ClassNameOf(const std::type_info& type) { return CString::FromUtf8(NPlat::Demangle(type.name())); }

CString WithLastError(const CString& text) {
    // FormatLastError reads the error first: nothing may run before it.
    const CString error = NGUtil::FormatLastError();
    return text + L" - " + error;
}

} // namespace

CGException::CGException(const CString& message) : m_strMessage(message) {}

// The cause is cloned, so the caller's object may die first. CreateCopy returns null when memory
// runs out, and the new exception then simply has no cause.
CGException::CGException(const CString& message, const CGException& cause)
    : m_strMessage(message), m_pCause(cause.CreateCopy()) {}

// Copies the whole chain, since each exception is the sole owner of its cause.
CGException::CGException(const CGException& other)
    : m_strMessage(other.m_strMessage), m_pCause(other.m_pCause ? other.m_pCause->CreateCopy() : nullptr) {}

CGException::~CGException() = default;

CString CGException::ToStringImpl() const { return m_strMessage; }

CString CGException::ToString() const {
    CString text;
    if (m_pCause) text += m_pCause->ToString() + L"\n";
    // typeid sees the most-derived class, so each link prints its own name. An out-of-range error
    // "n" caused by an argument error "m" gives "class CGArgumentException: m", then "class
    // CGArgumentOutOfRangeException: Argument out of range: n".
    text += L"class " + ClassNameOf(typeid(*this)) + L": " + ToStringImpl();
    return text;
}

std::wostream& operator<<(std::wostream& os, const CGException& e) { return os << e.ToString().Str(); }

CGWin32Exception::CGWin32Exception(const char* text)
    : CGException(WithLastError(CString::FromUtf8(text ? text : ""))) {}
CGWin32Exception::CGWin32Exception(const CString& text) : CGException(WithLastError(text)) {}
// The copy takes over the finished message and does not read the last error again.
CGWin32Exception* CGWin32Exception::CreateCopy() const { return new (std::nothrow) CGWin32Exception(*this); }

CGException* CGArgumentException::CreateCopy() const { return new (std::nothrow) CGArgumentException(*this); }

CGException* CGInvalidDataException::CreateCopy() const { return new (std::nothrow) CGInvalidDataException(*this); }

CGException* CGArgumentOutOfRangeException::CreateCopy() const {
    return new (std::nothrow) CGArgumentOutOfRangeException(*this);
}
CString CGArgumentOutOfRangeException::ToStringImpl() const { return L"Argument out of range: " + GetMessage(); }

CString GetMFCErrorMessage(const CException& e) {
    wchar_t buffer[1024];
    // Keeps the result an empty text if GetErrorMessage writes nothing.
    buffer[0] = L'\0';
    e.GetErrorMessage(buffer, 1024);
    return CString(buffer);
}

namespace {
CString TakeMessage(CException* e) { return e ? GetMFCErrorMessage(*e) : CString(); }
} // namespace

CGExceptionWrapMFC::CGExceptionWrapMFC(CException* e)
    : CGException(TakeMessage(e)), m_strClassName(CString::FromUtf8(e ? e->GetRuntimeClassName() : "CException")) {
    // Comes last because the message and the class name are read from the object above. The caller
    // must not use the pointer afterwards.
    if (e) e->Delete();
}
CGException* CGExceptionWrapMFC::CreateCopy() const { return new (std::nothrow) CGExceptionWrapMFC(*this); }
CString CGExceptionWrapMFC::ToStringImpl() const { return m_strClassName + L": " + GetMessage(); }

// No AddRef here, unlike the other constructors: _com_error::ErrorInfo already returns a reference
// for the caller to release, and the destructor does so.
CGExceptionWrapComError::CGExceptionWrapComError(const _com_error& e)
    : CGException(L"COM"), m_hr(e.Error()), m_pErrorInfo(e.ErrorInfo()) {}

CGExceptionWrapComError::CGExceptionWrapComError(HRESULT hr, const CString& message, IErrorInfo* errorInfo)
    : CGException(message), m_hr(hr), m_pErrorInfo(errorInfo) {
    if (m_pErrorInfo) m_pErrorInfo->AddRef();
}

// Both copies share one error-info object, each with a reference of its own.
CGExceptionWrapComError::CGExceptionWrapComError(const CGExceptionWrapComError& other)
    : CGException(other), m_hr(other.m_hr), m_pErrorInfo(other.m_pErrorInfo) {
    if (m_pErrorInfo) m_pErrorInfo->AddRef();
}

CGExceptionWrapComError::~CGExceptionWrapComError() {
    if (m_pErrorInfo) m_pErrorInfo->Release();
}

CGException* CGExceptionWrapComError::CreateCopy() const { return new (std::nothrow) CGExceptionWrapComError(*this); }

CString CGExceptionWrapComError::ToStringImpl() const {
    CString text;
    // E_INVALIDARG, for instance, starts the text with "COM: 80070057", followed by the system's
    // wording.
    text.Format(L"%s: %08x %s", GetMessage(), static_cast<DWORD>(m_hr), NGUtil::StrError(NGUtil::SystemTextCode(m_hr)));
    if (m_pErrorInfo) {
        CString description, source;
        if (SUCCEEDED(m_pErrorInfo->GetDescription(&description)) && !description.IsEmpty())
            text += L"; error info: " + description;
        if (SUCCEEDED(m_pErrorInfo->GetSource(&source)) && !source.IsEmpty()) text += L"; source: " + source;
    }
    return text;
}

CGException* CIniFileParseException::CreateCopy() const { return new (std::nothrow) CIniFileParseException(*this); }
