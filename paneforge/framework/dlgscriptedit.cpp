#include "paneforge/framework/dlgscriptedit.h"

#include "basecraft/eventlog.h"
#include "macrohost/dcmset.h"
#include "macrohost/eval.h"
#include "macrohost/scripterror.h"
#include "tagstream/set.h"
#include "widgetry/messageboxes.h"

#include <mutex>
#include <utility>

namespace {

constexpr UINT kScriptEditTemplate = 10641;
constexpr int kScriptEditText = 1171;
constexpr UINT kScriptErrorCaption = 10033;
constexpr UINT kScriptEditExclamation = 0x30;
constexpr int kNoEngineLogId = 11411;
constexpr unsigned long kNoTimeout = 0xFFFFFFFF;

std::mutex g_scriptFactoryLock;
CUIDlgScriptEdit::CEvaluatorFactory g_scriptFactory;

ref_ptr<COstrelScriptEval> NewScriptEvaluator() {
    CUIDlgScriptEdit::CEvaluatorFactory factory;
    {
        std::lock_guard lock(g_scriptFactoryLock);
        factory = g_scriptFactory;
    }
    if (factory) return factory();
    return ref_ptr<COstrelScriptEval>(new COstrelScriptEval);
}

} // namespace

CUIDlgScriptEdit::CUIDlgScriptEdit(CWnd* parent, const CString& script)
    : CUIDialogEx(kScriptEditTemplate, parent), m_script(script) {}

void CUIDlgScriptEdit::SetEvaluatorFactory(CEvaluatorFactory factory) {
    std::lock_guard lock(g_scriptFactoryLock);
    g_scriptFactory = std::move(factory);
}

void CUIDlgScriptEdit::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kScriptEditText, m_edit);
    DDX_Text(dx, kScriptEditText, m_script);
}

void CUIDlgScriptEdit::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (Parse()) EndDialog(IDOK);
}

int CUIDlgScriptEdit::ErrorPosition(const CString& text, int line, int column) {
    if (line < 0 || column < 0) return -1;
    const std::wstring& chars = text.Str();
    std::size_t start = 0;
    for (int i = 0; i < line; ++i) {
        const std::size_t feed = chars.find(L'\n', start);
        if (feed == std::wstring::npos) return -1;
        start = feed + 1;
    }
    return static_cast<int>(start) + column;
}

bool CUIDlgScriptEdit::Parse() {
    ref_ptr<COstrelScriptError> error;
    if (DoParse(m_script, &error)) return true;
    const CString text = error ? error->GetText() : CString(L"Couldn't create scripting engine");
    NUIWndUtils::MessageBoxW(text, kScriptErrorCaption, kScriptEditExclamation, this);
    if (m_edit.m_hWnd) {
        m_edit.SetFocus();
        const int at = error ? ErrorPosition(m_script, error->GetLine(), error->GetColumn()) : -1;
        if (at >= 0) m_edit.SetSel(at, at + 1);
    }
    return false;
}

bool CUIDlgScriptEdit::DoParse(const CString& script, ref_ptr<COstrelScriptError>* error) {
    if (script.IsEmpty()) return true;
    ref_ptr<COstrelScriptEval> evaluator = NewScriptEvaluator();
    if (!evaluator || !evaluator->Init(COstrelScript::JSCRIPT, CString(), kNoTimeout)) {
        NGEventLog::Log(NGEventLog::Error, kNoEngineLogId, NGEventLog::CMessage(L"Couldn't create scripting engine"));
        return false;
    }
    NDcm::CSet empty;
    CScrDcmSet study;
    if (!study.Init(&empty) || !study.Register(evaluator.get(), L"dcmsetStudy")) return false;
    return evaluator->ParseAndRun(script, error);
}
