// CLVSpecialCommandsPage: the customisation sheet's page of the viewer's
// special commands (list, New, Modify, Delete, the selected command's
// shortcuts); CLVSpecialCommandsEdit: the dialog that names one, picks its
// statuses, what it saves and where the viewer goes next, and binds a key.
// Changes stay in the manager until the sheet's OK stores them.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/ui/propsheet.h"
#include "widgetry/dialogex.h"

#include <functional>

class CCustomizeShortcuts;
class CLVDeskTopWnd;
class CUICommandList;
class CUIShortcutTable;

class CLVSpecialCommandsEdit : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 30537;
    static constexpr int kName = 591, kStatuses = 585, kNewStatus = 586, kNewStatusLabel = 594, kPrevious = 587,
                         kNext = 588, kClose = 592, kSave = 612, kAssign = 589;
    // The text of the new-status entry that keeps the statuses.
    static constexpr UINT kKeepStatus = 30785;

    CLVSpecialCommandsEdit(CWnd* parent, CUICommandList* commands, CUIShortcutTable* shortcuts);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // What the page sets before and reads after the dialog.
    RG<CString> currentStatuses;
    CString name;
    CString newStatus;
    DWORD nextItem = 0;
    bool save = true;
    DWORD shortcut = 0;
    CString formerName;
    bool newCommand = true;

    DECLARE_MESSAGE_MAP()

protected:
    void OnAssign();
    void OnNextItem();
    void OnSaveClicked();
    void OnNameChanged();
    void OnNewStatusChanged();

private:
    void EnableNewStatus();

    CUICommandList* m_commands;
    CUIShortcutTable* m_shortcuts;
};

class CLVSpecialCommandsPage : public CPropertyPage {
public:
    static constexpr UINT kTemplate = 30536;
    static constexpr int kList = 580, kShortcuts = 581, kNew = 582, kModify = 583, kDelete = 584;

    CLVSpecialCommandsPage(CLVDeskTopWnd* frame, const CGKey& userKey, CCustomizeShortcuts* customize);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // Stores the commands and lets the frame rebuild its extra commands.
    void OnOK() override;
    // The stored commands come back.
    void OnReset() override;

    // Who edits a command: the dialog unless a test says otherwise.
    using Editor = std::function<bool(CLVSpecialCommandsEdit& dialog)>;
    void SetEditor(Editor editor) { m_editor = std::move(editor); }

    DECLARE_MESSAGE_MAP()

protected:
    void OnNew() { EditCommand(false); }
    void OnModify() { EditCommand(true); }
    void OnDelete();
    void Refresh();

private:
    void EditCommand(bool modify);

    CLVDeskTopWnd* m_frame;
    CGKey m_userKey;
    CCustomizeShortcuts* m_customize;
    CUICommandList* m_commands;
    CUIShortcutTable* m_shortcuts;
    Editor m_editor;
};
