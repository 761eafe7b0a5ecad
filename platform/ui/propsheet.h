// CPropertySheet and CPropertyPage: a dialog of pages, either behind a
// tab control (0x3020) with OK, Cancel and Apply, or as a wizard (the
// PSH_WIZARD flag) with Back (0x3023), Next (0x3024), Finish (0x3025),
// Cancel and a separator line (0x3026). Pages are child dialogs made from
// their templates when first shown; the sheet sizes itself to the largest.
#pragma once

#include "platform/ui/commctrl.h"
#include "platform/ui/dialog.h"

#include <vector>

constexpr UINT ID_WIZBACK = 0x3023;
constexpr UINT ID_WIZNEXT = 0x3024;
constexpr UINT ID_WIZFINISH = 0x3025;
constexpr UINT ID_APPLY_NOW = 0x3021;
constexpr UINT AFX_IDC_TAB_CONTROL = 0x3020;
constexpr UINT AFX_IDC_WIZARD_LINE = 0x3026;
constexpr DWORD PSH_WIZARD = 0x00000020;
// A sheet without the Apply button: OK and Cancel take the places at the right.
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
constexpr LPARAM PSWIZB_BACK = 0x1;
constexpr LPARAM PSWIZB_NEXT = 0x2;
constexpr LPARAM PSWIZB_FINISH = 0x4;

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    CPropertyPage() = default;
    // The caption comes from the string table (0: the template's caption).
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    void Construct(UINT templateId, UINT captionId = 0);

    // Asked when the page is about to show and when it is left; false keeps things as they are.
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return UpdateData(TRUE); }
    // Asked before the sheet cancels; false keeps it open.
    virtual BOOL OnQueryCancel() { return TRUE; }
    // Called by the sheet for every page it made when the user cancels.
    virtual void OnReset() {}
    // The page to go to: 0 the next or previous one, -1 none, else the
    // template id of the page (none when no page of the sheet has it).
    virtual LRESULT OnWizardBack() { return 0; }
    virtual LRESULT OnWizardNext() { return 0; }
    virtual BOOL OnWizardFinish() { return TRUE; }
    // Called by the sheet for every page it made when the user confirms
    // (after the active page was left); the base does nothing. Enter and
    // Escape in a page are the sheet's.
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // OK and Cancel commands that reach a page are its sheet's.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The page's changed state: the sheet's Apply button is enabled while a page is changed.
    void SetModified(BOOL changed = TRUE);
    bool IsModified() const { return m_bModified; }

    CString GetCaption() const;
    CPropertySheet* GetSheet() const;

private:
    UINT m_nCaptionId = 0;
    bool m_bModified = false;
};

struct PROPSHEETHEADERW {
    DWORD dwFlags = 0;
};

class CPropertySheet : public CDialog {
public:
    CPropertySheet() = default;
    CPropertySheet(const wchar_t* caption, CWnd* parent = nullptr, UINT selectPage = 0);

    // The pages stay their caller's.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    int GetActiveIndex() const { return m_nActive; }
    BOOL SetActivePage(int index);
    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
    bool IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
    void SetWizardButtons(DWORD flags) { SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags)); }
    CTabCtrl* GetTabControl() const { return static_cast<CTabCtrl*>(GetDlgItem(static_cast<int>(AFX_IDC_TAB_CONTROL))); }
    // Modal: IDOK, IDCANCEL or ID_WIZFINISH.
    INT_PTR DoModal() override;
    // Whether the running sheet was started by DoModal.
    bool IsModal() const { return m_bModalRun; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Ctrl+Tab and Ctrl+Page Down show the next page, Ctrl+Shift+Tab and
    // Ctrl+Page Up the one before (round the end); a wizard's pages keep
    // their order. The application asks the sheet of a key's window before
    // that window and its parents, which may take such keys themselves.
    bool TurnPageByKey(const MSG& msg);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    PROPSHEETHEADERW m_psh;

protected:
    // The template of the sheet's own window, sized to the largest page.
    CDialogTemplate MakeTemplate() const;
    // Where the active page stands: the tab control's display area, or a wizard page's template place.
    CRect PageRect(const CPropertyPage* page) const;

private:
    CString m_strCaption;
    std::vector<CPropertyPage*> m_pages;
    int m_nActive = -1;
    UINT m_nStartPage = 0;
    bool m_bModalRun = false;
};
