// Keyboard and mouse input as the window messages carry it: virtual-key
// codes, the key-state flags of mouse messages, the bits of a key message's
// lParam, the wheel's unit, and the mouse cursor with its standard shapes.
#pragma once

#include "platform/ui/uitypes.h"

// Key flags in the wParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// One notch of the wheel; WM_MOUSEWHEEL carries multiples of it (signed,
// positive away from the user) in the high word of wParam, the key flags in
// the low word, and the pointer in screen coordinates in lParam.
constexpr int WHEEL_DELTA = 120;
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }

// The lParam of key and character messages: repeat count in bits 0-15, scan
// code in 16-23, and these flags.
constexpr LPARAM KF_EXTENDED_BIT = LPARAM(1) << 24; // a key of the enhanced keyboard (arrows, navigation block)
constexpr LPARAM KF_ALTDOWN_BIT = LPARAM(1) << 29; // Alt is held
constexpr LPARAM KF_REPEAT_BIT = LPARAM(1) << 30; // the key was down before
constexpr LPARAM KF_UP_BIT = LPARAM(1) << 31; // the key is being released

// Virtual-key codes ('0'-'9' and 'A'-'Z' stand for themselves).
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60; // to VK_NUMPAD9 = 0x69
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70; // to VK_F24 = 0x87
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_OEM_1 = 0xBA; // ;:
constexpr UINT VK_OEM_PLUS = 0xBB; // =+
constexpr UINT VK_OEM_COMMA = 0xBC; // ,<
constexpr UINT VK_OEM_MINUS = 0xBD; // -_
constexpr UINT VK_OEM_PERIOD = 0xBE; // .>
constexpr UINT VK_OEM_2 = 0xBF; // /?
constexpr UINT VK_OEM_3 = 0xC0; // `~
constexpr UINT VK_OEM_4 = 0xDB; // [{
constexpr UINT VK_OEM_5 = 0xDC; // \|
constexpr UINT VK_OEM_6 = 0xDD; // ]}
constexpr UINT VK_OEM_7 = 0xDE; // '"

// Hit-test code of WM_SETCURSOR's lParam: the pointer is over the client area.
constexpr WORD HTCLIENT = 1;

// Standard cursors, for LoadCursor with no instance.
constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_IBEAM = 32513;
constexpr UINT IDC_WAIT = 32514;
constexpr UINT IDC_CROSS = 32515;
constexpr UINT IDC_UPARROW = 32516;
constexpr UINT IDC_SIZENWSE = 32642;
constexpr UINT IDC_SIZENESW = 32643;
constexpr UINT IDC_SIZEWE = 32644;
constexpr UINT IDC_SIZENS = 32645;
constexpr UINT IDC_SIZEALL = 32646;
constexpr UINT IDC_NO = 32648;
constexpr UINT IDC_HAND = 32649;
constexpr UINT IDC_APPSTARTING = 32650;
constexpr UINT IDC_HELP = 32651;

// A standard cursor; null for another instance or an unknown id.
HCURSOR LoadCursor(HINSTANCE instance, UINT id);
// Shows the cursor over the window under the pointer until the pointer
// moves on (a window keeps a shape by answering WM_SETCURSOR); gives the
// previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

namespace NUi {
// The standard id of a cursor, or 0.
UINT StandardCursorId(HCURSOR cursor);
} // namespace NUi
