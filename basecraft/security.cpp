#include "basecraft/security.h"

#include "basecraft/crashhandler_guard.h"
#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "platform/acl.h"
#include "platform/cruntime.h"
#include "platform/lasterror.h"
#include "platform/protect.h"
#include "platform/usergroups.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include <cerrno>

namespace {

constexpr DWORD kGenericAll = NPlat::GENERIC_ALL;
// What a mask keeps beside GENERIC_ALL: the specific and standard rights.
constexpr DWORD kWithGenericAll = 0x101FFFFF;

void LogError(int id, const wchar_t* text) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(text));
}

bool IsInherited(const CGAccessEntry& e) { return (e.flags & NPlat::INHERITED_ACE) != 0; }

} // namespace

int CGSecurity::ClearList() {
    m_entries.clear();
    return 1;
}

int CGSecurity::GetRightsFrom(int object) {
    ClearList();
    const bool ok = NGCrashHandler::RunGuarded([&] {
        std::vector<NPlat::ACE> entries;
        if (!NPlat::GetFileDacl(object, &entries)) throw CGSecurityException(L"Could not read SD of object");
        // Denials go to the front, so that they come before every grant.
        for (NPlat::ACE& e : entries) {
            auto entry = std::make_unique<CGAccessEntry>(e.type, e.flags, e.mask, std::move(e.sid));
            if (e.type == NPlat::ACCESS_ALLOWED_ACE_TYPE)
                m_entries.push_back(std::move(entry));
            else if (e.type == NPlat::ACCESS_DENIED_ACE_TYPE)
                m_entries.insert(m_entries.begin(), std::move(entry));
            else
                throw CGSecurityException(L"Unknown ACE type");
        }
    });
    if (ok) return 1;
    LogError(10623, L"error in GetRightsFrom");
    return 0;
}

int CGSecurity::SetRightsTo(int object) {
    NPlat::SECURITY_DESCRIPTOR* descriptor = nullptr;
    const bool ok = NGCrashHandler::RunGuarded([&] {
        descriptor = GetSD();
        if (!descriptor) throw CGSecurityException(L"Could not get SD");
        if (!NPlat::SetFileDacl(object, descriptor->dacl->entries))
            throw CGSecurityException(L"Could not set SD of object");
    });
    if (descriptor) DeleteSD(descriptor);
    if (ok) return 1;
    LogError(10624, L"error setting rights");
    return 0;
}

int CGSecurity::SetRightsToFile(CString path) {
    // Opened by name only, so that a file this list shut before opens too.
    return NPlat::ApplyToFileAt(path.ToUtf8().c_str(), [this](int fd) { return SetRightsTo(fd); });
}

void CGSecurity::GiveRights(const NPlat::SID& sid, DWORD mask, bool allow, BYTE flags, bool alsoInherited) {
    const BYTE type = allow ? NPlat::ACCESS_ALLOWED_ACE_TYPE : NPlat::ACCESS_DENIED_ACE_TYPE;
    bool done = false;
    for (const auto& e : m_entries) {
        if (e->sid != sid || (!alsoInherited && IsInherited(*e))) continue;
        if (e->type != type) {
            e->mask &= ~mask;
            continue;
        }
        // GENERIC_ALL on either side keeps only the rights it does not already name.
        DWORD add = mask;
        if (add & kGenericAll)
            e->mask &= kWithGenericAll;
        else if (e->mask & kGenericAll)
            add &= kWithGenericAll;
        e->mask |= add;
        done = true;
    }
    if (done) return;
    auto entry = std::make_unique<CGAccessEntry>(type, flags, mask, sid);
    if (allow)
        m_entries.push_back(std::move(entry));
    else
        m_entries.insert(m_entries.begin(), std::move(entry));
}

int CGSecurity::AddRights(CString system, CString account, DWORD mask, bool allow, BYTE flags) {
    const bool ok = NGCrashHandler::RunGuarded([&] {
        NPlat::SID sid;
        if (!NPlat::LookupAccountName(system, account, &sid)) throw CGSecurityException(L"Could not get SID of user");
        GiveRights(sid, mask, allow, flags, false);
    });
    if (ok) return 1;
    LogError(10620, L"error adding rights");
    return 0;
}

int CGSecurity::AddRights(int object, CString system, CString account, DWORD mask, bool allow, BYTE flags) {
    if (!GetRightsFrom(object) || !AddRights(system, account, mask, allow, flags)) return 0;
    return SetRightsTo(object);
}

