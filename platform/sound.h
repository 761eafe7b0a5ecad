// PlaySoundW in the shape of the Win32 multimedia call: plays a WAV file on
// ALSA's default device. The player is the module LvPlatformSound, loaded
// on first use; with SND_ASYNC the call returns once playing has started.
#pragma once

#include "platform/cstring.h"
#include "platform/types.h"

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_FILENAME = 0x00020000;

// Only file names are played (SND_FILENAME); the module handle is ignored.
// False, with the last error set, when the file cannot be read or the
// device cannot be opened, or without the module (ELIBACC).
bool PlaySoundW(const CString& file, HINSTANCE module, DWORD flags);

namespace NPlat {

// Waits until every sound started asynchronously has ended; false when
// some still plays after the time-out (milliseconds).
bool WaitForSounds(DWORD timeout);

} // namespace NPlat
