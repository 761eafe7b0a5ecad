// CUIDlgHPCreate: asks how a new hanging protocol is made: empty, to be
// drawn in the editor, or by one of the creation wizards it is shown. It
// returns the choice and neither loads nor runs a wizard.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

#include <array>

class CUIDlgHPCreate : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 19611;

    // The dialog keeps its skip option in the sub-key "DialogInfo" of key.
    CUIDlgHPCreate(CWnd* parent, const CGKey& key, bool useWizard, int wizardIndex, const RG<CString>& wizardNames,
                   const RG<CString>& wizardDescriptions);

    bool UseWizard() const { return m_choice == 1; }
    // The chosen wizard: an index of the names (-1 for none); meaningful after IDOK with UseWizard.
    int GetWizardIndex() const { return m_wizardIndex; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnEmptyChosen();
    void OnWizardChosen();
    void OnWizardSelected() { ShowDescription(); }

    DECLARE_MESSAGE_MAP()

private:
    void EnableWizardChoice(bool enable);
    void ShowDescription();

    std::array<CUIControl<CStatic>, 3> m_statics; // 19584, 19588, 19589
    CUIControl<CButton> m_emptyRadio;
    CUIControl<CButton> m_wizardRadio;
    CUIControl<CListBox> m_wizardList;
    CUIControl<CEdit> m_description;
    CUIControl<CButton> m_skip;
    std::array<CUIControl<CButton>, 3> m_buttons; // OK, Cancel, Help

    int m_choice;
    RG<CString> m_wizardNames;
    RG<CString> m_wizardDescriptions;
    int m_wizardIndex;
};
