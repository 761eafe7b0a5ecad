// CDlgScript: the editor of the access-check script, a JScript rule that
// decides from a study's values, the user, the access level and the
// workstation whether access is granted. An empty script starts from a
// template that shows the rule's form; Test runs the text once against
// sample values.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

class CDlgScript : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 28001;
    static constexpr int kScriptEdit = 1006;
    static constexpr int kTestButton = 3;

    // An empty script is replaced by the template.
    CDlgScript(CWnd* parent, const CString& script);
    CString GetScript() const { return m_script; }

    // The rule's form and the tags it can read, lines joined by CR LF.
    static CString ScriptTemplate();
    // Runs the script once against sample values: true when it parses, runs
    // and its rule answers; otherwise false with the engine's error text
    // (empty when no engine could be made).
    static bool TestAccessScript(const CString& script, CString* error);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnTest();

    CString m_script;
    CUIControl<CEdit> m_edit;

    DECLARE_MESSAGE_MAP()
};
