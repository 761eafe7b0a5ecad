// The least of COM that the foundation's interfaces carry: HRESULT codes,
// the error-information interface, _bstr_t text and the _com_error
// exception. Further COM types join it when a caller needs them.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr int HRESULT_FACILITY(HRESULT hr) { return (static_cast<DWORD>(hr) >> 16) & 0x1FFF; }
constexpr DWORD HRESULT_CODE(HRESULT hr) { return static_cast<DWORD>(hr) & 0xFFFF; }
constexpr int FACILITY_WIN32 = 7;
// The facility whose low 16 bits carry an OS error code in the system's texts.
constexpr int FACILITY_SYSTEM_TEXT = 8;

// Error details attached to a failed call; reference-counted.
class IErrorInfo {
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual HRESULT GetDescription(CString* description) = 0;
    virtual HRESULT GetSource(CString* source) = 0;

protected:
    virtual ~IErrorInfo() = default;
};

// Wide text of the COM borders.
class _bstr_t {
public:
    _bstr_t() = default;
    _bstr_t(const wchar_t* s) : m_s(s) {}
    _bstr_t(const CString& s) : m_s(s) {}
    unsigned int length() const { return static_cast<unsigned int>(m_s.GetLength()); }
    operator const wchar_t*() const { return m_s.GetString(); }
    const CString& Str() const { return m_s; }
    friend bool operator==(const _bstr_t& a, const _bstr_t& b) { return a.m_s == b.m_s; }

private:
    CString m_s;
};

class _com_error {
public:
    // Takes one reference of info (addRef adds one more for the caller's own).
    explicit _com_error(HRESULT hr, IErrorInfo* info = nullptr, bool addRef = false) : m_hr(hr), m_info(info) {
        if (m_info && addRef) m_info->AddRef();
    }
    _com_error(const _com_error& o) : m_hr(o.m_hr), m_info(o.m_info) {
        if (m_info) m_info->AddRef();
    }
    _com_error& operator=(const _com_error& o) {
        if (this != &o) {
            if (o.m_info) o.m_info->AddRef();
            if (m_info) m_info->Release();
            m_hr = o.m_hr;
            m_info = o.m_info;
        }
        return *this;
    }
    ~_com_error() {
        if (m_info) m_info->Release();
    }

    HRESULT Error() const { return m_hr; }
    // A new reference, or null; the caller releases it.
    IErrorInfo* ErrorInfo() const {
        if (m_info) m_info->AddRef();
        return m_info;
    }
    CString Description() const {
        CString d;
        if (m_info) m_info->GetDescription(&d);
        return d;
    }

private:
    HRESULT m_hr;
    IErrorInfo* m_info;
};
