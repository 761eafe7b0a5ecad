/*
 * Collects the session settings from the library key into a structure that starts out with its
 * defaults, so a key that cannot be opened yields a complete set: no group, 256 MiB and 120000 ms.
 */
#include "svcbridge/sessionsettings.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "platform/acl.h"

namespace NSvcBridge {

SSessionSettings ReadSessionSettings() {
    SSessionSettings settings;
    CGKey key;
    if (!key.OpenVestral(L"Services", false, false)) return settings;
    const CString group = key.GetTagCString(L"ServiceGroup", CString(), false, false);
    // The lookup fills a separate variable, so a failed one leaves settings.serviceGroup at
    // kNoServiceGroup whatever it wrote here.
    NPlat::UnixGroupId id = NPlat::kNoUnixGroup;
    if (!group.IsEmpty()) {
        if (NPlat::LookupGroupId(group, &id))
            settings.serviceGroup = id;
        else
            NGEventLog::LogIf(NGEventLog::Error, 10860, [&] {
                return NGEventLog::CMessage(L"Unknown service group %1: only the service's own user may connect")
                       << group;
            });
    }
    // A message is at least its head.
    settings.maxMessageSize = key.GetTagDWORD(L"MaxMessageSize", kDefaultMaxMessageSize, 12, 0xFFFFFFFFu, false);
    settings.sessionTimeout =
        COstrelTick(key.GetTagDWORD(L"SessionTimeout", kDefaultSessionTimeout.GetValue(), 1, 0x7FFFFFFEu, false));
    return settings;
}

} // namespace NSvcBridge
