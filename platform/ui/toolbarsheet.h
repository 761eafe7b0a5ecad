// The customise sheet of a frame's toolbars: a page listing the toolbars
// with a button that gives the selected one its default buttons back (and
// one for all of them). While the sheet is up the manager is in
// configuration mode, so buttons are dragged off and onto the toolbars
// with a plain press, and the frame takes input beside the modal sheet.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/propsheet.h"

#include <vector>

class SECToolBarManager;

class SECToolBarsPage : public CPropertyPage {
public:
    explicit SECToolBarsPage(SECToolBarManager* manager);
    static constexpr UINT kTemplateId = 0xE840;
    static constexpr UINT IDC_TOOLBAR_LIST = 0xE841;
    static constexpr UINT IDC_TOOLBAR_RESET = 0xE842;
    static constexpr UINT IDC_TOOLBAR_RESET_ALL = 0xE843;

    BOOL OnInitDialog() override;
    // The toolbars the list shows, in its order.
    const std::vector<UINT>& ListedToolBars() const { return m_ids; }

    DECLARE_MESSAGE_MAP()

protected:
    void OnResetToolBar();
    void OnResetAll();

    SECToolBarManager* m_pManager;
    CListBox m_list;
    std::vector<UINT> m_ids;
};

class SECToolBarSheet : public CPropertySheet {
public:
    SECToolBarSheet(SECToolBarManager* manager, CWnd* parent = nullptr, const wchar_t* caption = L"Customize");
    ~SECToolBarSheet() override;

    BOOL OnInitDialog() override;
    SECToolBarsPage& GetToolBarsPage() { return m_page; }

    DECLARE_MESSAGE_MAP()

protected:
    // Configuration mode ends however the sheet closes.
    void OnDestroy();

    SECToolBarManager* m_pManager;
    SECToolBarsPage m_page;
    bool m_bConfiguring = false;
};
