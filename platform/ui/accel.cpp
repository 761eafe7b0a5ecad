/*
 * Keeps a heap copy of accelerator entries behind an opaque handle and turns matching key messages
 * into WM_COMMAND. The handle is the cast pointer to that copy, so the caller's array may go after
 * creation, but the handle must be destroyed once and not used afterwards. Translation walks the
 * entries in order and the first match wins.
 */
#include "platform/ui/accel.h"

#include "platform/ui/input.h"
#include "platform/ui/wnd.h"

#include <algorithm>

#include <vector>

namespace {

struct CTable {
    std::vector<ACCEL> entries;
};

// As the key message found them: the user may have let go by the time it is handled.
bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

} // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (!entries || count <= 0) return nullptr;
    auto* table = new CTable{std::vector<ACCEL>(entries, entries + count)};
    return reinterpret_cast<HACCEL>(table);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    delete reinterpret_cast<CTable*>(table);
    return table != nullptr;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count) {
    if (!table) return 0;
    const std::vector<ACCEL>& all = reinterpret_cast<const CTable*>(table)->entries;
    if (!entries) return static_cast<int>(all.size());
    // A count above the size is cut to it; a negative one copies nothing and gives 0.
    const int n = std::min(count, static_cast<int>(all.size()));
    std::copy_n(all.begin(), std::max(n, 0), entries);
    return std::max(n, 0);
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
    if (!table || !msg) return 0;
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!key && !character) return 0;
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd) return 0;
    const bool alt = Down(VK_MENU) || (msg->lParam & KF_ALTDOWN_BIT) != 0;
    // Same bits as fVirt, so whole sets compare: Ctrl+Shift gives 0x08 | 0x04 = 0x0C, which an
    // entry with FCONTROL alone does not match.
    const BYTE mods = (Down(VK_SHIFT) ? FSHIFT : 0) | (Down(VK_CONTROL) ? FCONTROL : 0) | (alt ? FALT : 0);
    for (const ACCEL& a : reinterpret_cast<const CTable*>(table)->entries) {
        if (a.key != msg->wParam || key != ((a.fVirt & FVIRTKEY) != 0)) continue;
        if (key ? (a.fVirt & (FSHIFT | FCONTROL | FALT)) != mods : ((a.fVirt & FALT) != 0) != alt) continue;
        wnd->SendMessage(WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
