// CDialog: a window made from a dialog template, modal (DoModal runs a
// loop of its own until EndDialog) or modeless (Create). Its controls are
// windows of the template's classes with their ids, laid out from the
// template font's metrics. CDataExchange moves values between controls
// and members.
#pragma once

#include "platform/ui/dlgtemplate.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

#include <memory>

class CDialog;

class CDataExchange {
public:
    CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd) {}
    // The control of the id; a missing control is a fault of the template, reported as a failed exchange.
    HWND PrepareCtrl(int id);
    // The control of the last PrepareCtrl, for the DDV checks that follow.
    HWND m_hWndLastControl = nullptr;
    // Ends the exchange as failed (the value did not validate).
    void Fail() { m_bFailed = true; }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    bool m_bFailed = false;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
// Unsigned and floating numbers; a text that is no such number fails the
// exchange with a message and leaves the value alone.
void DDX_Text(CDataExchange* dx, int id, DWORD& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// The box's text. Loading selects the item of that text (case ignored); a
// box with an edit part shows a text that is no item in its edit.
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
// Binds a member control object to the template's control.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// Checks of a value just saved from the control named by the last DDX call:
// outside the bounds, the user is told so, the control gets the focus and
// the exchange fails. Loading checks nothing.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MinMaxDWord(CDataExchange* dx, DWORD const& value, DWORD minimum, DWORD maximum);
void DDV_MinMaxDouble(CDataExchange* dx, double const& value, double minimum, double maximum);
// Also limits the edit control to that many characters when loading.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modeless, from the template of the id (or of InitModalIndirect).
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const CDialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    // A template kept in memory, for DoModal.
    BOOL InitModalIndirect(const CDialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    // Creates the dialog, disables its owner and the thread's other shown
    // top-level windows (enabled again at its end), runs the application's pump
    // until EndDialog and gives its result; -1 when it could not be made.
    // While no message waits it sends WM_KICKIDLE to itself with the idle count.
    virtual INT_PTR DoModal();
    // Ends a modal run (after the message being handled) or hides a modeless dialog.
    void EndDialog(int result);
    // Whether the loop of a modal dialog (a message box too) runs now on
    // the UI thread, the dialogs' thread.
    static bool IsModalLoopRunning();

    UINT GetTemplateId() const { return m_nIDHelp; }
    const CDialogTemplate* GetTemplate() const { return m_pTemplate.get(); }
    // The dialog-unit rectangle in pixels of this dialog's font.
    void MapDialogRect(RECT* rect) const;
    DWORD GetDefID() const;
    void SetDefID(UINT id);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void NextDlgCtrl() const;
    BOOL CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void SetDlgItemText(int id, const wchar_t* text);
    int GetDlgItemText(int id, CString& text) const;
    void GotoDlgCtrl(CWnd* control);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDHelp = 0; // the template id
    CWnd* m_pParentWnd = nullptr;

    DECLARE_MESSAGE_MAP()

public:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

private:
    BOOL CreateFromTemplate(CWnd* parent);
    void OnOkCommand();
    void OnCancelCommand();

    std::shared_ptr<const CDialogTemplate> m_pTemplate;
    CFont m_font;
    CSize m_baseUnits;
    bool m_bModal = false;
    bool m_bEndModal = false;
    int m_nModalResult = -1;
    UINT m_nDefId = IDOK;
};
