/*
 * Puts a label editing window into a dialog whose two modes differ in caption, skip box and stored
 * settings. The label object is made in the constructor, but its window is created in
 * OnInitDialog, where it replaces a placeholder of the template. OnLabelChanged keeps the OK
 * button in step with the label's validity, and OnOK checks the validity once more before the
 * dialog may end.
 */
#include "toolsuite/dialogs/dlgmodifypresentationlabel.h"

#include "basecraft/gkey.h"
#include "common/desktop/lvwndpresstatelabel.h"
#include "common/services/commonmoduleinfo.h"
#include "pixelvane/psgroup.h"
#include "widgetry/msgstr.h"
#include "widgetry/wndutils.h"

namespace {

constexpr const wchar_t* kLabelKey = L"PresentationLabel";
constexpr const wchar_t* kDefaultButtonValue = L"DefaultButton";

} // namespace

CLVDlgModifyPresentationLabel::CLVDlgModifyPresentationLabel(CWnd* parent, const CVPresentationStateGroup* group,
                                                             int mode)
    : CUIDialogEx(kTemplate, parent), m_mode(mode) {
    if (group) {
        m_sLabel = group->GetLabel();
        m_sDescription = group->GetDescription();
    }
    m_labelWnd = std::make_unique<CLVWndPresstateLabel>(this);
    // Each mode has its own settings name below "PresentationLabel", so the settings of one do not
    // affect the other; any mode but MODE_MODIFY counts as "Add".
    const CString name =
        CGKey::StrKeyConcat(kLabelKey, m_mode == MODE_MODIFY ? CString(L"Modify") : CString(L"Add"));
    InitDialog(CCommonModuleInfo::Instance()->GetKeyUser(), name, false);
}

CLVDlgModifyPresentationLabel::~CLVDlgModifyPresentationLabel() = default;

void CLVDlgModifyPresentationLabel::ReadFromRegistry() {
    CUIDialogEx::ReadFromRegistry();
    // Changing a label is always asked: the skip option belongs to saving.
    if (m_mode == MODE_MODIFY) {
        m_bShowDialog = true;
    } else if (IsKeyOpen()) {
        DWORD id = IDOK;
        // When the value cannot be read, m_defaultButton keeps its initial IDOK.
        if (m_key.GetTagDWORD(&id, kDefaultButtonValue)) m_defaultButton = static_cast<int>(id);
    }
}

void CLVDlgModifyPresentationLabel::WriteToRegistry() {
    CUIDialogEx::WriteToRegistry();
    // Written under the same conditions as it is read: Modify mode neither uses nor stores a
    // default button.
    if (m_mode != MODE_MODIFY && IsKeyOpen())
        m_key.SetTagDWORD(kDefaultButtonValue, static_cast<DWORD>(m_defaultButton));
}

void CLVDlgModifyPresentationLabel::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kText, m_text);
    DDX_Control(dx, kLabelPlace, m_labelPlace);
    DDX_Control(dx, static_cast<int>(IDC_UI_SKIP_DIALOG), m_skip);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kButton7, m_button7);
    DDX_Control(dx, kHelp, m_help);
}

BOOL CLVDlgModifyPresentationLabel::OnInitDialog() {
    CUIChildWndEx::OnInitDialog();
    m_labelWnd->Create(this);
    // Without a group, or with one that has no label, editing starts from an automatic label.
    if (m_sLabel.IsEmpty()) m_sLabel = CVPresentationStateGroup::CreateAutoLabel();
    m_labelWnd->Init(m_sLabel, m_sDescription);

    // OK stands where the template puts button 7.
    const CRect place = NUIWndUtils::GetCoords(&m_button7);
    m_ok.MoveWindow(&place, TRUE);
    m_button7.ShowWindow(SW_HIDE);
    if (m_mode == MODE_MODIFY) {
        SetWindowText((CUIMsgStr(kModifyCaption, 1) << m_labelWnd->GetLabelForDisplay()).ToString());
        m_skip.ShowWindow(SW_HIDE);
    }

    m_text.InitSizing(0, 0, 100, 0);
    m_labelPlace.InitSizing(0, 0, 100, 0);
    m_skip.InitSizing(0, 100, 0, 100);
    for (CUIControl<CButton>* button : {&m_ok, &m_button7, &m_cancel, &m_help}) button->InitSizing(100, 100, 100, 100);
    m_labelWnd->ReplaceControl(&m_labelPlace);

    // The stored id may belong to no control, or to one that is no push button, such as a check
    // box; the template's default button then stays. The mask is needed because the button's kind
    // shares the style value with other bits.
    if (CWnd* button = GetDlgItem(m_defaultButton)) {
        const UINT kind = static_cast<UINT>(button->GetStyle() & BS_TYPEMASK);
        if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
            SendMessage(DM_SETDEFID, static_cast<WPARAM>(m_defaultButton));
            button->ModifyStyle(0, BS_DEFPUSHBUTTON);
        }
    }
    // Sets the state for the initial label; OnLabelChanged takes care of later changes.
    m_ok.EnableWindow(m_labelWnd->IsValid());
    return TRUE;
}

void CLVDlgModifyPresentationLabel::OnLabelChanged() {
    // The button has no window until the data exchange attaches it, so a change reported before
    // that is ignored.
    if (m_ok.GetSafeHwnd()) m_ok.EnableWindow(m_labelWnd->IsValid());
}

void CLVDlgModifyPresentationLabel::OnOK() {
    // The skip box counts only when OK ends the dialog: a refused OK followed by Cancel keeps the setting.
    const bool showDialog = m_bShowDialog;
    UpdateData(TRUE);
    // The label window has a data exchange of its own, which the dialog's does not include; it
    // must run before the label and description are read.
    m_labelWnd->UpdateData(TRUE);
    m_sLabel = m_labelWnd->GetLabel();
    m_sDescription = m_labelWnd->GetDescription();
    if (!m_labelWnd->IsValid()) {
        m_bShowDialog = showDialog;
        return;
    }
    m_defaultButton = IDOK;
    CUIDialogEx::OnOK();
}
