// Accelerator tables: keys that a frame turns into commands before the
// focused window sees them.
#pragma once

#include "platform/ui/uitypes.h"

struct ACCEL {
    BYTE fVirt = 0; // FVIRTKEY with the modifiers
    WORD key = 0; // the virtual key, or the character without FVIRTKEY
    WORD cmd = 0; // the command id
};
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// The table's entries: with a null buffer their count, else how many were copied.
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);
// A message that an entry of the table matches becomes WM_COMMAND
// (notification 1) to the window: 1; else 0. Virtual-key entries match
// WM_KEYDOWN and WM_SYSKEYDOWN with exactly their modifiers; character
// entries match WM_CHAR, or WM_SYSCHAR when they carry FALT (Shift and
// Ctrl are already in the character).
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);