int CGSecurity::RevokeRights(CString system, CString account) {
    const bool ok = NGCrashHandler::RunGuarded([&] {
        NPlat::SID sid;
        if (!NPlat::LookupAccountName(system, account, &sid)) throw CGSecurityException(L"Could not get SID of user");
        std::erase_if(m_entries, [&](const auto& e) { return e->sid == sid; });
    });
    if (ok) return 1;
    LogError(10621, L"error revoking rights");
    return 0;
}

int CGSecurity::AddUsers(int object, DWORD mask, bool allow) {
    const bool ok = NGCrashHandler::RunGuarded([&] {
        CGSecurity present;
        if (!present.GetRightsFrom(object)) throw CGSecurityException(L"Could not get DACL of object");
        for (const auto& e : present.m_entries) GiveRights(e->sid, mask, allow, 0, true);
    });
    if (ok) return 1;
    LogError(10622, L"error adding users");
    return 0;
}

NPlat::ACL* CGSecurity::CreateACL() {
    auto* list = new (std::nothrow) NPlat::ACL;
    if (list) list->entries.reserve(m_entries.size());
    return list;
}

int CGSecurity::AddACEs(NPlat::ACL* list, bool inherited) {
    for (const auto& e : m_entries) {
        if (IsInherited(*e) != inherited) continue;
        if (!NPlat::AddAce(list, e->type, e->flags, e->mask, e->sid)) return 0;
    }
    return 1;
}

NPlat::SECURITY_DESCRIPTOR* CGSecurity::GetSD() {
    std::unique_ptr<NPlat::SECURITY_DESCRIPTOR> descriptor;
    std::unique_ptr<NPlat::ACL> list;
    const bool ok = NGCrashHandler::RunGuarded([&] {
        descriptor.reset(new (std::nothrow) NPlat::SECURITY_DESCRIPTOR);
        if (!descriptor) throw CGSecurityException(L"Could not create SD");
        list.reset(CreateACL());
        if (!list) throw CGSecurityException(L"Could not create DACL");
        if (!AddACEs(list.get(), false) || !AddACEs(list.get(), true)) throw CGSecurityException(L"Could not add ACEs");
        descriptor->daclPresent = true;
        descriptor->daclDefaulted = false;
        descriptor->dacl = list.release();
    });
    return ok ? descriptor.release() : nullptr;
}

int CGSecurity::DeleteSD(void* descriptor) {
    auto* sd = static_cast<NPlat::SECURITY_DESCRIPTOR*>(descriptor);
    if (!sd) return 0;
    delete sd->dacl;
    delete sd;
    return 1;
}

int CGSecurity::GetSA(NPlat::SECURITY_ATTRIBUTES& sa) {
    sa.nLength = sizeof sa;
    sa.lpSecurityDescriptor = nullptr;
    sa.bInheritHandle = 0;
    NPlat::SECURITY_DESCRIPTOR* descriptor = GetSD();
    if (!descriptor) return 0;
    sa.lpSecurityDescriptor = descriptor;
    sa.bInheritHandle = 1;
    return 1;
}

int CGSecurity::DeleteSA(NPlat::SECURITY_ATTRIBUTES& sa) {
    return sa.lpSecurityDescriptor ? DeleteSD(sa.lpSecurityDescriptor) : 0;
}

CString CGSecurity::ToString() {
    static const wchar_t* const kKinds[] = {L"",
                                            L" (User SID)",
                                            L" (Group SID)",
                                            L" (Domain SID)",
                                            L" (Alias SID)",
                                            L" (SID of a well-known group)",
                                            L" (SID of a deleted account)",
                                            L" (Invalid SID)",
                                            L" (Unknown SID type)"};
    CString text;
    for (const auto& e : m_entries) {
        CString domain, name, account;
        int use = 0;
        if (NPlat::LookupAccountSid(e->sid, &domain, &name, &use))
            account = domain + L"\\" + name + (use >= 1 && use <= 8 ? kKinds[use] : L"");
        text.AppendFormat(L"Type: %d, Flags: %x, Mask: %x, SID: %s\n", static_cast<int>(e->type),
                          static_cast<unsigned>(e->flags), static_cast<unsigned>(e->mask), account);
    }
    return text;
}

int CGSecurity::IsAdministrator() {
    if (NPlat::IsSuperUser()) return 1;
    for (const wchar_t* group : {L"sudo", L"wheel", L"admin"})
        if (IsMemberOfGroup(group)) return 1;
    return 0;
}

