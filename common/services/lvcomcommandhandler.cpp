/*
 * Holds the recorded error as a BSTR of its own: what comes in is copied, and what goes out
 * through GetLastError or into a copied handler is a fresh copy, so that no two holders free the
 * same string. The CString form of SetLastError passes its text to the wchar_t* form, which
 * replaces the record and writes the log.
 */
#include "common/services/lvcomcommandhandler.h"

#include "common/services/commonlogtext.h"

#include <new>

namespace {

constexpr int kComHandlerLogError = 31349;

// A copy of the COM text; null stays null, an empty text stays empty.
BSTR DuplicateComText(BSTR text) {
    if (!text) return nullptr;
    BSTR copy = SysAllocStringLen(text, SysStringLen(text));
    if (!copy) throw std::bad_alloc();
    return copy;
}

} // namespace

CLVComCommandHandler::CLVComCommandHandler(const CLVComCommandHandler& other)
    : ILVComCommandHandler(other), m_error(DuplicateComText(other.m_error)) {}

CLVComCommandHandler& CLVComCommandHandler::operator=(const CLVComCommandHandler& other) {
    if (this == &other || m_error == other.m_error) return *this;
    SysFreeString(m_error);
    // Set to null first, because DuplicateComText may throw and the destructor would then free the
    // old string twice.
    m_error = nullptr;
    m_error = DuplicateComText(other.m_error);
    return *this;
}

CLVComCommandHandler::~CLVComCommandHandler() { SysFreeString(m_error); }

long CLVComCommandHandler::GetLastError(wchar_t** out) {
    if (!out) return E_POINTER;
    *out = DuplicateComText(m_error);
    return S_OK;
}

void CLVComCommandHandler::SetLastError(CString text) {
    if (text.IsEmpty()) return;
    BSTR com = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
    if (!com) throw std::bad_alloc();
    try {
        SetLastError(static_cast<wchar_t*>(com));
    } catch (...) {
        SysFreeString(com);
        throw;
    }
    SysFreeString(com);
}

void CLVComCommandHandler::SetLastError(wchar_t* text) {
    // A caller may pass the recorded string itself; freeing it here would leave the log line below
    // reading freed memory.
    if (text != m_error) {
        SysFreeString(m_error);
        m_error = nullptr;
        if (text) {
            m_error = SysAllocString(text);
            if (!m_error) throw std::bad_alloc();
        }
    }
    NGEventLog::LogIf(NGEventLog::Error, kComHandlerLogError, [&] {
        NGEventLog::CMessage message(L"%1");
        message << (CString(L"COM: ") + CString(text ? text : L""));
        return message;
    });
}
