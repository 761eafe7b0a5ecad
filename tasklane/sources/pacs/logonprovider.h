// ILogonProvider: how the PACS log-on dialog reaches the PACS: it logs a
// user on and changes a user's password, letting the PACS client's
// exceptions pass to the dialog, which turns their fault names into texts.
#pragma once

#include "platform/cstring.h"

class ILogonProvider {
public:
    virtual bool Logon(const CString& user, const CString& password) = 0;
    virtual bool ChangePassword(const CString& user, const CString& oldPassword, const CString& newPassword) = 0;

protected:
    ~ILogonProvider() = default;
};
