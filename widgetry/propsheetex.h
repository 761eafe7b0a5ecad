// CUIPropertySheetEx and CUIPropertyPageEx: property sheets and pages that
// follow their monitor group (the sheet grows with its factor, its tab
// control and buttons follow its edges, each page takes the group's font
// and cannot shrink below its scaled template), with a wizard mode in
// which the user must run through all pages: no Cancel, Back, Next and
// Finish set page by page, and cancelling refused with a message.
#pragma once

#include "widgetry/wndmove.h"

#include "basecraft/rg.h"
#include "platform/ui/propsheet.h"

#include <memory>

class CUIPropertyPageEx : public CUIControl<CPropertyPage> {
public:
    CUIPropertyPageEx() = default;
    CUIPropertyPageEx(UINT templateId, UINT captionId);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnQueryCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // A rectangle times the factor, each coordinate rounded half up.
    static CRect ScaleRect(const CRect& rect, double factor);

protected:
    void OnGetMinMaxInfo(MINMAXINFO* info);

    int m_nTemplateWidth = 0;
    int m_nTemplateHeight = 0;

    DECLARE_MESSAGE_MAP()
};

class CUIPropertySheetEx : public CUIControl<CPropertySheet> {
public:
    CUIPropertySheetEx() = default;
    CUIPropertySheetEx(const wchar_t* caption, CWnd* parent, UINT selectPage);
    ~CUIPropertySheetEx() override;

    void SetWizardMode() { CPropertySheet::SetWizardMode(); }
    void SetWizardMode(bool runAllPages, const CString& cancelMessage);
    bool HasWizardMode() const { return IsWizard(); }
    bool RunAllPages() const { return m_bRunAllPages; }
    CString GetCancelErrorMessage() const { return m_strCancelMessage; }

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnGetMinMaxInfo(MINMAXINFO* info);

    int m_nTemplateWidth = 0;
    int m_nTemplateHeight = 0;
    RG<CUIControl<CButton>*> m_anchoredButtons;
    std::unique_ptr<CUIControl<CTabCtrl>> m_pTabCtrl;
    bool m_bRunAllPages = false;
    CString m_strCancelMessage;

    DECLARE_MESSAGE_MAP()
};
