// CUIDialogEx: the base of stand-alone dialogs. It keeps its place, size
// and maximised state under a configuration key the owner chooses, offers
// the "do not show again" check box (control 19000) when its template has
// one, tags its window with its template id ("ID"), keeps idle processing
// going while modal, and disables this thread's other top-level windows
// during a modal run.
#pragma once

#include "widgetry/childwndex.h"
#include "widgetry/helplevel.h"

#include "basecraft/gkey.h"

// The control id of the skip check box in any template.
constexpr UINT IDC_UI_SKIP_DIALOG = 19000;

class CUIDialogEx : public CUIChildWndEx {
public:
    // Without a template id: for dialogs built from memory templates.
    explicit CUIDialogEx(bool adminHelp = false);
    CUIDialogEx(UINT templateId, CWnd* parent, bool adminHelp = false);

    // Opens (creating) the sub-key name of base and reads the stored
    // values; called by the owner before the dialog shows. Without it
    // nothing is read or written.
    virtual void InitDialog(const CGKey& base, const CString& name, bool rememberGeometry);
    // Closes the dialog when the user's authentication fails.
    virtual void OnAuthenticationFailure();

    INT_PTR DoModal() override;
    void OnOK() override { CDialog::OnOK(); }
    void OnCancel() override { CDialog::OnCancel(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Frames offer their shortcuts as for any form.
    using CUIAccelTranslator::SetAccelTable;

protected:
    // A table offered directly is declined.
    virtual bool SetAccelTable(HACCEL) { return false; }
    virtual void ReadFromRegistry();
    virtual void WriteToRegistry();
    void DoDataExchange(CDataExchange* dx) override;

    bool HasSkipOption() const;
    bool ShiftKeyIsDown() const;
    // Posts the default button's command to the dialog.
    void DoDefaultButton();
    bool IsKeyOpen() const { return m_bKeyOpen; }

    CGKey m_key;
    CRect m_rectStored; // screen coordinates; width and height at scale 1
    bool m_bMaximized = false;
    bool m_bRememberGeometry = false;
    bool m_bShowDialog = true;
    CUIAutoHelpAdmin m_helpAdmin;

private:
    void OnInitDialogDone();
    void OnDestroyDialog();
    bool OnUnhandledCommand(WPARAM wParam, LPARAM lParam);
    bool m_bKeyOpen = false;
};
