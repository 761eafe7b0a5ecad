// CException, CFileException and CInvalidArgException: the framework's
// exceptions, thrown by pointer and freed by the catcher with Delete(), as
// the system's code expects of them.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

class CException {
public:
    virtual ~CException() = default;
    // Copies the message into buffer (at most maxChars - 1 characters and a NUL).
    virtual bool GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT* helpContext = nullptr) const;
    // The class name as the system prints class names, e.g. "CFileException".
    virtual const char* GetRuntimeClassName() const { return "CException"; }
    void Delete() { delete this; }
};

class CFileException : public CException {
public:
    enum ECause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    CFileException(int cause = none, LONG osError = -1, const CString& fileName = CString())
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    // The cause that an errno value maps to.
    static int OsErrorToCause(LONG osError);
    // Throws a new CFileException for the errno value.
    [[noreturn]] static void ThrowOsError(LONG osError, const CString& fileName);

    bool GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
    const char* GetRuntimeClassName() const override { return "CFileException"; }

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

// An argument outside what the called operation accepts.
class CInvalidArgException : public CException {
public:
    bool GetErrorMessage(wchar_t* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
    const char* GetRuntimeClassName() const override { return "CInvalidArgException"; }
};

// Throws a new CInvalidArgException.
[[noreturn]] void AfxThrowInvalidArgException();
