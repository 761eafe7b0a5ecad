#include "tasklane/config/dlgscript.h"

#include "basecraft/userinfo.h"
#include "macrohost/dcmset.h"
#include "macrohost/eval.h"
#include "macrohost/scripterror.h"
#include "tagstream/set.h"
#include "widgetry/messageboxes.h"

#include <iterator>

namespace {

// Message box types: an OK button alone, and with the exclamation icon.
constexpr unsigned int kPlainBox = 0;
constexpr unsigned int kExclamationBox = 48;

CString TagLine(const wchar_t* head, unsigned int tag) {
    CString line;
    line.Format(L"%ls%08x);", head, tag);
    return line;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgScript, CUIDialogEx)
ON_BN_CLICKED(CDlgScript::kTestButton, OnTest)
END_MESSAGE_MAP()

CDlgScript::CDlgScript(CWnd* parent, const CString& script)
    : CUIDialogEx(kTemplate, parent), m_script(script.IsEmpty() ? ScriptTemplate() : script) {}

CString CDlgScript::ScriptTemplate() {
    const CString lines[] = {
        L"//  Rule::Evaluate()",
        L"function Rule::Evaluate()",
        L"{",
        L"\t// retval: true - Access will be granted",
        L"",
        L"\t// dcmset contains the current study values.",
        L"\t//\tThe function dcmset.GetValue(<tag>) return the unformatted",
        L"\t//\tDICOM string of the value.",
        L"",
        L"\treturn true;",
        L"",
        TagLine(L"\t// var strPatientID   = dcmset.GetValue(0x", 0x00100020),
        TagLine(L"\t// var strPatientName = dcmset.GetValue(0x", 0x00100010),
        TagLine(L"\t// var uidStudy    = dcmset.GetValue(0x", 0x0020000D),
        TagLine(L"\t// var strUser        = dcmset.GetValue(0x", 0x31091012),
        TagLine(L"\t// var strAccessLevel = dcmset.GetValue(0x", 0x31091029),
        TagLine(L"\t// var strWorkstation = dcmset.GetValue(0x", 0x31091042),
        L"};",
    };
    CString text = lines[0];
    for (std::size_t i = 1; i < std::size(lines); ++i) text += L"\r\n" + lines[i];
    return text;
}

bool CDlgScript::TestAccessScript(const CString& script, CString* error) {
    NDcm::CSet sample;
    sample.InsertValue(NDcm::CTag(0x00100020), L"PatientID");
    sample.InsertValue(NDcm::CTag(0x00100010), L"PatientName");
    sample.InsertValue(NDcm::CTag(0x0020000D), L"1.2.3.4.5.6.7.8.9");
    sample.InsertValue(NDcm::CTag(0x31091012), NGUserInfo::GetUserNameW());
    sample.InsertValue(NDcm::CTag(0x31091029), L"ACCESS");
    sample.InsertValue(NDcm::CTag(0x31091042), NGUserInfo::GetComputerNameW());

    // As the access check itself runs it: JScript, the evaluator's default
    // item name, the host's default time-out.
    ref_ptr<COstrelScriptEval> eval(new COstrelScriptEval());
    if (!eval->Init(COstrelScript::JSCRIPT, CString(), 0)) {
        if (error) error->Empty();
        return false;
    }
    CScrDcmSet dcmset;
    ref_ptr<COstrelScriptError> failure;
    bool answer = false;
    if (dcmset.Init(&sample) && dcmset.Register(eval.get(), L"dcmset") && eval->ParseAndRun(script, &failure) &&
        eval->Evaluate(&answer, &failure))
        return true;
    if (error) *error = failure ? failure->GetText() : CString();
    return false;
}

void CDlgScript::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kScriptEdit, m_edit);
    DDX_Text(dx, kScriptEdit, m_script);
}

BOOL CDlgScript::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    // The edit grows with the dialog.
    m_edit.InitSizing(0, 0, 100, 100);
    return TRUE;
}

void CDlgScript::OnTest() {
    UpdateData(TRUE);
    CString error;
    if (TestAccessScript(m_script, &error))
        NUIWndUtils::MessageBoxI18N(L"Script contains no errors", L"Script validation", kPlainBox, this);
    else
        NUIWndUtils::MessageBoxI18N(L"Script contains errors\n\n" + error, L"Script validation",
                                    kExclamationBox, this);
}
