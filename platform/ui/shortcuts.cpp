#include "platform/ui/shortcuts.h"

#include "platform/ui/frame.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"

#include <algorithm>
#include <iterator>

namespace {

struct CKeyName {
    UINT vk;
    const wchar_t* name;
};

// The keys with names of their own; letters, digits and F-keys are made.
constexpr CKeyName kKeyNames[] = {
    {VK_BACK, L"Backspace"},     {VK_TAB, L"Tab"},        {VK_CLEAR, L"Clear"},        {VK_RETURN, L"Enter"},
    {VK_PAUSE, L"Pause"},        {VK_CAPITAL, L"Caps Lock"}, {VK_ESCAPE, L"Esc"},      {VK_SPACE, L"Space"},
    {VK_PRIOR, L"Page Up"},      {VK_NEXT, L"Page Down"}, {VK_END, L"End"},            {VK_HOME, L"Home"},
    {VK_LEFT, L"Left"},          {VK_UP, L"Up"},          {VK_RIGHT, L"Right"},        {VK_DOWN, L"Down"},
    {VK_SNAPSHOT, L"Print Screen"}, {VK_INSERT, L"Insert"}, {VK_DELETE, L"Delete"},    {VK_HELP, L"Help"},
    {VK_APPS, L"Application"},   {VK_MULTIPLY, L"Num *"}, {VK_ADD, L"Num +"},          {VK_SUBTRACT, L"Num -"},
    {VK_DECIMAL, L"Num ."},      {VK_DIVIDE, L"Num /"},   {VK_NUMLOCK, L"Num Lock"},   {VK_SCROLL, L"Scroll Lock"},
    {VK_OEM_1, L";"},            {VK_OEM_PLUS, L"="},     {VK_OEM_COMMA, L","},        {VK_OEM_MINUS, L"-"},
    {VK_OEM_PERIOD, L"."},       {VK_OEM_2, L"/"},        {VK_OEM_3, L"`"},            {VK_OEM_4, L"["},
    {VK_OEM_5, L"\\"},           {VK_OEM_6, L"]"},        {VK_OEM_7, L"'"},
};

struct CModifier {
    BYTE flag;
    const wchar_t* prefix;
};
constexpr CModifier kModifiers[] = {{HOTKEYF_CONTROL, L"Ctrl+"}, {HOTKEYF_SHIFT, L"Shift+"}, {HOTKEYF_ALT, L"Alt+"}};

BYTE ModifiersOf(DWORD hotKey) { return static_cast<BYTE>((hotKey >> 8) & 0xFF); }
UINT KeyOf(DWORD hotKey) { return hotKey & 0xFF; }
DWORD MakeHotKey(UINT vk, BYTE mods) { return (vk & 0xFF) | static_cast<DWORD>(mods) << 8; }

// The same combination: the extended-key bit does not tell two keys apart here.
bool SameCombination(DWORD a, DWORD b) {
    const DWORD mask = 0xFF | static_cast<DWORD>(HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT) << 8;
    return (a & mask) == (b & mask);
}

} // namespace

int SECCommandList::Add(UINT id, const CString& name, const CString& description) {
    m_commands.push_back(SECCommand{id, name, description});
    return GetSize() - 1;
}

void SECCommandList::RemoveAt(int index) {
    if (index >= 0 && index < GetSize()) m_commands.erase(m_commands.begin() + index);
}

int SECCommandList::Find(UINT id) const {
    for (int i = 0; i < GetSize(); ++i)
        if (m_commands[static_cast<std::size_t>(i)].m_nID == id) return i;
    return -1;
}

DWORD SECShortcutUtils::AccelToHotKey(const ACCEL& accel) {
    BYTE mods = 0;
    if (accel.fVirt & FSHIFT) mods |= HOTKEYF_SHIFT;
    if (accel.fVirt & FCONTROL) mods |= HOTKEYF_CONTROL;
    if (accel.fVirt & FALT) mods |= HOTKEYF_ALT;
    return MakeHotKey(accel.key, mods);
}

ACCEL SECShortcutUtils::HotKeyToAccel(DWORD hotKey, UINT cmd) {
    const BYTE mods = ModifiersOf(hotKey);
    ACCEL accel;
    accel.fVirt = FVIRTKEY | FNOINVERT;
    if (mods & HOTKEYF_SHIFT) accel.fVirt |= FSHIFT;
    if (mods & HOTKEYF_CONTROL) accel.fVirt |= FCONTROL;
    if (mods & HOTKEYF_ALT) accel.fVirt |= FALT;
    accel.key = static_cast<WORD>(KeyOf(hotKey));
    accel.cmd = static_cast<WORD>(cmd);
    return accel;
}

CString SECShortcutUtils::GetKeyName(UINT vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return CString(static_cast<wchar_t>(vk));
    if (vk >= VK_F1 && vk < VK_F1 + 24) return CString(L"F") + CString(std::to_wstring(vk - VK_F1 + 1));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return CString(L"Num ") + static_cast<wchar_t>(L'0' + vk - VK_NUMPAD0);
    for (const CKeyName& k : kKeyNames)
        if (k.vk == vk) return k.name;
    return {};
}

