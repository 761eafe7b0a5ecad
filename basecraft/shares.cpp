#include "basecraft/shares.h"

#include "basecraft/eventlog.h"
#include "platform/lasterror.h"
#include "platform/smb.h"

#include <vector>

using NGEventLog::CMessage;

CGException* CShareException::CreateCopy() const { return new CShareException(*this); }

namespace NShare {

DWORD Add(CString server, CString share, CString path) {
    NPlat::SHARE_INFO_502 info;
    info.netname = share;
    info.type = 0;
    info.remark = share;
    info.path = path;
    return NPlat::ShareBackend().NetShareAdd(server, info);
}

DWORD Delete(CString server, CString share) { return NPlat::ShareBackend().NetShareDel(server, share); }

DWORD AddUserToShare(CString server, CString share, CString account, bool fullControl) {
    std::vector<unsigned char> sid;
    if (!NPlat::ShareBackend().LookupAccount(account, &sid)) {
        CString text;
        text.Format(L"Could not find account: %s. Error code: %u", account,
                    static_cast<unsigned>(NPlat::GetLastError()));
        throw CShareException(text);
    }
    const DWORD mask = fullControl ? 0x1F01FF : 0x1200A9;
    const CString object = server.IsEmpty() ? share : L"\\\\" + server + L"\\" + share;
    const DWORD result = NPlat::ShareBackend().SetShareAccess(object, sid, mask);
    if (result != 0) {
        CString text;
        text.Format(L"SetNamedSecurityInfo failed. Error code: %u", static_cast<unsigned>(result));
        throw CShareException(text);
    }
    return 0;
}

void Mount(CString remote, CString user, CString password) {
    const DWORD result = NPlat::ShareBackend().AddConnection(remote, user, password);
    if (result == 0) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Information))
            NGEventLog::Log(NGEventLog::Information, 13521, CMessage(L"NAS mounted: %1") << remote);
        return;
    }
    CString text;
    switch (result) {
    case 5: text = L"Access denied on mounting nas drive: " + remote; break;
    case 86: text = L"Invalid password on mounting nas drive: " + remote; break;
    case 1219:
        text =
            L"Multiple connections to a server or shared resource by the same user, using more than one user name, "
            L"are not allowed. Disconnect all previous connections to the server or shared resource and try again: " +
            remote;
        break;
    case 1326: text = L"Logon failure: unknown user name or bad password: " + remote; break;
    default: text.Format(L"Error %d when mounting nas drive: %s", static_cast<int>(result), remote); break;
    }
    throw CShareException(text);
}

void Dismount(CString remote) {
    try {
        DWORD result = NPlat::ShareBackend().CancelConnection(remote, false);
        if (result == 2401) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 13519,
                                CMessage(L"Connection to %1 in use when shutting down, using force") << remote);
            result = NPlat::ShareBackend().CancelConnection(remote, true);
        }
        if (result != 0) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 13520,
                                CMessage(L"Error %1 on dismounting nas drive: %2") << result << remote);
        } else if (NGEventLog::IsBeingLogged(NGEventLog::Information)) {
            NGEventLog::Log(NGEventLog::Information, -1, CMessage(L"NAS dismounted successfully: %1") << remote);
        }
    } catch (...) {
        // Dismounting is the last step of its callers: nothing may escape it.
    }
}

} // namespace NShare
