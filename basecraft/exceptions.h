// CGException: the root of every exception the system throws itself, with
// a message, an owned copy of its cause and a text that lists the chain.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

#include <iosfwd>
#include <memory>

class CException;
class IErrorInfo;
class _com_error;

class CGException {
public:
    explicit CGException(const CString& message);
    CGException(const CString& message, const CGException& cause);
    CGException(const CGException& other);
    CGException& operator=(const CGException&) = delete;
    virtual ~CGException();

    // A new heap copy of the most-derived class, cause included; the caller owns it.
    virtual CGException* CreateCopy() const = 0;

    // The cause's text first, one line per link, this exception last:
    // "class <name>: <own text>".
    CString ToString() const;
    const CString& GetMessage() const { return m_strMessage; }
    const CGException* GetCause() const { return m_pCause.get(); }

protected:
    virtual CString ToStringImpl() const;

private:
    CString m_strMessage;
    std::unique_ptr<CGException> m_pCause;
};

std::wostream& operator<<(std::wostream& os, const CGException& e);

// The message ends with " - " and the text of the thread's last OS error,
// read before anything else can change it.
class CGWin32Exception : public CGException {
public:
    explicit CGWin32Exception(const char* text);
    explicit CGWin32Exception(const CString& text);
    CGWin32Exception(const CGWin32Exception&) = default;
    CGWin32Exception* CreateCopy() const override;
};

class CGArgumentException : public CGException {
public:
    explicit CGArgumentException(const CString& message) : CGException(message) {}
    CGArgumentException(const CString& message, const CGException& cause) : CGException(message, cause) {}
    CGArgumentException(const CGArgumentException&) = default;
    CGException* CreateCopy() const override;
};

class CGArgumentOutOfRangeException : public CGArgumentException {
public:
    explicit CGArgumentOutOfRangeException(const CString& message) : CGArgumentException(message) {}
    CGArgumentOutOfRangeException(const CString& message, const CGException& cause)
        : CGArgumentException(message, cause) {}
    CGArgumentOutOfRangeException(const CGArgumentOutOfRangeException&) = default;
    CGException* CreateCopy() const override;

protected:
    CString ToStringImpl() const override;
};

// Data that cannot be what it claims to be: an unknown code, a broken value.
class CGInvalidDataException : public CGException {
public:
    explicit CGInvalidDataException(const CString& message) : CGException(message) {}
    CGInvalidDataException(const CGInvalidDataException&) = default;
    CGException* CreateCopy() const override;
};

// Takes over a framework exception thrown by pointer and frees it.
class CGExceptionWrapMFC : public CGException {
public:
    explicit CGExceptionWrapMFC(CException* e);
    CGExceptionWrapMFC(const CGExceptionWrapMFC&) = default;
    CGException* CreateCopy() const override;
    const CString& GetClassName() const { return m_strClassName; }

protected:
    CString ToStringImpl() const override;

private:
    CString m_strClassName;
};

class CGExceptionWrapComError : public CGException {
public:
    explicit CGExceptionWrapComError(const _com_error& e);
    CGExceptionWrapComError(HRESULT hr, const CString& message, IErrorInfo* errorInfo);
    CGExceptionWrapComError(const CGExceptionWrapComError& other);
    ~CGExceptionWrapComError() override;
    CGException* CreateCopy() const override;
    HRESULT GetHResult() const { return m_hr; }

protected:
    CString ToStringImpl() const override;

private:
    HRESULT m_hr;
    IErrorInfo* m_pErrorInfo;
};

// Thrown by the INI-file reader when a value cannot be read as a number.
class CIniFileParseException : public CGException {
public:
    CIniFileParseException() : CGException(L"Inifile parse error") {}
    CIniFileParseException(const CIniFileParseException&) = default;

protected:
    CGException* CreateCopy() const override;
};

// The text of a framework exception's message, at most 1024 characters.
CString GetMFCErrorMessage(const CException& e);
