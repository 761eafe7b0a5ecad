// CDlgConfigGeneral: the "General" page of the configuration dialog: the
// translation, access-check and audit-trail switches, the access-check
// script, and whether and to which state studies are marked as priors.
#pragma once

#include "tasklane/config/dlgconfig.h"
#include "widgetry/comboboxex.h"

#include "platform/ui/controls.h"

class CImplementation;

class CDlgConfigGeneral : public CDlgConfig {
public:
    static constexpr UINT kTemplate = 935;
    static constexpr int kTranslateCheck = 1000;
    static constexpr int kCheckAccessCheck = 1006;
    static constexpr int kScriptButton = 3;
    static constexpr int kAuditCheck = 1007;
    static constexpr int kMarkPriorsCheck = 1069;
    static constexpr int kPriorStateLabel = 1052;
    static constexpr int kPriorStateCombo = 1051;

    // Creates the page window under parent at once.
    CDlgConfigGeneral(CWnd* parent, CImplementation* implementation);

    void InitPage() override;
    void RefreshPage() override {}
    // Stores the settings in the implementation; nothing before InitPage ran.
    void OnOK() override;
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // All study states in order, the current prior state (or the last)
    // selected; false without states.
    bool FillPriorStates();
    void OnScript();
    void OnMarkPriors();

    CImplementation* m_implementation;
    bool m_initialised = false;
    int m_translate = 0;
    int m_checkAccess = 0;
    int m_auditLog = 0;
    int m_markPriors = 1;
    CString m_script;
    CString m_priorState;

    CUIControl<CButton> m_groupTransactions;
    CUIControl<CButton> m_translateCheck;
    CUIControl<CButton> m_checkAccessCheck;
    CUIControl<CButton> m_scriptButton;
    CUIControl<CButton> m_auditCheck;
    CUIControl<CButton> m_markPriorsCheck;
    CUIControl<CButton> m_groupPatients;
    CUIControl<CStatic> m_priorStateLabel;
    CUIComboBoxEx m_priorStateCombo;

    DECLARE_MESSAGE_MAP()
};
