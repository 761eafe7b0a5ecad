// The settings of the service sessions, under the library key's "Services":
// who besides the service's own user and root may connect to its pipes
// ("ServiceGroup", a group name), the largest message a session accepts
// ("MaxMessageSize", bytes) and how long an exchange that has no limit of
// its own may take ("SessionTimeout", ms). Read whenever a session opens.
#pragma once

#include "basecraft/ostreltick.h"
#include "platform/cstring.h"

#include <cstdint>

namespace NSvcBridge {

// No group admitted besides the owner and root.
constexpr std::uint32_t kNoServiceGroup = 0xFFFFFFFFu;
constexpr std::uint32_t kDefaultMaxMessageSize = 256u << 20;
constexpr COstrelTick kDefaultSessionTimeout{120000};

struct SSessionSettings {
    std::uint32_t serviceGroup = kNoServiceGroup;
    std::uint32_t maxMessageSize = kDefaultMaxMessageSize;
    COstrelTick sessionTimeout = kDefaultSessionTimeout;
};

// An unknown group is logged (10860) and admits nobody else.
SSessionSettings ReadSessionSettings();

} // namespace NSvcBridge
