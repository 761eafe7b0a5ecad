#include "lumivue/usergroupcheck.h"

#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "platform/usergroups.h"

#include <cstring>

namespace NLVStartup {

bool OpenEffectiveToken(CGroupToken* token) {
    token->clear();
    std::vector<NPlat::SUserGroup> groups;
    int error = 0;
    if (!NPlat::EffectiveUserGroups(&groups, &error)) {
        NGEventLog::Log(NGEventLog::Error, 32530,
                        NGEventLog::CMessage(L"Could not get effective accesstoken (%1)")
                            << static_cast<const char*>(std::strerror(error)));
        return false;
    }
    const CString host = NGUserInfo::GetComputerNameW();
    for (const NPlat::SUserGroup& group : groups)
        token->push_back({host, CString::FromUtf8(group.name), !group.name.empty()});
    return true;
}

bool GetTokenGroupNames(const CString& builtinDomain, const CGroupToken& token, RG<CString>* names) {
    for (const SGroupAccount& account : token) {
        if (!account.found) continue;
        CString text = (account.domain == L"BUILTIN" ? builtinDomain : account.domain) + L"\\" + account.name;
        text.TrimLeft(L'\\');
        text.MakeLower();
        names->Add(text);
    }
    return true;
}

bool IsUserInGroup(const CString& group, const CGroupToken& token) {
    CString wanted = group;
    wanted.MakeLower();
    RG<CString> names;
    if (!GetTokenGroupNames(CString(), token, &names)) return false;
    for (int i = 0; i < names.GetSize(); ++i)
        if (names[i] == wanted) return true;
    return false;
}

bool IsUserInGroup(const CString& group) {
    CGroupToken token;
    return OpenEffectiveToken(&token) && IsUserInGroup(group, token);
}

} // namespace NLVStartup
