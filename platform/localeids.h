#pragma once
// Locale identifiers of the date, time and automation calls, declared once
// for both. Linux has no locale identifiers: every identifier but the
// invariant one means the user's own locale (LC_TIME of the environment).

constexpr unsigned long LOCALE_USER_DEFAULT = 0x0400;
constexpr unsigned long LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr unsigned long LOCALE_INVARIANT = 0x007F;
