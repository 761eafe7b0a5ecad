// The kit's keyboard shortcuts: commands with their names, hot keys (a key
// with its modifiers, as a key-assignment field gives it) with their
// readable names, and a table of accelerator entries that a frame turns
// into its accelerator table and a menu shows beside its items.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/accel.h"

#include <vector>

class CFrameWnd;

// The modifier bits of a hot key (its second byte); the first byte is the key.
constexpr BYTE HOTKEYF_SHIFT = 0x01;
constexpr BYTE HOTKEYF_CONTROL = 0x02;
constexpr BYTE HOTKEYF_ALT = 0x04;
constexpr BYTE HOTKEYF_EXT = 0x08;

// A command the user may bind a key to.
struct SECCommand {
    UINT m_nID = 0;
    CString m_strName;
    CString m_strDescription;
};

// The commands offered for binding, in the order they were added.
class SECCommandList {
public:
    virtual ~SECCommandList() = default;
    int GetSize() const { return static_cast<int>(m_commands.size()); }
    const SECCommand& operator[](int index) const { return m_commands[static_cast<std::size_t>(index)]; }
    SECCommand& operator[](int index) { return m_commands[static_cast<std::size_t>(index)]; }
    int Add(UINT id, const CString& name, const CString& description = CString());
    void RemoveAt(int index);
    void RemoveAll() { m_commands.clear(); }
    // The index of the first command with the id, or -1.
    int Find(UINT id) const;

protected:
    std::vector<SECCommand> m_commands;
};

namespace SECShortcutUtils {
// A table entry as a hot key; a character entry keeps its character as the key.
DWORD AccelToHotKey(const ACCEL& accel);
// A virtual-key entry for the hot key and command.
ACCEL HotKeyToAccel(DWORD hotKey, UINT cmd);
// The name of a key alone: "O", "F5", "Page Down", "Num 7", ";"; empty for a key without one.
CString GetKeyName(UINT virtualKey);
// The modifiers and key as "Ctrl+Shift+Alt+Key" (those held, in this order).
CString GetHotKeyDescription(DWORD hotKey);
// The hot key a description names (the names GetHotKeyDescription gives,
// modifiers in any order, case ignored); false for an unknown name.
BOOL ParseHotKeyDescription(const CString& text, DWORD* hotKey);
} // namespace SECShortcutUtils

// Accelerator entries in table order, with the commands they run.
class SECShortcutTable {
public:
    SECShortcutTable() = default;
    SECShortcutTable(const SECShortcutTable&) = default;
    SECShortcutTable& operator=(const SECShortcutTable&) = default;
    virtual ~SECShortcutTable() = default;

    int GetSize() const { return static_cast<int>(m_accels.size()); }
    ACCEL& operator[](int index) { return m_accels[static_cast<std::size_t>(index)]; }
    const ACCEL& operator[](int index) const { return m_accels[static_cast<std::size_t>(index)]; }
    ACCEL GetAt(int index) const { return m_accels[static_cast<std::size_t>(index)]; }
    void SetAt(int index, const ACCEL& accel) { m_accels[static_cast<std::size_t>(index)] = accel; }
    int Add(const ACCEL& accel);
    void InsertAt(int index, const ACCEL& accel);
    void RemoveAt(int index, int count = 1);
    void RemoveAll() { m_accels.clear(); }

    // Binds the hot key to the command: an entry of that combination takes
    // the command, else an entry is appended.
    virtual BOOL AssignAccel(DWORD hotKey, UINT cmd);
    // Unbinds the combination; false when nothing had it.
    BOOL RemoveAccel(DWORD hotKey);
    // The entry of the combination, or -1.
    int FindAccel(DWORD hotKey) const;
    // The hot keys that run the command, in table order.
    std::vector<DWORD> GetCommandHotKeys(UINT cmd) const;

    // A new accelerator table of the entries (the caller destroys it); null when empty.
    HACCEL CreateAcceleratorTable() const;
    // The entries of the frame's accelerator table.
    virtual BOOL LoadFromFrame(CFrameWnd* frame);
    // The frame translates with a table of these entries from now on; the
    // table it had is destroyed.
    virtual BOOL Apply(CFrameWnd* frame);
    // Each item whose command has a key shows its first key after a tab
    // ("Open\tCtrl+O"); an item whose command has none loses an old one.
    virtual void ApplyAcceleratorsToMenu(HMENU menu, BOOL recurse);
    // Where a table keeps itself is its owner's choice: the kit's table
    // keeps nothing and says so (false).
    virtual BOOL Load() { return FALSE; }
    virtual BOOL Save() { return FALSE; }

protected:
    std::vector<ACCEL> m_accels;
};
