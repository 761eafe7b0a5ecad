#include "basecraft/security.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "platform/lasterror.h"
#include "platform/protect.h"

#include <algorithm>
#include <atomic>
#include <grp.h>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int CGSecurity::SetRightsToFile(CString path) {
    const std::string p = path.ToUtf8();
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0) return 0;

    bool ok = true;
    // The owner first: changing it clears the set-id bits that the mode may set again.
    if (m_owner || m_group) {
        const uid_t owner = m_owner ? *m_owner : static_cast<uid_t>(-1);
        const gid_t group = m_group ? *m_group : static_cast<gid_t>(-1);
        ok = ::fchownat(AT_FDCWD, p.c_str(), owner, group, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (ok && m_mode && !S_ISLNK(st.st_mode)) {
        // No-follow, so that a file swapped for a link meanwhile is refused
        // instead of changing the link's target.
        ok = ::fchmodat(AT_FDCWD, p.c_str(), *m_mode, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (!ok) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10624, NGEventLog::CMessage(L"error setting rights"));
        return 0;
    }
    return 1;
}

int CGSecurity::IsAdministrator() {
    if (::geteuid() == 0) return 1;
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
    const std::string name = group.ToUtf8();
    std::vector<char> buf(16384);
    struct group* found = nullptr;
    struct group gr{};
    if (::getgrnam_r(name.c_str(), &gr, buf.data(), buf.size(), &found) != 0 || !found) return 0;
    const gid_t wanted = gr.gr_gid;
    if (::getegid() == wanted) return 1;
    // The groups of the process: what the user's membership gave it at logon.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return 0;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int n = ::getgroups(count, groups.data());
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<std::size_t>(i)] == wanted) return 1;
    return 0;
}

bool CGSecurity::SetPrivilege(CString name, bool enable, void* token) {
    (void)token;
    static const wchar_t* const kKnown[] = {L"SeBackupPrivilege",       L"SeRestorePrivilege",  L"SeShutdownPrivilege",
                                            L"SeDebugPrivilege",        L"SeSecurityPrivilege", L"SeTakeOwnershipPrivilege",
                                            L"SeSystemtimePrivilege",   L"SeTcbPrivilege",      L"SeIncreaseQuotaPrivilege",
                                            L"SeAssignPrimaryTokenPrivilege", L"SeImpersonatePrivilege",
                                            L"SeChangeNotifyPrivilege"};
    bool known = false;
    for (const wchar_t* k : kKnown) known = known || name.CompareNoCase(k) == 0;
    if (!known) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10618, NGEventLog::CMessage(L"Privilege %1 not found") << name);
        return false;
    }
    // Switching off is always possible; switching on needs what root holds
    // (changing notifications is everybody's, as on Windows).
    if (!enable || ::geteuid() == 0 || name.CompareNoCase(L"SeChangeNotifyPrivilege") == 0) return true;
    NPlat::SetLastError(EPERM);
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10619,
                        NGEventLog::CMessage(L"Failed to adjust privilege %1. %2") << name << NGUtil::FormatLastError());
    return false;
}

bool CGSecurity::EncryptData(CString text, RG<unsigned char>* out, CBitMaskT<EEncrypt> flags) {
    (void)flags;
    if (text.IsEmpty() || !out) return false;
    const std::string utf16 = text.ToUtf16LE();
    std::vector<std::uint8_t> clear(utf16.begin(), utf16.end());
    std::vector<std::uint8_t> sealed;
    const bool ok = NPlat::ProtectData(clear, "Ostrel encrypted", sealed);
    std::fill(clear.begin(), clear.end(), 0);
    if (!ok) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 12905, NGEventLog::CMessage(L"Failed to encrypt data: %1") << NGUtil::FormatLastError());
        return false;
    }
    out->SetSize(static_cast<int>(sealed.size()));
    std::copy(sealed.begin(), sealed.end(), out->GetData());
    return true;
}

CString CGSecurity::DecryptData(const RG<unsigned char>* data, CBitMaskT<EEncrypt> flags) {
    (void)flags;
    if (!data || data->GetSize() == 0) return CString();
    const std::vector<std::uint8_t> sealed(data->GetData(), data->GetData() + data->GetSize());
    std::vector<std::uint8_t> clear;
    if (!NPlat::UnprotectData(sealed, clear)) {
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
