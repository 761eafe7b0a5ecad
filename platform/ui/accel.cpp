#include "platform/ui/accel.h"

#include "platform/ui/wnd.h"

#include <vector>

namespace {

struct CTable {
    std::vector<ACCEL> entries;
};

bool Down(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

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

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
    if (!table || !msg || msg->message != WM_KEYDOWN) return 0;
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd) return 0;
    const BYTE mods = (Down(VK_SHIFT) ? FSHIFT : 0) | (Down(VK_CONTROL) ? FCONTROL : 0) | (Down(VK_MENU) ? FALT : 0);
    for (const ACCEL& a : reinterpret_cast<const CTable*>(table)->entries) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam || (a.fVirt & (FSHIFT | FCONTROL | FALT)) != mods) continue;
        wnd->SendMessage(WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
