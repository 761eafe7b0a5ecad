// Accelerator tables: keys that a frame turns into commands before the
// focused window sees them.
#pragma once

#include "platform/ui/uitypes.h"

struct ACCEL {
    BYTE fVirt = 0; // FVIRTKEY with the modifiers
    WORD key = 0; // the virtual key
    WORD cmd = 0; // the command id
};
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A key-down message that an entry of the table matches (key and exactly
// its modifiers) becomes WM_COMMAND (notification 1) to the window: 1; else 0.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);
