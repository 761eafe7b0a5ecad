// The values of the study write lock and the origin lock: the kind asked
// for, the service's answer and the error shown to the user.
#pragma once

#include <cstdint>

// Small numbers chosen by the caller; sent unchanged.
enum EDB_LockType : std::uint32_t {};
// The service's answer; 0 when nothing was granted. A caller holds the lock
// when the answer equals the kind it asked for.
enum EDB_LockResult : std::uint32_t {};
// 0 to 8 carry a text the user interface shows; 0xFFFF is no error.
enum EDBError : std::uint32_t {
    kDBErrorNoService = 8,
    kDBErrorNone = 0xFFFF,
};