CString SECShortcutUtils::GetHotKeyDescription(DWORD hotKey) {
    const CString key = GetKeyName(KeyOf(hotKey));
    if (key.IsEmpty()) return {};
    CString text;
    for (const CModifier& m : kModifiers)
        if (ModifiersOf(hotKey) & m.flag) text += m.prefix;
    return text + key;
}

BOOL SECShortcutUtils::ParseHotKeyDescription(const CString& text, DWORD* hotKey) {
    CString rest = text;
    BYTE mods = 0;
    for (bool found = true; found;) {
        found = false;
        for (const CModifier& m : kModifiers) {
            const CString prefix(m.prefix);
            if (rest.GetLength() > prefix.GetLength() && rest.Left(prefix.GetLength()).CompareNoCase(prefix) == 0) {
                mods |= m.flag;
                rest = rest.Mid(prefix.GetLength());
                found = true;
            }
        }
    }
    for (UINT vk = 1; vk < 0xFF; ++vk) {
        const CString name = GetKeyName(vk);
        if (name.IsEmpty() || name.CompareNoCase(rest) != 0) continue;
        if (hotKey) *hotKey = MakeHotKey(vk, mods);
        return TRUE;
    }
    return FALSE;
}

int SECShortcutTable::Add(const ACCEL& accel) {
    m_accels.push_back(accel);
    return GetSize() - 1;
}

void SECShortcutTable::InsertAt(int index, const ACCEL& accel) {
    m_accels.insert(m_accels.begin() + std::clamp(index, 0, GetSize()), accel);
}

void SECShortcutTable::RemoveAt(int index, int count) {
    if (index < 0 || index >= GetSize() || count <= 0) return;
    m_accels.erase(m_accels.begin() + index, m_accels.begin() + std::min(GetSize(), index + count));
}

int SECShortcutTable::FindAccel(DWORD hotKey) const {
    for (int i = 0; i < GetSize(); ++i) {
        const ACCEL& a = m_accels[static_cast<std::size_t>(i)];
        if ((a.fVirt & FVIRTKEY) && SameCombination(SECShortcutUtils::AccelToHotKey(a), hotKey)) return i;
    }
    return -1;
}

BOOL SECShortcutTable::AssignAccel(DWORD hotKey, UINT cmd) {
    if (KeyOf(hotKey) == 0) return FALSE;
    const ACCEL accel = SECShortcutUtils::HotKeyToAccel(hotKey, cmd);
    const int at = FindAccel(hotKey);
    if (at >= 0)
        m_accels[static_cast<std::size_t>(at)] = accel;
    else
        m_accels.push_back(accel);
    return TRUE;
}

BOOL SECShortcutTable::RemoveAccel(DWORD hotKey) {
    const int at = FindAccel(hotKey);
    if (at < 0) return FALSE;
    RemoveAt(at);
    return TRUE;
}

std::vector<DWORD> SECShortcutTable::GetCommandHotKeys(UINT cmd) const {
    std::vector<DWORD> keys;
    for (const ACCEL& a : m_accels)
        if (a.cmd == cmd) keys.push_back(SECShortcutUtils::AccelToHotKey(a));
    return keys;
}

HACCEL SECShortcutTable::CreateAcceleratorTable() const {
    return ::CreateAcceleratorTable(m_accels.data(), GetSize());
}

BOOL SECShortcutTable::LoadFromFrame(CFrameWnd* frame) {
    if (!frame) return FALSE;
    const HACCEL table = frame->GetDefaultAccelerator();
    m_accels.assign(static_cast<std::size_t>(CopyAcceleratorTable(table, nullptr, 0)), ACCEL{});
    CopyAcceleratorTable(table, m_accels.data(), GetSize());
    return TRUE;
}

BOOL SECShortcutTable::Apply(CFrameWnd* frame) {
    if (!frame) return FALSE;
    const HACCEL old = frame->m_hAccelTable;
    frame->m_hAccelTable = CreateAcceleratorTable();
    DestroyAcceleratorTable(old);
    return TRUE;
}

void SECShortcutTable::ApplyAcceleratorsToMenu(HMENU menu, BOOL recurse) {
    CMenu* view = CMenu::FromHandle(menu);
    if (!view) return;
    for (int i = 0; i < view->GetMenuItemCount(); ++i) {
        if (CMenu* popup = view->GetSubMenu(i)) {
            if (recurse) ApplyAcceleratorsToMenu(popup->GetSafeHmenu(), TRUE);
            continue;
        }
        const UINT id = view->GetMenuItemID(i);
        if (id == 0 || id == kMenuError) continue;
        CString text;
        view->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        const int tab = text.Find(L'\t');
        CString label = tab >= 0 ? text.Left(tab) : text;
        const auto it = std::find_if(m_accels.begin(), m_accels.end(), [id](const ACCEL& a) { return a.cmd == id; });
        if (it != m_accels.end()) {
            const CString key = (it->fVirt & FVIRTKEY) ? SECShortcutUtils::GetHotKeyDescription(
                                                              SECShortcutUtils::AccelToHotKey(*it))
                                                        : CString((it->fVirt & FALT) ? L"Alt+" : L"") +
                                                              static_cast<wchar_t>(it->key);
            label += L'\t';
            label += key;
        }
        if (label == text) continue;
        const UINT state = view->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_RADIOCHECK);
        view->ModifyMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | state, id, label);
    }
}
