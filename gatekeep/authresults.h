// The results of the PACS security services and of their callers, with
// fixed values (callers compare the numbers). The authentication type
// itself is PermGate's EAuthenticationType.
#pragma once

#include "platform/permgate/permgate.h"

enum EAuthenticationResult : int {
    // Any failure: an exception, a SOAP fault, a missing or unknown status.
    AuthFailed = -1,
    AuthSuccess = 0,
    // The user-name and password log-on only.
    AuthPasswordExpired = 1,
    AuthAccountInactive = 2,
    AuthAccountDisabled = 3,
    // The (emergency) account has expired.
    AuthAccountExpired = 4,
    // The smart-card log-on only.
    AuthUserLoggedIn = 5,
    AuthUrpChanged = 6,
    AuthSelectRole = 7,
    AuthInvalidToken = 8,
    AuthRoleAssertionError = 9,
    AuthNoRoleFound = 10,
    AuthNoSamlCache = 11,
    AuthFallbackError = 12,
    AuthDatabaseError = 13,
};

enum EUrpAssignmentResult : int {
    UrpAssignmentFailed = -1,
    UrpAssigned = 0,
};

// The password change; the three refusals of a new password have their
// own values, so that the log-on dialog can name them.
enum EPasswordChangeResult : int {
    PasswordChangeFailed = -1,
    PasswordChanged = 0,
    PasswordTooShort = 2,
    PasswordInDictionary = 3,
    PasswordUsedBefore = 4,
};
