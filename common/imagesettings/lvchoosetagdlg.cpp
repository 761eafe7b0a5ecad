/*
 * Lets the user choose a tag in a modal dialog: a tag edit is created in place of a template
 * control at start-up, and on OK its tag is copied into members that DwSelectTagModal reads after
 * DoModal returns.
 */
#include "common/imagesettings/lvchoosetagdlg.h"

#include "widgetry/wndutils.h"

#include "basecraft/bitmask.h"
#include "tagstream/dictionary.h"

namespace {

// The picker of the tag edit offers the patient and the study level.
constexpr unsigned long kChooseTagLevels = 3;

} // namespace

unsigned long DwSelectTagModal(CWnd* parent) {
    CLVChooseTagDlg dialog(parent);
    if (dialog.DoModal() != IDOK) return 0;
    // Confirmed with empty fields: no tag, which callers know only as 0.
    return dialog.IsValid() ? dialog.GetTag().GetValue() : 0;
}

CLVChooseTagDlg::CLVChooseTagDlg(CWnd* parent) : CUIDialogEx(kTemplate, parent) {}

CLVChooseTagDlg::~CLVChooseTagDlg() = default;

void CLVChooseTagDlg::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kTagPlace, m_tagPlace);
}

BOOL CLVChooseTagDlg::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_tagPlace.InitSizing(0, 0, 100, 100);
    m_ok.InitSizing(100, 100, 100, 100);
    m_cancel.InitSizing(100, 100, 100, 100);
    // If creation fails, the placeholder stays and the dialog still opens, without a tag edit.
    if (m_editTag.Create(NUIWndUtils::GetCoords(&m_tagPlace), m_tag,
                         CBitMaskT<unsigned long>::FromBits(kChooseTagLevels), this))
        m_editTag.ReplaceControl(&m_tagPlace);
    UpdateData(FALSE);
    return TRUE;
}

void CLVChooseTagDlg::OnOK() {
    UpdateData(TRUE);
    // DoDataExchange does not cover the edit, so its own exchange must run before m_tag is read
    // from it.
    if (m_editTag.GetSafeHwnd()) m_editTag.UpdateData(TRUE);
    m_tag = m_editTag.m_tag;
    // An undefined tag does not keep the dialog open: IDOK alone does not prove that a tag was
    // chosen.
    m_bValid = !m_tag.IsUndefined();
    m_sDescription = NDcm::GetDescription(m_tag, static_cast<const NDcm::CSet*>(nullptr));
    CUIDialogEx::OnOK();
}

BEGIN_MESSAGE_MAP(CLVChooseTagDlg, CUIDialogEx)
END_MESSAGE_MAP()
