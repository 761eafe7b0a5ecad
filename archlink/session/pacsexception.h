// CPACSException and its family: every failure of the PACS client reaches
// its callers as one of these. CPACSRequestFailed carries the fault code of
// the server's error response.
#pragma once

#include "basecraft/exceptions.h"
#include "platform/cstring.h"

class CPACSException : public CGException {
public:
    CPACSException(const CString& context, const CString& message, const CString& detail);
    CPACSException(const CString& context, const CString& message, const CString& detail, const CGException& cause);
    CPACSException(const CPACSException&) = default;
    ~CPACSException() override;

    const CString& GetContext() const { return m_strContext; }
    const CString& GetDetail() const { return m_strDetail; }

protected:
    // The message, then ": " and the detail when there is one; empty
    // without a message.
    CString ToStringImpl() const override;

private:
    CString m_strContext;
    CString m_strDetail;
};

class CPACSRequestFailed : public CPACSException {
public:
    CPACSRequestFailed(const CString& request, unsigned long hise, const CString& detail);
    CPACSRequestFailed(const CPACSRequestFailed&) = default;
    ~CPACSRequestFailed() override;
    CGException* CreateCopy() const override;

    unsigned long GetHise() const { return m_hise; }
    // The text of a fault code as the server's table names it.
    static CString GetFaultString(unsigned long hise);

private:
    unsigned long m_hise;
};

// A failure below the request: the bean, the XML layer. Its own text is
// empty; the cause says what happened.
class CPACSConnectionFailure : public CPACSException {
public:
    explicit CPACSConnectionFailure(const CString& text);
    CPACSConnectionFailure(const CString& text, const CGException& cause);
    CPACSConnectionFailure(const CPACSConnectionFailure&) = default;
    ~CPACSConnectionFailure() override;
    CGException* CreateCopy() const override;
};

// Declares a family member that only names a kind of failure.
#define LV_PACS_EXCEPTION(Name)                                                                                        \
    class Name : public CPACSException {                                                                               \
    public:                                                                                                            \
        Name(const CString& context, const CString& message, const CString& detail)                                    \
            : CPACSException(context, message, detail) {}                                                              \
        Name(const Name&) = default;                                                                                   \
        ~Name() override;                                                                                              \
        CGException* CreateCopy() const override;                                                                      \
    }

LV_PACS_EXCEPTION(CPACSUnknownException);
LV_PACS_EXCEPTION(CPACSInvalidLoginException);
LV_PACS_EXCEPTION(CPACSInactiveUserException);
LV_PACS_EXCEPTION(CPACSPasswordExpiredException);
LV_PACS_EXCEPTION(CPACSInvalidPasswordException);
LV_PACS_EXCEPTION(CPACSAccountTemporarilyDisabledException);
LV_PACS_EXCEPTION(CPACSAccountExpiredException);
LV_PACS_EXCEPTION(CPACSLDAPLogonException);

#undef LV_PACS_EXCEPTION
