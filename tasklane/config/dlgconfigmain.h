// CDlgConfigMain: the configuration dialog of the implementation, with
// the "General" page and the three pages of list definitions. It edits a
// working copy of the definitions; OK hands the settings and the working
// copy to the implementation and marks it modified, Cancel leaves the
// implementation, its definitions and the stored ones as they were.
#pragma once

#include "basecraft/rgr.h"
#include "orderlink/rismetalistitem.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/tabctrlex.h"

#include <vector>

class CDlgConfig;
class CImplementation;

class CDlgConfigMain : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 934;
    static constexpr int kTabControl = 1018;
    static constexpr int kHelpButton = 57670;

    CDlgConfigMain(CWnd* parent, CImplementation* implementation);
    ~CDlgConfigMain() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Help for the current page: WM_COMMANDHELP to its window.
    virtual void OnHelp();

    // For tests: the pages in tab order and the working copy.
    const std::vector<CDlgConfig*>& GetPages() const { return m_pages; }
    const RGR<IRisMetaListItem>& GetWorkingCopy() const { return m_definitions; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // A change of tab shows the new page's data afresh.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void AddPage(CDlgConfig* page, const CString& caption);

    CImplementation* m_implementation;
    CUITabCtrlEx m_tabs;
    CUIControl<CButton> m_ok;
    CUIControl<CButton> m_cancel;
    CUIControl<CButton> m_help;
    std::vector<CDlgConfig*> m_pages; // owned
    RGR<IRisMetaListItem> m_definitions;

    DECLARE_MESSAGE_MAP()
};
