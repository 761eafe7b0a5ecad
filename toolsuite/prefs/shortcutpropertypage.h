// CShortcutPropertyPage: the customise dialog's page that lists the
// desktop's commands with their keyboard shortcuts and assigns, removes,
// resets and exports them in the customisation's working table.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/propsheet.h"

class CCustomizeShortcuts;
class CUIDeskTopWnd;
class CUIShortcutTable;
struct ACCEL;

class CShortcutPropertyPage : public CPropertyPage {
public:
    static constexpr UINT kTemplateId = 10297;
    static constexpr UINT IDC_COMMANDS = 10398;
    static constexpr UINT IDC_DESCRIPTION = 10400;
    static constexpr UINT IDC_ASSIGN = 10401;
    static constexpr UINT IDC_REMOVE = 10402;
    static constexpr UINT IDC_RESET = 10403;
    static constexpr UINT IDC_EXPORT = 10404;

    CShortcutPropertyPage(CUIDeskTopWnd* window, CCustomizeShortcuts* shortcuts);
    ~CShortcutPropertyPage() override;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // The working table is saved by the customise command, not by the page.
    void OnOK() override {}
    void OnCancel() override {}

    CListCtrl& GetCommandList() { return m_list; }
    // A plain navigation key or Delete, which the page never removes.
    static bool IsReserved(const ACCEL& accel);
    // A command's name as a row shows it: trimmed at the left, and the last
    // of ":"-separated parts translated with the part before as its category.
    static CString DisplayName(const CString& name);
    // The command's shortcut texts in table order, joined with ", ".
    static CString ShortcutText(const CUIShortcutTable& table, UINT cmd);
    // One line per named command: "name<TAB>shortcuts" and CR LF, in UTF-8.
    static bool WriteList(const CString& path, CCustomizeShortcuts& shortcuts);

    // The button actions, also for tests that drive the page.
    void AssignShortcut();
    void RemoveShortcuts();
    void ResetAll();
    void ExportList();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnResetButton();

    DECLARE_MESSAGE_MAP()

private:
    void FillList();
    void ShowDescription();
    // The command of the one selected row; 0 without exactly one.
    bool SelectedCommand(UINT* cmd) const;
    void Changed();

    CListCtrl m_list;
    CString m_description;
    CCustomizeShortcuts* m_shortcuts;
};
