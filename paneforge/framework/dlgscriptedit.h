// CUIDlgScriptEdit: the editor of a rule script; it refuses to close while
// the script does not parse and run, and then marks where the engine
// found the fault.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

#include <functional>

class COstrelScriptError;
class COstrelScriptEval;

class CUIDlgScriptEdit : public CUIDialogEx {
public:
    CUIDlgScriptEdit(CWnd* parent, const CString& script);
    // The script as last exchanged with the edit.
    CString GetScript() const { return m_script; }

    void OnOK() override;

    // Whatever makes the script engines; null when none can be made. The
    // engine's own by default; tests count the engines made.
    using CEvaluatorFactory = std::function<ref_ptr<COstrelScriptEval>()>;
    static void SetEvaluatorFactory(CEvaluatorFactory factory);

    // The character index of a fault at a line and column (both from 0) of
    // a text whose lines end with line feeds; -1 when the text has no such line.
    static int ErrorPosition(const CString& text, int line, int column);

protected:
    // True when the script parses and runs; false with the error filled
    // where the engine gave one. An empty script is accepted unrun.
    virtual bool DoParse(const CString& script, ref_ptr<COstrelScriptError>* error);
    // Shows a failure over the dialog and selects its place in the edit.
    virtual bool Parse();
    void DoDataExchange(CDataExchange* dx) override;

private:
    CString m_script;
    CEdit m_edit;
};
