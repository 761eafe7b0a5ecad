// CUIDlgHPFineTuning: the expert's view of one hanging protocol as text:
// its layout definition and the body of its selection function, each with
// a check (the parser; a run in the script host against a fixed test
// selection). OK does not close over a text that fails its check unless
// the user falls back to the last text that passed.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"
#include "widgetry/monitorconfig.h"

#include <array>

class CUIDlgHPFineTuning : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 19473;
    static constexpr int kUpperFrame = 19592;
    static constexpr int kHead = 19593;
    static constexpr int kBody = 19594;
    static constexpr int kEnd = 19595;
    static constexpr int kTest = 19596;
    static constexpr int kScriptInfo = 19597;
    static constexpr int kLowerFrame = 19598;
    static constexpr int kCheck = 19605;
    static constexpr int kDefinition = 19614;
    static constexpr int kHelp = 57670;

    // Layout only: a protocol of the default set, without criteria to edit.
    CUIDlgHPFineTuning(CWnd* parent, CString context, CString layoutDefinition, CString functionHead,
                       CString functionBody, CString scriptInformation, const CCtlMonitorConfig* monitorConfig,
                       bool layoutOnly);

    // After IDOK.
    CString GetLayoutDefinition() const { return m_definition; }
    CString GetSelectionCriteria() const { return m_body; }

    // The checks on the texts as last taken from the controls.
    bool CheckLayoutDefinition(CString* error);
    bool CheckSelectionCriteria(CString* error);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnCheckLayoutDefinition();
    void OnTestSelectionCriteria();
    void OnScriptInformation();

    DECLARE_MESSAGE_MAP()

private:
    void TakeTexts();

    CUIControl<CButton> m_scriptInfoButton;
    std::array<CUIControl<CEdit>, 4> m_edits; // definition, head, body, end
    CUIControl<CButton> m_upperFrame;
    CUIControl<CButton> m_lowerFrame;
    CUIControl<CButton> m_checkButton;
    CUIControl<CButton> m_testButton;
    std::array<CUIControl<CButton>, 3> m_dialogButtons; // OK, Cancel, Help

    CString m_definition;
    CString m_head;
    CString m_body;
    CString m_end;
    CCtlMonitorConfig m_monitorConfig;
    bool m_layoutOnly;
    CString m_context;
    CString m_scriptInformation;
    CString m_initialName;
    CString m_initialDefinition;
    CString m_initialBody;
    CString m_lastGoodDefinition;
    CString m_lastGoodBody;
};
