// The database service's lock-time form of now, local time
// ("YYYYMMDDhhmmss"), for the test doubles that hold study locks.
#pragma once

#include "platform/cstring.h"

#include <cstdio>
#include <ctime>

namespace NCommonTest {

inline CString LockTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return CString::FromUtf8(text);
}

} // namespace NCommonTest
