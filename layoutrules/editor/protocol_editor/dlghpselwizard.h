// CUIDlgHPSelWizard: the choice of one of the protocol editor's wizard
// plug-ins by name, with the description of the one selected; the choice
// is remembered as "LastUsed" of the given key.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

class CUIDlgHPSelWizard : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 19470;
    static constexpr int kList = 19603;
    static constexpr int kDescription = 19604;

    // Neither the key nor the libraries (each with "GetWizardInfo") are owned.
    CUIDlgHPSelWizard(CWnd* parent, CGKey* key, RG<HINSTANCE>* libraries);

    // After IDOK: the index into the libraries; -1 without any.
    int GetSelection() const { return m_selection; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnSelChange();
    void OnDblClk() { OnOK(); }

    DECLARE_MESSAGE_MAP()

private:
    CUIControl<CListBox> m_list;
    int m_selection = -1;
    CString m_description;
    RG<HINSTANCE>* m_libraries;
    CGKey* m_wizardsKey;
    RG<CString> m_descriptions;
};