int CGSecurity::IsAdministratorUser(int* isDomainAccount) {
    // Computed once; two threads making the very first call may both compute it.
    static std::atomic<int> cached{-1};
    int answer = cached.load();
    if (answer >= 0) return answer;
    if (isDomainAccount) *isDomainAccount = 0;
    answer = IsAdministrator();
    cached.store(answer);
    return answer;
}

int CGSecurity::IsMemberOfGroup(CString group) {
    NPlat::UnixGroupId wanted = 0;
    if (!NPlat::LookupGroupId(group, &wanted)) return 0;
    // The groups of the process: what the user's membership gave it at logon.
    return NPlat::ProcessHasGroup(wanted) ? 1 : 0;
}

bool CGSecurity::SetPrivilege(CString name, bool enable, void* token) {
    (void)token;
    static const wchar_t* const kKnown[] = {L"SeBackupPrivilege",        L"SeRestorePrivilege",
                                            L"SeShutdownPrivilege",      L"SeDebugPrivilege",
                                            L"SeSecurityPrivilege",      L"SeTakeOwnershipPrivilege",
                                            L"SeSystemtimePrivilege",    L"SeTcbPrivilege",
                                            L"SeIncreaseQuotaPrivilege", L"SeAssignPrimaryTokenPrivilege",
                                            L"SeImpersonatePrivilege",   L"SeChangeNotifyPrivilege"};
    bool known = false;
    for (const wchar_t* k : kKnown) known = known || name.CompareNoCase(k) == 0;
    if (!known) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10618, NGEventLog::CMessage(L"Privilege %1 not found") << name);
        return false;
    }
    // Switching off is always possible; switching on needs what root holds
    // (changing notifications is everybody's, as on Windows).
    if (!enable || NPlat::IsSuperUser() || name.CompareNoCase(L"SeChangeNotifyPrivilege") == 0) return true;
    NPlat::SetLastError(EPERM);
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10619,
                        NGEventLog::CMessage(L"Failed to adjust privilege %1. %2")
                            << name << NGUtil::FormatLastError());
    return false;
}

bool CGSecurity::EncryptData(CString text, RG<unsigned char>* out, CBitMaskT<EEncrypt> flags) {
    if (text.IsEmpty() || !out) return false;
    const std::string utf16 = text.ToUtf16LE();
    std::vector<std::uint8_t> clear(utf16.begin(), utf16.end());
    std::vector<std::uint8_t> sealed;
    const bool ok = flags.IsSet(ENCRYPT_LOCAL_MACHINE) ? NPlat::ProtectMachineData(clear, "Ostrel encrypted", sealed)
                                                       : NPlat::ProtectData(clear, "Ostrel encrypted", sealed);
    std::fill(clear.begin(), clear.end(), 0);
    if (!ok) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 12905,
                            NGEventLog::CMessage(L"Failed to encrypt data: %1") << NGUtil::FormatLastError());
        return false;
    }
    out->SetSize(static_cast<int>(sealed.size()));
    std::copy(sealed.begin(), sealed.end(), out->GetData());
    return true;
}

CString CGSecurity::DecryptData(const RG<unsigned char>* data, CBitMaskT<EEncrypt> flags) {
    if (!data || data->GetSize() == 0) return CString();
    const std::vector<std::uint8_t> sealed(data->GetData(), data->GetData() + data->GetSize());
    std::vector<std::uint8_t> clear;
    const bool ok = flags.IsSet(ENCRYPT_LOCAL_MACHINE) ? NPlat::UnprotectMachineData(sealed, clear)
                                                       : NPlat::UnprotectData(sealed, clear);
    if (!ok) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 12906, NGEventLog::CMessage(L"Decryption error!"));
        return CString();
    }
    // Up to the first zero character or the end of the block.
    std::size_t units = clear.size() / 2;
    for (std::size_t i = 0; i < units; ++i)
        if (clear[2 * i] == 0 && clear[2 * i + 1] == 0) {
            units = i;
            break;
        }
    CString text = CString::FromUtf16LE(clear.data(), units * 2);
    std::fill(clear.begin(), clear.end(), 0);
    return text;
}

std::unique_ptr<CGImpersonate> CGImpersonate::CreateInstance(CString user, CString domain, CString password) {
    (void)password;
    const CString account = domain.IsEmpty() ? user : domain + L"\\" + user;
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(
            NGEventLog::Error, -1,
            NGEventLog::CMessage(L"Cannot act as %1: impersonation is not supported here; connections take their "
                                 L"credentials when they are made")
                << account);
    NPlat::SetLastError(ENOTSUP);
    return nullptr;
}
