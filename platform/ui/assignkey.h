// The kit's key assignment: a field that takes the key combination the
// user presses, and the dialog that binds such a combination to one of a
// list of commands in a shortcut table (changes reach the table on OK).
#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/shortcuts.h"

// Holds the last combination pressed while it had the focus (Backspace
// alone clears it; Tab, Enter and Esc alone are left to the dialog); tells
// its parent with EN_CHANGE.
class SECHotKeyCtrl : public CWnd {
public:
    static constexpr const wchar_t* kClassName = L"LvHotKey";
    // The class a template names for this field (registered once).
    static void RegisterWndClass();

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The combination as a hot key (key in the low byte, HOTKEYF_ bits above), 0 for none.
    DWORD GetHotKey() const { return m_dwHotKey; }
    void SetHotKey(DWORD hotKey);

    // The field's keys are its own before a dialog or frame sees them.
    BOOL PreTranslateMessage(MSG* msg) override;

    DECLARE_MESSAGE_MAP()

protected:
    void OnPaint();

private:
    DWORD m_dwHotKey = 0;
};

class SECAssignKeyDlg : public CDialog {
public:
    // The dialog's controls.
    static constexpr UINT IDC_COMMANDS = 2001; // list of the commands
    static constexpr UINT IDC_KEYS = 2002; // the keys of the selected command
    static constexpr UINT IDC_HOTKEY = 2003; // the field for a new combination
    static constexpr UINT IDC_ASSIGN = 2004;
    static constexpr UINT IDC_REMOVE = 2005; // removes the key selected in IDC_KEYS
    static constexpr UINT IDC_ASSIGNED = 2006; // which command has the combination now

    SECAssignKeyDlg(SECCommandList& commands, SECShortcutTable& table, CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    // Modeless, for a host that runs its own loop.
    BOOL Create(CWnd* parent);

    // The table as edited so far (the given table changes on OK).
    const SECShortcutTable& GetWorkingTable() const { return m_work; }
    // The command selected when the dialog opens (the first without one).
    void SetInitialCommand(UINT cmd) { m_initialCommand = cmd; }
    // The combination the user settled on: the one in the field at OK, else
    // the last one assigned; 0 for none.
    DWORD GetPickedHotKey() const { return m_picked; }

    BOOL OnInitDialog() override;
    void OnOK() override;

    DECLARE_MESSAGE_MAP()

protected:
    void OnCommandChange();
    void OnHotKeyChange();
    void OnAssign();
    void OnRemove();

private:
    static CDialogTemplate MakeTemplate();
    UINT SelectedCommand() const;
    void ShowKeys();

    SECCommandList& m_commands;
    SECShortcutTable& m_table;
    SECShortcutTable m_work;
    UINT m_initialCommand = 0;
    DWORD m_picked = 0;
};
