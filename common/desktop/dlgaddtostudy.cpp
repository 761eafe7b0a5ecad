#include "common/desktop/dlgaddtostudy.h"

#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace {

constexpr const wchar_t* kAddToStudyAddData = L"AddData";
constexpr const wchar_t* kAddToStudyAddSC = L"AddSC";
constexpr const wchar_t* kAddToStudyAddSR = L"AddSR";
// Yes and No buttons with the question icon.
constexpr unsigned int kAddToStudyYesNoQuestion = 0x04 | 0x20;

} // namespace

CDlgAddToStudy::CDlgAddToStudy(const CGKey& key, CString name, unsigned int titleId, CWnd* parent)
    : CUIDialogEx(kTemplate, parent, false), m_titleId(titleId) {
    InitDialog(key, name, true);
}

CDlgAddToStudy::~CDlgAddToStudy() = default;

void CDlgAddToStudy::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kAddData, m_addData);
    DDX_Control(dx, kAsSC, m_asSC);
    DDX_Control(dx, kAsSR, m_asSR);
    DDX_Control(dx, static_cast<int>(IDC_UI_SKIP_DIALOG), m_skip);
}

void CDlgAddToStudy::ReadFromRegistry() {
    CUIDialogEx::ReadFromRegistry();
    if (!IsKeyOpen()) return;
    m_bStoredAddData = m_key.GetTagBool(kAddToStudyAddData, true, true);
    m_bStoredAsSC = m_key.GetTagBool(kAddToStudyAddSC, true, true);
    m_bStoredAsSR = m_key.GetTagBool(kAddToStudyAddSR, true, true);
}

void CDlgAddToStudy::WriteToRegistry() {
    CUIDialogEx::WriteToRegistry();
    if (!IsKeyOpen()) return;
    m_key.SetTagBool(kAddToStudyAddData, m_bStoredAddData);
    m_key.SetTagBool(kAddToStudyAddSC, m_bStoredAsSC);
    m_key.SetTagBool(kAddToStudyAddSR, m_bStoredAsSR);
}

BOOL CDlgAddToStudy::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    for (CUIControl<CButton>* box : {&m_addData, &m_asSC, &m_asSR}) box->InitSizing(0, 0, 0, 0);
    m_skip.InitSizing(0, 100, 0, 100);
    m_ok.InitSizing(100, 100, 100, 100);
    m_cancel.InitSizing(100, 100, 100, 100);
    m_addData.SetCheck(m_bStoredAddData ? BST_CHECKED : BST_UNCHECKED);
    m_asSC.SetCheck(m_bStoredAsSC ? BST_CHECKED : BST_UNCHECKED);
    m_asSR.SetCheck(m_bStoredAsSR ? BST_CHECKED : BST_UNCHECKED);
    UpdateControls();
    SetWindowText(CUIMsgStr(m_titleId, 0).ToString());
    return TRUE;
}

void CDlgAddToStudy::UpdateControls() {
    const BOOL adding = m_addData.GetCheck() == BST_CHECKED;
    m_asSC.EnableWindow(adding);
    m_asSR.EnableWindow(adding);
}

void CDlgAddToStudy::OnClickedAddData() { UpdateControls(); }

void CDlgAddToStudy::OnOK() {
    UpdateData(TRUE);
    m_bAddData = m_addData.GetCheck() == BST_CHECKED;
    m_bAsSC = m_asSC.GetCheck() == BST_CHECKED;
    m_bAsSR = m_asSR.GetCheck() == BST_CHECKED;
    const bool differs = m_bAddData != m_bStoredAddData || m_bAsSC != m_bStoredAsSC || m_bAsSR != m_bStoredAsSR;
    // Shown dialogs remember what was chosen; a skipped one opened with Shift asks first, so that a
    // one-off answer does not become the silent default.
    if (m_bShowDialog ||
        (differs && NUIWndUtils::MessageBoxW(kKeepQuestion, kKeepCaption, kAddToStudyYesNoQuestion, this) == IDYES)) {
        m_bStoredAddData = m_bAddData;
        m_bStoredAsSC = m_bAsSC;
        m_bStoredAsSR = m_bAsSR;
    }
    CUIDialogEx::OnOK();
}

BEGIN_MESSAGE_MAP(CDlgAddToStudy, CUIDialogEx)
ON_BN_CLICKED(CDlgAddToStudy::kAddData, OnClickedAddData)
END_MESSAGE_MAP()
