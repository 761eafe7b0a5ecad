// The user group check of the full configuration: whether the effective
// user belongs to a group, given as "<host name>\<group>" and compared in
// lower case with the user's groups written the same way.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <vector>

namespace NLVStartup {

// One group of a user, as the account lookup names it; found is false for
// a group id without a name.
struct SGroupAccount {
    CString domain;
    CString name;
    bool found = true;
};
using CGroupToken = std::vector<SGroupAccount>;

// The effective user's groups, each in the domain of this computer (its
// host name); false, logged, when the user has no account entry.
bool OpenEffectiveToken(CGroupToken* token);
// The token's groups as lower-case "domain\name", in token order; a group
// of the domain "BUILTIN" takes builtinDomain instead, unnamed groups are
// left out, and leading backslashes go.
bool GetTokenGroupNames(const CString& builtinDomain, const CGroupToken& token, RG<CString>* names);
// Whether the effective user belongs to the group.
bool IsUserInGroup(const CString& group);
// The same against a given token.
bool IsUserInGroup(const CString& group, const CGroupToken& token);

} // namespace NLVStartup
