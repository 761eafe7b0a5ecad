// What the PACS security service reports of a smart-card user and of the
// session: UserInfo (IDs, the image-management account, privileges, role
// profiles) and SessionInfo (time-outs). Plain records the caller owns;
// the service's operations fill them only where they say so.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "gatekeep/urp.h"
#include "platform/cstring.h"

struct UserInfo {
    // The user's ID at the security platform.
    CString userId;
    // The image-management server's account.
    CString kelvUsername;
    CString password;
    // Privilege codes, in the order received.
    RG<CString> privileges;
    RGQ<CUrp> userRoleProfiles;
};

struct SessionInfo {
    // Milliseconds until the session ends.
    long sessionTimeout = 0;
    // Milliseconds of inactivity after which it ends.
    long idleTimeout = 0;
};
